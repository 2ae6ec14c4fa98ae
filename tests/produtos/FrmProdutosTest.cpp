// The product search window offscreen on a copy of the template database: the first
// list, searches by description and code, the choice in consult-only mode, deleting,
// row colours and the printed list.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "registry/uFrmProdutos.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/ScriptedDialogs.h"
#include "ui/DBGrids.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Each call builds its own query on gConexao, so that global must already hold the open
// connection; SetUp assigns it before the first statement.
void Executa(const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    q.ExecSQL();
}

// The fixture owns the global data modules as well as the window. A test may change stored rows,
// the mask or a setting after SetUp, but it has to do so before Abre when the first list should
// already reflect it.
class FrmProdutosTest : public TemplateDatabaseTest {
protected:
    // The order matters: the base class comes first, then the executable folder and gConexao, then
    // the rows, which go in through gConexao, and last the data modules.
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exeDir.isValid());
        SetExeDir(m_exeDir.path());
        gConexao = Connection();
        gIDEmpresa = 1;
        // The tables are emptied first, so the exact lists and counts in the tests depend on the
        // rows below and not on what the template holds.
        for (const char* tabela : { "estoque", "produtos", "produto_cores", "produto_tamanho" })
            Executa(QStringLiteral("delete from %1").arg(QString::fromLatin1(tabela)));
        // Each row has a part to play: 4 is inactive, 5 is fuel and 3 alone has a colour and a
        // size. The ids do not follow the order of the descriptions, so a list sorted by id would
        // be noticed. The colour is kept as text so that "null" can go into the SQL as a literal.
        const struct {
            int id;
            const char* descricao;
            const char* ativo;
            const char* combustivel;
            const char* cor;
        } produtos[] = {
            { 1, "CAFE TORRADO 500G", "T", "N", "null" },
            { 2, "ACUCAR CRISTAL 1KG", "T", "N", "null" },
            { 3, "CAFE SOLUVEL 200G", "T", "N", "1" },
            { 4, "CAFE ANTIGO", "F", "N", "null" },
            { 5, "GASOLINA COMUM", "T", "S", "null" },
        };
        // The first arg fills %1 and the second call fills %2 to %5 in a single pass. %5 stands
        // twice, so the colour and the size share one value: product 3 gets 1 and 1, the others
        // null and null.
        for (const auto& p : produtos)
            Executa(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, ativo, "
                                   "combustivel, preco_venda, id_cor, id_tamanho) values "
                                   "(%1, '%2', '09012100', '%3', '%4', 12.5, %5, %5)")
                        .arg(p.id)
                        .arg(QString::fromLatin1(p.descricao), QString::fromLatin1(p.ativo),
                            QString::fromLatin1(p.combustivel), QString::fromLatin1(p.cor)));
        // This is the colour row that id_cor = 1 of product 3 points to, and the source of the
        // "AZUL" expected in the grid and in the chosen values.
        Executa(QStringLiteral("insert into produto_cores (id, nome) values (1, 'AZUL')"));
        // The number (1) and the measure (2.5) differ on purpose, so a test can tell which of the
        // two the window hands back as the size text.
        Executa(QStringLiteral("insert into produto_tamanho (id, numero, metragem) "
                               "values (1, 1, 2.5)"));
        Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) "
                               "values (1, 1, 3, 7.5)"));
        // This row belongs to another company. A list that ignored gIDEmpresa would show 99 for
        // CAFE TORRADO 500G, where an empty cell is expected.
        Executa(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade) "
                               "values (2, 2, 1, 99)"));
        DmTrevolo = new TDmTrevolo();
        // With this mask 12.5 reads "12,50" and 12345.67 reads "12.345,67". A test that needs
        // another mask changes it before opening the window.
        DmTrevolo->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        DmProdutos = new TDmProdutos();
    }

    // Release runs against the order of creation: the window while both modules still exist, then
    // the modules, then the connection pointer, and the base class last. The globals go back to
    // null so that no later test finds a pointer to a deleted module.
    void TearDown() override
    {
        m_frm.reset();
        delete DmProdutos;
        DmProdutos = nullptr;
        delete DmTrevolo;
        DmTrevolo = nullptr;
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }

    // The fuel flag is set before show because showing the window already runs the first search. A
    // second call destroys the window of the first, so a reference kept from the earlier call is
    // no longer valid.
    TFrmProdutos& Abre(bool permitirCombustivel = true)
    {
        m_frm = std::make_unique<TFrmProdutos>();
        m_frm->sPermitirCombustivel = permitirCombustivel;
        m_frm->show();
        QApplication::processEvents();
        return *m_frm;
    }

    // The texts are read from the grid cells and not from the dataset, so both the order and the
    // content are those the user sees. A result without rows gives an empty list.
    QStringList Descricoes() const
    {
        QStringList lista;
        for (int row = 0; row < m_frm->CdsConsulta->RowCount(); ++row)
            lista << m_frm->GridDados->CellText(row, QStringLiteral("DESCRICAO"));
        return lista;
    }

    // In these tests type 0 searches by code and 1 by description. The text goes in as key presses
    // because the field changes what is typed ("cafe" becomes "CAFE"), and the tests check that
    // result.
    void Pesquisa(int tipo, const QString& texto)
    {
        m_frm->CbxTipoPesq->setCurrentIndex(tipo);
        m_frm->EdtLocalizar->clear();
        m_frm->EdtLocalizar->setFocus();
        QTest::keyClicks(m_frm->EdtLocalizar, texto);
        m_frm->ActLocalizar->Execute();
    }

    // This folder is passed to SetExeDir and is new for each test, so a layout file written by one
    // test cannot change what another one prints.
    QTemporaryDir m_exeDir;
    ScriptedDialogs m_dialogs;
    // TearDown resets this pointer explicitly. Left to the fixture's destructor, the window would
    // go after the data modules had been deleted.
    std::unique_ptr<TFrmProdutos> m_frm;
};

TEST_F(FrmProdutosTest, FirstShowListsActiveProductsWithStock)
{
    // Nothing is searched by hand here: the list checked below is the one that show alone has
    // produced.
    TFrmProdutos& frm = Abre(false);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Consulta de Produtos"));
    EXPECT_EQ(Descricoes(),
        (QStringList { "ACUCAR CRISTAL 1KG", "CAFE SOLUVEL 200G", "CAFE TORRADO 500G" }))
        << "inactive and fuel products left out, by description";
    // Stock of the current company only; none is an empty cell.
    EXPECT_EQ(frm.GridDados->CellText(1, QStringLiteral("QUANTIDADE")), QStringLiteral("7,500"));
    // Row 2 is CAFE TORRADO 500G, whose single stock row belongs to company 2.
    EXPECT_EQ(frm.GridDados->CellText(2, QStringLiteral("QUANTIDADE")), QString());
    EXPECT_EQ(frm.GridDados->CellText(1, QStringLiteral("PRECO_VENDA")), QStringLiteral("12,50"));
    EXPECT_EQ(frm.GridDados->CellText(1, QStringLiteral("NOME")), QStringLiteral("AZUL"));

    // Changing the flag does not touch the rows already listed; it takes effect with the next
    // search, hence the Execute that follows.
    frm.sPermitirCombustivel = true;
    frm.ActLocalizar->Execute();
    EXPECT_TRUE(Descricoes().contains(QStringLiteral("GASOLINA COMUM")));
}

// The window opens ready for typing: letters typed at once go into the search field.
TEST_F(FrmProdutosTest, OpensWithTheFocusInTheSearchField)
{
    TFrmProdutos& frm = Abre();
    // Qt reports a focus widget only for the active window, so the window is activated and the
    // activation awaited before the focus is read.
    QApplication::setActiveWindow(&frm);
    ASSERT_TRUE(EsperaAte([&] { return QApplication::activeWindow() == &frm; }));
    // The keys go to whichever widget holds the focus, not straight to the search field, so the
    // test fails if the window opens with the focus elsewhere. The assertion also stops it before
    // typing into a null widget.
    QWidget* foco = QApplication::focusWidget();
    ASSERT_EQ(foco, frm.EdtLocalizar);
    QTest::keyClicks(foco, QStringLiteral("cafe"));
    EXPECT_EQ(frm.EdtLocalizar->text(), QStringLiteral("CAFE"));
}

// Esc closes the search as "Fechar" does, from the search field and from the grid,
// and chooses no product.
TEST_F(FrmProdutosTest, EscapeClosesWithoutChoosing)
{
    // Each pass needs a window of its own, since Esc has hidden the one before.
    for (const bool naGrade : { false, true }) {
        SCOPED_TRACE(naGrade ? "grid" : "search_field");
        TFrmProdutos& frm = Abre();
        // This is the mode in which a choice fills sIDProd, so the 0 expected below means that Esc
        // chose nothing and not that the mode could not choose.
        frm.sApenasConsulta = true;
        QApplication::setActiveWindow(&frm);
        ASSERT_TRUE(EsperaAte([&] { return QApplication::activeWindow() == &frm; }));
        // The cast gives both branches one type, because the pointers to the grid and to the edit
        // field do not convert to each other.
        QWidget* alvo = naGrade ? static_cast<QWidget*>(frm.GridDados) : frm.EdtLocalizar;
        alvo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), alvo);
        QTest::keyClick(alvo, Qt::Key_Escape);
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(frm.sIDProd, 0);
    }
}

// The code and the price show whole, values and titles, in view in the window as it
// opens: a 13-digit EAN and a price of five digits before the comma.
TEST_F(FrmProdutosTest, CodeAndPriceColumnsShowTheirWholeText)
{
    // The row is changed before the window opens, because the first search reads it on show.
    Executa(QStringLiteral(
        "update produtos set ean13 = '7891234567895', preco_venda = 12345.67 where id = 1"));
    TFrmProdutos& frm = Abre();
    // "CAFE TORRADO 500G" is the last of the three, by description.
    const int linha = 2;
    const struct {
        const char* name;
        const char* campo;
        const char* titulo;
        const char* valor;
    } casos[] = {
        { "ean", "EAN13", "EAN", "7891234567895" },
        { "price", "PRECO_VENDA", "Preço Unit.", "12.345,67" },
    };
    TDBGrid* grade = frm.GridDados;
    // The room a cell gives its text: the width less the item margins on both sides.
    const int margens
        = 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1);
    // The titles are measured in bold and the values in the grid's plain font, so a column has to
    // be wide enough for each of the two.
    QFont negrito = grade->font();
    negrito.setBold(true);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        const QString campo = QString::fromLatin1(caso.campo);
        // A width check proves nothing unless the row really shows this text, so a different value
        // ends the test here.
        ASSERT_EQ(grade->CellText(linha, campo), QString::fromLatin1(caso.valor));
        // The field's index serves as the column number, which holds as long as the grid's columns
        // follow the order of the dataset's fields.
        const int largura = grade->columnWidth(frm.CdsConsulta->FieldByName(campo)->Index());
        EXPECT_GE(largura,
            QFontMetrics(grade->font()).horizontalAdvance(QString::fromLatin1(caso.valor))
                + margens);
        EXPECT_GE(largura,
            QFontMetrics(negrito).horizontalAdvance(QString::fromUtf8(caso.titulo)) + margens);
        // And the whole column is in view without scrolling.
        const int coluna = frm.CdsConsulta->FieldByName(campo)->Index();
        // The positions are relative to the viewport: a negative left edge would mean a column
        // scrolled off to the left. A column that starts at 700 and is 90 wide needs a viewport of
        // at least 790.
        EXPECT_GE(grade->columnViewportPosition(coluna), 0);
        EXPECT_LE(grade->columnViewportPosition(coluna) + largura, grade->viewport()->width());
    }
}

// With no decimal mask set up (no PAF-ECF settings file, as on a fresh install) a price
// still reads as money, with two decimals; and row numbers of two digits show whole.
TEST_F(FrmProdutosTest, PricesReadAsMoneyAndRowNumbersShowWhole)
{
    // SetUp has already set a mask, so it is cleared here, before the window formats its first
    // prices.
    DmTrevolo->PAFECF->gMascaraDec.clear();
    // A whole number and a value with one decimal are the telling cases: without two fixed
    // decimals they would read "3" and "89,9".
    Executa(QStringLiteral("update produtos set preco_venda = 3 where id = 1"));
    Executa(QStringLiteral("update produtos set preco_venda = 89.9 where id = 2"));
    // "PRODUTO 10" to "PRODUTO 19" sort after the fixture's descriptions, so rows 0 and 2 stay
    // where the checks expect them while the count passes nine.
    for (int id = 10; id < 20; ++id)
        Executa(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, ativo, "
                               "combustivel, preco_venda) values (%1, 'PRODUTO %1', "
                               "'09012100', 'T', 'N', 1)")
                    .arg(id));
    TFrmProdutos& frm = Abre();
    TDBGrid* grade = frm.GridDados;
    // By description: ACUCAR CRISTAL 1KG (89,90) first, CAFE TORRADO 500G (3,00) third.
    ASSERT_EQ(
        grade->CellText(0, QStringLiteral("DESCRICAO")), QStringLiteral("ACUCAR CRISTAL 1KG"));
    EXPECT_EQ(grade->CellText(0, QStringLiteral("PRECO_VENDA")), QStringLiteral("89,90"));
    ASSERT_EQ(grade->CellText(2, QStringLiteral("DESCRICAO")), QStringLiteral("CAFE TORRADO 500G"));
    EXPECT_EQ(grade->CellText(2, QStringLiteral("PRECO_VENDA")), QStringLiteral("3,00"));
    // 4 products of the fixture and 10 more: the row header is as wide as "14" needs.
    ASSERT_EQ(frm.CdsConsulta->RecordCount(), 14);
    const QHeaderView* linhas = grade->verticalHeader();
    EXPECT_GE(linhas->width(), linhas->fontMetrics().horizontalAdvance(QStringLiteral("14")));
}

TEST_F(FrmProdutosTest, DescriptionSearchIsUpperCase)
{
    TFrmProdutos& frm = Abre();
    Pesquisa(1, QStringLiteral("cafe"));
    EXPECT_EQ(frm.EdtLocalizar->text(), QStringLiteral("CAFE"));
    // CAFE ANTIGO also contains the text but is inactive, so two rows are expected and not three.
    EXPECT_EQ(Descricoes(), (QStringList { "CAFE SOLUVEL 200G", "CAFE TORRADO 500G" }));
}

TEST_F(FrmProdutosTest, CodeSearchAndNonNumericCode)
{
    TFrmProdutos& frm = Abre();
    Pesquisa(0, QStringLiteral("2"));
    EXPECT_EQ(Descricoes(), (QStringList { "ACUCAR CRISTAL 1KG" }));

    // The answer is scripted before the search because the message appears while the search runs.
    m_dialogs.ExpectMessage(
        QStringLiteral("Informe um código numérico para pesquisar pelo código. Verifique!"),
        TMsgDlgType::mtWarning);
    Pesquisa(0, QStringLiteral("abc"));
    m_dialogs.VerifyAndClear();
    // A refused code leaves the dataset closed, so the product found by the previous search is not
    // left in the list as if it matched.
    EXPECT_FALSE(frm.CdsConsulta->Active());
}

TEST_F(FrmProdutosTest, ConsultModeReturnsTheChosenRow)
{
    TFrmProdutos& frm = Abre();
    frm.sApenasConsulta = true;
    Pesquisa(1, QStringLiteral("SOLUVEL"));
    // The text matches a single product, so the current row, which Enter will choose, is known to
    // be product 3.
    ASSERT_EQ(frm.CdsConsulta->RecordCount(), 1);
    frm.GridDados->setFocus();
    QTest::keyClick(frm.GridDados, Qt::Key_Return);
    EXPECT_FALSE(frm.isVisible());
    // The results are members of the window and can be read after it has hidden itself, because
    // the fixture still holds the object.
    EXPECT_EQ(frm.sIDProd, 3);
    EXPECT_EQ(frm.xIDCor, 1);
    EXPECT_EQ(frm.xIDTamanho, 1);
    EXPECT_EQ(frm.xNomeCor, QStringLiteral("AZUL"));
    // The text comes from the size's measure, 2.5, and not from its number, which is 1.
    EXPECT_EQ(frm.xTamanho, QStringLiteral("2,5"));
}

TEST_F(FrmProdutosTest, EnterOnEmptyGridDoesNothing)
{
    TFrmProdutos& frm = Abre();
    frm.sApenasConsulta = true;
    Pesquisa(1, QStringLiteral("NADA ASSIM"));
    // The result must be open and empty here; with a row present, Enter would choose it and close
    // the window.
    ASSERT_TRUE(frm.CdsConsulta->IsEmpty());
    frm.GridDados->setFocus();
    QTest::keyClick(frm.GridDados, Qt::Key_Return);
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.sIDProd, 0);
}

TEST_F(FrmProdutosTest, DeleteAsksAndSearchesAgain)
{
    TFrmProdutos& frm = Abre();
    Pesquisa(1, QStringLiteral("ACUCAR"));
    // The question is answered "No" first, and the row must survive; the same action is then
    // answered "Yes" on that same row.
    m_dialogs.ExpectQuestion(QStringLiteral("Confirma a exclusão do produto selecionado?"), mrNo);
    frm.ActExcluir->Execute();
    EXPECT_EQ(frm.CdsConsulta->RecordCount(), 1);

    m_dialogs.ExpectQuestion(QStringLiteral("Confirma a exclusão do produto selecionado?"), mrYes);
    frm.ActExcluir->Execute();
    m_dialogs.VerifyAndClear();
    // After the deletion the same search for "ACUCAR" has run again and finds nothing.
    EXPECT_TRUE(frm.CdsConsulta->IsEmpty());
    // This asks for the product by its id, apart from the grid, so a row merely dropped from the
    // list would not pass.
    EXPECT_FALSE(DmProdutos->Dados_Produto(2));
}

TEST_F(FrmProdutosTest, RowColours)
{
    TFrmProdutos& frm = Abre();
    ASSERT_GE(frm.CdsConsulta->RecordCount(), 2);
    // Only the first argument changes between the two unselected styles, so the backgrounds
    // alternate by row: grey for row 0, green for row 1.
    EXPECT_EQ(frm.GridDados->CellStyle(0, 1, 0).Background, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(frm.GridDados->CellStyle(1, 1, 0).Background, QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(frm.GridDados->CellStyle(1, 1, 0).FontColor, QColor(Qt::black));
    // Selection overrides the alternating colour: the same row 0 that was grey turns yellow with
    // bold blue text.
    const TGridCellStyle selecionada = frm.GridDados->CellStyle(0, 1, gdSelected | gdFocused);
    EXPECT_EQ(selecionada.Background, QColor(Qt::yellow));
    EXPECT_EQ(selecionada.FontColor, QColor(Qt::blue));
    EXPECT_TRUE(selecionada.Bold);
}

TEST_F(FrmProdutosTest, CloneButtonFollowsTheSetting)
{
    EXPECT_TRUE(Abre().BtnClonarProduto->isHidden());
    DmTrevolo->sClonarProdutos = QStringLiteral("S");
    // The setting is read when a window opens, so a second window is needed to see the change;
    // this call also destroys the first one.
    EXPECT_FALSE(Abre().BtnClonarProduto->isHidden());
}

// This takes the place of the preview window: it collects the texts of all pages in one list and
// returns at once, without keeping the report.
class PreviewRecorder : public IfrxPreviewService {
public:
    void Show(TfrxReport& report) override
    {
        for (int i = 0; i < report.PageCount(); ++i)
            Textos << report.PageTexts(i);
    }
    QStringList Textos;
};

TEST_F(FrmProdutosTest, PrintListsTheRowsWithOrWithoutTheLayoutFile)
{
    TFrmProdutos& frm = Abre();
    Pesquisa(1, QStringLiteral("CAFE"));
    PreviewRecorder sem;
    {
        // The guard registers the recorder for this block alone, so nothing points to it once the
        // print is done.
        TfrxPreviewServiceGuard guard(&sem);
        frm.ActImprimir->Execute();
    }
    EXPECT_TRUE(sem.Textos.contains(QStringLiteral("Relatorio de Produtos e Estoque")));
    EXPECT_TRUE(sem.Textos.contains(QStringLiteral("CAFE TORRADO 500G")));
    // The report holds the rows of the current search, not the whole table.
    EXPECT_FALSE(sem.Textos.contains(QStringLiteral("ACUCAR CRISTAL 1KG")));

    // A layout beside the executable takes the place of the window's own design.
    QDir(m_exeDir.path()).mkdir(QStringLiteral("Relatorios"));
    // The folder was made just before because opening a file for writing does not create missing
    // folders.
    QFile arquivo(m_exeDir.filePath(QStringLiteral("Relatorios/RelProdutos.fr3")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // The layout names the dataset by "frxDBDataset1", has its own title and a single column, so
    // "Lista da loja" on the page can only come from this file.
    arquivo.write(QStringLiteral("<report><title text='Lista da loja' height='10'/>"
                                 "<data dataset='frxDBDataset1'>"
                                 "<column heading='Nome' field='DESCRICAO' width='90'/>"
                                 "</data></report>")
                      .toUtf8());
    // Closing flushes the text to disk before the print reads it.
    arquivo.close();
    PreviewRecorder com;
    {
        TfrxPreviewServiceGuard guard(&com);
        frm.ActImprimir->Execute();
    }
    EXPECT_TRUE(com.Textos.contains(QStringLiteral("Lista da loja")));
    EXPECT_TRUE(com.Textos.contains(QStringLiteral("CAFE SOLUVEL 200G")));
}

} // namespace
