// The SAT receipt: set up from the company settings, printed as ESC/POS bytes on a
// captured spooler printer or as a PDF page, for a coupon issued by the simulated device.
#include "SATFixture.h"
#include "print/SpoolerCapture.h"
#include "print/frxReport.h"

#include <QImage>
#include <QStandardPaths>

namespace {

// Covers a receipt's path from settings to output: a test sets the printing fields of DmTrevolo,
// issues a coupon with Emite, calls PrepararImpressao to choose and configure the receipt object,
// then prints or renders it. With sSAT_IMPRESSORA at 1 the ESC/POS object is expected, at 0 the
// report one. Settings must be in place before PrepararImpressao. Results are read back from the
// captured spooler jobs, from the preview or from the PDF.
class SATExtratoTest : public SATTest {
protected:
    // The base set-up runs first. Just two printer names are then registered, which is what makes
    // NAO_EXISTE an unknown printer in the failure tests. The telephone and site written here are
    // looked for in the printed receipts.
    void SetUp() override
    {
        SATTest::SetUp();
        m_spooler.AddPrinter(QStringLiteral("POS"));
        m_spooler.AddPrinter(QStringLiteral("LASER"));
        Sql(QStringLiteral("update empresa set telefone = '1133334444', site = 'www.loja.com.br' "
                           "where id = 1"));
    }

    // A coupon issued by the device for a sale paid in cash with change; its XML.
    QByteArray Emite()
    {
        const int id = Venda({ Item {} }, { Pagamento { 0, 20, 10, "" } });
        PreparaDispositivo();
        // EXPECT is used because ASSERT macros need a function returning void, so a failed step is
        // recorded and the XML is still returned.
        EXPECT_TRUE(DmTrevolo->GerarSAT(id));
        Sat().EnviarDadosVenda();
        EXPECT_EQ(Sat().Resposta().codigoDeRetorno, 6000);
        return Sat().CFeRetornoXML().toUtf8();
    }

    // The key in groups of four, as printed.
    QString ChaveImpressa()
    {
        // Drops the three-character prefix. The 44 digits give 11 groups, 54 characters with
        // spaces, too wide for 42 columns. Tests therefore look for left(29), six groups (24
        // digits and 5 spaces), and mid(30), the other five, skipping the space at index 29 where
        // the line breaks.
        const QString digitos = Sat().ChaveRetorno().mid(3);
        QStringList grupos;
        for (int i = 0; i < digitos.size(); i += 4)
            grupos << digitos.mid(i, 4);
        return grupos.join(QLatin1Char(' '));
    }

    // Runs a program to its end, for at most 60 seconds, and returns its standard output decoded
    // as UTF-8. A program that cannot start or overruns fails the test through the EXPECT.
    static QString Executa(const QString& programa, const QStringList& args)
    {
        QProcess p;
        p.start(programa, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << programa.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Belongs to the fixture, which the framework builds anew for each test, so job counts start
    // from this test's own capture.
    TSpoolerCapture m_spooler;
};

// One printer set-up and the bytes expected from it. modelo 0 is plain text without control bytes.
// naoInformado holds what follows the N, so the test adds that letter itself.
struct CasoEscPos {
    const char* nome;
    int modelo;
    int pagina;
    const char* qrcode;
    QByteArray inicio; // reset, code page and spacing
    QByteArray naoInformado; // "NÃO" in the page
};

// A separate fixture keeps the parameter away from the plain tests, which would otherwise need one
// too.
class SATEscPosTest : public SATExtratoTest, public ::testing::WithParamInterface<CasoEscPos> { };

TEST_P(SATEscPosTest, ReceiptBytesReachThePrinter)
{
    const CasoEscPos& c = GetParam();
    DmTrevolo->sSAT_IMPRESSORA = 1;
    DmTrevolo->sSAT_POS_MODELO = c.modelo;
    DmTrevolo->sSAT_POS_PAGCODIGO = c.pagina;
    DmTrevolo->sSAT_POS_PORTA = QStringLiteral("POS");
    DmTrevolo->sSAT_POS_COLUNAS = 42;
    DmTrevolo->sSAT_POS_LINHAS = 3;
    DmTrevolo->sSAT_POS_ESPACO = 40;
    DmTrevolo->sSAT_QRCODE = QLatin1String(c.qrcode);
    Emite();
    DmTrevolo->PrepararImpressao();
    // Stops here if another receipt object was chosen, since the byte checks below would then mean
    // nothing.
    ASSERT_EQ(Sat().Extrato(), DmAcBr->ACBrSATExtratoESCPOS1.get());
    Sat().ImprimirExtrato();

    const auto jobs = m_spooler.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("POS"));
    const QByteArray& b = jobs[0].data;
    EXPECT_TRUE(b.startsWith(c.inicio)) << b.left(8).toHex().constData();
    EXPECT_TRUE(b.contains("Extrato No. 000001"));
    EXPECT_TRUE(b.contains("CONSUMIDOR N" + c.naoInformado + " INFORMADO"));
    const QString chave = ChaveImpressa();
    EXPECT_TRUE(b.contains(chave.left(29).toLatin1()));
    EXPECT_TRUE(b.contains(chave.mid(30).toLatin1()));
    EXPECT_TRUE(b.contains("OPERADOR: MARIA - Caixa: 001"));
    EXPECT_TRUE(b.contains("Lei Fed. 12.741/2012"));
    EXPECT_TRUE(b.contains("Fone:(11)3333-4444 - www.loja.com.br")
        || b.contains("Fone:1133334444 - www.loja.com.br"));
    const bool escPos = c.modelo != 0;
    // Code 128 of the key, and the QR code only when asked for, in ESC/POS only.
    EXPECT_EQ(b.contains("\x1Dk\x49"), escPos);
    // In ESC/POS, 1P0 ends the header of the command that stores QR data, so the data follows it
    // directly. Including it tells the QR code from the same key printed as text or as a barcode.
    const QByteArray qr = QByteArray("1P0") + Sat().ChaveRetorno().mid(3).toLatin1() + '|';
    EXPECT_EQ(b.contains(qr), escPos && QLatin1String(c.qrcode) == QLatin1String("S"));
    if (!escPos) {
        EXPECT_FALSE(b.contains('\x1B'));
        EXPECT_FALSE(b.contains('\x1D'));
    }
    // Three blank lines between coupons and no cut.
    EXPECT_FALSE(b.contains("\x1DV"));
    // The length 7 is explicit because the literal holds a zero byte, the argument of ESC a (align
    // left), which would otherwise end the string. The three feeds after it match sSAT_POS_LINHAS;
    // plain text has the feed of its last line and then three more.
    EXPECT_TRUE(b.endsWith(escPos ? QByteArray("\n\x1B\x61\x00\n\n\n", 7) : QByteArray("\n\n\n\n")))
        << b.right(8).toHex().constData();
    // Each line within the columns.
    for (const QByteArray& linha : b.split('\n')) {
        // Lines with commands or code data are skipped because their bytes are not printed
        // columns. Decoding first makes a two-byte UTF-8 letter count as one column.
        if (!linha.contains('\x1B') && !linha.contains('\x1D')) {
            EXPECT_LE(QString::fromUtf8(linha).size(), 42) << linha.constData();
        }
    }
}

// ESC @ resets, ESC t picks the code page and ESC 3 sets the spacing, whose argument 40 is the
// character "(". The 3 is written \x33 because a plain 3 after \x1B would be read as part of the
// hex escape. The UTF-8 case expects no ESC t, hence 5 bytes and not 8.
INSTANTIATE_TEST_SUITE_P(SAT, SATEscPosTest,
    ::testing::Values(CasoEscPos { "epson_850_with_qr", 1, 2, "S",
                          QByteArray("\x1B@\x1Bt\x02\x1B\x33(", 8), QByteArray("\xC7O") },
        CasoEscPos { "elgin_utf8_without_qr", 4, 5, "N", QByteArray("\x1B@\x1B\x33(", 5),
            QByteArray("\xC3\x83O") },
        CasoEscPos { "plain_text_1252", 0, 6, "S", QByteArray("     "), QByteArray("\xC3O") },
        CasoEscPos { "daruma_437_lacks_a_tilde", 3, 1, "S",
            QByteArray("\x1B@\x1Bt\x00\x1B\x33(", 8), QByteArray("?O") }),
    [](const auto& info) { return std::string(info.param.nome); });

// The error is expected from ImprimirExtrato: PrepararImpressao stands outside the try, so an
// exception there would fail the test.
TEST_F(SATExtratoTest, AnUnknownPosPrinterRaisesAndPrintsNothing)
{
    DmTrevolo->sSAT_IMPRESSORA = 1;
    DmTrevolo->sSAT_POS_MODELO = 1;
    DmTrevolo->sSAT_POS_PORTA = QStringLiteral("NAO_EXISTE");
    Emite();
    DmTrevolo->PrepararImpressao();
    try {
        Sat().ImprimirExtrato();
        FAIL() << "no exception";
    } catch (const EACBrSATExtrato& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("NAO_EXISTE")));
    }
    EXPECT_TRUE(m_spooler.Jobs().empty());
}

TEST_F(SATExtratoTest, PdfReceiptReadsBackWithItsCodes)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // The PDF is judged by outside programs, so the test is skipped, not failed, where one of them
    // is not installed.
    if (pdftotext.isEmpty() || pdftoppm.isEmpty() || zbarimg.isEmpty())
        GTEST_SKIP() << "poppler-utils and zbar-tools are needed";
    DmTrevolo->sSAT_IMPRESSORA = 0;
    DmTrevolo->sSAT_QRCODE = QStringLiteral("S");
    DmTrevolo->sSAT_IMP_LARGURA = 302;
    DmTrevolo->sSAT_IMP_ESQUERDA = 8;
    DmTrevolo->sSAT_IMP_DIREITA = 8;
    const QByteArray xml = Emite();
    DmTrevolo->PrepararImpressao();
    ASSERT_EQ(Sat().Extrato(), DmAcBr->ACBrSATExtratoFortes1.get());
    const QByteArray pdf = DmAcBr->ACBrSATExtratoFortes1->GerarPDF(xml);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString arquivo = QDir(m_estadoSat.path()).filePath(QStringLiteral("extrato.pdf"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // Closing flushes the data to disk before the other programs open the file.
    f.close();

    const QString texto
        = Executa(pdftotext, { QStringLiteral("-layout"), arquivo, QStringLiteral("-") });
    EXPECT_TRUE(texto.contains(QStringLiteral("Extrato No. 000001"))) << texto.toStdString();
    // The key's 11 groups on two lines.
    EXPECT_TRUE(texto.contains(ChaveImpressa().left(29)));
    EXPECT_TRUE(texto.contains(ChaveImpressa().mid(30)));
    EXPECT_TRUE(texto.contains(QStringLiteral("CONSUMIDOR NÃO INFORMADO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("www.loja.com.br")));

    // Given without extension because pdftoppm adds .png itself; -singlefile keeps it from adding
    // a page number too, so the name passed to zbarimg is known.
    const QString png = QDir(m_estadoSat.path()).filePath(QStringLiteral("extrato"));
    Executa(pdftoppm,
        { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), arquivo, png });
    const QString codigos
        = Executa(zbarimg, { QStringLiteral("-q"), png + QStringLiteral(".png") });
    // zbarimg puts the kind of code before its content, so each check ties the key to one symbol.
    // In the QR code the key is the first field, closed by a bar.
    const QString chave = Sat().ChaveRetorno().mid(3);
    EXPECT_TRUE(codigos.contains(QStringLiteral("QR-Code:") + chave + QLatin1Char('|')))
        << codigos.toStdString();
    EXPECT_TRUE(codigos.contains(QStringLiteral("CODE-128:") + chave)) << codigos.toStdString();
}

TEST_F(SATExtratoTest, ReportReceiptGoesToTheNamedPrinter)
{
    // QImage::save does not create directories, so the folder has to exist first. The logo is
    // saved before PrepararImpressao, which is expected to pick up its path; the next test saves
    // none and expects an empty path.
    QDir().mkpath(ExePath(QStringLiteral("imagens")));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(ExePath(QStringLiteral("imagens/Logo_Sat.jpg")), "JPG"));
    DmTrevolo->sSAT_IMPRESSORA = 0;
    DmTrevolo->sSAT_IMP_NOME = QStringLiteral("LASER");
    Emite();
    DmTrevolo->PrepararImpressao();
    EXPECT_EQ(DmAcBr->ACBrSATExtratoFortes1->PictureLogo(),
        ExePath(QStringLiteral("imagens\\Logo_Sat.jpg")));
    Sat().ImprimirExtrato();
    const auto jobs = m_spooler.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("LASER"));
    EXPECT_TRUE(jobs[0].data.startsWith("%PDF"));
}

// Unlike the ESC/POS case, a wrong name here is reported by a dialog during PrepararImpressao,
// without an exception. The printer stays empty while the other settings still arrive; the four
// margins differ, 5 to 8, so a swapped pair would show.
TEST_F(SATExtratoTest, AnUnknownReportPrinterIsShownAndTheRestApplied)
{
    DialogosGravados dialogos;
    DmTrevolo->AjustaACBrSAT();
    DmTrevolo->sSAT_IMPRESSORA = 0;
    DmTrevolo->sSAT_IMP_NOME = QStringLiteral("NAO_EXISTE");
    DmTrevolo->sSAT_IMP_LARGURA = 220;
    DmTrevolo->sSAT_IMP_TOPO = 5;
    DmTrevolo->sSAT_IMP_FUNDO = 6;
    DmTrevolo->sSAT_IMP_ESQUERDA = 7;
    DmTrevolo->sSAT_IMP_DIREITA = 8;
    DmTrevolo->sSAT_IMP_PREVIEW = QStringLiteral("S");
    DmTrevolo->PrepararImpressao();
    ASSERT_EQ(dialogos.textos.size(), 1);
    EXPECT_TRUE(dialogos.textos.first().contains(QStringLiteral("NAO_EXISTE")));
    const TACBrSATExtratoFortes& f = *DmAcBr->ACBrSATExtratoFortes1;
    EXPECT_TRUE(f.Impressora().isEmpty());
    EXPECT_EQ(f.LarguraBobina(), 220);
    EXPECT_DOUBLE_EQ(f.MargemSuperior(), 5);
    EXPECT_DOUBLE_EQ(f.MargemInferior(), 6);
    EXPECT_DOUBLE_EQ(f.MargemEsquerda(), 7);
    EXPECT_DOUBLE_EQ(f.MargemDireita(), 8);
    EXPECT_TRUE(f.MostraPreview());
    EXPECT_TRUE(f.PictureLogo().isEmpty());
    EXPECT_EQ(Sat().Extrato(), DmAcBr->ACBrSATExtratoFortes1.get());
}

// Stands in for the preview window: it keeps the texts of every page and counts the calls, so a
// test can read what would have been shown.
class Visualizador : public IfrxPreviewService {
public:
    void Show(TfrxReport& report) override
    {
        for (int i = 0; i < report.PageCount(); ++i)
            textos << report.PageTexts(i);
        ++vezes;
    }
    QStringList textos;
    int vezes = 0;
};

TEST_F(SATExtratoTest, PreviewShowsTheReceiptAndPrintsNothing)
{
    Visualizador visualizador;
    // Declared after visualizador and so destroyed before it, while the object it was given still
    // exists.
    TfrxPreviewServiceGuard guarda(&visualizador);
    DmTrevolo->sSAT_IMPRESSORA = 0;
    DmTrevolo->sSAT_IMP_PREVIEW = QStringLiteral("S");
    Emite();
    DmTrevolo->PrepararImpressao();
    Sat().ImprimirExtrato();
    EXPECT_EQ(visualizador.vezes, 1);
    const QString visto = visualizador.textos.join(QLatin1Char('\n'));
    EXPECT_TRUE(visto.contains(QStringLiteral("Extrato No. 000001")));
    EXPECT_TRUE(visto.contains(ChaveImpressa().mid(30)));
    EXPECT_TRUE(m_spooler.Jobs().empty());
}

} // namespace
