// The item dialog offscreen on a copy of the template database: opening a table with
// its first product, launching a further product on an open table, products sold by
// weight, the refusals, the question and a save the database refuses.
#include "app/uFrameConfirmaCancela.h"
#include "data/uDmProdutos.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "registry/uFrmProdutos.h"
#include "restaurant/MesasTestUtil.h"
#include "restaurant/uFrmAbreRegistra.h"
#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/ScriptedDialogs.h"
#include "ui/DBCtrls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <deque>
#include <functional>
#include <utility>

namespace {

const QString kTodosOsDados = QStringLiteral("É necessários informar todos os dados!!!");
const QString kJaAberta = QStringLiteral("A mesa selecionada já esta aberta!!!");
const QString kConfirma = QStringLiteral("Confirma este registro?");

// Products of the tests (id, description, sale price, sold by weight).
constexpr int kPrato = 1; // 25.90 a unit
constexpr int kBuffet = 2; // 59.90 a kilogram
constexpr int kCortesia = 3; // no price
constexpr int kRecusado = 4; // its items are refused by a check of the test database
constexpr double kPrecoPrato = 25.9;
constexpr double kPrecoBuffet = 59.9;

// The scripted dialogs, plus the database's own refusal, whose wording is the engine's:
// any box that names the test's check is recorded and acknowledged.
class Dialogos : public ScriptedDialogs {
public:
    int Show(const TDialogRequest& request) override
    {
        if (request.text.contains(QStringLiteral("CK_TESTE_ITEM"))) {
            ErrosDoBanco << request.text;
            return mrOk;
        }
        // What another terminal does while this one waits for the answer.
        if (request.text == kConfirma && AoPerguntar)
            std::exchange(AoPerguntar, nullptr)();
        return ScriptedDialogs::Show(request);
    }

    QStringList ErrosDoBanco;
    std::function<void()> AoPerguntar;
};

class FrmAbreRegistraTest : public MesasFixture {
protected:
    void SetUp() override
    {
        MesasFixture::SetUp();
        gIDEmpresa = 1;
        Mesa(1, QStringLiteral("1"), QStringLiteral("VARANDA"));
        Mesa(2, QStringLiteral("2"), QStringLiteral("SALAO"));
        Mesa(3, QStringLiteral("3"));
        Sql(QStringLiteral("delete from estoque"));
        Sql(QStringLiteral("delete from produtos"));
        const struct {
            int id;
            const char* descricao;
            double preco;
            const char* granel;
        } produtos[] = {
            { kPrato, "PRATO FEITO", kPrecoPrato, "N" },
            { kBuffet, "BUFFET POR KG", kPrecoBuffet, "S" },
            { kCortesia, "AGUA CORTESIA", 0, "N" },
            { kRecusado, "TAXA RECUSADA", 5, "N" },
        };
        for (const auto& p : produtos)
            Sql(QStringLiteral(
                "insert into produtos (id, descricao, codigo_ncm, ativo, combustivel, "
                "preco_venda, a_granel) values (%1, '%2', '21069090', 'T', 'N', "
                "%3, '%4')")
                    .arg(p.id)
                    .arg(QString::fromLatin1(p.descricao))
                    .arg(p.preco)
                    .arg(QString::fromLatin1(p.granel)));
        Cria();
        m_dm->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        DmProdutos = new TDmProdutos();

        // Whenever the product search window is up, the next planned choice is made.
        m_vigia.setInterval(5);
        QObject::connect(&m_vigia, &QTimer::timeout, [this] { AtendePesquisa(); });
        m_vigia.start();
    }

    void TearDown() override
    {
        m_vigia.stop();
        m_dialogs.VerifyAndClear();
        EXPECT_TRUE(m_escolhas.empty()) << "a planned product search never opened";
        m_frm.reset();
        delete DmProdutos;
        DmProdutos = nullptr;
        MesasFixture::TearDown();
    }

    // The dialog as the board opens it: created, sIDMesa set, shown.
    TFrmAbreRegistra& Abre(int idMesa = 0)
    {
        m_frm = std::make_unique<TFrmAbreRegistra>(m_dm.get());
        m_frm->sIDMesa = idMesa;
        m_frm->show();
        QApplication::setActiveWindow(m_frm.get());
        QApplication::processEvents();
        return *m_frm;
    }

    // The product the next search window chooses; 0 closes it with nothing chosen.
    void PlanejaProduto(int id) { m_escolhas.push_back(id); }

    void AtendePesquisa()
    {
        auto* pesquisa = qobject_cast<TFrmProdutos*>(QApplication::activeModalWidget());
        if (!pesquisa || !pesquisa->isVisible())
            return;
        if (m_escolhas.empty()) {
            ADD_FAILURE() << "the product search opened unexpectedly";
            pesquisa->Close();
            return;
        }
        const int id = m_escolhas.front();
        m_escolhas.pop_front();
        EXPECT_TRUE(pesquisa->sApenasConsulta);
        if (id > 0 && pesquisa->CdsConsulta->Locate(QStringLiteral("ID"), id))
            pesquisa->GridDadosDblClick();
        else
            pesquisa->Close();
    }

    // "..." with the product the search window will choose.
    void Pesquisa(int idProduto)
    {
        PlanejaProduto(idProduto);
        m_frm->SpeedButton1->click();
    }

    // Waits for a search that opens by itself to fill in the product.
    bool MostraProduto(const QString& descricao)
    {
        return QTest::qWaitFor(
            [&] { return m_frm->EdtProduto->text() == descricao; }, kLimiteEsperaMs);
    }

    void EscolheMesa(int idMesa)
    {
        TDBLookupComboBox* combo = m_frm->ComboMesa;
        const int indice = combo->findData(QString::number(idMesa), Qt::UserRole);
        ASSERT_GE(indice, 0);
        combo->setCurrentIndex(indice);
        Q_EMIT combo->activated(indice);
    }

    void DigitaQuant(const QString& texto)
    {
        m_frm->DbQuant->selectAll();
        QTest::keyClick(m_frm->DbQuant, Qt::Key_Delete);
        QTest::keyClicks(m_frm->DbQuant, texto);
    }

    void Confirma(int resposta)
    {
        m_dialogs.ExpectQuestion(kConfirma, resposta);
        m_frm->FrameConfirmaCancela1->BtnConfirmar->click();
    }

    void ConfirmaRecusado(const QString& mensagem)
    {
        m_dialogs.ExpectMessage(mensagem, TMsgDlgType::mtWarning);
        m_frm->FrameConfirmaCancela1->BtnConfirmar->click();
    }

    double Real(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << sql;
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields(0)->AsFloat();
    }

    QString Texto(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << sql;
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
    }

    int Aberturas() { return Inteiro(QStringLiteral("select count(*) from mesas_abertas")); }
    int Itens() { return Inteiro(QStringLiteral("select count(*) from mesas_itens")); }

    Dialogos m_dialogs;
    std::unique_ptr<TFrmAbreRegistra> m_frm;
    std::deque<int> m_escolhas;
    QTimer m_vigia;
};

TEST_F(FrmAbreRegistraTest, ShowsTheTablesAndTheInputs)
{
    TFrmAbreRegistra& frm = Abre();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Abertura e Registro de Itens"));
    EXPECT_EQ(frm.Label1->text(), QStringLiteral("Mesa"));
    EXPECT_EQ(frm.Label2->text(), QStringLiteral("Produto"));
    EXPECT_EQ(frm.Label3->text(), QStringLiteral("Quantidade"));
    EXPECT_EQ(frm.LblGramas->text(), QStringLiteral("Insira a  o peso por GRAMAS"));
    EXPECT_EQ(frm.LblGramas2->text(), QStringLiteral("GRAMAS"));
    EXPECT_FALSE(frm.LblGramas->isVisible());
    EXPECT_FALSE(frm.LblGramas2->isVisible());
    EXPECT_EQ(frm.SpeedButton1->text(), QStringLiteral("..."));
    EXPECT_EQ(frm.FrameConfirmaCancela1->BtnConfirmar->text(), QStringLiteral("Confirmar"));
    EXPECT_EQ(frm.FrameConfirmaCancela1->BtnCancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_FALSE(frm.EdtProduto->isEnabled());
    EXPECT_TRUE(frm.ComboMesa->isEnabled());
    EXPECT_EQ(frm.DbQuant->DataField(), QStringLiteral("QUANT"));

    // Every registered table by its description; one without shows an empty entry.
    QStringList descricoes;
    for (int i = 0; i < frm.ComboMesa->count(); ++i)
        descricoes << frm.ComboMesa->itemText(i);
    descricoes.sort();
    EXPECT_EQ(descricoes, (QStringList { QString(), "SALAO", "VARANDA" }));
    EXPECT_EQ(frm.ComboMesa->currentIndex(), -1);

    // One row being typed, for no table yet.
    EXPECT_EQ(frm.CdsAuxiliar->State(), dsInsert);
    EXPECT_EQ(frm.CdsAuxiliar->FieldByName(QStringLiteral("ID_MESA"))->AsInteger(), 0);
}

TEST_F(FrmAbreRegistraTest, OpensATableWithItsFirstProduct)
{
    TFrmAbreRegistra& frm = Abre();
    EscolheMesa(1);
    Pesquisa(kPrato);
    EXPECT_EQ(frm.EdtProduto->text(), QStringLiteral("PRATO FEITO"));
    EXPECT_FALSE(frm.LblGramas->isVisible());
    DigitaQuant(QStringLiteral("2"));
    Confirma(mrYes);

    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    ASSERT_EQ(Aberturas(), 1);
    ASSERT_EQ(Itens(), 1);
    const int abertura = Inteiro(QStringLiteral("select id from mesas_abertas"));
    EXPECT_GT(abertura, 1000); // from the generator
    EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_abertas")), 1);
    EXPECT_EQ(Texto(QStringLiteral("select numero_mesa from mesas_abertas")), QStringLiteral("1"));
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas")), 0);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas")), 2 * kPrecoPrato);
    EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens")), abertura);
    EXPECT_EQ(Inteiro(QStringLiteral("select id_produto from mesas_itens")), kPrato);
    EXPECT_EQ(
        Texto(QStringLiteral("select descricao from mesas_itens")), QStringLiteral("PRATO FEITO"));
    EXPECT_EQ(Texto(QStringLiteral("select cancelado from mesas_itens")), QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select quant from mesas_itens")), 2);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select preco_unit from mesas_itens")), kPrecoPrato);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select preco_total from mesas_itens")), 2 * kPrecoPrato);
    EXPECT_FALSE(Connection()->InTransaction());
}

// The grams stay as typed in the dialog: a refused confirm does not turn 350 g into
// 0.35 g on the next one.
TEST_F(FrmAbreRegistraTest, BulkProductGramsAreStoredInKilogramsAlsoAfterARefusal)
{
    TFrmAbreRegistra& frm = Abre();
    DigitaQuant(QStringLiteral("5"));
    Pesquisa(kBuffet);
    EXPECT_EQ(frm.EdtProduto->text(), QStringLiteral("BUFFET POR KG"));
    EXPECT_TRUE(frm.LblGramas->isVisible());
    EXPECT_TRUE(frm.LblGramas2->isVisible());
    EXPECT_TRUE(frm.DbQuant->text().isEmpty()) << "the quantity is emptied for the grams";
    EXPECT_TRUE(frm.CdsAuxiliar->FieldByName(QStringLiteral("QUANT"))->IsNull());
    DigitaQuant(QStringLiteral("350"));

    ConfirmaRecusado(kTodosOsDados); // no table chosen
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.focusWidget(), frm.ComboMesa);
    EXPECT_EQ(frm.DbQuant->text(), QStringLiteral("350"));
    EXPECT_TRUE(frm.LblGramas->isVisible());
    EXPECT_EQ(Aberturas(), 0);

    EscolheMesa(2);
    Confirma(mrYes);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select quant from mesas_itens")), 0.35);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select preco_unit from mesas_itens")), kPrecoBuffet);
    // 0,350 kg at 59,90 is 20,965: the amount is kept in cents, half a cent up, as the
    // bill prints it and the table owes it.
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select preco_total from mesas_itens")), 20.97);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas")), 20.97);
    EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_abertas")), 2);
}

TEST_F(FrmAbreRegistraTest, IncompleteDataIsRefusedAndWritesNothing)
{
    // A quantity that is given but cannot be sold names its field and takes the focus
    // back there; what is missing elsewhere keeps the general message.
    const QString kZero = QStringLiteral("O campo \"Quantidade\" deve ser maior que zero.");
    const struct {
        const char* name;
        int mesa;
        int produto;
        const char* quant;
        QString mensagem;
        bool focoNaQuantidade;
    } rows[] = {
        { "no_table", 0, kPrato, "2", kTodosOsDados, false },
        { "no_product", 1, 0, "2", kTodosOsDados, false },
        { "zero_quantity", 1, kPrato, "0", kZero, true },
        { "negative_quantity", 1, kPrato, "-3", kZero, true },
        { "empty_quantity", 1, kPrato, "", kZero, true },
        { "non_numeric_quantity", 1, kPrato, "abc", kTodosOsDados, false },
        { "zero_grams", 1, kBuffet, "0", kZero, true },
        // Less than half a gram is no weight at all once kept to whole grams.
        { "under_half_a_gram", 1, kBuffet, "0,4", kZero, true },
        { "zero_price", 1, kCortesia, "1", kTodosOsDados, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFrmAbreRegistra& frm = Abre();
        if (row.mesa > 0)
            EscolheMesa(row.mesa);
        if (row.produto > 0)
            Pesquisa(row.produto);
        // A good quantity was read when the field was left before; then the row's.
        DigitaQuant(QStringLiteral("7"));
        frm.DbQuant->DataLink()->UpdateRecord();
        DigitaQuant(QString::fromLatin1(row.quant));
        EXPECT_EQ(frm.DbQuant->text(), QString::fromLatin1(row.quant));
        ConfirmaRecusado(row.mensagem);
        m_dialogs.VerifyAndClear();
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(frm.focusWidget(),
            row.focoNaQuantidade ? static_cast<QWidget*>(frm.DbQuant) : frm.ComboMesa);
        EXPECT_EQ(Aberturas(), 0);
        EXPECT_EQ(Itens(), 0);
        EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
        m_frm.reset();
    }
}

// The bill prints a quantity in 8 columns ("9999,999") and an amount in 11
// ("99999999,99"): more is refused by the quantity's name, and nothing is written.
TEST_F(FrmAbreRegistraTest, QuantityOrAmountTheBillCannotPrintIsRefused)
{
    constexpr int kLagosta = 5;
    Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, ativo, combustivel, "
                       "preco_venda, a_granel) values (5, 'LAGOSTA', '21069090', 'T', 'N', "
                       "50000, 'N')"));
    const QString kMaxUnidades
        = QStringLiteral("O campo \"Quantidade\" aceita no máximo 9.999,999.");
    const QString kMaxGramas
        = QStringLiteral("O campo \"Quantidade\" aceita no máximo 9.999.999 gramas.");
    const struct {
        const char* name;
        int produto;
        const char* quant;
        QString mensagem; // empty: saved
        double precoTotal; // of the item saved
    } rows[] = {
        // 99999999999999 at 25,90 would be a bill of 15 digits.
        { "fourteen_digit_units", kPrato, "99999999999999", kMaxUnidades, 0 },
        { "units_just_beyond", kPrato, "10000", kMaxUnidades, 0 },
        // 9999,999 x 25,90 = 258.999,9741: 258.999,97.
        { "largest_units", kPrato, "9999,999", QString(), 258999.97 },
        { "fourteen_digit_grams", kBuffet, "99999999999999", kMaxGramas, 0 },
        { "grams_just_beyond", kBuffet, "10000000", kMaxGramas, 0 },
        // 9.999.999 g = 9999,999 kg x 59,90 = 598.999,9401: 598.999,94.
        { "largest_grams", kBuffet, "9999999", QString(), 598999.94 },
        // 2000 x 50.000,00 = 100.000.000,00, a cent beyond the largest amount.
        { "amount_beyond", kLagosta, "2000",
            QStringLiteral("O campo \"Quantidade\" dá ao item o valor de R$ 100.000.000,00, "
                           "acima de R$ 99.999.999,99, o maior valor que a conta imprime."),
            0 },
        // 1999,999 x 50.000,00 = 99.999.950,00.
        { "largest_amount", kLagosta, "1999,999", QString(), 99999950 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        TFrmAbreRegistra& frm = Abre();
        EscolheMesa(1);
        Pesquisa(row.produto);
        DigitaQuant(QString::fromLatin1(row.quant));
        if (!row.mensagem.isEmpty()) {
            ConfirmaRecusado(row.mensagem);
            m_dialogs.VerifyAndClear();
            EXPECT_TRUE(frm.isVisible());
            EXPECT_EQ(frm.focusWidget(), frm.DbQuant);
            EXPECT_EQ(frm.DbQuant->text(), QString::fromLatin1(row.quant));
            EXPECT_EQ(Aberturas(), 0);
            EXPECT_EQ(Itens(), 0);
        } else {
            Confirma(mrYes);
            m_dialogs.VerifyAndClear();
            EXPECT_FALSE(frm.isVisible());
            EXPECT_DOUBLE_EQ(
                Real(QStringLiteral("select preco_total from mesas_itens")), row.precoTotal);
            EXPECT_DOUBLE_EQ(
                Real(QStringLiteral("select valor from mesas_abertas")), row.precoTotal);
        }
        m_frm.reset();
    }
}

// The table's total, read under its lock when the item goes on, must still print.
TEST_F(FrmAbreRegistraTest, ItemThatTakesTheTableBeyondTheBillIsRefused)
{
    const struct {
        const char* name;
        const char* jaNaMesa;
        bool gravado;
    } rows[] = {
        // 99.999.974,09 + 25,90 = 99.999.999,99: the largest total the bill prints.
        { "reaches_the_largest_total", "99999974.09", true },
        // 99.999.974,10 + 25,90 = 100.000.000,00.
        { "one_cent_beyond", "99999974.10", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Abertura(10, 2, QStringLiteral("2"), 0);
        Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                           "preco_total, cancelado, descricao) values (20, 10, 1, 1, %1, %1, "
                           "'N', 'PRATO')")
                .arg(QLatin1String(row.jaNaMesa)));
        Sql(QStringLiteral("update mesas_abertas set valor = %1 where id = 10")
                .arg(QLatin1String(row.jaNaMesa)));
        m_dm->Dados_MesasAbertas(TDateTime());
        ASSERT_TRUE(m_dm->CdsMesasAbertas->Locate(QStringLiteral("ID"), 10));

        PlanejaProduto(kPrato);
        TFrmAbreRegistra& frm = Abre(2);
        ASSERT_TRUE(MostraProduto(QStringLiteral("PRATO FEITO")));
        DigitaQuant(QStringLiteral("1"));
        m_dialogs.ExpectQuestion(kConfirma, mrYes);
        if (!row.gravado)
            m_dialogs.ExpectMessage(QStringLiteral("O total da mesa passaria de R$ 99.999.999,99, "
                                                   "o maior valor que a conta imprime. O item não "
                                                   "foi lançado."),
                TMsgDlgType::mtWarning);
        frm.FrameConfirmaCancela1->BtnConfirmar->click();
        m_dialogs.VerifyAndClear();
        EXPECT_EQ(frm.isVisible(), !row.gravado);
        EXPECT_EQ(Itens(), row.gravado ? 2 : 1);
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 10")),
            QString::fromLatin1(row.jaNaMesa).toDouble() + (row.gravado ? kPrecoPrato : 0));
        EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
        EXPECT_FALSE(Connection()->InTransaction());
        m_frm.reset();
    }
}

// A quantity is kept to the thousandths the bill prints (whole grams for a weighed
// product), so the printed quantity times the printed price is the printed amount.
TEST_F(FrmAbreRegistraTest, QuantityIsKeptToWhatTheBillPrints)
{
    Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, ativo, combustivel, "
                       "preco_venda, a_granel) values (6, 'SALADA POR KG', '21069090', 'T', 'N', "
                       "69.9, 'S')"));
    const struct {
        const char* name;
        int produto;
        const char* quant;
        double quantSalva;
        double precoTotal;
    } rows[] = {
        // 1234,5 g is 1235 g; 1,235 x 69,90 = 86,3265: 86,33 (not the
        // 86,29 of 1,2345 kg).
        { "half_a_gram_up", 6, "1234,5", 1.235, 86.33 },
        // 1234,4 g is 1234 g; 1,234 x 69,90 = 86,2566: 86,26.
        { "less_than_half_a_gram_down", 6, "1234,4", 1.234, 86.26 },
        // 1,2345 units is 1,235; 1,235 x 25,90 = 31,9865: 31,99 (not the 31,97 of 1,2345).
        { "units_half_a_thousandth_up", kPrato, "1,2345", 1.235, 31.99 },
        // 1,0004 units is 1,000: 25,90.
        { "units_below_half_a_thousandth", kPrato, "1,0004", 1, 25.9 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        TFrmAbreRegistra& frm = Abre();
        EscolheMesa(1);
        Pesquisa(row.produto);
        DigitaQuant(QString::fromLatin1(row.quant));
        Confirma(mrYes);
        m_dialogs.VerifyAndClear();
        EXPECT_FALSE(frm.isVisible());
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select quant from mesas_itens")), row.quantSalva);
        EXPECT_DOUBLE_EQ(
            Real(QStringLiteral("select preco_total from mesas_itens")), row.precoTotal);
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas")), row.precoTotal);
        m_frm.reset();
    }
}

// Letters typed in the quantity are refused in Portuguese, naming the field as its
// caption does, when the user leaves it; the keyboard stays in the quantity.
TEST_F(FrmAbreRegistraTest, LettersInTheQuantityAreRefusedNamingTheField)
{
    TFrmAbreRegistra& frm = Abre();
    EscolheMesa(1);
    Pesquisa(kPrato);
    QApplication::setActiveWindow(&frm);
    frm.DbQuant->setFocus();
    DigitaQuant(QStringLiteral("abc"));
    m_dialogs.ExpectMessage(
        QStringLiteral("'abc' não é um número válido para o campo 'Quantidade'."),
        TMsgDlgType::mtError);
    QTest::keyClick(frm.DbQuant, Qt::Key_Tab);
    QApplication::processEvents();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(QApplication::focusWidget(), frm.DbQuant);
    EXPECT_EQ(frm.DbQuant->text(), QStringLiteral("abc"));
    EXPECT_EQ(Aberturas(), 0);
}

TEST_F(FrmAbreRegistraTest, OpeningATableThatIsOpenIsRefused)
{
    Abertura(10, 2, QStringLiteral("2"), 0);
    Abertura(11, 1, QStringLiteral("1"), 3); // closed into a sale long ago
    TFrmAbreRegistra& frm = Abre();
    EscolheMesa(2);
    Pesquisa(kPrato);
    DigitaQuant(QStringLiteral("1"));
    ConfirmaRecusado(kJaAberta);
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.focusWidget(), frm.ComboMesa);
    EXPECT_EQ(Aberturas(), 2);
    EXPECT_EQ(Itens(), 0);

    // A table whose earlier opening is closed opens again.
    EscolheMesa(1);
    Confirma(mrYes);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_abertas where id_mesa = 1 "
                                     "and status = 0")),
        1);
}

TEST_F(FrmAbreRegistraTest, VenderItemAddsToTheOpenTable)
{
    Abertura(10, 2, QStringLiteral("2"), 0);
    Item(20, 10, 20);
    Item(21, 10, 7, QStringLiteral("S")); // cancelled: not in the total
    Sql(QStringLiteral("update mesas_abertas set valor = 20 where id = 10"));
    Abertura(12, 1, QStringLiteral("1"), 0);
    // The board stands on the opening of table 2.
    m_dm->Dados_MesasAbertas(TDateTime());
    ASSERT_TRUE(m_dm->CdsMesasAbertas->Locate(QStringLiteral("ID"), 10));

    PlanejaProduto(kPrato); // the search opens by itself
    TFrmAbreRegistra& frm = Abre(2);
    ASSERT_TRUE(MostraProduto(QStringLiteral("PRATO FEITO")));
    EXPECT_FALSE(frm.ComboMesa->isEnabled());
    EXPECT_EQ(frm.CdsAuxiliar->FieldByName(QStringLiteral("ID_MESA"))->AsInteger(), 2);
    DigitaQuant(QStringLiteral("2"));
    Confirma(mrYes);

    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(Aberturas(), 2);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 10")),
        20 + 2 * kPrecoPrato);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 12")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens where id_mesa = 10")), 3);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select preco_total from mesas_itens where id_mesa = 10 "
                                         "and id_produto = 1 and id > 1000")),
        2 * kPrecoPrato);
}

TEST_F(FrmAbreRegistraTest, TableOpenedByAnotherTerminalAfterTheCheckIsRefused)
{
    TFrmAbreRegistra& frm = Abre();
    EscolheMesa(2);
    Pesquisa(kPrato);
    DigitaQuant(QStringLiteral("1"));
    // The check before the question passes; the other terminal opens the table while
    // the question is up.
    auto outra = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
    m_dialogs.AoPerguntar = [&] {
        outra->ExecuteDirect(QStringLiteral(
            "insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa) "
            "values (10, 2, '2024-05-10', '1899-12-30 12:00:00', 30, 0, '2')"));
    };
    m_dialogs.ExpectQuestion(kConfirma, mrYes);
    m_dialogs.ExpectMessage(kJaAberta, TMsgDlgType::mtWarning);
    frm.FrameConfirmaCancela1->BtnConfirmar->click();

    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.focusWidget(), frm.ComboMesa);
    EXPECT_EQ(Aberturas(), 1);
    EXPECT_EQ(Itens(), 0);
    EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
    EXPECT_EQ(m_dm->CdsMesasItens->ChangeCount(), 0);
}

TEST_F(FrmAbreRegistraTest, VenderItemOnAnOpeningEndedElsewhereIsRefusedAndWritesNothing)
{
    Abertura(10, 2, QStringLiteral("2"), 0);
    Item(20, 10, 20);
    Sql(QStringLiteral("update mesas_abertas set valor = 20 where id = 10"));
    m_dm->Dados_MesasAbertas(TDateTime());
    ASSERT_TRUE(m_dm->CdsMesasAbertas->Locate(QStringLiteral("ID"), 10));

    PlanejaProduto(kPrato);
    TFrmAbreRegistra& frm = Abre(2);
    ASSERT_TRUE(MostraProduto(QStringLiteral("PRATO FEITO")));
    DigitaQuant(QStringLiteral("2"));
    // Another terminal empties the opening (its item moved away) and its board ends it.
    auto outra = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
    outra->ExecuteDirect(QStringLiteral("update mesas_itens set id_mesa = 99 where id = 20"));
    outra->ExecuteDirect(QStringLiteral("update mesas_abertas set status = 2 where id = 10"));
    m_dialogs.ExpectQuestion(kConfirma, mrYes);
    m_dialogs.ExpectMessage(TDmTrevolo::kMensagemMesaEncerrada, TMsgDlgType::mtWarning);
    frm.FrameConfirmaCancela1->BtnConfirmar->click();

    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens where id_mesa = 10")), 0);
    EXPECT_EQ(Itens(), 1);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 10")), 20);
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 10")), 2);
    EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
    EXPECT_EQ(m_dm->CdsMesasItens->ChangeCount(), 0);
}

TEST_F(FrmAbreRegistraTest, NoAndCancelCloseWithoutWriting)
{
    enum Saida { Nao, Cancelar, Esc };
    const struct {
        const char* name;
        Saida saida;
    } rows[] = { { "answer_no", Nao }, { "cancel_button", Cancelar },
        { "escape_key_in_the_quantity", Esc } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFrmAbreRegistra& frm = Abre();
        EscolheMesa(1);
        Pesquisa(kPrato);
        DigitaQuant(QStringLiteral("1"));
        if (row.saida == Cancelar) {
            frm.FrameConfirmaCancela1->BtnCancelar->click();
        } else if (row.saida == Esc) {
            // Esc does what "Cancelar" does, from the control being typed in.
            frm.DbQuant->setFocus();
            ASSERT_TRUE(EsperaAte([&] { return QApplication::focusWidget() == frm.DbQuant; }));
            QTest::keyClick(frm.DbQuant, Qt::Key_Escape);
        } else {
            Confirma(mrNo);
        }
        m_dialogs.VerifyAndClear();
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(frm.result(), QDialog::Rejected);
        EXPECT_EQ(Aberturas(), 0);
        EXPECT_EQ(Itens(), 0);
        EXPECT_EQ(m_dm->CdsMesasAbertas->ChangeCount(), 0);
        m_frm.reset();
    }
}

// The item is refused by the database after the opening was written in the same
// transaction: neither stays, the totals count nothing that was not saved, the dialog
// stays open and a second attempt with another product goes through.
TEST_F(FrmAbreRegistraTest, RefusedItemLeavesNoOpeningAndKeepsTheDialog)
{
    Sql(QStringLiteral("alter table mesas_itens add constraint ck_teste_item "
                       "check (id_produto <> %1)")
            .arg(kRecusado));
    const struct {
        const char* name;
        int sIDMesa;
    } rows[] = { { "new_opening", 0 }, { "vender_item", 2 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Abertura(10, 2, QStringLiteral("2"), 0);
        Item(20, 10, 20);
        Sql(QStringLiteral("update mesas_abertas set valor = 20 where id = 10"));
        m_dm->Dados_MesasAbertas(TDateTime());
        ASSERT_TRUE(m_dm->CdsMesasAbertas->Locate(QStringLiteral("ID"), 10));

        if (row.sIDMesa > 0)
            PlanejaProduto(kRecusado);
        TFrmAbreRegistra& frm = Abre(row.sIDMesa);
        if (row.sIDMesa == 0) {
            EscolheMesa(1);
            Pesquisa(kRecusado);
        }
        ASSERT_TRUE(MostraProduto(QStringLiteral("TAXA RECUSADA")));
        DigitaQuant(QStringLiteral("1"));
        Confirma(mrYes);

        EXPECT_EQ(m_dialogs.ErrosDoBanco.size(), 1);
        m_dialogs.ErrosDoBanco.clear();
        EXPECT_TRUE(frm.isVisible());
        EXPECT_FALSE(Connection()->InTransaction());
        EXPECT_EQ(Aberturas(), 1);
        EXPECT_EQ(Itens(), 1);
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 10")), 20);
        // The datasets hold what the database holds, on the opening the board chose.
        TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
        EXPECT_EQ(abertas->ChangeCount(), 0);
        EXPECT_EQ(m_dm->CdsMesasItens->ChangeCount(), 0);
        EXPECT_EQ(abertas->RecordCount(), 1);
        EXPECT_EQ(abertas->FieldByName(QStringLiteral("ID"))->AsInteger(), 10);
        EXPECT_DOUBLE_EQ(abertas->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 20);
        EXPECT_EQ(m_dm->CdsMesasItens->RecordCount(), 1);

        // Another product: the same dialog saves it, counting only what is saved.
        Pesquisa(kPrato);
        DigitaQuant(QStringLiteral("1"));
        Confirma(mrYes);
        m_dialogs.VerifyAndClear();
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(Itens(), 2);
        if (row.sIDMesa == 0) {
            EXPECT_EQ(Aberturas(), 2);
            EXPECT_DOUBLE_EQ(
                Real(QStringLiteral("select valor from mesas_abertas where id_mesa = 1")),
                kPrecoPrato);
        } else {
            EXPECT_EQ(Aberturas(), 1);
            EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 10")),
                20 + kPrecoPrato);
        }
        m_frm.reset();
    }
}

// The keyboard alone confirms: Enter walks from the quantity to "Confirmar", which
// shows that it has the focus, and Enter on it presses it.
TEST_F(FrmAbreRegistraTest, EnterOnTheFocusedConfirmarConfirmsTheItem)
{
    TFrmAbreRegistra& frm = Abre();
    EscolheMesa(1);
    Pesquisa(kPrato);
    // Back from the search window, on the quantity.
    QApplication::setActiveWindow(&frm);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), frm.DbQuant);
    DigitaQuant(QStringLiteral("2"));
    QTest::keyClick(frm.DbQuant, Qt::Key_Return);
    QToolButton* confirmar = frm.FrameConfirmaCancela1->BtnConfirmar;
    ASSERT_EQ(QApplication::focusWidget(), confirmar);
    EXPECT_TRUE(frm.testAttribute(Qt::WA_KeyboardFocusChange));

    m_dialogs.ExpectQuestion(kConfirma, mrYes);
    QTest::keyClick(confirmar, Qt::Key_Return);
    m_dialogs.VerifyAndClear();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(Aberturas(), 1);
    EXPECT_EQ(Itens(), 1);
}

// A fresh dialog has no table chosen: focus passing through the table list (a click
// on it, or a move past it) opens no product search. Leaving it with a table chosen
// does.
TEST_F(FrmAbreRegistraTest, SearchOpensOnlyWhenLeavingTheListWithATable)
{
    TFrmAbreRegistra& frm = Abre();
    frm.ComboMesa->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), frm.ComboMesa);
    // The first click: the list opens, and closes with nothing chosen. A search would
    // be queued by what each step set off: once the queue is through, none came.
    frm.ComboMesa->showPopup();
    EscoaEventos();
    frm.ComboMesa->hidePopup();
    EscoaEventos();
    EXPECT_TRUE(frm.EdtProduto->text().isEmpty());
    QApplication::setActiveWindow(&frm);
    frm.ComboMesa->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const struct {
        const char* name;
        Qt::FocusReason motivo;
    } saidas[] = {
        { "click_elsewhere", Qt::MouseFocusReason },
        { "tab", Qt::TabFocusReason },
        { "other", Qt::OtherFocusReason },
    };
    for (const auto& saida : saidas) {
        SCOPED_TRACE(saida.name);
        frm.DbQuant->setFocus(saida.motivo);
        EscoaEventos();
        EXPECT_TRUE(frm.EdtProduto->text().isEmpty());
        frm.ComboMesa->setFocus(Qt::MouseFocusReason);
        EscoaEventos();
    }
    // Opening the list and coming back is not leaving it, even with a table chosen.
    EscolheMesa(2);
    frm.ComboMesa->showPopup();
    EscoaEventos();
    frm.ComboMesa->hidePopup();
    EscoaEventos();
    EXPECT_TRUE(frm.EdtProduto->text().isEmpty());

    PlanejaProduto(kPrato);
    frm.DbQuant->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(MostraProduto(QStringLiteral("PRATO FEITO")));
}

// Enter walks from the table list to the quantity, and leaving the list opens the
// product search; a search closed without a choice changes nothing.
TEST_F(FrmAbreRegistraTest, LeavingTheTableListOpensTheSearch)
{
    TFrmAbreRegistra& frm = Abre();
    EscolheMesa(1);
    frm.ComboMesa->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), frm.ComboMesa);
    PlanejaProduto(kPrato);
    QTest::keyClick(frm.ComboMesa, Qt::Key_Return);
    ASSERT_TRUE(MostraProduto(QStringLiteral("PRATO FEITO")));
    EXPECT_EQ(frm.focusWidget(), frm.DbQuant);

    Pesquisa(0);
    EXPECT_EQ(frm.EdtProduto->text(), QStringLiteral("PRATO FEITO"));
    EXPECT_EQ(frm.CdsAuxiliar->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger(), kPrato);
}

} // namespace
