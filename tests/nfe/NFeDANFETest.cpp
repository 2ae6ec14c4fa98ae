// The printed forms: the A4 DANFE across pages with its Code 128 key, the NFC-e
// receipt with its QR code, read back with poppler and zbar as a person would.
#include "nfe/NFeDANFE.h"

#include "CertificadoTeste.h"
#include "NFeFixtures.h"
#include "nfe/ACBrNFe.h"
#include "nfe/ACBrNFeDANFEFR.h"
#include "nfe/NFeQRCode.h"
#include "print/PdfPreview.h"
#include "print/SpoolerCapture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Signs the fixtures with a test certificate, prints them to PDF and reads the result back with
// command-line tools, so the checks fall on what is visible on paper. DANFETest makes the
// certificate and the address table once for the suite, then sets up the component and both
// printers afresh for each test. Assinada gives the signed document, ImprimirDANFEPDF the path of
// its PDF, and Executar and Codigos the text and bar codes found in it. The last test goes on to
// the spooler and the preview service, both replaced by recorders.
struct Saida {
    // Stays at -1 when the program did not start or did not end, so a check for exit code 0 fails
    // then too.
    int codigo = -1;
    QString texto;
};

Saida Executar(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    // False after 60 seconds and also when the program could not be started, as when the tool is
    // not installed; the caller then gets -1 and an empty text.
    if (!p.waitForFinished(60000))
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()) };
}

class DANFETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must exist before the first SetUp, which hands its path to SetExeDir.
        s_exe = new QTemporaryDir;
        QDir(s_exe->path()).mkpath(QStringLiteral("Certificados"));
        // The serial is the one SetUp names in NumeroSerie, there without the 0x.
        GerarCertificado(s_exe->filePath(QStringLiteral("Certificados")),
            QStringLiteral("0x1A2B3C"), QStringLiteral("a.pfx"));
        QFile ini(s_exe->filePath(QStringLiteral("NFeWebServices.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // SetUp's state SP and environment 2 select this section. The consultation address is the
        // one expected in print on the receipt.
        ini.write("[SP-Homologacao]\nQRCode=https://nfce.exemplo/qrcode\n"
                  "ConsultaNFCe=https://nfce.exemplo/consulta\n");
    }
    static void TearDownTestSuite()
    {
        delete s_exe;
        s_exe = nullptr;
    }

    void SetUp() override
    {
        SetExeDir(s_exe->path());
        m_nfe.Configuracoes.Certificados.NumeroSerie = QStringLiteral("1A2B3C");
        m_nfe.Configuracoes.Certificados.Senha = "1234";
        m_nfe.SetUF(QStringLiteral("SP"));
        m_nfe.SetAmbiente(2);
        m_nfe.SetIdCSC(QStringLiteral("1"));
        m_nfe.SetCSC(QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123"));
        // The cast gives both pointers the base type; without it the braced list has no single
        // element type to deduce.
        for (TACBrNFeDANFCeFortes* d :
            { static_cast<TACBrNFeDANFCeFortes*>(&m_danfe), &m_danfce }) {
            d->SetPathPDF(m_pdf.path());
            d->SetMargemSuperior(0.8);
            d->SetMargemInferior(0.8);
            d->SetMargemEsquerda(0.6);
            d->SetMargemDireita(0.51);
            d->SetCasasDecimaisQuantidade(2);
            d->SetCasasDecimaisValorUnitario(2);
            d->SetSistema(QStringLiteral("Pelk"));
            d->SetUsuario(QStringLiteral("ADMIN"));
            d->SetImpressora(QStringLiteral("Laser"));
        }
        m_danfe.SetExibeCampoFatura(true);
        m_danfce.SetImprimeItensUmaLinha(true);
    }
    // The executable folder is kept outside the fixture object, so without this it would outlast
    // the test.
    void TearDown() override { SetExeDir(QString()); }

    // The document signed by the component (the NFC-e with its QR code).
    const TNFe& Assinada(const TNFe& fixture)
    {
        // Clearing first makes the new document item 0. The reference returned points into this
        // list, so it may not be used after the next call.
        m_nfe.NotasFiscais().Clear();
        m_nfe.NotasFiscais().Add() = fixture;
        m_nfe.NotasFiscais().Assinar();
        return m_nfe.NotasFiscais().Items(0);
    }

    // zbarimg's reading of the PDF's first page, rendered at 300 dpi.
    QString Codigos(const QString& pdf)
    {
        const QString png = m_pdf.filePath(QStringLiteral("pagina"));
        // A non-fatal check, because the ASSERT macros need a function that returns void.
        EXPECT_EQ(Executar(QStringLiteral("pdftoppm"),
                      { "-r", "300", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, png })
                      .codigo,
            0);
        // With -singlefile pdftoppm adds .png to the name it was given, so the suffix appears only
        // here.
        return Executar(QStringLiteral("zbarimg"), { "--quiet", png + ".png" }).texto;
    }

    QTemporaryDir m_pdf;
    TACBrNFe m_nfe;
    TACBrNFeDANFEFR m_danfe;
    TACBrNFeDANFCeFortes m_danfce;
    static QTemporaryDir* s_exe;
};

QTemporaryDir* DANFETest::s_exe = nullptr;

TEST(ChaveEmGrupos, SplitsTheKeyInFours)
{
    EXPECT_EQ(ChaveEmGrupos(QStringLiteral("35261212345678000195550010000001231000045630")),
        QStringLiteral("3526 1212 3456 7800 0195 5500 1000 0001 2310 0004 5630"));
}

TEST_F(DANFETest, DANFECarriesTheKeyAsCode128AndItemsAcrossPages)
{
    TNFe fixture = NFeFixture();
    // A copy, taken before the list it comes from is cleared.
    const TNFeDet modelo = fixture.det.first();
    fixture.det.clear();
    // Sixty items are more than the first sheet holds, which forces the second page checked below.
    for (int i = 1; i <= 60; ++i) {
        TNFeDet d = modelo;
        d.nItem = i;
        d.prod.cProd = QStringLiteral("P%1").arg(i);
        d.prod.xProd = QStringLiteral("PRODUTO NUMERO %1").arg(i);
        fixture.det.append(d);
    }
    const TNFe& nota = Assinada(fixture);
    const QString pdf = m_danfe.ImprimirDANFEPDF(nota);
    EXPECT_EQ(pdf, m_pdf.filePath(nota.chave + QStringLiteral("-nfe.pdf")));

    // The line end after the 2 keeps a count such as 20 from matching.
    EXPECT_TRUE(Executar(QStringLiteral("pdfinfo"), { pdf })
                    .texto.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    const QString texto = Executar(QStringLiteral("pdftotext"), { "-layout", pdf, "-" }).texto;
    EXPECT_EQ(texto.count(ChaveEmGrupos(nota.chave)), 2);
    EXPECT_TRUE(texto.contains(QStringLiteral("FOLHA 1/2")));
    EXPECT_TRUE(texto.contains(QStringLiteral("FOLHA 2/2")));
    // The space after the 1 keeps items 10 to 19 from standing in for item 1.
    EXPECT_TRUE(texto.contains(QStringLiteral("PRODUTO NUMERO 1 ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("PRODUTO NUMERO 60")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));
    // The name's quotes, ampersand and angle brackets have to come out as characters, not as XML
    // escapes.
    EXPECT_TRUE(texto.contains(QStringLiteral("CLIENTE \"BOM\" & FILHOS <LTDA>")));
    // The fixture's total of 25.5, printed with a decimal comma and two places.
    EXPECT_TRUE(texto.contains(QStringLiteral("25,50")));
    // zbarimg writes the kind of code before the value and a line end after it, which trimmed()
    // removes.
    EXPECT_EQ(Codigos(pdf).trimmed(), QStringLiteral("CODE-128:") + nota.chave);
}

TEST_F(DANFETest, DANFCeCarriesTheQRCodeOfTheXml)
{
    m_nfe.SetDANFE(&m_danfce);
    // Not kept in the XML, the QR code is worked out for the receipt all the same.
    m_nfe.SetIncluirQRCodeXMLNFCe(false);
    const TNFe& semQRCode = Assinada(NFCeFixture());
    ASSERT_TRUE(semQRCode.infNFeSupl.qrCode.isEmpty());
    // Derived from the same signed XML the receipt gets, so the two results have to agree
    // character for character.
    const QString esperado = GerarQRCodeNFCe(
        semQRCode.XML, QStringLiteral("https://nfce.exemplo/qrcode"), m_nfe.IdCSC(), m_nfe.CSC());
    EXPECT_EQ(Codigos(m_danfce.ImprimirDANFEPDF(semQRCode)).trimmed(),
        QStringLiteral("QR-Code:") + esperado);

    m_nfe.SetIncluirQRCodeXMLNFCe(true);
    // Signing again clears the list semQRCode refers into; that reference is not used from here
    // on.
    const TNFe& nota = Assinada(NFCeFixture());
    const QString pdf = m_danfce.ImprimirDANFEPDF(nota);
    EXPECT_EQ(Codigos(pdf).trimmed(), QStringLiteral("QR-Code:") + nota.infNFeSupl.qrCode);
    const QString texto = Executar(QStringLiteral("pdftotext"), { pdf, "-" }).texto;
    EXPECT_TRUE(texto.contains(ChaveEmGrupos(nota.chave)));
    EXPECT_TRUE(texto.contains(QStringLiteral("https://nfce.exemplo/consulta")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));
}

// Records what the preview would show.
class PreviewGravado : public IPdfPreviewService {
public:
    // Takes the place of the current preview service for as long as the object lives, and keeps
    // the former one for the destructor to put back.
    PreviewGravado() { m_anterior = SetPdfPreviewService(this); }
    ~PreviewGravado() override { SetPdfPreviewService(m_anterior); }
    void Show(const QString& titulo, const QByteArray& pdf, const QString& impressora) override
    {
        // The same record the spooler capture uses, so printer and title are checked in the same
        // way in both.
        mostrados.append({ impressora, titulo, pdf, true });
    }
    QList<TCapturedJob> mostrados;

private:
    IPdfPreviewService* m_anterior = nullptr;
};

TEST_F(DANFETest, PrintsThePdfOnTheNamedPrinterOrItsPreview)
{
    const TNFe& nota = Assinada(NFCeFixture());
    TSpoolerCapture spooler;
    spooler.AddPrinter(QStringLiteral("Recibo"));
    spooler.AddPrinter(QStringLiteral("Laser"));
    // Two copies reach the spooler as two separate jobs, each with the whole PDF.
    m_danfce.SetNumCopias(2);
    m_danfce.ImprimirDANFE(nota);
    ASSERT_EQ(spooler.Jobs().size(), 2u);
    for (const TCapturedJob& job : spooler.Jobs()) {
        EXPECT_EQ(job.printer, QStringLiteral("Laser"));
        EXPECT_TRUE(job.pdf);
        EXPECT_TRUE(job.data.startsWith("%PDF-"));
        EXPECT_TRUE(job.title.contains(nota.chave));
    }

    {
        // The block ends the recorder's life before direct printing resumes, which puts the former
        // service back.
        PreviewGravado preview;
        m_danfce.SetMostraPreview(true);
        m_danfce.ImprimirDANFE(nota);
        ASSERT_EQ(preview.mostrados.size(), 1);
        EXPECT_EQ(preview.mostrados.first().printer, QStringLiteral("Laser"));
        // Still the two jobs from before: the preview takes the place of printing instead of
        // adding to it.
        EXPECT_EQ(spooler.Jobs().size(), 2u);
    }

    m_danfce.SetMostraPreview(false);
    m_danfce.SetImpressora(QStringLiteral("Inexistente"));
    try {
        m_danfce.ImprimirDANFE(nota);
        ADD_FAILURE() << "no exception";
    } catch (const EACBrNFeException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Inexistente\""))) << e.what();
    }
    // The printer named next does exist, so the exception now has to come from the spooler's
    // refusal.
    spooler.SetRefuseJobs(true);
    m_danfce.SetImpressora(QStringLiteral("Laser"));
    EXPECT_THROW(m_danfce.ImprimirDANFE(nota), EACBrNFeException);
}

} // namespace
