// The list-report engine with the shipped product-list layout: pages laid out from a
// dataset, the preview window, and the PDF file checked with the poppler tools.
#include "db/DBClient.h"
#include "print/frxReport.h"
#include "support/Espera.h"
#include "ui/TfrxPreviewDialog.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The path is built from PELK_SOURCE_DIR. Without that variable it would start at "/resources",
// the layout would not load and Prepara would report it.
QString LayoutDistribuido()
{
    return qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/resources/Relatorios/RelProdutos.fr3");
}

// The columns of the product search result, in memory.
std::unique_ptr<TClientDataSet> Produtos(int linhas)
{
    // All fields are added before CreateDataSet, which opens the dataset with that structure. With
    // zero rows the result is an open, empty dataset, which the engine treats differently from a
    // closed one.
    auto cds = std::make_unique<TClientDataSet>();
    cds->AddField(QStringLiteral("ID"), ftInteger);
    cds->AddField(QStringLiteral("DESCRICAO"), ftString, 90);
    cds->AddField(QStringLiteral("UNIDADE"), ftString, 3);
    // The display format decides what is printed: a quantity of 1.5 comes out as "1,500".
    cds->AddField(QStringLiteral("QUANTIDADE"), ftFloat)
        ->SetDisplayFormat(QStringLiteral("###,###,###0.000"));
    cds->AddField(QStringLiteral("CST_INTERNO"), ftString, 3);
    cds->AddField(QStringLiteral("ALIQUOTA_ICMS"), ftFloat)
        ->SetDisplayFormat(QStringLiteral("###,###0.00"));
    cds->AddField(QStringLiteral("PRECO_VENDA"), ftFloat)
        ->SetDisplayFormat(QStringLiteral("#,##0.00"));
    cds->CreateDataSet();
    // Counting starts at 1, so the id, the number in the description and the quantity all tell
    // which row it is: row 2 is "PRODUTO 002" with 3.0.
    for (int i = 1; i <= linhas; ++i) {
        cds->Append();
        cds->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        // The number is padded to three digits with zeros, so "PRODUTO 001" cannot be found inside
        // the text of another row, as "PRODUTO 1" would be inside "PRODUTO 10".
        cds->FieldByName(QStringLiteral("DESCRICAO"))
            ->SetAsString(QStringLiteral("PRODUTO %1").arg(i, 3, 10, QLatin1Char('0')));
        cds->FieldByName(QStringLiteral("UNIDADE"))->SetAsString(QStringLiteral("UN"));
        cds->FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(i * 1.5);
        cds->FieldByName(QStringLiteral("CST_INTERNO"))->SetAsString(QStringLiteral("060"));
        cds->FieldByName(QStringLiteral("ALIQUOTA_ICMS"))->SetAsFloat(18);
        cds->FieldByName(QStringLiteral("PRECO_VENDA"))->SetAsFloat(1234.5);
        cds->Post();
    }
    return cds;
}

class RelatorioTest : public ::testing::Test {
protected:
    // Called by each test instead of SetUp, because the number of rows differs. The source's user
    // name is what ties it to the layout, which asks for its data by "frxDBDataset1".
    void Prepara(int linhas)
    {
        m_dados = Produtos(linhas);
        m_fonte.SetUserName(QStringLiteral("frxDBDataset1"));
        m_fonte.SetDataSet(m_dados.get());
        m_report.AddDataSet(&m_fonte);
        ASSERT_TRUE(m_report.LoadFromFile(LayoutDistribuido()))
            << m_report.ErrorText().toStdString();
    }

    // The source holds a plain pointer to this dataset and the report one to the source. Members
    // are destroyed in reverse order, so the report goes first and the dataset last.
    std::unique_ptr<TClientDataSet> m_dados;
    TfrxDBDataset m_fonte;
    TfrxReport m_report;
};

TEST_F(RelatorioTest, ShippedLayoutHoldsTitleHeadingsAndFooter)
{
    Prepara(0);
    const TfrxLayout& l = m_report.Layout();
    EXPECT_EQ(l.Title.Text, QStringLiteral("Relatorio de Produtos e Estoque"));
    // The loaded layout keeps the page mark as text; it is replaced when the pages are prepared,
    // which gives the "Página: 1" checked below.
    EXPECT_EQ(l.Footer.Text, QStringLiteral("Página: [Page#]"));
    EXPECT_EQ(l.DataSetName, QStringLiteral("frxDBDataset1"));
    QStringList titulos, campos;
    for (const TfrxColumn& c : l.Columns) {
        titulos << c.Heading;
        campos << c.Field;
    }
    EXPECT_EQ(
        titulos.join(u'|'), QStringLiteral("Código|Descrição|Und.|Estoque|ICMS|CST|Preço Venda"));
    // In the dataset CST_INTERNO comes before ALIQUOTA_ICMS, so this order shows that the columns
    // follow the layout.
    EXPECT_EQ(campos.join(u'|'),
        QStringLiteral("ID|DESCRICAO|UNIDADE|QUANTIDADE|ALIQUOTA_ICMS|CST_INTERNO|PRECO_VENDA"));

    // An empty list still gives a page with its title, headings and footer.
    m_report.PrepareReport();
    ASSERT_EQ(m_report.PageCount(), 1);
    const QStringList textos = m_report.PageTexts(0);
    EXPECT_TRUE(textos.contains(QStringLiteral("Relatorio de Produtos e Estoque")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Preço Venda")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Página: 1")));
}

TEST_F(RelatorioTest, RowsFlowOntoNextPageWithDisplayTexts)
{
    Prepara(60);
    // Preparing walks through all the rows, so the dataset is placed on record 7 first to show
    // that its position is put back afterwards.
    m_dados->SetRecNo(7);
    m_report.PrepareReport();
    ASSERT_EQ(m_report.PageCount(), 2);
    EXPECT_EQ(m_dados->RecNo(), 7);

    const QStringList p1 = m_report.PageTexts(0);
    const QStringList p2 = m_report.PageTexts(1);
    EXPECT_TRUE(p1.contains(QStringLiteral("PRODUTO 001")));
    // The cells hold the formatted texts: 1234.5 becomes "1.234,50" and the first row's 1 x 1.5
    // becomes "1,500".
    EXPECT_TRUE(p1.contains(QStringLiteral("1.234,50")));
    EXPECT_TRUE(p1.contains(QStringLiteral("1,500")));
    EXPECT_TRUE(p1.contains(QStringLiteral("18,00")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Página: 1")));
    // The title belongs to the first page alone, while the headings are repeated on the second.
    EXPECT_FALSE(p2.contains(QStringLiteral("Relatorio de Produtos e Estoque")));
    EXPECT_TRUE(p2.contains(QStringLiteral("Descrição")));
    EXPECT_TRUE(p2.contains(QStringLiteral("PRODUTO 060")));
    EXPECT_TRUE(p2.contains(QStringLiteral("Página: 2")));
    // Every row once, across the pages.
    EXPECT_EQ((p1 + p2).filter(QStringLiteral("PRODUTO ")).size(), 60);
}

TEST_F(RelatorioTest, BadLayoutsAreRefusedAndTheOldOneKept)
{
    // A good layout is loaded first, so that there is one to keep when the three loads below fail.
    Prepara(1);
    EXPECT_FALSE(m_report.LoadFromFile(QStringLiteral("/nonexistent/RelProdutos.fr3")));
    EXPECT_FALSE(m_report.ErrorText().isEmpty());
    // Here the report element is left unclosed, so the text is not well-formed XML; the next one
    // is well-formed but has the wrong root element.
    EXPECT_FALSE(m_report.LoadFromText(QStringLiteral("<report><title text='x'/>")));
    EXPECT_FALSE(m_report.LoadFromText(QStringLiteral("<other/>")));
    EXPECT_EQ(m_report.Layout().Title.Text, QStringLiteral("Relatorio de Produtos e Estoque"));
}

TEST_F(RelatorioTest, UnknownOrClosedDatasetRaises)
{
    Prepara(1);
    // The layout still asks for "frxDBDataset1", which no source answers to after this change.
    m_fonte.SetUserName(QStringLiteral("outro"));
    EXPECT_THROW(m_report.PrepareReport(), Exception);
    // The right name is put back, so the second exception can only come from the closed dataset.
    m_fonte.SetUserName(QStringLiteral("frxDBDataset1"));
    m_dados->Close();
    EXPECT_THROW(m_report.PrepareReport(), Exception);
}

// Runs a program and returns what it printed, waiting no longer than kLimiteEsperaMs. A program
// that does not start gives an empty text, so the checks on its output fail instead of the test
// hanging.
QString Executa(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(kLimiteEsperaMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(RelatorioTest, PdfHasThePagesAndTheirText)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // Without the two tools the test is skipped and not failed, before any report is built.
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    Prepara(60);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("produtos.pdf"));
    ASSERT_TRUE(m_report.ExportToPDF(arquivo)) << m_report.ErrorText().toStdString();

    const QString info = Executa(pdfinfo, { arquivo });
    // The word boundary keeps a count such as 20 from passing as 2.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))))
        << info.toStdString();
    // A4 is 210 x 297 mm; at 72 points to 25.4 mm that is 595.3 x 841.9, rounded to 595 x 842.
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842")))
        << "A4 width in points: " << info.toStdString();

    // "-f" and "-l" with the same number limit the text to one page, and the final "-" sends it to
    // standard output, which is what Executa returns.
    const QString p1 = Executa(pdftotext,
        { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-layout"), arquivo, QStringLiteral("-") });
    const QString p2 = Executa(pdftotext,
        { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
            QStringLiteral("-layout"), arquivo, QStringLiteral("-") });
    EXPECT_TRUE(p1.contains(QStringLiteral("Relatorio de Produtos e Estoque")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Preço Venda")));
    EXPECT_TRUE(p1.contains(QStringLiteral("PRODUTO 001")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Página: 1")));
    EXPECT_TRUE(p2.contains(QStringLiteral("PRODUTO 060")));
    EXPECT_TRUE(p2.contains(QStringLiteral("Página: 2")));
    EXPECT_FALSE(p2.contains(QStringLiteral("PRODUTO 001")));
}

TEST_F(RelatorioTest, UnwritablePdfIsReported)
{
    Prepara(1);
    // The folder does not exist. A failed export is told by the return value and ErrorText, not by
    // an exception.
    EXPECT_FALSE(m_report.ExportToPDF(QStringLiteral("/nonexistent/dir/x.pdf")));
    EXPECT_FALSE(m_report.ErrorText().isEmpty());
}

class PreviewRecorder : public IfrxPreviewService {
public:
    void Show(TfrxReport& report) override { Paginas = report.PageCount(); }
    // Starts at -1 so that a preview that was not called differs from a report without pages.
    int Paginas = -1;
};

TEST_F(RelatorioTest, ShowReportPreparesAndHandsOverToThePreview)
{
    Prepara(60);
    PreviewRecorder preview;
    {
        TfrxPreviewServiceGuard guard(&preview);
        // PrepareReport is not called beforehand, so the two pages the recorder sees were laid out
        // by ShowReport itself.
        m_report.ShowReport();
    }
    EXPECT_EQ(preview.Paginas, 2);
    // With the guard gone no preview service is registered, and showing the report then raises
    // instead of passing silently.
    EXPECT_EQ(PreviewService(), nullptr);
    EXPECT_THROW(m_report.ShowReport(), Exception);
}

TEST_F(RelatorioTest, PreviewWindowPagesThrough)
{
    Prepara(60);
    m_report.PrepareReport();
    // The dialog shows pages that are already laid out, so PrepareReport comes first. It is driven
    // without being shown, through children found by their object names.
    TfrxPreviewDialog dialogo(m_report);
    auto* pagina = dialogo.findChild<QLabel*>(QStringLiteral("LblPagina"));
    auto* proxima = dialogo.findChild<QPushButton*>(QStringLiteral("BtnProxima"));
    auto* imagem = dialogo.findChild<QLabel*>(QStringLiteral("ImgPagina"));
    ASSERT_TRUE(pagina && proxima && imagem);
    EXPECT_EQ(pagina->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_FALSE(imagem->pixmap().isNull());
    proxima->click();
    // CurrentPage counts from 0 and the label from 1, so the second page is 1 here and "Página 2
    // de 2" in the text.
    EXPECT_EQ(dialogo.CurrentPage(), 1);
    EXPECT_EQ(pagina->text(), QStringLiteral("Página 2 de 2"));
    // The next button is disabled on the last page, so the user cannot go past the end.
    EXPECT_FALSE(proxima->isEnabled());
}

} // namespace
