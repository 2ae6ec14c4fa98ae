// The table board offscreen on a copy of the template database: the buttons, the totals
// refresh, moving and cancelling items, the item dialog it opens, and the bill composed
// and printed raw (through a capture and through a real CUPS queue).
#include "app/uFrameConfirmaCancela.h"
#include "data/uDmProdutos.h"
#include "print/SpoolerCapture.h"
#include "registry/uFrmProdutos.h"
#include "restaurant/MesasTestUtil.h"
#include "restaurant/uFrmAbreRegistra.h"
#include "restaurant/uFrmMovMesas.h"
#include "rtl/SysUtils.h"
#include "support/CupsQueue.h"
#include "support/Espera.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"
#include "ui/ActnList.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace {

const QColor kVermelho(255, 0, 0);
const QColor kVerde(0, 128, 0);
const QString kDataHora = QStringLiteral("10/05/2024 21:15:30");
const QString kContaVazia = QStringLiteral(
    "Não há conta para imprimir: nenhuma mesa selecionada ou nenhum item na mesa.");

class FrmMovMesasTest : public MesasFixture {
protected:
    void SetUp() override
    {
        MesasFixture::SetUp();
        Sql(QStringLiteral("delete from produtos"));
        Produto(1, QStringLiteral("PÃO DE QUEIJO"));
        Produto(2, QStringLiteral("FILÉ À MILANESA"));
        Escreve(QStringLiteral("cupom.ini"), QStringLiteral("[IMPRESSORA]\r\nNOME=BALCAO\r\n"));
        m_capture.AddPrinter(QStringLiteral("BALCAO"));
        gNumeroMesaSelecionada.clear();
    }

    void TearDown() override
    {
        m_dialogs.VerifyAndClear();
        m_frm.reset();
        delete DmProdutos;
        DmProdutos = nullptr;
        MesasFixture::TearDown();
    }

    void Produto(int id, const QString& descricao)
    {
        Sql(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, preco_venda) "
                           "values (%1, '%2', '21069090', 10)")
                .arg(id)
                .arg(Aspas(descricao)));
    }

    // An item of opening `idMesa`: product, quantity, unit price and total.
    void ItemDe(int id, int idMesa, int idProduto, double quant, double unit, double total,
        const QString& cancelado = QStringLiteral("N"))
    {
        Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                           "preco_total, cancelado, descricao) values (%1, %2, %3, %4, %5, %6, "
                           "'%7', 'ITEM')")
                .arg(id)
                .arg(idMesa)
                .arg(idProduto)
                .arg(quant)
                .arg(unit)
                .arg(total)
                .arg(cancelado));
    }

    // The board, shown (its show handler loads the tables and paints the buttons).
    TFrmMovMesas& Abre()
    {
        if (!m_dm)
            Cria();
        if (!DmProdutos)
            DmProdutos = new TDmProdutos();
        m_frm = std::make_unique<TFrmMovMesas>(m_dm.get());
        m_frm->show();
        QApplication::setActiveWindow(m_frm.get());
        QApplication::processEvents();
        return *m_frm;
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

    static QColor Cor(TButton* b) { return b->palette().color(QPalette::ButtonText); }

    // The button showing the opening `idAbertura`; the last one with "FECHADA" for 0.
    static TButton* Botao(TFrmMovMesas& frm, int idAbertura)
    {
        TButton* achado = nullptr;
        for (TButton* b : frm.Mesas)
            if (b->Tag() == idAbertura)
                achado = b;
        EXPECT_NE(achado, nullptr) << "no button for opening " << idAbertura;
        return achado ? achado : frm.Mesas[41];
    }

    // The transfer question as the user reads it: the item moved and where it goes.
    static QString PerguntaTransferencia(const QString& item, const QString& mesa)
    {
        return QStringLiteral("Confirma a transferencia do item selecinado?\n\nItem: ") + item
            + QStringLiteral("\nMesa de destino: ") + mesa;
    }

    // Picks the table `idMesa` in the transfer list as the user does and presses Enter.
    void Transfere(TFrmMovMesas& frm, int idMesa)
    {
        frm.ActTransfereItem->Execute();
        ASSERT_TRUE(frm.PnMesas->isVisible());
        const int i = frm.ComboMesas->findData(QString::number(idMesa), Qt::UserRole);
        ASSERT_GE(i, 0);
        frm.ComboMesas->setCurrentIndex(i);
        Q_EMIT frm.ComboMesas->activated(i);
        QTest::keyClick(frm.ComboMesas, Qt::Key_Return);
    }

    ScriptedDialogs m_dialogs;
    TSpoolerCapture m_capture;
    std::unique_ptr<TFrmMovMesas> m_frm;
};

// --- the board ---------------------------------------------------------------------------

TEST_F(FrmMovMesasTest, ButtonsAreWhiteBeforeTheFirstPaint)
{
    Cria();
    DmProdutos = new TDmProdutos();
    TFrmMovMesas frm(m_dm.get());
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Movimentação de Mesas"));
    for (int n = 1; n <= 42; ++n) {
        auto* b = frm.findChild<TButton*>(QStringLiteral("Mesa%1").arg(n));
        ASSERT_NE(b, nullptr) << n;
        EXPECT_EQ(Cor(b), QColor(Qt::white)) << n;
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->font().pixelSize(), 13);
    }
    EXPECT_EQ(frm.GrpMesas->title(), QStringLiteral(" Mesas Abertas "));
    EXPECT_FALSE(frm.PnMesas->isVisible());
    // Captions as the waiters know them; "Conferência" does nothing, so it is off.
    const struct {
        TAction* acao;
        const char* caption;
    } acoes[] = {
        { frm.ActAbreMesa, "Abrir Mesas" },
        { frm.ActVendeItem, "Vender Item" },
        { frm.ActTransfereItem, "Tranferir Item" },
        { frm.ActAtualizaMesas, "Atualiza Mesas" },
        { frm.ActEncerrar, "Encerrar" },
        { frm.ActConferencia, "Conferência" },
    };
    for (const auto& a : acoes)
        EXPECT_EQ(a.acao->Caption(), QString::fromUtf8(a.caption));
    EXPECT_FALSE(frm.ActConferencia->Enabled());
    EXPECT_TRUE(frm.ActAbreMesa->Enabled());
    const struct {
        QAction* item;
        const char* caption;
        Qt::Key tecla;
    } menu[] = {
        { frm.CancelarItemdaMesa1, "Cancelar Item da Mesa", Qt::Key_F7 },
        { frm.ImprimeItem1, "Seleciona Item", Qt::Key_F1 },
        { frm.ImprAdicionaritem1, "Adiciona Item", Qt::Key_F2 },
        { frm.AdicionaTodos1, "Seleciona Todos", Qt::Key_F3 },
        { frm.Imprime1, "Imprime", Qt::Key_F4 },
    };
    for (const auto& m : menu) {
        EXPECT_EQ(m.item->text(), QString::fromUtf8(m.caption));
        EXPECT_EQ(m.item->shortcut(), QKeySequence(m.tecla));
    }
    EXPECT_EQ(frm.BitBtn2->text(), QStringLiteral("&Imprimir"));
    EXPECT_EQ(frm.CheckBox2->text(), QStringLiteral("R$ Unitário"));
    EXPECT_EQ(frm.CheckBox1->text(), QStringLiteral("R$ Subtotal"));
    EXPECT_EQ(frm.CheckBox3->text(), QStringLiteral("R$ Total Geral"));
    EXPECT_EQ(frm.DBGrid2->Columns(0)->TitleCaption(), QStringLiteral("Produto"));
    EXPECT_EQ(frm.DBGrid2->Columns(1)->TitleCaption(), QStringLiteral("Descrição"));
    EXPECT_EQ(frm.DBGrid2->Columns(1)->Width(), 320);
    EXPECT_EQ(frm.DBGrid2->Columns(2)->TitleCaption(), QStringLiteral("Quant."));
}

TEST_F(FrmMovMesasTest, BoardPaintsTheOpenTables)
{
    const struct {
        const char* name;
        int abertas;
    } casos[] = { { "no_open_table", 0 }, { "three_open", 3 }, { "more_than_42", 43 } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
        for (int i = 1; i <= caso.abertas; ++i) {
            Mesa(i, QString::number(100 + i));
            Abertura(500 + i, i, QString::number(100 + i), 0);
            ItemDe(900 + i, 500 + i, 1, 1, 5, 5);
        }
        // A closed opening never shows.
        Mesa(99, QStringLiteral("99"));
        Abertura(499, 99, QStringLiteral("99"), 3);
        m_frm.reset();
        TFrmMovMesas& frm = Abre();
        const int itensListados = m_dm->CdsMesasItens->RecordCount();
        const int itemListado = itensListados
            ? m_dm->CdsMesasItens->FieldByName(QStringLiteral("ID"))->AsInteger()
            : 0;

        // Button n shows the n-th open opening in the order the database gives them.
        QStringList numeros;
        QList<int> ids;
        TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
        for (abertas->First(); !abertas->Eof(); abertas->Next()) {
            numeros << abertas->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString();
            ids << abertas->FieldByName(QStringLiteral("ID"))->AsInteger();
        }
        ASSERT_EQ(ids.size(), caso.abertas);
        QSet<int> mostradas;
        const int vermelhos = qMin(caso.abertas, 42);
        for (int n = 1; n <= 42; ++n) {
            TButton* b = frm.Mesas[n - 1];
            if (n <= vermelhos) {
                EXPECT_EQ(b->Caption(), numeros[n - 1]) << n;
                EXPECT_EQ(b->Caption(), QString::number(b->Tag() - 400)) << n;
                EXPECT_EQ(Cor(b), kVermelho) << n;
                EXPECT_EQ(b->Tag(), ids[n - 1]) << n;
                mostradas << b->Tag();
            } else {
                EXPECT_EQ(b->Caption(), QStringLiteral("FECHADA")) << n;
                EXPECT_EQ(Cor(b), kVerde) << n;
                EXPECT_EQ(b->Tag(), 0) << n;
            }
        }
        if (caso.abertas == 0) {
            EXPECT_EQ(
                frm.StatusPanels[0]->text(), QStringLiteral("Nenhuma mesa aberta no momento."));
            EXPECT_EQ(itensListados, 0);
        } else {
            EXPECT_EQ(frm.StatusPanels[0]->text(),
                QStringLiteral("Selecionada a mesa número: ") + frm.Mesas[0]->Caption());
            // The first open table's items are listed.
            EXPECT_EQ(itensListados, 1);
            EXPECT_EQ(itemListado, frm.Mesas[0]->Tag() + 400);
            // Every open table has its button, but for one when there are 43.
            EXPECT_EQ(mostradas.size(), vermelhos);
        }
    }
}

TEST_F(FrmMovMesasTest, ClosedButtonWarnsAndSelectsNothing)
{
    Mesa(1, QStringLiteral("7"));
    Abertura(11, 1, QStringLiteral("7"), 0);
    TFrmMovMesas& frm = Abre();
    m_dialogs.ExpectMessage(
        QStringLiteral("Mesa fechada. Selecione outra!"), TMsgDlgType::mtWarning);
    frm.Mesas[5]->click();
    EXPECT_EQ(frm.sIDMesa, 0);
    EXPECT_TRUE(gNumeroMesaSelecionada.isEmpty());
}

// A table ended elsewhere after the board was painted: its stale button says so, is not
// selected, and the board is painted again without it.
TEST_F(FrmMovMesasTest, TableClosedElsewhereIsNotSelected)
{
    Mesa(1, QStringLiteral("7"));
    Mesa(2, QStringLiteral("8"));
    Abertura(11, 1, QStringLiteral("7"), 0);
    Abertura(12, 2, QStringLiteral("8"), 0);
    ItemDe(101, 11, 1, 1, 4, 4);
    ItemDe(102, 12, 1, 1, 4, 4);
    TFrmMovMesas& frm = Abre();
    frm.sIDMesa = 0;
    ASSERT_NE(Botao(frm, 11), nullptr);
    Sql(QStringLiteral("update mesas_abertas set status = 3 where id = 11"));
    m_dialogs.ExpectMessage(
        QStringLiteral("A mesa 7 não está mais aberta. O quadro de mesas foi atualizado."),
        TMsgDlgType::mtWarning);
    Botao(frm, 11)->click();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(frm.sIDMesa, 0);
    EXPECT_TRUE(gNumeroMesaSelecionada.isEmpty());
    // One open table left: on the first button, the second one closed.
    EXPECT_EQ(frm.Mesas[0]->Tag(), 12);
    EXPECT_EQ(frm.Mesas[0]->Caption(), QStringLiteral("8"));
    EXPECT_EQ(frm.Mesas[1]->Tag(), 0);
    EXPECT_EQ(frm.StatusPanels[0]->text(), QStringLiteral("Selecionada a mesa número: 8"));
}

// Two registered tables may carry the same number and the same (empty) description in
// a database the update could not give the key of the numbers: each button selects its
// own opening, and the transfer list tells them apart.
TEST_F(FrmMovMesasTest, DuplicateNumbersSelectAndReceiveTheOneChosen)
{
    SemChaveDosNumeros();
    Mesa(1, QStringLiteral("5"));
    Mesa(2, QStringLiteral("5"));
    Mesa(3, QStringLiteral("8"));
    Abertura(11, 1, QStringLiteral("5"), 0);
    Abertura(12, 2, QStringLiteral("5"), 0);
    Abertura(13, 3, QStringLiteral("8"), 0);
    ItemDe(101, 11, 1, 1, 4, 4);
    ItemDe(102, 12, 1, 2, 4, 8);
    ItemDe(103, 13, 2, 1, 30, 30);
    TFrmMovMesas& frm = Abre();
    ASSERT_EQ(Botao(frm, 11)->Caption(), QStringLiteral("5"));
    ASSERT_EQ(Botao(frm, 12)->Caption(), QStringLiteral("5"));

    Botao(frm, 12)->click();
    EXPECT_EQ(frm.sIDMesa, 12);
    EXPECT_EQ(gNumeroMesaSelecionada, QStringLiteral("5"));
    EXPECT_EQ(frm.StatusPanels[0]->text(), QStringLiteral("Selecionada a mesa número: 5"));
    EXPECT_EQ(frm.StatusPanels[1]->text(), QStringLiteral("12"));
    EXPECT_EQ(m_dm->CdsMesasAbertas->FieldByName(QStringLiteral("ID"))->AsInteger(), 12);
    ASSERT_EQ(m_dm->CdsMesasItens->RecordCount(), 1);
    EXPECT_EQ(m_dm->CdsMesasItens->FieldByName(QStringLiteral("ID"))->AsInteger(), 102);
    Botao(frm, 11)->click();
    EXPECT_EQ(frm.sIDMesa, 11);

    // The item of table 8 goes to the second table numbered 5.
    Botao(frm, 13)->click();
    ASSERT_EQ(frm.sIDMesa, 13);
    m_dialogs.ExpectQuestion(
        PerguntaTransferencia(QStringLiteral("ITEM"), QStringLiteral("5")), mrYes);
    Transfere(frm, 2);
    EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 103")), 12);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 12")), 38);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 11")), 4);
}

// --- totals ------------------------------------------------------------------------------

TEST_F(FrmMovMesasTest, RefreshRecomputesTotalsAndEndsEmptyOpenings)
{
    Mesa(1, QStringLiteral("1"));
    Mesa(2, QStringLiteral("2"));
    Mesa(3, QStringLiteral("3"));
    Abertura(11, 1, QStringLiteral("1"), 0);
    Abertura(12, 2, QStringLiteral("2"), 0);
    Abertura(13, 3, QStringLiteral("3"), 0);
    ItemDe(101, 11, 1, 1, 10, 10);
    ItemDe(102, 11, 2, 0.35, 15, 5.25);
    ItemDe(103, 11, 1, 1, 3, 3, QStringLiteral("S"));
    // Every item of 12 was cancelled; 13 has none left.
    ItemDe(104, 12, 1, 1, 9, 9, QStringLiteral("S"));
    Sql(QStringLiteral("update mesas_abertas set valor = 9 where id = 12"));
    TFrmMovMesas& frm = Abre();
    Botao(frm, 11)->click();
    frm.Memo1->setPlainText(QStringLiteral("RASCUNHO"));

    frm.ActAtualizaMesas->Execute();
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 11")), 15.25);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 11")),
        RetornaTotalMesa(11));
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 11")), 0);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 12")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 12")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 13")), 2);
    EXPECT_TRUE(frm.Memo1->toPlainText().isEmpty());
    // The ended opening keeps its button until the openings are next read; the chosen
    // table stays chosen.
    EXPECT_EQ(Botao(frm, 13)->Caption(), QStringLiteral("3"));
    EXPECT_EQ(m_dm->CdsMesasAbertas->FieldByName(QStringLiteral("ID"))->AsInteger(), 11);
    EXPECT_EQ(m_dm->CdsMesasItens->RecordCount(), 3);

    frm.ActAtualizaMesas->Execute();
    EXPECT_EQ(std::count_if(frm.Mesas.begin(), frm.Mesas.end(),
                  [](TButton* b) { return b->Caption() == QStringLiteral("FECHADA"); }),
        40);
    EXPECT_TRUE(std::none_of(
        frm.Mesas.begin(), frm.Mesas.end(), [](TButton* b) { return b->Tag() == 13; }));
}

TEST_F(FrmMovMesasTest, RefreshWithoutRegisteredTablesWritesNothing)
{
    Abertura(11, 1, QStringLiteral("1"), 0);
    TFrmMovMesas& frm = Abre();
    frm.ActAtualizaMesas->Execute();
    EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = 11")), 0);
}

// Counts the palette changes of the board's buttons while it lives.
class ContaPaletas : public QObject {
public:
    explicit ContaPaletas(TFrmMovMesas& frm)
    {
        for (TButton* b : frm.Mesas)
            b->installEventFilter(this);
    }
    int Trocas() { return std::exchange(m_trocas, 0); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::PaletteChange)
            ++m_trocas;
        return false;
    }

private:
    int m_trocas = 0;
};

// A refresh repaints only the buttons whose colour changes; each ends red while it shows
// an open table and green otherwise.
TEST_F(FrmMovMesasTest, RefreshRepaintsOnlyTheButtonsThatChange)
{
    Mesa(1, QStringLiteral("1"));
    Mesa(2, QStringLiteral("2"));
    Mesa(3, QStringLiteral("3"));
    Abertura(11, 1, QStringLiteral("1"), 0);
    Abertura(12, 2, QStringLiteral("2"), 0);
    ItemDe(101, 11, 1, 1, 10, 10);
    ItemDe(102, 12, 1, 1, 10, 10);
    TFrmMovMesas& frm = Abre();
    ContaPaletas paletas(frm);
    const auto vermelhos = [&] {
        int n = 0;
        for (TButton* b : frm.Mesas) {
            EXPECT_TRUE(Cor(b) == kVermelho || Cor(b) == kVerde);
            n += Cor(b) == kVermelho;
        }
        return n;
    };
    const struct {
        const char* name;
        std::function<void()> antes;
        int trocas;
        int vermelhos;
    } passos[] = {
        { "nothing_changed", [] {}, 0, 2 },
        { "opened_elsewhere",
            [&] {
                Abertura(13, 3, QStringLiteral("3"), 0);
                ItemDe(103, 13, 1, 1, 10, 10);
            },
            1, 3 },
        { "closed_elsewhere",
            [&] { Sql(QStringLiteral("update mesas_abertas set status = 3 where id = 12")); }, 1,
            2 },
    };
    for (const auto& passo : passos) {
        SCOPED_TRACE(passo.name);
        passo.antes();
        frm.ActAtualizaMesas->Execute();
        EXPECT_EQ(paletas.Trocas(), passo.trocas);
        EXPECT_EQ(vermelhos(), passo.vermelhos);
        for (int n = 0; n < 42; ++n)
            EXPECT_EQ(Cor(frm.Mesas[n]) == kVermelho, frm.Mesas[n]->Tag() != 0) << n;
    }
}

// --- moving and cancelling items -------------------------------------------------------

class TransferTest : public FrmMovMesasTest {
protected:
    void SetUp() override
    {
        FrmMovMesasTest::SetUp();
        Dados();
    }

    void Dados()
    {
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
        Mesa(1, QStringLiteral("1"), QStringLiteral("VARANDA"));
        Mesa(2, QStringLiteral("2"), QStringLiteral("SALAO"));
        Mesa(3, QStringLiteral("3"), QStringLiteral("FUNDOS"));
        Mesa(4, QStringLiteral("4"), QStringLiteral("JANELA"));
        Abertura(11, 1, QStringLiteral("1"), 0, QStringLiteral("2024-05-10"));
        Abertura(12, 2, QStringLiteral("2"), 0, QStringLiteral("2024-05-08"));
        Abertura(14, 4, QStringLiteral("4"), 0, QStringLiteral("2024-05-12"));
        ItemDe(101, 11, 1, 1, 10, 10);
        ItemDe(102, 11, 2, 1, 7, 7);
        ItemDe(103, 12, 1, 1, 4, 4);
        ItemDe(104, 14, 1, 1, 1, 1);
        Sql(QStringLiteral("update mesas_abertas set valor = 17 where id = 11"));
        Sql(QStringLiteral("update mesas_abertas set valor = 4 where id = 12"));
        Sql(QStringLiteral("update mesas_abertas set valor = 1 where id = 14"));
    }

    QString Data(int id)
    {
        return Texto(QStringLiteral("select cast(cast(data as date) as varchar(10)) from "
                                    "mesas_abertas where id = %1")
                         .arg(id));
    }
};

TEST_F(TransferTest, MovesTheCurrentItem)
{
    const struct {
        const char* name;
        int destino;
        const char* mensagem;
        TMsgDlgType tipo;
        int resposta; // of the confirmation; mrNone: not asked
        int aberturaFinal; // where item 102 ends
        double valor11, valorDestino;
        const char* dataDestino;
    } casos[] = {
        { "same_table", 1, "Selecione uma mesa diferente!!!", TMsgDlgType::mtInformation, mrNone,
            11, 17, 17, "2024-05-10" },
        { "target_not_open", 3, "A mesa selecionada não esta aberta ou esta cancelada!!!",
            TMsgDlgType::mtWarning, mrNone, 11, 17, -1, "" },
        { "answer_no", 2, nullptr, TMsgDlgType::mtInformation, mrNo, 11, 17, 4, "2024-05-08" },
        { "to_table_opened_earlier", 2, nullptr, TMsgDlgType::mtInformation, mrYes, 12, 10, 11,
            "2024-05-08" },
        { "to_table_opened_later", 4, nullptr, TMsgDlgType::mtInformation, mrYes, 14, 10, 8,
            "2024-05-10" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Dados();
        TFrmMovMesas& frm = Abre();
        Botao(frm, 11)->click();
        ASSERT_EQ(frm.sIDMesa, 11);
        ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 102));
        if (caso.mensagem)
            m_dialogs.ExpectMessage(QString::fromUtf8(caso.mensagem), caso.tipo);
        if (caso.resposta != mrNone)
            m_dialogs.ExpectQuestion(
                PerguntaTransferencia(QStringLiteral("ITEM"), QString::number(caso.destino)),
                caso.resposta);
        Transfere(frm, caso.destino);
        m_dialogs.VerifyAndClear();

        EXPECT_EQ(frm.PnMesas->isVisible(), caso.resposta == mrNone);
        EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 102")),
            caso.aberturaFinal);
        EXPECT_DOUBLE_EQ(
            Real(QStringLiteral("select valor from mesas_abertas where id = 11")), caso.valor11);
        const int destino = caso.destino == 1 ? 11 : 10 + caso.destino;
        EXPECT_DOUBLE_EQ(
            Real(QStringLiteral("select valor from mesas_abertas where id = %1").arg(destino)),
            caso.valorDestino);
        if (*caso.dataDestino) {
            EXPECT_EQ(Data(destino), QString::fromLatin1(caso.dataDestino));
        }
        if (caso.aberturaFinal != 11) {
            EXPECT_EQ(
                Inteiro(QStringLiteral("select id_mesa_origem from mesas_itens where id = 102")),
                11);
            EXPECT_EQ(Texto(QStringLiteral("select numero_mesa_orig from mesas_itens where id = "
                                           "102")),
                QStringLiteral("1"));
            // The source keeps its own date.
            EXPECT_EQ(Data(11), QStringLiteral("2024-05-10"));
        }
    }
}

// Tab walks the 42 table buttons, and the one that has the keyboard looks different from
// how it looks without it; the mark leaves it with the keyboard.
TEST_F(FrmMovMesasTest, TheTableButtonWithTheKeyboardIsMarked)
{
    TFrmMovMesas& frm = Abre();
    frm.BtnAtualizaMesas->setFocus();
    QApplication::processEvents();
    std::vector<QImage> semFoco;
    for (TButton* b : frm.Mesas)
        semFoco.push_back(b->grab().toImage());
    frm.Mesas[0]->setFocus(Qt::TabFocusReason);
    for (int n = 0; n < 42; ++n) {
        SCOPED_TRACE(n);
        QApplication::processEvents();
        ASSERT_TRUE(frm.Mesas[n]->hasFocus());
        EXPECT_NE(frm.Mesas[n]->grab().toImage(), semFoco[n]) << "no focus mark";
        if (n > 0) {
            EXPECT_EQ(frm.Mesas[n - 1]->grab().toImage(), semFoco[n - 1]) << "the mark stayed";
        }
        QTest::keyClick(frm.Mesas[n], Qt::Key_Tab);
    }
}

// Showing the transfer panel moves and resizes nothing else on the board.
TEST_F(TransferTest, ThePanelShowsWithoutMovingTheBoard)
{
    TFrmMovMesas& frm = Abre();
    Botao(frm, 11)->click();
    QApplication::processEvents();
    const QSize janela = frm.size();
    const QRect quadro = frm.GrpMesas->geometry();
    const QRect itens = frm.GrpItens->geometry();
    const QRect acao = frm.BtnTransfereItem->geometry();
    frm.ActTransfereItem->Execute();
    QApplication::processEvents();
    ASSERT_TRUE(frm.PnMesas->isVisible());
    EXPECT_EQ(frm.size(), janela);
    EXPECT_EQ(frm.GrpMesas->geometry(), quadro);
    EXPECT_EQ(frm.GrpItens->geometry(), itens);
    EXPECT_EQ(frm.BtnTransfereItem->geometry(), acao);
}

TEST_F(TransferTest, EscapeHidesThePanel)
{
    TFrmMovMesas& frm = Abre();
    frm.ActTransfereItem->Execute();
    ASSERT_TRUE(frm.PnMesas->isVisible());
    QTest::keyClick(frm.ComboMesas, Qt::Key_Escape);
    EXPECT_FALSE(frm.PnMesas->isVisible());
    EXPECT_TRUE(frm.isVisible());
}

// A number typed in the list is that table or none: typed key by key, "155" goes
// through "1" and "15", which are tables, and must not end on either. Two tables 7 (a
// database the update could not give the key of the numbers) are told apart in the list.
TEST_F(TransferTest, TypedNumberIsThatTableOrNone)
{
    SemChaveDosNumeros();
    const QString kRefusa155 = QStringLiteral("A mesa 155 não está cadastrada. Digite o número "
                                              "de uma mesa cadastrada ou escolha-a na lista.");
    const struct {
        const char* name;
        const char* digitado;
        QString mensagem; // empty: none
        bool pergunta; // the question is asked (and answered Yes)
        int aberturaFinal; // where the juice ends
    } casos[] = {
        { "not_registered", "155", kRefusa155, false, 11 },
        { "only_blanks", "   ", QString(), false, 11 },
        { "two_tables_with_that_number", "7",
            QStringLiteral("Há mais de uma mesa com o número 7. Escolha a mesa na lista."), false,
            11 },
        { "registered_not_open", "3",
            QStringLiteral("A mesa selecionada não esta aberta ou esta cancelada!!!"), false, 11 },
        { "registered_and_open", "15", QString(), true, 15 },
        { "blanks_around_the_number", " 15 ", QString(), true, 15 },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Dados();
        Mesa(5, QStringLiteral("15"), QStringLiteral("BALCAO"));
        Mesa(6, QStringLiteral("7"));
        Mesa(7, QStringLiteral("7"));
        Abertura(15, 5, QStringLiteral("15"), 0);
        Abertura(16, 6, QStringLiteral("7"), 0);
        Abertura(17, 7, QStringLiteral("7"), 0);
        ItemDe(105, 11, 1, 1, 9.5, 9.5);
        ItemDe(106, 15, 1, 1, 1, 1);
        ItemDe(107, 16, 1, 1, 1, 1);
        ItemDe(108, 17, 1, 1, 1, 1);
        Sql(QStringLiteral("update mesas_itens set descricao = 'SUCO DE LARANJA' where id = 105"));
        TFrmMovMesas& frm = Abre();
        Botao(frm, 11)->click();
        ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 105));
        frm.ActTransfereItem->Execute();
        ASSERT_EQ(QApplication::focusWidget(), frm.ComboMesas);

        if (!caso.mensagem.isEmpty())
            m_dialogs.ExpectMessage(caso.mensagem);
        if (caso.pergunta)
            m_dialogs.ExpectQuestion(
                PerguntaTransferencia(QStringLiteral("SUCO DE LARANJA"), QStringLiteral("15")),
                mrYes);
        QTest::keyClicks(frm.ComboMesas, QString::fromLatin1(caso.digitado));
        EXPECT_EQ(frm.ComboMesas->currentText(), QString::fromLatin1(caso.digitado));
        QTest::keyClick(frm.ComboMesas, Qt::Key_Return);
        m_dialogs.VerifyAndClear();

        EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 105")),
            caso.aberturaFinal);
        // Table 15 had 1,00 and gets the juice's 9,50 only when it is the one typed.
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select sum(preco_total) from mesas_itens where "
                                             "id_mesa = 15")),
            caso.aberturaFinal == 15 ? 10.5 : 1);
        // A refusal keeps the list open, the focus in it, for the number to be typed again.
        EXPECT_EQ(frm.PnMesas->isVisible(), !caso.pergunta);
        if (!caso.pergunta) {
            EXPECT_EQ(QApplication::focusWidget(), frm.ComboMesas);
        }
    }
}

// Each transfer starts with no table chosen: the table of the last one is not this
// item's, and Enter alone moves nothing.
TEST_F(TransferTest, ListStartsWithNoTableChosen)
{
    TFrmMovMesas& frm = Abre();
    Botao(frm, 11)->click();
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 102));
    m_dialogs.ExpectQuestion(
        PerguntaTransferencia(QStringLiteral("ITEM"), QStringLiteral("2")), mrYes);
    Transfere(frm, 2);
    m_dialogs.VerifyAndClear();
    ASSERT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 102")), 12);

    Botao(frm, 11)->click();
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 101));
    frm.ActTransfereItem->Execute();
    EXPECT_TRUE(frm.ComboMesas->currentText().isEmpty());
    EXPECT_EQ(frm.ComboMesas->currentIndex(), -1);
    QTest::keyClick(frm.ComboMesas, Qt::Key_Return); // no question is expected
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 101")), 11);
    EXPECT_TRUE(frm.PnMesas->isVisible());
}

// A table whose total the bill could not print receives nothing: the move is refused
// and both tables stay as they were.
TEST_F(TransferTest, TargetTotalBeyondTheBillIsRefused)
{
    const struct {
        const char* name;
        const char* valorDestino; // of the one item already on table 2
        bool move;
    } casos[] = {
        // 99.999.989,99 + 10,00 = 99.999.999,99: the largest total the bill prints.
        { "reaches_the_largest_total", "99999989.99", true },
        // 99.999.990,00 + 10,00 = 100.000.000,00: one cent too much.
        { "one_cent_beyond", "99999990.00", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Dados();
        Sql(QStringLiteral(
            "update mesas_itens set preco_unit = %1, preco_total = %1 where id = 103")
                .arg(QLatin1String(caso.valorDestino)));
        TFrmMovMesas& frm = Abre();
        Botao(frm, 11)->click();
        ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 101)); // 10,00
        m_dialogs.ExpectQuestion(
            PerguntaTransferencia(QStringLiteral("ITEM"), QStringLiteral("2")), mrYes);
        if (!caso.move)
            m_dialogs.ExpectMessage(QStringLiteral("O total da mesa passaria de R$ 99.999.999,99, "
                                                   "o maior valor que a conta imprime. O item não "
                                                   "foi transferido."),
                TMsgDlgType::mtWarning);
        Transfere(frm, 2);
        m_dialogs.VerifyAndClear();
        EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 101")),
            caso.move ? 12 : 11);
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 11")),
            caso.move ? 7 : 17);
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 12")),
            QString::fromLatin1(caso.valorDestino).toDouble() + (caso.move ? 10 : 0));
    }
}

TEST_F(TransferTest, EmptyGridMovesNothing)
{
    Sql(QStringLiteral("delete from mesas_itens where id_mesa = 11"));
    TFrmMovMesas& frm = Abre();
    Botao(frm, 11)->click();
    ASSERT_TRUE(m_dm->CdsMesasItens->IsEmpty());
    frm.ActTransfereItem->Execute();
    EXPECT_FALSE(frm.PnMesas->isVisible());
    // Enter in the list does nothing either.
    QChar enter(13);
    frm.ComboMesasKeyPress(enter);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens where id_mesa = 12")), 1);
}

TEST_F(TransferTest, CancelItemKeepsItRedAndRecomputesTheTotal)
{
    TFrmMovMesas& frm = Abre();
    Botao(frm, 11)->click();
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 101));

    m_dialogs.ExpectQuestion(QStringLiteral("Confirma o cancelamendo do item selecionado?"), mrNo);
    frm.CancelarItemdaMesa1->trigger();
    EXPECT_EQ(Texto(QStringLiteral("select cancelado from mesas_itens where id = 101")),
        QStringLiteral("N"));

    m_dialogs.ExpectQuestion(QStringLiteral("Confirma o cancelamendo do item selecionado?"), mrYes);
    frm.CancelarItemdaMesa1->trigger();
    EXPECT_EQ(Texto(QStringLiteral("select cancelado from mesas_itens where id = 101")),
        QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 11")), 7);
    ASSERT_EQ(m_dm->CdsMesasItens->RecordCount(), 2);
    const int linha = m_dm->CdsMesasItens->RecNo() - 1;
    const int coluna = m_dm->CdsMesasItens->FieldByName(QStringLiteral("ID_PRODUTO"))->Index();
    EXPECT_EQ(frm.DBGrid2->CellStyle(linha, coluna, 0).FontColor, QColor(Qt::red));
    EXPECT_NE(frm.DBGrid2->CellStyle(1 - linha, coluna, 0).FontColor, QColor(Qt::red));
}

// The item was cancelled or moved on another terminal after this board listed it: the
// cancel or the move here says so, writes nothing, and the list shows the item as the
// database holds it now.
TEST_F(TransferTest, ItemChangedElsewhereIsRefusedAndListedAgain)
{
    const struct {
        const char* name;
        const char* outroTerminal; // what the other terminal saved meanwhile
        bool cancela; // here: cancel it; otherwise move it to table 2
        int aberturaFinal; // where item 102 ends
        const char* canceladoFinal;
        bool listado; // item 102 still in the list of opening 11
    } casos[] = {
        { "cancel_after_cancelled_elsewhere",
            "update mesas_itens set cancelado = 'S' where id = 102", true, 11, "S", true },
        { "cancel_after_moved_elsewhere", "update mesas_itens set id_mesa = 14 where id = 102",
            true, 14, "N", false },
        { "move_after_cancelled_elsewhere", "update mesas_itens set cancelado = 'S' where id = 102",
            false, 11, "S", true },
        { "move_after_moved_elsewhere", "update mesas_itens set id_mesa = 14 where id = 102", false,
            14, "N", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Dados();
        TFrmMovMesas& frm = Abre();
        Botao(frm, 11)->click();
        ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 102));
        ASSERT_EQ(m_dm->CdsMesasItens->FieldByName(QStringLiteral("CANCELADO"))->AsString(), u"N");
        Sql(QString::fromLatin1(caso.outroTerminal));

        if (caso.cancela) {
            m_dialogs.ExpectQuestion(
                QStringLiteral("Confirma o cancelamendo do item selecionado?"), mrYes);
            m_dialogs.ExpectMessage(TDmTrevolo::kMensagemItemAlterado, TMsgDlgType::mtWarning);
            frm.CancelarItemdaMesa1->trigger();
        } else {
            m_dialogs.ExpectQuestion(
                PerguntaTransferencia(QStringLiteral("ITEM"), QStringLiteral("2")), mrYes);
            m_dialogs.ExpectMessage(TDmTrevolo::kMensagemItemAlterado, TMsgDlgType::mtWarning);
            Transfere(frm, 2);
        }
        m_dialogs.VerifyAndClear();

        EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa from mesas_itens where id = 102")),
            caso.aberturaFinal);
        EXPECT_EQ(Texto(QStringLiteral("select cancelado from mesas_itens where id = 102")),
            QString::fromLatin1(caso.canceladoFinal));
        EXPECT_EQ(Inteiro(QStringLiteral("select coalesce(id_mesa_origem, 0) from mesas_itens "
                                         "where id = 102")),
            0);
        // Table 2 received nothing: its one item of 4.
        EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 12")), 4);
        // The list was loaded again: the board still stands on table 1.
        EXPECT_EQ(frm.sIDMesa, 11);
        TClientDataSet* itens = m_dm->CdsMesasItens.get();
        const bool listado = itens->Locate(QStringLiteral("ID"), 102);
        EXPECT_EQ(listado, caso.listado);
        if (listado) {
            EXPECT_EQ(itens->FieldByName(QStringLiteral("CANCELADO"))->AsString(),
                QString::fromLatin1(caso.canceladoFinal));
        }
    }
}

// --- the item dialog -----------------------------------------------------------------------

// Answers the item dialog the board opens as a user leaving it would: notes its sIDMesa
// and closes it, and any window it opened on top of itself.
class TFechaRegistro {
public:
    TFechaRegistro()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Passo(); });
        m_timer.start();
    }
    int sIDMesa = -1;
    int vezes = 0;

private:
    void Passo()
    {
        TFrmAbreRegistra* dialogo = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFrmAbreRegistra*>(w); d && d->isVisible())
                dialogo = d;
        if (!dialogo)
            return;
        if (dialogo != m_ultimo) {
            m_ultimo = dialogo;
            sIDMesa = dialogo->sIDMesa;
            ++vezes;
        }
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    }
    QTimer m_timer;
    TFrmAbreRegistra* m_ultimo = nullptr;
};

TEST_F(FrmMovMesasTest, OpenTableFollowsTheMultipleGridSetting)
{
    Sql(QStringLiteral("delete from config"));
    Sql(QStringLiteral("insert into config (id_empresa, tipo_empresa, cadastrar_cheques, blq_atv, "
                       "grade_multipla) values (1, 1, 'N', 0, 'T')"));
    Mesa(1, QStringLiteral("1"));
    Cria();
    ASSERT_TRUE(m_dm->Dados_Config(1));
    TFrmMovMesas& frm = Abre();
    {
        TFechaRegistro fecha;
        // The dialog would run modally inside Execute: back from it, none opened.
        frm.ActAbreMesa->Execute();
        EXPECT_EQ(fecha.vezes, 0);
    }
    for (const char* valor : { "S", "N" }) {
        SCOPED_TRACE(valor);
        Sql(QStringLiteral("update config set grade_multipla = '%1'").arg(QLatin1String(valor)));
        ASSERT_TRUE(m_dm->Dados_Config(1));
        TFechaRegistro fecha;
        frm.ActAbreMesa->Execute();
        EXPECT_EQ(fecha.vezes, 1);
        EXPECT_EQ(fecha.sIDMesa, 0);
    }
}

TEST_F(FrmMovMesasTest, SellItemOpensTheDialogOnTheSelectedTable)
{
    TFrmMovMesas* frm = &Abre();
    m_dialogs.ExpectMessage(QStringLiteral("Não há mesas abertas para registro de itens!!!"),
        TMsgDlgType::mtInformation);
    {
        TFechaRegistro fecha;
        // The dialog would run modally inside Execute: back from it, none opened.
        frm->ActVendeItem->Execute();
        EXPECT_EQ(fecha.vezes, 0);
    }
    m_dialogs.VerifyAndClear();

    Mesa(1, QStringLiteral("1"));
    Mesa(2, QStringLiteral("2"));
    Abertura(11, 1, QStringLiteral("1"), 0);
    Abertura(12, 2, QStringLiteral("2"), 0);
    ItemDe(101, 11, 1, 1, 10, 10);
    ItemDe(102, 12, 1, 1, 10, 10);
    m_frm.reset();
    frm = &Abre();
    Botao(*frm, 12)->click();
    TFechaRegistro fecha;
    frm->ActVendeItem->Execute();
    EXPECT_EQ(fecha.vezes, 1);
    EXPECT_EQ(fecha.sIDMesa, 2); // the table's ID, not the opening's
    EXPECT_EQ(m_dm->CdsMesas->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(frm->sIDMesa, 12);
}

// --- more open tables than buttons --------------------------------------------------------

class SemBotaoTest : public FrmMovMesasTest {
protected:
    // `abertas` open tables numbered 101, 102 ... (openings 501 ..., one item of 5 each).
    void Abertas(int abertas)
    {
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
        for (int i = 1; i <= abertas; ++i) {
            Mesa(i, QString::number(100 + i));
            Abertura(500 + i, i, QString::number(100 + i), 0);
            ItemDe(900 + i, 500 + i, 1, 1, 5, 5);
        }
    }

    // The openings the board has no button for, in the order the database gives them.
    QList<int> SemBotao(TFrmMovMesas& frm)
    {
        QSet<int> comBotao;
        for (TButton* b : frm.Mesas)
            comBotao << b->Tag();
        QList<int> ids;
        TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
        for (abertas->First(); !abertas->Eof(); abertas->Next()) {
            const int id = abertas->FieldByName(QStringLiteral("ID"))->AsInteger();
            if (!comBotao.contains(id))
                ids << id;
        }
        return ids;
    }
};

TEST_F(SemBotaoTest, SaysHowManyOpenTablesHaveNoButtonAndListsThem)
{
    const struct {
        const char* name;
        int abertas;
        const char* aviso; // nullptr: no notice
    } casos[] = {
        { "forty_two_fit", 42, nullptr },
        { "one_left_over", 43, "Há 1 mesa aberta sem botão no quadro. Escolha-a pelo número:" },
        { "two_left_over", 44, "Há 2 mesas abertas sem botão no quadro. Escolha-as pelo número:" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Abertas(caso.abertas);
        TFrmMovMesas& frm = Abre();
        const QList<int> semBotao = SemBotao(frm);
        ASSERT_EQ(semBotao.size(), caso.abertas - 42);
        EXPECT_EQ(frm.PnSemBotao->isVisible(), caso.aviso != nullptr);
        if (!caso.aviso)
            continue;
        EXPECT_EQ(frm.LblSemBotao->text(), QString::fromUtf8(caso.aviso));
        ASSERT_EQ(frm.ComboSemBotao->count(), semBotao.size());
        for (int i = 0; i < semBotao.size(); ++i) {
            // Opening 5nn is table 1nn.
            EXPECT_EQ(frm.ComboSemBotao->itemText(i), QString::number(semBotao[i] - 400)) << i;
            EXPECT_EQ(frm.ComboSemBotao->itemData(i).toInt(), semBotao[i]) << i;
        }
    }
}

// The notice comes with the 43rd open table and goes with it, and the action buttons
// stay where they were.
TEST_F(SemBotaoTest, TheNoticeMovesNoActionButton)
{
    Abertas(42);
    TFrmMovMesas& frm = Abre();
    QApplication::processEvents();
    ASSERT_FALSE(frm.PnSemBotao->isVisible());
    std::vector<QRect> antes;
    for (TButton* b : { frm.BtnAbreMesa, frm.BtnVendeItem, frm.BtnTransfereItem,
             frm.BtnAtualizaMesas, frm.BtnConferencia, frm.BtnEncerrar })
        antes.push_back(b->geometry());
    const QRect quadro = frm.GrpMesas->geometry();
    Mesa(43, QStringLiteral("143"));
    Abertura(543, 43, QStringLiteral("143"), 0);
    ItemDe(943, 543, 1, 1, 5, 5);
    frm.ActAtualizaMesas->Execute();
    QApplication::processEvents();
    ASSERT_TRUE(frm.PnSemBotao->isVisible());
    EXPECT_EQ(frm.GrpMesas->geometry(), quadro);
    int i = 0;
    for (TButton* b : { frm.BtnAbreMesa, frm.BtnVendeItem, frm.BtnTransfereItem,
             frm.BtnAtualizaMesas, frm.BtnConferencia, frm.BtnEncerrar })
        EXPECT_EQ(b->geometry(), antes[i++]) << b->objectName().toStdString();
}

// The table without a button, chosen in the list, is the table for the bill, for
// selling and for moving its items, as a button would make it.
TEST_F(SemBotaoTest, TableChosenInTheListIsSoldMovedAndBilled)
{
    Abertas(43);
    TFrmMovMesas& frm = Abre();
    const QList<int> semBotao = SemBotao(frm);
    ASSERT_EQ(semBotao.size(), 1);
    const int abertura = semBotao[0];
    const QString numero = QString::number(abertura - 400);
    ASSERT_EQ(frm.ComboSemBotao->count(), 1);
    frm.ComboSemBotao->setCurrentIndex(0);
    Q_EMIT frm.ComboSemBotao->activated(0);

    EXPECT_EQ(frm.sIDMesa, abertura);
    EXPECT_EQ(gNumeroMesaSelecionada, numero);
    EXPECT_EQ(frm.StatusPanels[0]->text(), QStringLiteral("Selecionada a mesa número: ") + numero);
    ASSERT_EQ(m_dm->CdsMesasItens->RecordCount(), 1);
    EXPECT_EQ(m_dm->CdsMesasItens->FieldByName(QStringLiteral("ID"))->AsInteger(), abertura + 400);

    // The bill is this table's.
    frm.CheckBox3->setChecked(true);
    frm.AdicionaTodos1->trigger();
    EXPECT_TRUE(frm.TextoConta().startsWith(QStringLiteral(" MESA ") + numero + u':'))
        << frm.TextoConta().toStdString();
    EXPECT_TRUE(frm.TextoConta().endsWith(QStringLiteral("VALOR TOTAL DO PEDIDO  -> R$ 5,00")));

    // Selling opens the item dialog on this table (of mesas: opening 5nn is table nn).
    {
        TFechaRegistro fecha;
        frm.ActVendeItem->Execute();
        EXPECT_EQ(fecha.vezes, 1);
        EXPECT_EQ(fecha.sIDMesa, abertura - 500);
    }
    EXPECT_EQ(frm.sIDMesa, abertura);

    // Its item moves to table 101 (opening 501).
    m_dialogs.ExpectQuestion(
        PerguntaTransferencia(QStringLiteral("ITEM"), QStringLiteral("101")), mrYes);
    Transfere(frm, 1);
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(
        Inteiro(
            QStringLiteral("select id_mesa from mesas_itens where id = %1").arg(abertura + 400)),
        501);
    EXPECT_EQ(Inteiro(QStringLiteral("select id_mesa_origem from mesas_itens where id = %1")
                          .arg(abertura + 400)),
        abertura);
    EXPECT_DOUBLE_EQ(Real(QStringLiteral("select valor from mesas_abertas where id = 501")), 10);
}

// --- the chosen table after a repaint ----------------------------------------------------

// Fills the item dialog the board opens with two of product 1 on table `idMesa` (0: the
// table the dialog was given) and confirms it, or cancels it; a product search that
// opens first is closed without a choice.
class TPreencheRegistro {
public:
    TPreencheRegistro(int idMesa, bool confirma)
        : m_idMesa(idMesa)
        , m_confirma(confirma)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Passo(); });
        m_timer.start();
    }
    int vezes = 0;

private:
    void Passo()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* pesquisa = qobject_cast<TFrmProdutos*>(modal)) {
            pesquisa->Close();
            return;
        }
        auto* dialogo = qobject_cast<TFrmAbreRegistra*>(modal);
        if (!dialogo || !dialogo->isVisible() || dialogo == m_feito)
            return;
        m_feito = dialogo;
        ++vezes;
        if (!m_confirma) {
            dialogo->FrameConfirmaCancela1->BtnCancelar->click();
            return;
        }
        TClientDataSet* linha = dialogo->CdsAuxiliar;
        linha->Edit();
        if (m_idMesa > 0)
            linha->FieldByName(QStringLiteral("ID_MESA"))->SetAsInteger(m_idMesa);
        linha->FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(1);
        linha->FieldByName(QStringLiteral("PRECO"))->SetAsFloat(10);
        linha->FieldByName(QStringLiteral("QUANT"))->SetAsFloat(2);
        dialogo->EdtProduto->setText(QStringLiteral("PÃO DE QUEIJO"));
        dialogo->FrameConfirmaCancela1->BtnConfirmar->click();
    }

    int m_idMesa;
    bool m_confirma;
    QTimer m_timer;
    TFrmAbreRegistra* m_feito = nullptr;
};

class SelectionTest : public FrmMovMesasTest {
protected:
    // Tables 50 and 51 open with two items each (one with `umItem`), 52 closed; the
    // items of 50 are of product 2, those of 51 of product 1.
    void Dados(bool umItem)
    {
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
        Mesa(1, QStringLiteral("50"), QStringLiteral("VARANDA"));
        Mesa(2, QStringLiteral("51"), QStringLiteral("SALAO"));
        Mesa(3, QStringLiteral("52"), QStringLiteral("FUNDOS"));
        Abertura(11, 1, QStringLiteral("50"), 0);
        Abertura(12, 2, QStringLiteral("51"), 0);
        ItemDe(101, 11, 2, 1, 30, 30);
        ItemDe(102, 12, 1, 1, 10, 10);
        if (!umItem) {
            ItemDe(103, 11, 2, 2, 30, 60);
            ItemDe(104, 12, 1, 3, 10, 30);
        }
    }

    // The openings' items, the first one first.
    static int Item(int abertura, int n) { return (abertura == 11 ? 101 : 102) + 2 * (n - 1); }
    // The table (of mesas) of an opening.
    static int MesaDe(int abertura) { return abertura - 10; }

    // Everything on the board names one opening: the one chosen (`id`, numbered
    // `numero`), or with nothing chosen (`id` 0) the first open table, which the bill
    // names as the status bar does.
    void Concordam(TFrmMovMesas& frm, int id, const QString& numero)
    {
        TClientDataSet* abertas = m_dm->CdsMesasAbertas.get();
        TClientDataSet* itens = m_dm->CdsMesasItens.get();
        ASSERT_FALSE(abertas->IsEmpty());
        const int mostrada = abertas->FieldByName(QStringLiteral("ID"))->AsInteger();
        const QString numeroMostrado
            = abertas->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString();
        EXPECT_EQ(frm.sIDMesa, id);
        if (id > 0) {
            EXPECT_EQ(mostrada, id);
            EXPECT_EQ(numeroMostrado, numero);
        } else {
            EXPECT_EQ(mostrada, frm.Mesas[0]->Tag());
        }
        // The grid lists that opening's items, and only those.
        EXPECT_EQ(itens->RecordCount(),
            Inteiro(QStringLiteral("select count(*) from mesas_itens where id_mesa = %1")
                        .arg(mostrada)));
        EXPECT_EQ(frm.DBGrid2->model()->rowCount(), itens->RecordCount());
        for (itens->First(); !itens->Eof(); itens->Next())
            EXPECT_EQ(itens->FieldByName(QStringLiteral("ID_MESA"))->AsInteger(), mostrada);
        EXPECT_EQ(frm.StatusPanels[0]->text(),
            QStringLiteral("Selecionada a mesa número: ") + numeroMostrado);
        EXPECT_EQ(frm.StatusPanels[1]->text(), id > 0 ? QString::number(id) : QString());
        // The bill names the chosen table over its items.
        EXPECT_EQ(gNumeroMesaSelecionada, id > 0 ? numero : QString());
        frm.CheckBox3->setChecked(true);
        frm.AdicionaTodos1->trigger();
        const QString conta = frm.TextoConta();
        EXPECT_TRUE(conta.startsWith(
            QStringLiteral(" MESA ") + numeroMostrado + QStringLiteral(":") + kDataHora))
            << conta.toStdString();
        EXPECT_TRUE(conta.endsWith(QStringLiteral("R$ ")
            + FormatFloat(QStringLiteral("0.00"), RetornaTotalMesa(mostrada))))
            << conta.toStdString();
    }

    FakeClock m_relogio { QDate(2024, 5, 10), QTime(21, 15, 30) };
};

// The table chosen is the one on the second button, so that a board gone back to its
// first table shows.
TEST_F(SelectionTest, EveryRepaintKeepsListStatusAndBillOnOneTable)
{
    const struct {
        const char* name;
        bool umItem;
        // Runs on the board with the opening `escolhida` chosen and `outra` open.
        std::function<void(TFrmMovMesas&, int escolhida, int outra)> acao;
        bool segueEscolhida; // false: nothing is chosen afterwards
    } casos[] = {
        { "open_table_confirmed", false,
            [this](TFrmMovMesas& frm, int, int) {
                m_dialogs.ExpectQuestion(QStringLiteral("Confirma este registro?"), mrYes);
                TPreencheRegistro preenche(3, true);
                frm.ActAbreMesa->Execute();
                EXPECT_EQ(preenche.vezes, 1);
                EXPECT_EQ(
                    Inteiro(QStringLiteral("select count(*) from mesas_abertas where id_mesa = 3")),
                    1);
            },
            true },
        { "open_table_cancelled", false,
            [](TFrmMovMesas& frm, int, int) {
                TPreencheRegistro preenche(3, false);
                frm.ActAbreMesa->Execute();
                EXPECT_EQ(preenche.vezes, 1);
            },
            true },
        { "sell_item", false,
            [this](TFrmMovMesas& frm, int escolhida, int) {
                m_dialogs.ExpectQuestion(QStringLiteral("Confirma este registro?"), mrYes);
                TPreencheRegistro preenche(0, true);
                frm.ActVendeItem->Execute();
                EXPECT_EQ(preenche.vezes, 1);
                EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas_itens where id_mesa "
                                                 "= %1")
                                      .arg(escolhida)),
                    3);
            },
            true },
        { "transfer", false,
            [this](TFrmMovMesas& frm, int escolhida, int outra) {
                const int item = Item(escolhida, 2);
                ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), item));
                m_dialogs.ExpectQuestion(
                    PerguntaTransferencia(QStringLiteral("ITEM"), frm.Mesas[0]->Caption()), mrYes);
                Transfere(frm, MesaDe(outra));
                EXPECT_EQ(
                    Inteiro(
                        QStringLiteral("select id_mesa from mesas_itens where id = %1").arg(item)),
                    outra);
            },
            true },
        { "cancel_item", false,
            [this](TFrmMovMesas& frm, int escolhida, int) {
                ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), Item(escolhida, 1)));
                m_dialogs.ExpectQuestion(
                    QStringLiteral("Confirma o cancelamendo do item selecionado?"), mrYes);
                frm.CancelarItemdaMesa1->trigger();
            },
            true },
        { "refresh", false, [](TFrmMovMesas& frm, int, int) { frm.ActAtualizaMesas->Execute(); },
            true },
        // The chosen table's last item goes: the table ends, and nothing stays chosen.
        { "transfer_of_the_last_item", true,
            [this](TFrmMovMesas& frm, int escolhida, int outra) {
                ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), Item(escolhida, 1)));
                m_dialogs.ExpectQuestion(
                    PerguntaTransferencia(QStringLiteral("ITEM"), frm.Mesas[0]->Caption()), mrYes);
                Transfere(frm, MesaDe(outra));
                EXPECT_EQ(Inteiro(QStringLiteral("select status from mesas_abertas where id = %1")
                                      .arg(escolhida)),
                    2);
            },
            false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Dados(caso.umItem);
        TFrmMovMesas& frm = Abre();
        const int escolhida = frm.Mesas[1]->Tag();
        const int outra = frm.Mesas[0]->Tag();
        const QString numero = frm.Mesas[1]->Caption();
        ASSERT_EQ(escolhida + outra, 23) << "tables 50 and 51 are on the first two buttons";
        frm.Mesas[1]->click();
        ASSERT_EQ(frm.sIDMesa, escolhida);
        caso.acao(frm, escolhida, outra);
        m_dialogs.VerifyAndClear();
        if (caso.segueEscolhida)
            Concordam(frm, escolhida, numero);
        else
            Concordam(frm, 0, QString());
    }
}

// A click on a closed button leaves the chosen table chosen; a table closed elsewhere
// leaves nothing chosen, and the board no longer names the table chosen before.
TEST_F(SelectionTest, RefusedClicksLeaveOneTableOnTheBoard)
{
    Dados(false);
    TFrmMovMesas& frm = Abre();
    const int segunda = frm.Mesas[1]->Tag();
    ASSERT_GT(segunda, 0);
    frm.Mesas[1]->click();
    ASSERT_EQ(frm.sIDMesa, segunda);

    m_dialogs.ExpectMessage(
        QStringLiteral("Mesa fechada. Selecione outra!"), TMsgDlgType::mtWarning);
    frm.Mesas[5]->click();
    m_dialogs.VerifyAndClear();
    Concordam(frm, segunda, frm.Mesas[1]->Caption());

    frm.Mesas[0]->click();
    ASSERT_EQ(frm.sIDMesa, frm.Mesas[0]->Tag());
    Sql(QStringLiteral("update mesas_abertas set status = 3 where id = %1").arg(segunda));
    m_dialogs.ExpectMessage(
        QStringLiteral("A mesa %1 não está mais aberta. O quadro de mesas foi atualizado.")
            .arg(frm.Mesas[1]->Caption()),
        TMsgDlgType::mtWarning);
    frm.Mesas[1]->click();
    m_dialogs.VerifyAndClear();
    Concordam(frm, 0, QString());
}

// --- the bill --------------------------------------------------------------------------------

class BillTest : public FrmMovMesasTest {
protected:
    void SetUp() override
    {
        FrmMovMesasTest::SetUp();
        Mesa(1, QStringLiteral("12"));
        Abertura(11, 1, QStringLiteral("12"), 0);
        ItemDe(101, 11, 1, 2, 3.5, 7);
        ItemDe(102, 11, 2, 0.35, 40, 14);
        ItemDe(103, 11, 1, 1, 3.5, 3.5, QStringLiteral("S"));
        ItemDe(104, 11, 99, 1, 5, 5);
        // 1.005 kg shows its three decimals: 1,005; it charges 2,01.
        ItemDe(105, 11, 1, 1.005, 2, 2.01);
    }

    TFrmMovMesas& AbreNaMesa()
    {
        TFrmMovMesas& frm = Abre();
        frm.Mesas[0]->click();
        return frm;
    }

    void Marca(TFrmMovMesas& frm, bool unit, bool subt, bool total)
    {
        frm.CheckBox2->setChecked(unit);
        frm.CheckBox1->setChecked(subt);
        frm.CheckBox3->setChecked(total);
    }

    // The bill's text of the items above, in the order the items grid holds them: the
    // table's items are read without an order, and the bill walks the grid.
    QString Itens(bool unit, bool subt, bool soPrimeiro = false) const
    {
        struct Item {
            int id;
            const char* linha;
            const char* unitario;
            const char* subtotal;
        };
        static const Item itens[] = {
            { 101, "2,00  UN:PÃO DE QUEIJO", "3,50", "7,00" },
            { 102, "0,35  UN:FILÉ À MILANESA", "40,00", "14,00" },
            { 103, nullptr, nullptr, nullptr }, // cancelled: not on the bill
            { 104, "PRODUTO NÃO ENCONTRADO \r\n", nullptr, nullptr },
            { 105, "1,005  UN:PÃO DE QUEIJO", "2,00", "2,01" },
            // Launched while the bill was on screen: 0.275 kg at 39,90 = 10,9725.
            { 106, "0,275  UN:FILÉ À MILANESA", "39,90", "10,97" },
        };
        QString texto;
        TClientDataSet* cds = m_dm->CdsMesasItens.get();
        for (cds->First(); !cds->Eof(); cds->Next()) {
            const int id = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
            const auto item = std::find_if(
                std::begin(itens), std::end(itens), [id](const Item& i) { return i.id == id; });
            if (item == std::end(itens)) {
                ADD_FAILURE() << "item " << id;
                continue;
            }
            // A cancelled item is not charged: it is not on the bill.
            if (!item->linha
                || cds->FieldByName(QStringLiteral("CANCELADO"))->AsString() == QStringLiteral("S"))
                continue;
            texto += QStringLiteral("\r\n") + QString::fromUtf8(item->linha);
            if (unit && item->unitario)
                texto += QStringLiteral("\r\nR$ UNIT: ") + QLatin1String(item->unitario);
            if (subt && item->subtotal)
                texto += QStringLiteral("\r\nR$ SUBT:               ")
                    + QLatin1String(item->subtotal);
            if (soPrimeiro)
                break;
        }
        return texto;
    }

    FakeClock m_relogio { QDate(2024, 5, 10), QTime(21, 15, 30) };
};

TEST_F(BillTest, AllItemsForEachBoxCombination)
{
    const QString cabecalho = QStringLiteral(" MESA 12:") + kDataHora;
    // The cancelled item is not charged, nor the product no longer registered.
    const QString total = QStringLiteral("\r\nVALOR TOTAL DO PEDIDO  -> R$ 23,01");
    const struct {
        const char* name;
        bool unit, subt, total;
    } casos[] = {
        { "no_box", false, false, false },
        { "unit_price", true, false, false },
        { "subtotal", false, true, false },
        { "grand_total", false, false, true },
        { "all_boxes", true, true, true },
    };
    TFrmMovMesas& frm = AbreNaMesa();
    ASSERT_EQ(m_dm->CdsMesasItens->RecordCount(), 5);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        Marca(frm, caso.unit, caso.subt, caso.total);
        frm.AdicionaTodos1->trigger();
        EXPECT_EQ(frm.TextoConta(),
            cabecalho + Itens(caso.unit, caso.subt) + (caso.total ? total : QString()));
    }
}

TEST_F(BillTest, SelectAndAddOneItem)
{
    TFrmMovMesas& frm = AbreNaMesa();
    Marca(frm, true, true, false);
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 102));
    frm.ImprimeItem1->trigger();
    const QString primeiro = QStringLiteral(" MESA 12:") + kDataHora
        + QStringLiteral("\r\n0,35  UN:FILÉ À MILANESA\r\nR$ UNIT: 40,00"
                         "\r\nR$ SUBT:               14,00\r\nOBS.:  ");
    EXPECT_EQ(frm.TextoConta(), primeiro);

    // Typed text is held in capitals.
    frm.Memo1->setFocus();
    frm.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(frm.Memo1, QStringLiteral("sem cebola"));
    m_relogio.AdvanceSeconds(60);
    Marca(frm, false, false, false);
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 101));
    frm.ImprAdicionaritem1->trigger();
    EXPECT_EQ(frm.TextoConta(),
        primeiro
            + QStringLiteral("SEM CEBOLA\r\n10/05/2024 21:16:30\r\n2,00  UN:PÃO DE QUEIJO\r\n"
                             "OBS.:  "));

    // A product no longer registered adds nothing.
    const QString antes = frm.TextoConta();
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 104));
    frm.ImprAdicionaritem1->trigger();
    frm.ImprimeItem1->trigger();
    EXPECT_EQ(frm.TextoConta(), antes);
}

// Tab and Shift+Tab in the bill box move on to the next control and back: no TAB byte
// gets into the bill the printer receives.
TEST_F(BillTest, TabLeavesTheBillBoxAndTypesNothing)
{
    TFrmMovMesas& frm = AbreNaMesa();
    frm.AdicionaTodos1->trigger();
    const QString conta = frm.TextoConta();
    ASSERT_FALSE(conta.isEmpty());
    for (const Qt::Key tecla : { Qt::Key_Tab, Qt::Key_Backtab }) {
        SCOPED_TRACE(tecla == Qt::Key_Tab ? "tab" : "backtab");
        frm.Memo1->setFocus();
        ASSERT_EQ(frm.focusWidget(), frm.Memo1);
        frm.Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(frm.Memo1, tecla);
        EXPECT_NE(frm.focusWidget(), frm.Memo1);
        EXPECT_EQ(frm.TextoConta(), conta);
        EXPECT_FALSE(frm.Memo1->toPlainText().contains(QLatin1Char('\t')));
    }
}

TEST_F(BillTest, WithoutTableOrItems)
{
    TFrmMovMesas& frm = Abre();
    // No table clicked: the board stands on the first open table, and the bill names it
    // as the status bar does.
    EXPECT_EQ(frm.sIDMesa, 0);
    EXPECT_EQ(frm.StatusPanels[0]->text(), QStringLiteral("Selecionada a mesa número: 12"));
    frm.AdicionaTodos1->trigger();
    EXPECT_TRUE(frm.TextoConta().startsWith(
        QStringLiteral(" MESA 12:") + kDataHora + Itens(false, false, true)));

    // No items: the memo keeps its text and only the total is added.
    Sql(QStringLiteral("delete from mesas_itens"));
    frm.ActAtualizaMesas->Execute();
    ASSERT_TRUE(m_dm->CdsMesasItens->IsEmpty());
    frm.Memo1->setPlainText(QStringLiteral("CONTA ANTERIOR"));
    Marca(frm, true, true, true);
    frm.AdicionaTodos1->trigger();
    EXPECT_EQ(
        frm.TextoConta(), QStringLiteral("CONTA ANTERIOR\r\nVALOR TOTAL DO PEDIDO  -> R$ 0,00"));

    // A bill without items is not printed.
    m_dialogs.ExpectMessage(kContaVazia, TMsgDlgType::mtInformation);
    frm.BitBtn2->click();
    m_dialogs.VerifyAndClear();
    EXPECT_TRUE(m_capture.Jobs().empty());
}

// The job the printer gets for a bill text: accents replaced, framed by the printer's
// codes.
QByteArray Job(QString texto)
{
    texto.replace(QStringLiteral("Ã"), QStringLiteral("A"))
        .replace(QStringLiteral("É"), QStringLiteral("E"))
        .replace(QStringLiteral("À"), QStringLiteral("A"));
    return QByteArrayLiteral("\x1b"
                             "E")
        + texto.toLatin1()
        + QByteArrayLiteral("\x1b"
                            "F\x1b"
                            "5\r\n");
}

TEST_F(BillTest, FreshBoardPrintsTheFirstTableBill)
{
    TFrmMovMesas& frm = Abre();
    Marca(frm, false, true, true);
    // Nothing composed yet: the bill is composed for the table the board names.
    frm.BitBtn2->click();
    const auto jobs = m_capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].data,
        Job(QStringLiteral(" MESA 12:") + kDataHora + Itens(false, true)
            + QStringLiteral("\r\nVALOR TOTAL DO PEDIDO  -> R$ 23,01")));
}

// A double click on "Imprimir" prints one bill; the platform delivers its second press
// as a double-click event, then the release. A later click prints again.
TEST_F(BillTest, ADoubleClickOnImprimirPrintsOneBill)
{
    TFrmMovMesas& frm = Abre();
    Marca(frm, false, true, true);
    QTest::mouseClick(frm.BitBtn2, Qt::LeftButton);
    QTest::mouseDClick(frm.BitBtn2, Qt::LeftButton);
    QTest::mouseRelease(frm.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(m_capture.Jobs().size(), 1u);
    QTest::mouseClick(frm.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(m_capture.Jobs().size(), 2u);
}

TEST_F(BillTest, PrintsTheBillAsTheTableStandsNow)
{
    TFrmMovMesas& frm = AbreNaMesa();
    Marca(frm, false, true, true);
    frm.AdicionaTodos1->trigger();
    ASSERT_TRUE(frm.TextoConta().endsWith(QStringLiteral("R$ 23,01")));
    // Another terminal launches one more item on the table meanwhile.
    ItemDe(106, 11, 2, 0.275, 39.90, 10.97);
    frm.BitBtn2->click();
    const auto jobs = m_capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // 23,01 + 10,97
    const QString conta = QStringLiteral(" MESA 12:") + kDataHora + Itens(false, true)
        + QStringLiteral("\r\nVALOR TOTAL DO PEDIDO  -> R$ 33,98");
    ASSERT_TRUE(conta.contains(QStringLiteral("0,275  UN:")));
    EXPECT_EQ(jobs[0].data, Job(conta));
    EXPECT_EQ(frm.TextoConta(), conta);

    // Cancelled meanwhile: off the bill and off its total.
    Sql(QStringLiteral("update mesas_itens set cancelado = 'S' where id = 106"));
    frm.BitBtn2->click();
    ASSERT_EQ(m_capture.Jobs().size(), 2u);
    EXPECT_EQ(m_capture.Jobs()[1].data,
        Job(QStringLiteral(" MESA 12:") + kDataHora + Itens(false, true)
            + QStringLiteral("\r\nVALOR TOTAL DO PEDIDO  -> R$ 23,01")));
}

TEST_F(BillTest, EmptyBillIsNotPrinted)
{
    const struct {
        const char* name;
        const char* sql;
    } casos[] = {
        { "every_item_cancelled", "update mesas_itens set cancelado = 'S'" },
        { "no_table_open", "update mesas_abertas set status = 3" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        TFrmMovMesas& frm = Abre();
        Sql(QString::fromUtf8(caso.sql));
        frm.ActAtualizaMesas->Execute();
        m_dialogs.ExpectMessage(kContaVazia, TMsgDlgType::mtInformation);
        frm.BitBtn2->click();
        m_dialogs.VerifyAndClear();
        EXPECT_TRUE(m_capture.Jobs().empty());
    }
}

// Weighed items: three decimals of weight, each line charged in cents, the lines adding
// up to the total, which is what the table owes.
TEST_F(BillTest, LinesAddUpToTheTotalTheTableOwes)
{
    Mesa(2, QStringLiteral("54"));
    Sql(QStringLiteral("delete from mesas_itens"));
    Sql(QStringLiteral("update mesas_abertas set status = 3"));
    TFrmMovMesas& frm = Abre();
    // 0.275 kg at 1,99 = 0,54725: 0,55 a line; three lines 1,65 (not 1,64).
    int idAbertura = 0;
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(m_dm->RegistraItemMesa(idAbertura, 2, 1, QStringLiteral("PAO"), 0.275, 1.99),
            TDmTrevolo::TResultadoMesa::Gravado);
        ASSERT_TRUE(VerificaMesaAberta(idAbertura, 2));
    }
    EXPECT_DOUBLE_EQ(RetornaTotalMesa(idAbertura), 1.65);
    frm.ActAtualizaMesas->Execute();
    ASSERT_EQ(frm.Mesas[0]->Caption(), QStringLiteral("54"));
    frm.Mesas[0]->click();
    EXPECT_EQ(Inteiro(QStringLiteral("select cast(valor * 100 as integer) from mesas_abertas "
                                     "where id = %1")
                          .arg(idAbertura)),
        165);
    Marca(frm, true, true, true);
    frm.BitBtn2->click();
    const auto jobs = m_capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const QByteArray linha = QByteArrayLiteral("\r\n0,275  UN:PAO DE QUEIJO\r\n"
                                               "R$ UNIT: 1,99\r\n"
                                               "R$ SUBT:               0,55");
    EXPECT_EQ(jobs[0].data,
        QByteArrayLiteral("\x1b"
                          "E MESA 54:10/05/2024 21:15:30")
            + linha + linha + linha
            + QByteArrayLiteral("\r\nVALOR TOTAL DO PEDIDO  -> R$ 1,65\x1b"
                                "F\x1b"
                                "5\r\n"));
    // Every line within the 40 columns.
    for (const QByteArray& l : jobs[0].data.split('\n'))
        EXPECT_LE(l.size(), 41) << l.toStdString();
}

// No line of the bill is wider than the printer's 40 columns: a long description goes
// on at the next line, broken at a blank; so does an amount too long for its line (an
// item saved before quantities were limited: 99999999999999 at 8,00).
TEST_F(BillTest, NoLineIsWiderThanThePrinter)
{
    Sql(QStringLiteral("delete from mesas_itens"));
    Produto(3, QStringLiteral("ESPETINHO DE CARNE FRANGO E LINGUICA NA BRASA 300G"));
    ItemDe(101, 11, 3, 1, 10, 10);
    Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                       "preco_total, cancelado, descricao) values (102, 11, 1, 99999999999999, 8, "
                       "799999999999992, 'N', 'PAO DE QUEIJO')"));
    TFrmMovMesas& frm = AbreNaMesa();
    Marca(frm, true, true, true);
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 101));
    frm.BitBtn2->click();
    const auto jobs = m_capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // "1,00  UN:" and the 50 letters are 59 columns: broken at the blank in column 37.
    // The subtotal line, "R$ SUBT:" and 15 blanks (23 columns) with "799999999999992,00"
    // (18), is 41: broken at its last blank, the 23rd column. The total, 10,00 +
    // 799.999.999.999.992,00 = 800.000.000.000.002,00, is broken after "R$".
    QStringList linhas { QStringLiteral(" MESA 12:") + kDataHora,
        QStringLiteral("1,00  UN:ESPETINHO DE CARNE FRANGO E"),
        QStringLiteral("LINGUICA NA BRASA 300G"), QStringLiteral("R$ UNIT: 10,00"),
        QStringLiteral("R$ SUBT:               10,00"),
        QStringLiteral("99999999999999,00  UN:PAO DE QUEIJO"), QStringLiteral("R$ UNIT: 8,00"),
        QStringLiteral("R$ SUBT:") + QString(14, u' '), QStringLiteral("799999999999992,00"),
        QStringLiteral("VALOR TOTAL DO PEDIDO  -> R$"), QStringLiteral("800000000000002,00") };
    // The bill reads the items again, in the order the database gives them (the query has
    // no order), which need not be the grid's: either item may come first.
    if (jobs[0].data.indexOf("PAO DE QUEIJO") < jobs[0].data.indexOf("ESPETINHO")) {
        QStringList primeiro = linhas.mid(5, 4);
        linhas = QStringList { linhas[0] } + primeiro + linhas.mid(1, 4) + linhas.mid(9);
    }
    EXPECT_EQ(jobs[0].data, Job(linhas.join(QStringLiteral("\r\n"))));
    for (const QByteArray& l : jobs[0].data.split('\n'))
        EXPECT_LE(l.size(), 41) << l.toStdString(); // 40 and the CR
    // The box shows the bill as it prints.
    for (const QString& l : frm.Memo1->toPlainText().split(u'\n'))
        EXPECT_LE(l.size(), 40) << l.toStdString();

    // What is typed in the box is held to the columns when printed: 49 columns broken at
    // the blank in column 40; 45 without a blank cut at 40.
    frm.Memo1->setPlainText(
        QStringLiteral("OBS.: SEM CEBOLA NO ESPETINHO E SEM SAL NA BATATA\n") + QString(45, u'X'));
    frm.BitBtn2->click();
    ASSERT_EQ(m_capture.Jobs().size(), 2u);
    EXPECT_EQ(m_capture.Jobs()[1].data,
        Job(QStringLiteral("OBS.: SEM CEBOLA NO ESPETINHO E SEM SAL\r\nNA BATATA\r\n")
            + QString(40, u'X') + QStringLiteral("\r\nXXXXX")));
}

TEST_F(BillTest, PrintsOneRawJobOnTheCupomPrinter)
{
    TFrmMovMesas& frm = AbreNaMesa();
    EXPECT_EQ(gImpressoraMesas, QStringLiteral("BALCAO"));
    Marca(frm, false, true, false);
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 102));
    frm.ImprimeItem1->trigger();
    frm.Memo1->moveCursor(QTextCursor::End);
    frm.Memo1->insertPlainText(QStringLiteral("VOCÊ"));
    frm.BitBtn2->click();

    const auto jobs = m_capture.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("BALCAO"));
    // ESC E, the text with its accents replaced (Ê is not among them) in Windows-1252,
    // ESC F, ESC 5, CR LF.
    EXPECT_EQ(jobs[0].data,
        QByteArrayLiteral("\x1b"
                          "E MESA 12:10/05/2024 21:15:30\r\n"
                          "0,35  UN:FILE A MILANESA\r\n"
                          "R$ SUBT:               14,00\r\n"
                          "OBS.:  VOC\xCA\x1b"
                          "F\x1b"
                          "5\r\n"));

    // F4 in the items grid prints the same.
    frm.DBGrid2->setFocus();
    QTest::keyClick(frm.DBGrid2, Qt::Key_F4);
    ASSERT_EQ(m_capture.Jobs().size(), 2u);
    EXPECT_EQ(m_capture.Jobs()[1].data, jobs[0].data);
}

// The pop-up's keys are the items grid's: anywhere else they are the control's own
// (F4 in the transfer list opens the list and prints nothing).
TEST_F(BillTest, PopupKeysActOnlyInTheItemsGrid)
{
    TFrmMovMesas& frm = AbreNaMesa();
    frm.ActTransfereItem->Execute();
    ASSERT_TRUE(frm.PnMesas->isVisible());
    const QString rascunho = QStringLiteral("RASCUNHO");
    const struct {
        const char* name;
        QWidget* foco;
    } fora[] = {
        { "transfer_list", frm.ComboMesas },
        { "bill", frm.Memo1 },
        { "print_button", frm.BitBtn2 },
    };
    for (const auto& caso : fora) {
        SCOPED_TRACE(caso.name);
        frm.Memo1->setPlainText(rascunho);
        // The window is active again once the closed list has had its say.
        QApplication::processEvents();
        QApplication::setActiveWindow(&frm);
        caso.foco->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), caso.foco);
        for (Qt::Key tecla : { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F7, Qt::Key_F4 })
            QTest::keyClick(caso.foco, tecla);
        if (caso.foco == frm.ComboMesas) {
            EXPECT_TRUE(frm.ComboMesas->view()->isVisible());
            frm.ComboMesas->hidePopup();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !QApplication::activePopupWidget(); }, kLimiteEsperaMs));
        }
        EXPECT_EQ(frm.TextoConta(), rascunho);
        EXPECT_TRUE(m_capture.Jobs().empty());
    }

    // In the grid each key does its entry's work.
    QApplication::processEvents();
    QApplication::setActiveWindow(&frm);
    frm.DBGrid2->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), frm.DBGrid2);
    ASSERT_TRUE(m_dm->CdsMesasItens->Locate(QStringLiteral("ID"), 102));
    const QString item = QStringLiteral("\r\n0,35  UN:FILÉ À MILANESA\r\nOBS.:  ");
    frm.Memo1->setPlainText(rascunho);
    QTest::keyClick(frm.DBGrid2, Qt::Key_F2);
    EXPECT_EQ(frm.TextoConta(), rascunho + QStringLiteral("\r\n") + kDataHora + item);
    QTest::keyClick(frm.DBGrid2, Qt::Key_F1);
    EXPECT_EQ(frm.TextoConta(), QStringLiteral(" MESA 12:") + kDataHora + item);
    QTest::keyClick(frm.DBGrid2, Qt::Key_F3);
    EXPECT_TRUE(frm.TextoConta().startsWith(
        QStringLiteral(" MESA 12:") + kDataHora + Itens(false, false, true)));
    m_dialogs.ExpectQuestion(QStringLiteral("Confirma o cancelamendo do item selecionado?"), mrNo);
    QTest::keyClick(frm.DBGrid2, Qt::Key_F7);
    m_dialogs.VerifyAndClear();
    QTest::keyClick(frm.DBGrid2, Qt::Key_F4);
    EXPECT_EQ(m_capture.Jobs().size(), 1u);
}

TEST_F(BillTest, PrinterFailuresAreShown)
{
    const struct {
        const char* name;
        QString ini;
        bool recusa;
        QString mensagem;
    } casos[] = {
        { "unknown_queue", QStringLiteral("[IMPRESSORA]\r\nNOME=COZINHA\r\n"), false,
            QStringLiteral("Impressora não encontrada. Defina em Configurações de cupom") },
        { "no_NOME_key", QStringLiteral("[IMPRESSORA]\r\n"), false,
            QStringLiteral("Impressora não encontrada. Defina em Configurações de cupom") },
        { "job_refused", QStringLiteral("[IMPRESSORA]\r\nNOME=BALCAO\r\n"), true,
            QStringLiteral("A conta não foi impressa em BALCAO: a impressora recusou o "
                           "trabalho.") },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        Escreve(QStringLiteral("cupom.ini"), caso.ini);
        m_capture.SetRefuseJobs(caso.recusa);
        m_frm.reset();
        TFrmMovMesas& frm = AbreNaMesa();
        frm.AdicionaTodos1->trigger();
        const QString texto = frm.TextoConta();
        m_dialogs.ExpectMessage(caso.mensagem);
        frm.BitBtn2->click();
        m_dialogs.VerifyAndClear();
        EXPECT_TRUE(m_capture.Jobs().empty());
        EXPECT_EQ(frm.TextoConta(), texto);
    }
}

// One bill through a real CUPS raw queue whose device is a socket this test listens on.
TEST_F(BillTest, PrintsThroughACupsQueue)
{
    const QString indisponivel = EnsureScheduler();
    ASSERT_TRUE(indisponivel.isEmpty())
        << "printing through CUPS cannot be tested: " << indisponivel.toStdString();
    TLoopbackPrinter impressora;
    ASSERT_TRUE(impressora.IsListening());
    static std::atomic<int> serie { 0 };
    const QString fila = QStringLiteral("pelk_conta_%1_%2").arg(::getpid()).arg(++serie);
    const QString erro = AddRawQueue(fila, impressora.Port());
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    struct Remove {
        QString fila;
        ~Remove() { RemoveQueue(fila); }
    } remove { fila };

    // The real spooler, not the capture.
    TSpoolerBackend* capture = SetSpoolerBackend(nullptr);
    struct Volta {
        TSpoolerBackend* b;
        ~Volta() { SetSpoolerBackend(b); }
    } volta { capture };
    Escreve(QStringLiteral("cupom.ini"), QStringLiteral("[IMPRESSORA]\r\nNOME=%1\r\n").arg(fila));
    TFrmMovMesas& frm = AbreNaMesa();
    Marca(frm, false, false, true);
    frm.AdicionaTodos1->trigger();
    frm.BitBtn2->click();

    // The items in the order the grid holds them, their accents replaced.
    QString texto = QStringLiteral(" MESA 12:10/05/2024 21:15:30") + Itens(false, false)
        + QStringLiteral("\r\nVALOR TOTAL DO PEDIDO  -> R$ 23,01");
    texto.replace(QStringLiteral("Ã"), QStringLiteral("A"))
        .replace(QStringLiteral("É"), QStringLiteral("E"))
        .replace(QStringLiteral("À"), QStringLiteral("A"));
    bool recebido = false;
    EXPECT_EQ(impressora.NextJob(&recebido),
        QByteArrayLiteral("\x1b"
                          "E")
            + texto.toLatin1()
            + QByteArrayLiteral("\x1b"
                                "F\x1b"
                                "5\r\n"));
    EXPECT_TRUE(recebido);
}

} // namespace
