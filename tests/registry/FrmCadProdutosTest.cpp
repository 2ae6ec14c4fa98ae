// The product registration window offscreen on a copy of the template database: a new
// product with the tax defaults of "tributos.ini", the checks of the purchase price,
// NCM, bar code and required fields, confirming (every cash register to synchronize
// again, the stock row of the company), editing and cancelling, and the rate rows.
#include "RegistryFixture.h"
#include "registry/uFrmCadProdutos.h"
#include "registry/uFrmProdutos.h"
#include "registry/uFrmTabNCM.h"
#include "rtl/Classes.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The tests look at a product in two places: the dataset being edited, through Campo, and the
// stored rows, through Le. The difference matters, because much of what they check is what has or
// has not yet reached the database.
class FrmCadProdutosTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // This is the code that the tests type when the NCM has to be found; a code without a row
        // here brings up the warning.
        Executa(QStringLiteral("insert into ncm (codigo, excecao, descricao) values "
                               "('09012100', 0, 'Cafe torrado')"));
        // All three registers start as synchronized. Confirming a product turns them to "N", so a
        // count of "N" rows tells whether a save went through: 3 after confirming, 0 after a
        // cancel or a refusal.
        for (const char* caixa : { "001", "002", "003" })
            Executa(QStringLiteral("insert into dados_pdv (caixa, sincronizado) values ('%1', "
                                   "'S')")
                        .arg(QString::fromLatin1(caixa)));
    }

    void TearDown() override
    {
        // A test that stops halfway can leave the window open in the middle of an edit, and the
        // window refuses to close in that state. The edit is cancelled first, so that destroying
        // the window brings up no message.
        if (m_frm && m_frm->isVisible() && DmProdutos->CdsProdutos->State() != dsBrowse)
            DmProdutos->CdsProdutos->Cancel();
        m_frm.reset();
        RegistryTest::TearDown();
    }

    // An id of 0 opens the window on a new product (dsInsert), any other on that product (dsEdit).
    // The id is set before show because the window loads its product then.
    TFrmCadProdutos& Abre(int id)
    {
        m_frm = std::make_unique<TFrmCadProdutos>();
        m_frm->sIDProduto = id;
        m_frm->show();
        QApplication::processEvents();
        return *m_frm;
    }

    // Reads the current record of the dataset, including values not yet saved; use Le for what the
    // database holds.
    static TField* Campo(const char* nome)
    {
        return DmProdutos->CdsProdutos->FieldByName(QString::fromLatin1(nome));
    }

    // Replaces the text of a data field's box as the user would.
    static void Digita(TDBEdit* edit, const QString& texto)
    {
        // Taking the focus also makes the field typed into before lose it, which is when that
        // field passes on its value and runs its checks.
        edit->setFocus();
        // With the whole text selected the first key replaces it. An empty text sends no key that
        // could do so, hence the Delete below.
        edit->selectAll();
        if (texto.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, texto);
    }

    // Has to be called before the button that reads the file is clicked. The file is flushed and
    // closed when f goes out of scope, so its content is complete on return.
    void EscreveTributos(const QString& conteudo)
    {
        QFile f(m_exeDir.filePath(QStringLiteral("tributos.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo.toLatin1());
    }

    std::unique_ptr<TFrmCadProdutos> m_frm;
};

TEST_F(FrmCadProdutosTest, NewProductWithTaxDefaultsIsConfirmed)
{
    // The keys without the "Aliquota" prefix in mixed case fill the product, while those from
    // AliquotaUF on describe the rate row for a state. Decimals use a comma: "1,65" has to arrive
    // as 1.65.
    EscreveTributos(QStringLiteral("[TRIBUTOS]\r\nALIQUOTA_ICMS=18\r\nALIQUOTA_IPI=0\r\n"
                                   "TRIBUTACAO=2\r\nALIQUOTA_PIS=1,65\r\nALIQUOTA_COFINS=7,6\r\n"
                                   "CST_INTERNO=000\r\nCFOP_INTERNO=5102\r\nCST_PIS=01\r\n"
                                   "CST_COFINS=01\r\nCSOSN_INTERNO=102\r\nAliquotaUF=SP\r\n"
                                   "AliquotaCST=000\r\nAliquotaCFOP=5102\r\n"
                                   "AliquotaALIQUOTA=18\r\nREDUCAO_BASE=0\r\n"
                                   "AliquotaCSOSN=102\r\n"));
    TFrmCadProdutos& frm = Abre(0);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Cadastro de Produtos"));
    EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsInsert);
    // The unit file is created with its fifteen units; the new product takes the first.
    TStringList unidades;
    // Opening the window has written this file into the executable folder, so it can be read here
    // without any action from the test.
    unidades.LoadFromFile(m_exeDir.filePath(QStringLiteral("Unid.txt")));
    EXPECT_EQ(unidades.Count(), 15);
    EXPECT_EQ(frm.CbxUnidade->count(), 15);
    EXPECT_EQ(Campo("UNIDADE")->AsString(), QStringLiteral("UN"));
    // The rate panel stays disabled until a rate row is being inserted, and the composition button
    // is disabled for a product not yet saved.
    EXPECT_FALSE(frm.PnAliquota->isEnabled());
    EXPECT_FALSE(frm.BtnComposicao->isEnabled());

    Digita(frm.EdtDescricao, QStringLiteral("cafe especial"));
    Digita(frm.EdtNCM, QStringLiteral("09012100"));
    frm.EdtReferencia->setFocus(); // leaving the NCM: found in the local table
    Digita(frm.EdtPrecoCompra, QStringLiteral("10"));
    // The button copies the defaults into the product and adds one rate row. At this point both
    // are still part of the edit, so the checks that follow read the datasets.
    frm.BtnIsentar->click();
    EXPECT_EQ(Campo("ALIQUOTA_ICMS")->AsFloat(), 18);
    EXPECT_EQ(Campo("ALIQUOTA_PIS")->AsFloat(), 1.65);
    EXPECT_EQ(Campo("TRIBUTACAO")->AsInteger(), 2);
    EXPECT_EQ(Campo("CSOSN_INTERNO")->AsString(), QStringLiteral("102"));
    EXPECT_EQ(DmProdutos->CdsProduto_Aliquota->RecordCount(), 1);

    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_FALSE(frm.isVisible());
    // The new product's id is left in sIDProduto by the confirmation, and the queries below use it
    // to find the saved rows.
    const int id = frm.sIDProduto;
    ASSERT_GT(id, 0);
    // The description was typed in lower case and is stored in upper case. The last two values,
    // both "N", were not typed: the window fills them in. A null in any of these columns would
    // make the whole text null.
    EXPECT_EQ(Le(QStringLiteral("select descricao || '|' || unidade || '|' || cst_interno || "
                                "'|' || cst_pis || '|' || item_a_compor || '|' || sincronizado "
                                "from produtos where id = %1")
                      .arg(id)),
        QStringLiteral("CAFE ESPECIAL|UN|000|01|N|N"));
    // The saved rate row takes its state, CFOP and rate from the file, and is tied to the product
    // by the new id.
    EXPECT_EQ(Le(QStringLiteral("select uf || '|' || cfop || '|' || cast(aliquota as integer) "
                                "from produto_aliquota where idproduto = %1")
                      .arg(id)),
        QStringLiteral("SP|5102|18"));
    EXPECT_EQ(Le(QStringLiteral("select count(*) from dados_pdv where sincronizado = 'N'")),
        QStringLiteral("3"));
    // The product had no stock row before; confirming creates exactly one for the current company.
    EXPECT_EQ(Le(QStringLiteral("select count(*) from estoque where idproduto = %1 and "
                                "idempresa = 1")
                      .arg(id)),
        QStringLiteral("1"));
    // Saved with the stamp of the row as it is read back.
    ASSERT_TRUE(DmProdutos->Dados_Produto(id));
    // The product is read again from the database before the stamp is worked out. A stamp taken
    // before the database had given the values their final form would differ from the one computed
    // over the stored row.
    EXPECT_EQ(Campo("MD5REGISTRO")->AsString(), GeraMD5Registro(DmProdutos->CdsProdutos.get()));
}

TEST_F(FrmCadProdutosTest, TaxDefaultsWithoutTheFileAreRefusedAndChangeNothing)
{
    // The product gets tax values and a rate row before the window opens, so that clearing them by
    // mistake would be seen. Empty fields would look the same either way.
    Produto(5, QStringLiteral("CAFE"), 3);
    Executa(QStringLiteral("update produtos set aliquota_icms = 18, tributacao = 2, "
                           "cst_interno = '000' where id = 5"));
    Executa(QStringLiteral("insert into produto_aliquota (id, idproduto, uf, cst, aliquota) "
                           "values (90, 5, 'SP', '000', 18)"));
    TFrmCadProdutos& frm = Abre(5);
    EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsEdit);
    // EscreveTributos is not called in this test, which is what makes the file missing.
    m_dialogs.ExpectMessage(QStringLiteral("Arquivo tributos.ini não encontrado. Nenhum dado do "
                                           "produto foi alterado. Verifique!!!"),
        TMsgDlgType::mtWarning);
    frm.BtnIsentar->click();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(Campo("ALIQUOTA_ICMS")->AsFloat(), 18);
    EXPECT_EQ(Campo("TRIBUTACAO")->AsInteger(), 2);
    EXPECT_EQ(Campo("CST_INTERNO")->AsString(), QStringLiteral("000"));
    // There is no pending change in the rate rows in memory; the query after it checks that the
    // stored row is still the same one, "SP" with "000".
    EXPECT_EQ(DmProdutos->CdsProduto_Aliquota->ChangeCount(), 0);
    EXPECT_EQ(Le(QStringLiteral("select count(*) || '|' || max(uf) || '|' || max(cst) from "
                                "produto_aliquota where idproduto = 5")),
        QStringLiteral("1|SP|000"));
}

TEST_F(FrmCadProdutosTest, TaxDefaultsWithoutARateStateSetOnlyTheProduct)
{
    // There is no AliquotaUF here, although AliquotaCST is given. Without a state no rate row is
    // made, while the product's own fields are still filled.
    EscreveTributos(QStringLiteral("[TRIBUTOS]\r\nALIQUOTA_ICMS=7\r\nTRIBUTACAO=0\r\n"
                                   "CST_INTERNO=040\r\nAliquotaCST=040\r\n"));
    Produto(5, QStringLiteral("CAFE"), 3);
    TFrmCadProdutos& frm = Abre(5);
    frm.BtnIsentar->click();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(Campo("ALIQUOTA_ICMS")->AsFloat(), 7);
    EXPECT_EQ(Campo("CST_INTERNO")->AsString(), QStringLiteral("040"));
    EXPECT_EQ(Le(QStringLiteral("select count(*) from produto_aliquota")), QStringLiteral("0"));
}

TEST_F(FrmCadProdutosTest, ConfirmWithoutPurchasePriceSavesNothingUntilItIsTyped)
{
    TFrmCadProdutos& frm = Abre(0);
    Digita(frm.EdtDescricao, QStringLiteral("ACUCAR"));
    Digita(frm.EdtNCM, QStringLiteral("09012100"));
    // The box is emptied explicitly, so that the confirmation finds no value in it at all.
    Digita(frm.EdtPrecoCompra, QString());
    m_dialogs.ExpectMessage(QStringLiteral("É necessário informar um valor para o preço de compra"),
        TMsgDlgType::mtWarning);
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_TRUE(frm.isVisible());
    // A refusal leaves the same insert open with what was typed, so the price can be completed and
    // confirmed again in this window.
    EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsInsert);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from produtos")), QStringLiteral("0"));

    Digita(frm.EdtPrecoCompra, QStringLiteral("4,5"));
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_FALSE(frm.isVisible());
    // The value is joined into a text inside the database, which writes the decimal point: "4.50".
    // A number read on its own through Le comes with a comma. The freight has to be stored as 0,
    // since a null would make the whole text null.
    EXPECT_EQ(Le(QStringLiteral("select cast(preco_compra as numeric(9,2)) || '|' || "
                                "cast(frete as integer) from produtos")),
        QStringLiteral("4.50|0"));
}

// A negative sale price is refused by the name of its box, the focus back in it and
// nothing saved; zero (worked out from the purchase price) and a positive price save.
TEST_F(FrmCadProdutosTest, NegativeSalePriceIsRefused)
{
    TFrmCadProdutos& frm = Abre(0);
    Digita(frm.EdtDescricao, QStringLiteral("ACUCAR"));
    Digita(frm.EdtNCM, QStringLiteral("09012100"));
    Digita(frm.EdtPrecoCompra, QStringLiteral("4"));
    Digita(frm.EdtPrecoVenda, QStringLiteral("-1,5"));
    // The window is left on the second tab, so the refusal has to bring back the tab with the
    // price before the box can take the focus.
    frm.PageControl1->setCurrentIndex(1);
    m_dialogs.ExpectMessage(
        QStringLiteral("O campo \"R$Venda\" não pode ser negativo."), TMsgDlgType::mtWarning);
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsInsert);
    // Checks that the tab in front is the one that contains the price box; a box on a hidden tab
    // could not be typed into.
    EXPECT_EQ(frm.PageControl1->currentWidget()->isAncestorOf(frm.EdtPrecoVenda), true);
    EXPECT_EQ(QApplication::focusWidget(), frm.EdtPrecoVenda);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from produtos")), QStringLiteral("0"));

    // The same window is used after the refusal; once the price is positive, the confirmation goes
    // through.
    Digita(frm.EdtPrecoVenda, QStringLiteral("6,5"));
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_FALSE(frm.isVisible());
    // Multiplying by 100 compares whole numbers, 6.5 as 650, so the check does not depend on how
    // decimals are written.
    EXPECT_EQ(Le(QStringLiteral("select cast(preco_venda * 100 as integer) from produtos")),
        QStringLiteral("650"));
}

// A required field left empty is named as the window captions it, and the keyboard is
// taken to it, not left in the last field typed.
TEST_F(FrmCadProdutosTest, RequiredFieldsKeepTheProductInEdit)
{
    // The last member points to a field of the window class and not to one window's field, because
    // each case opens a window of its own; "frm.*caso.vazio" turns it into the box of that window.
    const struct {
        const char* name;
        const char* descricao;
        const char* ncm;
        const char* mensagem;
        TDBEdit* TFrmCadProdutos::*vazio;
    } casos[] = {
        { "no_description", "", "09012100", "O campo 'Descrição' precisa ser preenchido.",
            &TFrmCadProdutos::EdtDescricao },
        { "no_ncm", "CAFE", "", "O campo 'Cód. NCM' precisa ser preenchido.",
            &TFrmCadProdutos::EdtNCM },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        TFrmCadProdutos& frm = Abre(0);
        QApplication::setActiveWindow(&frm);
        // A code left empty is never typed into: leaving it empty opens the NCM table.
        Digita(frm.EdtDescricao, QString::fromLatin1(caso.descricao));
        if (*caso.ncm)
            Digita(frm.EdtNCM, QString::fromLatin1(caso.ncm));
        // The last field typed into is the one after the NCM, not the empty one.
        Digita(frm.EdtPrecoVenda, QStringLiteral("5"));
        // The message is scripted before the key press, because it comes up while the confirmation
        // is running.
        m_dialogs.ExpectMessage(QString::fromUtf8(caso.mensagem), TMsgDlgType::mtError);
        frm.BtnConfirmar->setFocus();
        // The confirmation is reached by its key, F4, and from the button, so the focus has to
        // move to the empty box and cannot simply have stayed there.
        QTest::keyClick(frm.BtnConfirmar, Qt::Key_F4);
        m_dialogs.VerifyAndClear();
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsInsert);
        EXPECT_EQ(QApplication::focusWidget(), frm.*caso.vazio);
        // The refusal happens before the registers are marked, so none of them is asked to
        // synchronize a product that was not saved.
        EXPECT_EQ(Le(QStringLiteral("select count(*) from dados_pdv where sincronizado = 'N'")),
            QStringLiteral("0"));
        // The insert is cancelled before the window goes, since a window in the middle of an edit
        // refuses to close. The next case then starts from a fresh one.
        DmProdutos->CdsProdutos->Cancel();
        m_frm.reset();
    }
}

// Letters in the sale price are refused in Portuguese naming "R$Venda", and the keyboard
// stays in the price until it holds a number.
TEST_F(FrmCadProdutosTest, LettersInThePriceAreRefusedNamingTheField)
{
    TFrmCadProdutos& frm = Abre(0);
    QApplication::setActiveWindow(&frm);
    Digita(frm.EdtPrecoVenda, QStringLiteral("abc"));
    // Typing the letters brings up nothing; the value is converted when the box loses the focus,
    // so the message is expected just before the focus moves.
    m_dialogs.ExpectMessage(QStringLiteral("'abc' não é um número válido para o campo 'R$Venda'."),
        TMsgDlgType::mtError);
    frm.EdtDescricao->setFocus();
    // Pending events run before the focus is checked, so the result is the one the user is left
    // with.
    QApplication::processEvents();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(QApplication::focusWidget(), frm.EdtPrecoVenda);
    // The wrong text stays in the box to be corrected, instead of being replaced by the old value.
    EXPECT_EQ(frm.EdtPrecoVenda->text(), QStringLiteral("abc"));
}

TEST_F(FrmCadProdutosTest, NcmIsCheckedAgainstTheLocalTable)
{
    TFrmCadProdutos& frm = Abre(0);
    const QString aviso
        = QStringLiteral("O código NCM informação não possui no cadastro. Verifique!");

    // A typed code absent from the table.
    Digita(frm.EdtNCM, QStringLiteral("11112222"));
    m_dialogs.ExpectMessage(aviso, TMsgDlgType::mtWarning);
    frm.EdtReferencia->setFocus();
    QApplication::processEvents();
    m_dialogs.VerifyAndClear();
    EXPECT_TRUE(frm.EdtNCM->hasFocus()) << "back on the field";
}

TEST_F(FrmCadProdutosTest, BarCodeIsGeneratedOrValidated)
{
    // Both settings are on before the window opens: the first fills an empty bar code, the second
    // checks a typed one.
    gGerarGTIN = QStringLiteral("S");
    gVerificaGTIN = QStringLiteral("S");
    TFrmCadProdutos& frm = Abre(0);
    // A new product already has its id while it is being inserted, and the generated code is made
    // from it.
    const int id = Campo("ID")->AsInteger();
    // Entering the empty box and leaving it is enough to generate the code: the id padded with
    // zeros to 13 digits, so id 7 would give 0000000000007.
    frm.EdtEAN13->setFocus();
    frm.EdtDescricao->setFocus();
    EXPECT_EQ(Campo("EAN13")->AsString(), QStringLiteral("%1").arg(id, 13, 10, QLatin1Char('0')));

    // For 789100031550 the digits weighted 1 and 3 in turn add up to 73, and 7 more reach 80, so
    // the check digit is 7: the code ending in 7 passes and the one ending in 8 fails. The same
    // wrong code is accepted for a weighable product.
    const struct {
        const char* nome;
        QString ean;
        const char* pesavel;
        bool erro;
    } casos[] = {
        { "valid_gtin13", QStringLiteral("7891000315507"), "N", false },
        { "wrong_check_digit", QStringLiteral("7891000315508"), "N", true },
        { "five_digits_not_checked", QStringLiteral("12345"), "N", false },
        { "same_value_as_id", QString::number(id), "N", false },
        { "weighable_not_checked", QStringLiteral("7891000315508"), "S", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Set before the code is typed, because the check made on leaving the box depends on it.
        Campo("PESAVEL")->SetAsString(QString::fromLatin1(caso.pesavel));
        Digita(frm.EdtEAN13, caso.ean);
        // A message is scripted for the failing case alone; in the others leaving the box is
        // expected to bring up none.
        if (caso.erro)
            m_dialogs.ExpectMessage(QStringLiteral("GTIN inválido: dígito verificador não confere"),
                TMsgDlgType::mtError);
        frm.EdtDescricao->setFocus();
        QApplication::processEvents();
        m_dialogs.VerifyAndClear();
        // An error brings the focus back to the code, while an accepted code lets it move on to
        // the description.
        EXPECT_EQ(frm.EdtEAN13->hasFocus(), caso.erro);
    }
}

TEST_F(FrmCadProdutosTest, PriceCalculatorFillsTheSalePrice)
{
    Produto(5, QStringLiteral("CAFE"), 10);
    TFrmCadProdutos& frm = Abre(5);
    // The two percentages are applied one on the other: 10 x 1.30 x 1.10 = 14.30. Added together,
    // 40% would give 14.00.
    Digita(frm.EdtMargemLucro, QStringLiteral("30"));
    Digita(frm.EdtFrete, QStringLiteral("10"));
    // The box is emptied to show that a missing rate counts as zero in the calculation and is
    // stored as 0, not as null.
    Digita(frm.EdtAliqSSimples, QString());
    frm.BtnCalcular->click();
    EXPECT_EQ(frm.EdtPrecoVenda->text(), QStringLiteral("14,300"));
    EXPECT_EQ(Campo("ALIQ_SSIMPLES")->AsFloat(), 0);
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    // The same price is "14,300" in the box, which shows three decimals, and "14,3" when read
    // through Le.
    EXPECT_EQ(Le(QStringLiteral("select cast(preco_venda as numeric(9,3)) from produtos where "
                                "id = 5")),
        QStringLiteral("14,3"));
}

TEST_F(FrmCadProdutosTest, DocumentDataFillsTheProductAndItsRate)
{
    // Each CST of the document leads to a taxation value: 041 to 3, 060 to 1 and 020 to 2. 099 has
    // none, and the -1 stands for a field that must stay null.
    const struct {
        const char* cst;
        int tributacao;
    } casos[] = { { "041", 3 }, { "060", 1 }, { "020", 2 }, { "099", -1 } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cst);
        // Abre is not used here because the document's values have to be in the window before it
        // is shown, when they are copied into the new product.
        m_frm = std::make_unique<TFrmCadProdutos>();
        m_frm->sCadNFe = true;
        m_frm->xDESCRICAO = QStringLiteral("ARROZ TIPO 1");
        m_frm->xCODIGO_NCM = QStringLiteral("09012100");
        m_frm->xCST_INTERNO = QString::fromLatin1(caso.cst);
        m_frm->xCFOP_INTERNO = QStringLiteral("5102");
        m_frm->xUF_Fornec = QStringLiteral("MG");
        m_frm->xALIQUOTA_ICMS = 12;
        m_frm->xPRECO_COMPRA = 3.5;
        m_frm->show();
        QApplication::processEvents();
        if (caso.tributacao < 0)
            EXPECT_TRUE(Campo("TRIBUTACAO")->IsNull());
        else
            EXPECT_EQ(Campo("TRIBUTACAO")->AsInteger(), caso.tributacao);
        EXPECT_EQ(Campo("PRECO_COMPRA")->AsFloat(), 3.5);
        m_frm->ActConfirmar->Execute();
        m_dialogs.VerifyAndClear();
        EXPECT_FALSE(m_frm->isVisible());
        // The query goes by the id of this pass, because the products saved by the earlier passes
        // are still in the table. The rate row has the supplier's state, the document's CST and
        // its rate.
        EXPECT_EQ(Le(QStringLiteral("select uf || '|' || cst || '|' || cast(aliquota as "
                                    "integer) from produto_aliquota where idproduto = %1")
                          .arg(m_frm->sIDProduto)),
            QStringLiteral("MG|%1|12").arg(QString::fromLatin1(caso.cst)));
    }
}

TEST_F(FrmCadProdutosTest, EditAndCancelLeavesTheDatabaseAsItWas)
{
    Produto(5, QStringLiteral("CAFE"), 3);
    TFrmCadProdutos& frm = Abre(5);
    Digita(frm.EdtDescricao, QStringLiteral("OUTRO NOME"));

    // "No" keeps the edit, and the window refuses to close while editing.
    m_dialogs.ExpectQuestion(QStringLiteral("Confirma o cancelamento dos dados informados?"), mrNo);
    m_dialogs.ExpectMessage(QStringLiteral("É necessário confirmar ou cancelar os dados no "
                                           "botão correspondente (Confirmar ou Cancelar) !!!"),
        TMsgDlgType::mtWarning);
    frm.ActCancelar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_TRUE(frm.isVisible());

    m_dialogs.ExpectQuestion(
        QStringLiteral("Confirma o cancelamento dos dados informados?"), mrYes);
    frm.ActCancelar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.sIDProduto, 5);
    // The new name was typed into the edit, so the old one in the table shows that cancelling
    // dropped it. No register is marked either, since nothing changed for them to fetch.
    EXPECT_EQ(
        Le(QStringLiteral("select descricao from produtos where id = 5")), QStringLiteral("CAFE"));
    EXPECT_EQ(Le(QStringLiteral("select count(*) from dados_pdv where sincronizado = 'N'")),
        QStringLiteral("0"));
}

TEST_F(FrmCadProdutosTest, RateRowsAreInsertedAndDeleted)
{
    Produto(5, QStringLiteral("CAFE"), 3);
    Executa(QStringLiteral("insert into produto_aliquota (id, idproduto, uf, cst) values (90, "
                           "5, 'RJ', '000')"));
    TFrmCadProdutos& frm = Abre(5);
    // The rate grid is on the second tab, which has to be in front for the grid to take the focus
    // and the keys.
    frm.PageControl1->setCurrentIndex(1);
    frm.GridAliquotas->setFocus();
    // Insert in the grid starts a new rate row and enables the panel where its fields are typed.
    QTest::keyClick(frm.GridAliquotas, Qt::Key_Insert);
    EXPECT_TRUE(frm.PnAliquota->isEnabled());
    Digita(frm.EdtAliqCST, QStringLiteral("060"));
    Digita(frm.EdtAliquota, QStringLiteral("7"));
    // Confirming the panel saves the rate row at once: the database already holds two rows while
    // the product itself is still being edited.
    frm.BtnConfirmarAliquotaClick();
    EXPECT_FALSE(frm.PnAliquota->isEnabled());
    EXPECT_EQ(Le(QStringLiteral("select count(*) from produto_aliquota where idproduto = 5")),
        QStringLiteral("2"));

    // Delete acts on the current row, so the cursor is moved from the row just inserted to row 90.
    DmProdutos->CdsProduto_Aliquota->Locate(QStringLiteral("ID"), 90);
    m_dialogs.ExpectQuestion(QStringLiteral("Confirma a exclusão desta aliquota?"), mrYes);
    QTest::keyClick(frm.GridAliquotas, Qt::Key_Delete);
    m_dialogs.VerifyAndClear();
    // The product's edit is cancelled after the rate was deleted, and the row is still gone: on an
    // existing product, cancelling does not bring back rate rows already deleted.
    m_dialogs.ExpectQuestion(
        QStringLiteral("Confirma o cancelamento dos dados informados?"), mrYes);
    frm.ActCancelar->Execute();
    EXPECT_EQ(Le(QStringLiteral("select count(*) from produto_aliquota where id = 90")),
        QStringLiteral("0"));
}

TEST_F(FrmCadProdutosTest, ManualStockAdjustment)
{
    Produto(5, QStringLiteral("CAFE"), 3);
    // The product starts with a stock of 2 in company 1, so the 12.5 read at the end can only come
    // from the adjustment.
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) values "
                           "(1, 1, 5, 2)"));
    TFrmCadProdutos& frm = Abre(5);
    m_dialogs.ExpectInput(QStringLiteral("Estoque Atual"), QStringLiteral("12,5"));
    frm.ActAcertarEstoque->Execute();
    // The second adjustment is given text that is not a number. It ends in a warning, and the 12,5
    // of the first one must remain both in the table and in the box.
    m_dialogs.ExpectInput(QStringLiteral("Estoque Atual"), QStringLiteral("abc"));
    m_dialogs.ExpectMessage(QStringLiteral("Erro ao executar comando!!!"), TMsgDlgType::mtWarning);
    frm.ActAcertarEstoque->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(Le(QStringLiteral("select cast(quantidade as numeric(9,1)) from estoque where "
                                "idproduto = 5")),
        QStringLiteral("12,5"));
    EXPECT_EQ(frm.EdtEstoque->text(), QStringLiteral("12,5"));
}

TEST_F(FrmCadProdutosTest, ManualStockAdjustmentKeepsWhatIsBeingTyped)
{
    Produto(5, QStringLiteral("CAFE"), 3);
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) values "
                           "(1, 1, 5, 2)"));
    TFrmCadProdutos& frm = Abre(5);
    // These two values are typed but not confirmed, so they exist only in the window when the
    // stock is adjusted.
    Digita(frm.EdtDescricao, QStringLiteral("CAFE GOURMET"));
    Digita(frm.EdtPrecoCompra, QStringLiteral("4,75"));
    // Leaving the price box passes its text on to the dataset, so both values are part of the edit
    // before the adjustment.
    frm.EdtReferencia->setFocus();

    m_dialogs.ExpectInput(QStringLiteral("Estoque Atual"), QStringLiteral("9"));
    frm.ActAcertarEstoque->Execute();
    m_dialogs.VerifyAndClear();

    EXPECT_EQ(frm.EdtEstoque->text(), QStringLiteral("9"));
    // The stock is written and shown at once, but the product's row is not read again: it stays in
    // edit, with the typed values in the boxes and in the dataset.
    EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsEdit);
    EXPECT_EQ(frm.EdtDescricao->text(), QStringLiteral("CAFE GOURMET"));
    EXPECT_EQ(Campo("DESCRICAO")->AsString(), QStringLiteral("CAFE GOURMET"));
    EXPECT_EQ(Campo("PRECO_COMPRA")->AsFloat(), 4.75);
    // Confirming then saves what was typed.
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(Le(QStringLiteral("select descricao from produtos where id = 5")),
        QStringLiteral("CAFE GOURMET"));
    // Confirming the product does not write back the quantity it was opened with: the stock stays
    // at 9 and does not return to 2.
    EXPECT_EQ(Le(QStringLiteral("select cast(quantidade as integer) from estoque where "
                                "idproduto = 5")),
        QStringLiteral("9"));
}

TEST_F(FrmCadProdutosTest, CancellingANewProductTakesItsRatesAndBandsAlong)
{
    // Product 5 and its two rows are there for comparison: a clean-up that deleted more than the
    // new product's rows would take them too.
    Produto(5, QStringLiteral("CAFE"), 3);
    Executa(
        QStringLiteral("insert into produto_aliquota (id, idproduto, uf) values (90, 5, 'RJ')"));
    Executa(QStringLiteral("insert into tabela_comissao (id, idproduto, comissao) values "
                           "(80, 5, 2)"));
    gTipoComissao = 2;
    TFrmCadProdutos& frm = Abre(0);
    ASSERT_EQ(DmProdutos->CdsProdutos->State(), dsInsert);
    // The id is taken now, from the product being inserted; after the cancel it is the only way to
    // look for rows left behind.
    const int id = Campo("ID")->AsInteger();

    // A rate row saved from the panel and a commission band saved with Enter.
    frm.PageControl1->setCurrentIndex(1);
    frm.GridAliquotas->setFocus();
    QTest::keyClick(frm.GridAliquotas, Qt::Key_Insert);
    Digita(frm.EdtAliqCST, QStringLiteral("060"));
    frm.BtnConfirmarAliquotaClick();
    TClientDataSet* faixas = DmTrevolo->CdsTabelaComissao.get();
    // The test gives the band a commission and nothing else; the count below finds it by the new
    // product's id, so that link is filled in by the dataset.
    faixas->Append();
    faixas->FieldByName(QStringLiteral("COMISSAO"))->SetAsFloat(3);
    ASSERT_TRUE(GravaDados(faixas));
    // Both rows are in the database although their product is not yet, so cancelling has to delete
    // them and cannot just drop the edit. In Firebird rdb$database holds a single row, which lets
    // the two counts come back as one text.
    ASSERT_EQ(Le(QStringLiteral("select (select count(*) from produto_aliquota where idproduto "
                                "= %1) || '|' || (select count(*) from tabela_comissao where "
                                "idproduto = %1) from rdb$database")
                      .arg(id)),
        QStringLiteral("1|1"));

    m_dialogs.ExpectQuestion(
        QStringLiteral("Confirma o cancelamento dos dados informados?"), mrYes);
    frm.ActCancelar->Execute();
    m_dialogs.VerifyAndClear();
    EXPECT_FALSE(frm.isVisible());
    // The clean-up must have ended its transaction, otherwise the deletions would still be open on
    // the shared connection.
    EXPECT_FALSE(gConexao->InTransaction());
    EXPECT_EQ(Le(QStringLiteral("select count(*) from produtos where id = %1").arg(id)),
        QStringLiteral("0"));
    EXPECT_EQ(
        Le(QStringLiteral("select count(*) from produto_aliquota where idproduto = %1").arg(id)),
        QStringLiteral("0"));
    EXPECT_EQ(
        Le(QStringLiteral("select count(*) from tabela_comissao where idproduto = %1").arg(id)),
        QStringLiteral("0"));
    // Another product's rows are not touched.
    EXPECT_EQ(Le(QStringLiteral("select (select count(*) from produto_aliquota) || '|' || "
                                "(select count(*) from tabela_comissao) from rdb$database")),
        QStringLiteral("1|1"));
}

TEST_F(FrmCadProdutosTest, SubgroupsFollowTheProductsGroup)
{
    Executa(QStringLiteral("insert into grupo (id, descricao) values (1, 'BEBIDAS')"));
    Executa(QStringLiteral("insert into grupo (id, descricao) values (2, 'MERCEARIA')"));
    Executa(QStringLiteral("insert into subgrupo (id, idgrupo, descricao) values "
                           "(11, 1, 'REFRIGERANTES')"));
    Executa(QStringLiteral("insert into subgrupo (id, idgrupo, descricao) values "
                           "(21, 2, 'CAFES')"));
    Executa(QStringLiteral("insert into subgrupo (id, idgrupo, descricao) values "
                           "(22, 2, 'GRAOS')"));
    Produto(5, QStringLiteral("CAFE"), 3);
    // The product has the second subgroup of its group, so "GRAOS" in the box shows that the
    // stored value was looked up and not the first item taken.
    Executa(QStringLiteral("update produtos set grupo = 2, subgrupo = 22 where id = 5"));
    // Collects the texts a box offers in their order, so that a whole list can be compared at
    // once.
    const auto itens = [](QComboBox* caixa) {
        QStringList lista;
        for (int i = 0; i < caixa->count(); ++i)
            lista << caixa->itemText(i);
        return lista;
    };

    TFrmCadProdutos& frm = Abre(5);
    EXPECT_EQ(frm.CbxGrupo->currentText(), QStringLiteral("MERCEARIA"));
    EXPECT_EQ(itens(frm.CbxSubGrupo), (QStringList { "CAFES", "GRAOS" }));
    EXPECT_EQ(frm.CbxSubGrupo->currentText(), QStringLiteral("GRAOS"));

    // Choosing the first group offers its subgroups and lets the other group's go.
    frm.CbxGrupo->setFocus();
    frm.CbxGrupo->setCurrentIndex(frm.CbxGrupo->findText(QStringLiteral("BEBIDAS")));
    // Changing the index from code does not emit activated, which Qt keeps for a choice made by
    // the user, so the test emits it to let the window react.
    Q_EMIT frm.CbxGrupo->activated(frm.CbxGrupo->currentIndex());
    EXPECT_EQ(Campo("GRUPO")->AsInteger(), 1);
    EXPECT_EQ(itens(frm.CbxSubGrupo), (QStringList { "REFRIGERANTES" }));
    // Subgroup 22 belongs to group 2, so it is cleared in the product as well as in the box;
    // otherwise a group would be saved with another group's subgroup.
    EXPECT_TRUE(Campo("SUBGRUPO")->IsNull());
    EXPECT_EQ(frm.CbxSubGrupo->currentIndex(), -1);

    // Back to the second group: its subgroups, the one chosen is saved.
    frm.CbxGrupo->setCurrentIndex(frm.CbxGrupo->findText(QStringLiteral("MERCEARIA")));
    Q_EMIT frm.CbxGrupo->activated(frm.CbxGrupo->currentIndex());
    EXPECT_EQ(itens(frm.CbxSubGrupo), (QStringList { "CAFES", "GRAOS" }));
    frm.CbxSubGrupo->setCurrentIndex(frm.CbxSubGrupo->findText(QStringLiteral("CAFES")));
    Q_EMIT frm.CbxSubGrupo->activated(frm.CbxSubGrupo->currentIndex());
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    // Group 2 was left and chosen again, and the subgroup went from 22 to 21, so the saved pair is
    // the last choice made.
    EXPECT_EQ(Le(QStringLiteral("select grupo || '|' || subgrupo from produtos where id = 5")),
        QStringLiteral("2|21"));
}

TEST_F(FrmCadProdutosTest, SearchWindowOpensTheRegistrationForNewAndAlter)
{
    Produto(5, QStringLiteral("CAFE"), 3);
    // The search window is local to the test, and the registration windows are opened by it, so
    // m_frm stays empty and TearDown has nothing to cancel.
    TFrmProdutos busca;
    busca.show();
    QApplication::processEvents();
    // -1 is no product's id, so a value left unchanged shows that the registration window did not
    // open.
    int aberto = -1;
    {
        // The callback gets the registration window that the search opens and has to finish it,
        // here by confirming, because the checks after Execute rely on that window being closed.
        AoAbrir<TFrmCadProdutos> alterar([&](TFrmCadProdutos& cad) {
            aberto = DmProdutos->CdsProdutos->FieldByName(QStringLiteral("ID"))->AsInteger();
            cad.EdtDescricao->setFocus();
            cad.EdtDescricao->selectAll();
            QTest::keyClicks(cad.EdtDescricao, QStringLiteral("CAFE FORTE"));
            cad.ActConfirmar->Execute();
        });
        busca.ActAlterar->Execute();
        // Without this check a window that failed to open would go unnoticed, since the
        // expectations inside the callback would not run at all.
        EXPECT_TRUE(alterar.Feito());
    }
    EXPECT_EQ(aberto, 5);
    EXPECT_EQ(
        busca.GridDados->CellText(0, QStringLiteral("DESCRICAO")), QStringLiteral("CAFE FORTE"))
        << "searched again after the window closed";
    {
        AoAbrir<TFrmCadProdutos> novo([&](TFrmCadProdutos& cad) {
            EXPECT_EQ(DmProdutos->CdsProdutos->State(), dsInsert);
            // The question is scripted inside the callback, just before the cancel that asks it.
            // Cancelling also ends the insert, so no edit is left open in the shared product
            // dataset.
            m_dialogs.ExpectQuestion(
                QStringLiteral("Confirma o cancelamento dos dados informados?"), mrYes);
            cad.ActCancelar->Execute();
        });
        busca.ActNovo->Execute();
        EXPECT_TRUE(novo.Feito());
    }
    m_dialogs.VerifyAndClear();
}

} // namespace
