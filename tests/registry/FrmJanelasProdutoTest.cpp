// The product side windows offscreen on a copy of the template database: groups and
// subgroups, composition, suppliers, the NCM search, colours, sizes and the stock per
// store, each opened on its data and saved through its own keys.
#include "RegistryFixture.h"
#include "app/uFrameBotaoVertical.h"
#include "registry/uFrmCadGrupo.h"
#include "registry/uFrmCadProdFornecedor.h"
#include "registry/uFrmEstoqueLojas.h"
#include "registry/uFrmProdComposto.h"
#include "registry/uFrmProdutoCores.h"
#include "registry/uFrmProdutoTamanho.h"
#include "registry/uFrmProdutos.h"
#include "registry/uFrmTabNCM.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Adds one grid-typing helper to RegistryTest. ClonagemTest derives from this class in turn, so a
// change here reaches the parameterized clone cases as well.
class JanelasProdutoTest : public RegistryTest {
protected:
    // Types `texto` into the current cell of an editable grid and leaves the cell.
    static void DigitaCelula(TDBGrid* grade, int coluna, const QString& texto)
    {
        // The row is wherever the dataset stands, so the caller has to be on the right row first;
        // the tests do this by pressing Insert. The grid column is turned into a model column
        // through its field name, because the model is indexed by dataset field and the two
        // numberings need not agree.
        const QModelIndex indice = grade->model()->index(grade->DataSet()->CurrentRow(),
            grade->DataSet()->FieldByName(grade->Columns(coluna)->FieldName())->Index());
        grade->setCurrentIndex(indice);
        grade->edit(indice);
        auto* editor = qobject_cast<QLineEdit*>(grade->indexWidget(indice));
        // A fatal assertion leaves only this helper, not the calling test, which goes on and fails
        // on its own later checks.
        ASSERT_NE(editor, nullptr);
        // Replaces the whole content of the cell, so a value the row already had is not left in
        // front of the new text.
        editor->setText(texto);
        grade->CommitEdit();
    }
};

TEST_F(JanelasProdutoTest, GroupsAreSavedByTheFunctionKeys)
{
    Executa(QStringLiteral("insert into grupo (id, descricao) values (901, 'BEBIDAS')"));
    TFrmCadGrupo frm;
    frm.show();
    QApplication::processEvents();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Cadastro de Grupos/SubGrupos"));
    EXPECT_EQ(frm.PageControl1->tabText(0), QStringLiteral("&Grupos"));
    EXPECT_EQ(frm.GridGrupos->CellText(0, QStringLiteral("DESCRICAO")), QStringLiteral("BEBIDAS"));

    frm.ActIncluir->Execute();
    frm.EdtDescricao->setFocus();
    // Typed in lower case on purpose of the check below: the row is looked up as MERCEARIA, so the
    // window has to raise the text to capitals before it is saved.
    QTest::keyClicks(frm.EdtDescricao, QStringLiteral("mercearia"));
    EXPECT_TRUE(frm.FrameBotaoVertical1->BtnConfirmar->isEnabled());
    frm.ActConfirmar->Execute();
    // Neither flag is typed, so both T values come from the defaults of a new group. A null in
    // either one would make the whole concatenation null and fail the comparison.
    EXPECT_EQ(Le(QStringLiteral("select ativo || ativo_venda from grupo where descricao = "
                                "'MERCEARIA'")),
        QStringLiteral("TT"));
    m_dialogs.VerifyAndClear();
}

TEST_F(JanelasProdutoTest, SubgroupsTakeTheGroupAndAreSavedOnlyByEnterOrConfirm)
{
    Executa(QStringLiteral("insert into grupo (id, descricao) values (907, 'BEBIDAS')"));
    {
        // The inner block destroys the window before the final count, so that count also covers
        // whatever closing and destroying it might write.
        TFrmCadGrupo frm;
        frm.show();
        QApplication::processEvents();
        frm.PageControl1->setCurrentIndex(1);
        EXPECT_EQ(frm.LblGrupo->text(), QStringLiteral("BEBIDAS"));
        frm.GridSubGrupos->setFocus();
        QTest::keyClick(frm.GridSubGrupos, Qt::Key_Insert);
        DigitaCelula(frm.GridSubGrupos, 0, QStringLiteral("REFRIGERANTE"));
        TClientDataSet* sub = DmProdutos->CdsSubGrupo.get();
        // The group is never typed: 907 has to be taken from the group the first tab stands on, at
        // the moment the row is inserted.
        EXPECT_EQ(sub->FieldByName(QStringLiteral("IDGRUPO"))->AsInteger(), 907);
        EXPECT_EQ(sub->FieldByName(QStringLiteral("ATIVO"))->AsString(), QStringLiteral("T"));
        frm.GridSubGrupos->setFocus();
        QTest::keyClick(frm.GridSubGrupos, Qt::Key_Return);
        EXPECT_EQ(Le(QStringLiteral("select idgrupo from subgrupo where descricao = "
                                    "'REFRIGERANTE'")),
            QStringLiteral("907"));

        // A second row typed but never confirmed.
        QTest::keyClick(frm.GridSubGrupos, Qt::Key_Insert);
        DigitaCelula(frm.GridSubGrupos, 0, QStringLiteral("SUCO"));
        // Post ends the edit in the client dataset only. The row is then in memory but not in the
        // table, which is why the count after closing is still 1 and not 2.
        DmProdutos->CdsSubGrupo->Post();
        frm.Close();
    }
    EXPECT_EQ(Le(QStringLiteral("select count(*) from subgrupo")), QStringLiteral("1"));
    m_dialogs.VerifyAndClear();
}

TEST_F(JanelasProdutoTest, CompositionRowTakesUnitAndValueOfTheComponent)
{
    Produto(1, QStringLiteral("CESTA BASICA"));
    // The last two arguments are what the composition row must pick up: a unit value of 4 and the
    // unit KG. FEIJAO differs in both, so taking the wrong product shows in the result.
    Produto(2, QStringLiteral("ARROZ"), 4, QStringLiteral("KG"));
    Produto(3, QStringLiteral("FEIJAO"), 7, QStringLiteral("PC"));
    DmProdutos->Dados_Produto(1);
    TFrmProdComposto frm;
    // The composed product is handed over before show, and the module has already been loaded with
    // the same product by Dados_Produto.
    frm.sIdProduto = 1;
    frm.show();
    QApplication::processEvents();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Composição do Produto"));
    EXPECT_EQ(DmTrevolo->CdsConsulta->RecordCount(), 3) << "the product list for the look-up";

    frm.ActIncluir->Execute();
    EXPECT_EQ(frm.PageControl1->currentIndex(), 1);
    // The code typed by hand, while the list stands on another product.
    QTest::keyClicks(frm.EdtCodigo, QStringLiteral("2"));
    frm.EdtQuantidade->setFocus();
    // Decimals are typed with a comma. The saved value is quantity times the component's value,
    // 2.5 x 4 = 10.00, with unit KG; had the row followed FEIJAO it would read PC and 17.50.
    QTest::keyClicks(frm.EdtQuantidade, QStringLiteral("2,5"));
    frm.ActConfirmar->Execute();
    // The cast fixes the value at two decimals, so it compares as text. The coalesce is needed
    // because one null operand makes the whole concatenation null; the expected string ends in a
    // bare separator as the description stays empty.
    EXPECT_EQ(Le(QStringLiteral("select id || '|' || id_produto || '|' || unidade || '|' || "
                                "cast(valor as numeric(9,2)) || '|' || coalesce(descricao, '') "
                                "from produto_composto")),
        QStringLiteral("1|2|KG|10.00|"));
    frm.Close();
    // The look-up list is a dataset of the shared module, not of the window, so closing the window
    // has to close it too.
    EXPECT_FALSE(DmTrevolo->CdsConsulta->Active());
    m_dialogs.VerifyAndClear();
}

TEST_F(JanelasProdutoTest, SupplierNameIsTheSupplierOfTheCodeTyped)
{
    Produto(1, QStringLiteral("CAFE"));
    Executa(QStringLiteral("insert into contato (id, nome, tipo_contato) values (1, 'ATACADO "
                           "UM', 'F')"));
    Executa(QStringLiteral("insert into contato (id, nome, tipo_contato) values (2, 'DISTRIB "
                           "DOIS', 'A')"));
    // Contacts of type F and A count as suppliers and type C does not, hence two rows in the list
    // out of three contacts.
    Executa(QStringLiteral("insert into contato (id, nome, tipo_contato) values (3, 'CLIENTE', "
                           "'C')"));
    DmProdutos->Dados_Produto(1);
    TFrmCadProdFornecedor frm;
    frm.sIDProduto = 1;
    frm.show();
    QApplication::processEvents();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Cadastro de Fornecedores do produto"));
    EXPECT_EQ(DmTrevolo->CdsConsulta->RecordCount(), 2) << "suppliers only";

    frm.ActIncluir->Execute();
    QTest::keyClicks(frm.EdtCodigo, QStringLiteral("9"));
    // The expectation is registered before the action runs, because the message comes up inside
    // Execute.
    m_dialogs.ExpectMessage(
        QStringLiteral("Fornecedor não encontrado. Verifique!"), TMsgDlgType::mtWarning);
    frm.ActConfirmar->Execute();
    m_dialogs.VerifyAndClear();
    // A refused code leaves the new row in insert state. The second attempt relies on this: it
    // corrects the code and confirms without another ActIncluir.
    EXPECT_EQ(DmProdutos->CdsProdutoFornecedor->State(), dsInsert);

    // Without the clear, the next key would be added to the rejected code and give 92.
    frm.EdtCodigo->clear();
    QTest::keyClicks(frm.EdtCodigo, QStringLiteral("2"));
    frm.ActConfirmar->Execute();
    EXPECT_EQ(Le(QStringLiteral("select idproduto || '|' || idfornecedor || '|' || "
                                "nome_fornecedor from produto_fornecedor")),
        QStringLiteral("1|2|DISTRIB DOIS"));
    m_dialogs.VerifyAndClear();
}

TEST_F(JanelasProdutoTest, NcmSearchChoosesOrEscapes)
{
    Executa(QStringLiteral("insert into ncm (codigo, excecao, descricao) values ('09012100', 0, "
                           "'Cafe torrado')"));
    // Same code as the row above with another exception, so a choice is identified by code and
    // exception together, and the test must get back 1 and not 0.
    Executa(QStringLiteral("insert into ncm (codigo, excecao, descricao) values ('09012100', 1, "
                           "'Cafe torrado em graos')"));
    Executa(QStringLiteral("insert into ncm (codigo, excecao, descricao) values ('17019900', 0, "
                           "'Acucar')"));
    {
        TFrmTabNCM frm;
        frm.show();
        QApplication::processEvents();
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Consultar Código NCM"));
        frm.EdtDescricao->setFocus();
        QTest::keyClicks(frm.EdtDescricao, QStringLiteral("GRAOS"));
        // The search runs when the field is left; calling the handler directly avoids depending on
        // a real change of focus. GRAOS matches inside "Cafe torrado em graos", so the search
        // ignores case and looks anywhere in the description.
        frm.EdtDescricaoExit();
        ASSERT_EQ(frm.CdsNCM->RecordCount(), 1);
        QTest::keyClick(frm.GridNCM, Qt::Key_Return);
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(frm.sCodigo, QStringLiteral("09012100"));
        EXPECT_EQ(frm.sExcecao, 1);
    }
    {
        TFrmTabNCM frm;
        frm.sCodigo = QStringLiteral("antes");
        frm.sExcecao = 5;
        frm.show();
        QApplication::processEvents();
        frm.EdtDescricaoExit();
        EXPECT_EQ(frm.CdsNCM->RecordCount(), 3) << "an empty text lists every code";
        QTest::keyClick(frm.GridNCM, Qt::Key_Escape);
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(frm.sCodigo, QStringLiteral("antes"));
        // Escape keeps the code the caller had put in but not the exception, which goes from 5 to
        // 0. A caller that needs its old exception after an escape must keep its own copy.
        EXPECT_EQ(frm.sExcecao, 0);
    }
}

TEST_F(JanelasProdutoTest, ColoursAreSavedOnEnterOrChosenInConsultMode)
{
    {
        TFrmProdutoCores frm;
        frm.show();
        QApplication::processEvents();
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Cores para produtos"));
        QTest::keyClick(frm.GridCores, Qt::Key_Insert);
        DigitaCelula(frm.GridCores, 1, QStringLiteral("VERDE"));
        // Enter on an edited row asks before saving, so the answer has to be queued before the key
        // is sent.
        m_dialogs.ExpectQuestion(QStringLiteral("Confirma os dados?"), mrYes);
        QTest::keyClick(frm.GridCores, Qt::Key_Return);
        m_dialogs.VerifyAndClear();
        EXPECT_EQ(Le(QStringLiteral("select nome from produto_cores")), QStringLiteral("VERDE"));
        // Outside consult mode Enter saves and leaves the window open; in the next block the same
        // key chooses the row and closes it.
        EXPECT_TRUE(frm.isVisible());
    }
    // The ID is given on saving, not by the test, so it is read back to be compared with the one
    // the consult window returns.
    const QString id = Le(QStringLiteral("select id from produto_cores"));
    {
        TFrmProdutoCores frm;
        frm.sApenasConsulta = true;
        frm.show();
        QApplication::processEvents();
        QTest::keyClick(frm.GridCores, Qt::Key_Return);
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(QString::number(frm.sIDCor), id);
        EXPECT_EQ(frm.sNomeCor, QStringLiteral("VERDE"));
    }
    {
        TFrmProdutoCores frm;
        frm.sApenasConsulta = true;
        frm.show();
        QApplication::processEvents();
        frm.Close();
        // Zero stands for no choice; the clone cases further down use the same value for a window
        // closed without choosing.
        EXPECT_EQ(frm.sIDCor, 0) << "closed without choosing";
    }
}

TEST_F(JanelasProdutoTest, SizesTakeTheNextNumber)
{
    Executa(QStringLiteral("insert into produto_tamanho (id, numero, metragem) values (50, 4, "
                           "1.5)"));
    TFrmProdutoTamanho frm;
    frm.show();
    QApplication::processEvents();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Tamanhos para produtos"));
    QTest::keyClick(frm.GridTamanhos, Qt::Key_Insert);
    // The next number is the highest existing one plus one, 4 + 1 = 5; it follows NUMERO and not
    // the ID, which is 50.
    EXPECT_EQ(DmProdutos->CdsProdutoTamanho->FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 5);
    DigitaCelula(frm.GridTamanhos, 2, QStringLiteral("2,75"));
    m_dialogs.ExpectQuestion(QStringLiteral("Confirma os dados?"), mrYes);
    QTest::keyClick(frm.GridTamanhos, Qt::Key_Return);
    m_dialogs.VerifyAndClear();
    EXPECT_EQ(Le(QStringLiteral("select numero || '|' || cast(metragem as numeric(9,2)) from "
                                "produto_tamanho where id <> 50")),
        QStringLiteral("5|2.75"));

    // Switched on with the window already open, so the flag is read when Enter is pressed and not
    // just on show.
    frm.sApenasConsulta = true;
    // Back to the row with ID 50, since the dataset was last on the size just added.
    DmProdutos->CdsProdutoTamanho->First();
    QTest::keyClick(frm.GridTamanhos, Qt::Key_Return);
    EXPECT_EQ(frm.sIDTamanho, 50);
    // The chosen measure comes back as text with a decimal comma: 1.5 in the table, "1,5" here.
    EXPECT_EQ(frm.xTamanho, QStringLiteral("1,5"));
}

TEST_F(JanelasProdutoTest, StockPerStoreListsEveryStoreOfTheProduct)
{
    Produto(1, QStringLiteral("CAFE"));
    Produto(2, QStringLiteral("ACUCAR"));
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) values "
                           "(1, 1, 1, 3)"));
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) values "
                           "(2, 2, 1, 8)"));
    // The second product exists but has no stock rows, so its list must be empty. The store names
    // are not inserted here: they belong to stores 1 and 2, which the database must already hold.
    const struct {
        const char* nome;
        int produto;
        QStringList lojas;
    } casos[] = {
        { "two_stores", 1, { QStringLiteral("LOJA CENTRO"), QStringLiteral("LOJA SUL") } },
        { "no_stock_rows", 2, {} },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TFrmEstoqueLoja frm;
        frm.sIDProduto = caso.produto;
        frm.show();
        QApplication::processEvents();
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Estoque por lojas"));
        QStringList lojas;
        for (int r = 0; r < frm.CdsEstoque->RecordCount(); ++r)
            lojas << frm.GridEstoque->CellText(r, QStringLiteral("RAZAO_SOCIAL"));
        // Sorted so that the comparison does not depend on the order in which the query returns
        // the stores.
        lojas.sort();
        EXPECT_EQ(lojas, caso.lojas);
    }
}

TEST_F(JanelasProdutoTest, SearchWindowOpensTheStockPerStore)
{
    Produto(1, QStringLiteral("CAFE"));
    Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) values "
                           "(1, 2, 1, 8)"));
    TFrmProdutos busca;
    busca.show();
    QApplication::processEvents();
    // Starts at -1 so that a window that never opened cannot be mistaken for one with an empty
    // list.
    int linhas = -1;
    // Registered before the action, as it works on the stock window while that is open: it counts
    // the rows and then closes it.
    AoAbrir<TFrmEstoqueLoja> estoque([&](TFrmEstoqueLoja& frm) {
        linhas = frm.CdsEstoque->RecordCount();
        frm.Close();
    });
    busca.ActEstoqueLojas->Execute();
    EXPECT_TRUE(estoque.Feito());
    EXPECT_EQ(linhas, 1);
}

// --- the clone from the search window ------------------------------------------------------

// What the user does in the colours or sizes window the clone opens: chooses the row of
// an ID, or (ID 0) closes the window without choosing.
struct ClonagemRow {
    const char* name;
    int cor;
    // Has no effect when abreTamanhos is false, because the sizes window is then never reached;
    // the case that closes the colours window still carries a 2 here.
    int tamanho;
    bool apagaAntes; // the product is deleted elsewhere while the list shows it
    bool abreTamanhos; // the sizes window is reached
    bool copia; // a new product comes out
    bool erro; // "Erro ao clonar o produto. Verifique!!!"
};

class ClonagemTest : public JanelasProdutoTest,
                     public ::testing::WithParamInterface<ClonagemRow> { };

// Shared by the colours and sizes windows. The list must be the dataset behind the grid, since the
// row is chosen by moving that dataset and not by clicking at a position.
template <class T> void Escolhe(T& janela, TClientDataSet* lista, TDBGrid* grade, int id)
{
    if (id == 0) {
        janela.Close();
        return;
    }
    ASSERT_TRUE(lista->Locate(QStringLiteral("ID"), id));
    // A double click on the row: Enter would depend on the window having become the
    // active one by then.
    ASSERT_TRUE(grade->OnDblClick);
    grade->OnDblClick();
}

TEST_P(ClonagemTest, CloneAsksColourAndSizeAndCopiesTheProduct)
{
    const ClonagemRow& caso = GetParam();
    // Set before the search window is created; the test then requires the clone button to be
    // visible.
    DmTrevolo->sClonarProdutos = QStringLiteral("S");
    Executa(QStringLiteral("insert into produto_cores (id, nome) values (1, 'AZUL')"));
    Executa(QStringLiteral("insert into produto_cores (id, nome) values (2, 'VERDE')"));
    Executa(
        QStringLiteral("insert into produto_tamanho (id, numero, metragem) values (1, 1, 2.5)"));
    Executa(QStringLiteral("insert into produto_tamanho (id, numero, metragem) values (2, 2, 3)"));
    Produto(7, QStringLiteral("CAMISA POLO"), 21.5);
    // The original gets colour 1 and size 1, the pair that the third case chooses again, and a
    // sale price that the copy must carry over.
    Executa(QStringLiteral("update produtos set id_cor = 1, id_tamanho = 1, preco_venda = 49.9 "
                           "where id = 7"));
    // The next product ID is therefore 41. The checks below rely on it: anything above 40 is a
    // copy, and the original stays at 7.
    Executa(QStringLiteral("set generator produtos_id to 40"));

    TFrmProdutos busca;
    busca.show();
    QApplication::processEvents();
    ASSERT_FALSE(busca.BtnClonarProduto->isHidden());
    // The user picks the row to clone in the list (the window opens on the search
    // field, which searches again when left).
    busca.GridDados->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(busca.CdsConsulta->RecordCount(), 1);
    // Deleted only after the list is loaded, so the row is still there to be cloned although the
    // table no longer has it.
    if (caso.apagaAntes)
        Executa(QStringLiteral("delete from produtos where id = 7"));
    if (caso.erro)
        m_dialogs.ExpectMessage(
            QStringLiteral("Erro ao clonar o produto. Verifique!!!"), TMsgDlgType::mtWarning);

    // The mode of each window is noted inside its callback, because the windows are opened and
    // closed within the button click and cannot be examined afterwards.
    bool consultaCores = false, consultaTamanhos = false;
    AoAbrir<TFrmProdutoCores> cores([&](TFrmProdutoCores& frm) {
        consultaCores = frm.sApenasConsulta;
        Escolhe(frm, DmProdutos->CdsProdutoCor.get(), frm.GridCores, caso.cor);
    });
    AoAbrir<TFrmProdutoTamanho> tamanhos([&](TFrmProdutoTamanho& frm) {
        consultaTamanhos = frm.sApenasConsulta;
        Escolhe(frm, DmProdutos->CdsProdutoTamanho.get(), frm.GridTamanhos, caso.tamanho);
    });
    QTest::mouseClick(busca.BtnClonarProduto, Qt::LeftButton);
    m_dialogs.VerifyAndClear();

    EXPECT_TRUE(cores.Feito());
    EXPECT_TRUE(consultaCores);
    // The sizes window follows only when a colour was chosen, so closing the first window ends the
    // clone.
    EXPECT_EQ(tamanhos.Feito(), caso.abreTamanhos);
    if (caso.abreTamanhos) {
        EXPECT_TRUE(consultaTamanhos);
    }
    // Checked ahead of the early return, so it holds for copies, cancelled clones and the failed
    // one alike.
    EXPECT_FALSE(gConexao->InTransaction());

    const QString copias = Le(QStringLiteral("select count(*) from produtos where id > 40"));
    if (!caso.copia) {
        EXPECT_EQ(copias, QStringLiteral("0"));
        return;
    }
    EXPECT_EQ(copias, QStringLiteral("1"));
    // Colour and size come from the choice, description and price from the original. The barcode
    // is the new ID padded with zeros to 13 digits: 41 becomes 0000000000041.
    EXPECT_EQ(Le(QStringLiteral("select descricao || '|' || id_cor || '|' || id_tamanho || '|' "
                                "|| preco_venda || '|' || ean13 from produtos where id = 41")),
        QStringLiteral("CAMISA POLO|%1|%2|49.90000000000000|0000000000041")
            .arg(caso.cor)
            .arg(caso.tamanho));
    // The copy is the product the module now stands on, stamped as if saved from its
    // window; the list is not searched again.
    TClientDataSet* produto = DmProdutos->CdsProdutos.get();
    ASSERT_TRUE(produto->Active());
    EXPECT_EQ(produto->FieldByName(QStringLiteral("ID"))->AsInteger(), 41);
    // The stamp is computed again from the record as it stands and must match the stored one, so
    // the copy does not look changed since it was saved.
    EXPECT_EQ(
        produto->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString(), GeraMD5Registro(produto));
    EXPECT_EQ(busca.CdsConsulta->RecordCount(), 1);
}

// Changing one of the two attributes is enough for a copy: colour 2 with size 1 gives one, while 1
// and 1 gives none. The deleted product still goes through both windows before the error. The
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Busca, ClonagemTest,
    ::testing::Values(ClonagemRow { "new_colour_and_size", 2, 2, false, true, true, false },
        ClonagemRow { "new_colour_same_size", 2, 1, false, true, true, false },
        ClonagemRow { "colour_and_size_it_already_has", 1, 1, false, true, false, false },
        ClonagemRow { "colours_closed_without_choosing", 0, 2, false, false, false, false },
        ClonagemRow { "sizes_closed_without_choosing", 2, 0, false, true, false, false },
        ClonagemRow { "product_deleted_elsewhere", 2, 2, true, true, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
