// The NFC-e receipt printer: print settings the fiscal module gives it; the
// issuing operations print through it.
#include "nfe/ACBrNFeDANFCeFortes.h"

#include "nfe/ACBrNFe.h"
#include "nfe/NFeDANFE.h"
#include "nfe/NFeQRCode.h"
#include "print/PdfPreview.h"
#include "print/WinSpool.h"
#include "rtl/GravaArquivo.h"

#include <QDir>

namespace {

// Turns an invoice into a PDF and sends it to a preview, a printer or a file. ImprimirDANFE and
// ImprimirDANFEPDF both start from the virtual GerarPDF, so a derived printer changes the drawing
// by overriding it alone. GerarPDF gathers the drawing options from the printer's own settings,
// then adds what the linked component supplies: line break, consultation address and QR code. With
// no component linked it still draws, from its own settings.
TDANFEOpcoes Opcoes(const TACBrNFeDANFCeFortes& d)
{
    TDANFEOpcoes o;
    // The settings give the margins in centimetres.
    o.margemSuperior = d.MargemSuperior() * 10;
    o.margemInferior = d.MargemInferior() * 10;
    o.margemEsquerda = d.MargemEsquerda() * 10;
    o.margemDireita = d.MargemDireita() * 10;
    o.sistema = d.Sistema();
    o.usuario = d.Usuario();
    o.fax = d.Fax();
    o.email = d.Email();
    o.site = d.Site();
    o.logo = d.Logo();
    o.descontoPercentual = d.ImprimeDescPorcentagem();
    o.casasQuantidade = d.CasasDecimaisQuantidade();
    o.casasValorUnitario = d.CasasDecimaisValorUnitario();
    o.itensUmaLinha = d.ImprimeItensUmaLinha();
    if (TACBrNFe* nfe = d.ACBrNFe()) {
        // An empty setting must not replace the break the options start with.
        if (!nfe->QuebradeLinha().isEmpty())
            o.quebraDeLinha = nfe->QuebradeLinha();
    }
    return o;
}

} // namespace

TACBrNFeDANFCeFortes::~TACBrNFeDANFCeFortes()
{
    // The component may have been linked to another printer since, so the link is cleared only
    // while it still points here.
    if (m_acbrNFe && m_acbrNFe->DANFE() == this)
        m_acbrNFe->SetDANFE(nullptr);
}

QByteArray TACBrNFeDANFCeFortes::GerarPDF(const TNFe& nfe) const
{
    TDANFEOpcoes o = Opcoes(*this);
    if (!m_acbrNFe)
        return GerarPDFDANFCe(nfe, o);
    // The consultation address is the issuing state's; without a table the line is
    // left out.
    TNFeEnderecos enderecos;
    // A failed lookup leaves the addresses as constructed, and the document is still drawn.
    try {
        enderecos = m_acbrNFe->EnderecosEmitente(nfe);
    } catch (const EACBrNFeException&) {
    }
    o.urlConsultaNFCe = enderecos.ConsultaNFCe;
    // The receipt carries the QR code even when the XML does not keep it.
    if (nfe.infNFeSupl.qrCode.isEmpty() && !enderecos.QRCode.isEmpty()
        && nfe.XML.contains("<DigestValue>")) {
        // The invoice is const, so the QR code goes into a copy that is drawn instead.
        TNFe comQRCode = nfe;
        comQRCode.infNFeSupl.qrCode
            = GerarQRCodeNFCe(nfe.XML, enderecos.QRCode, m_acbrNFe->IdCSC(), m_acbrNFe->CSC());
        return GerarPDFDANFCe(comQRCode, o);
    }
    return GerarPDFDANFCe(nfe, o);
}

void TACBrNFeDANFCeFortes::ImprimirDANFE(const TNFe& nfe)
{
    const QByteArray pdf = GerarPDF(nfe);
    const QString titulo = QStringLiteral("NF-e %1").arg(nfe.chave);
    if (MostraPreview()) {
        if (IPdfPreviewService* visualizador = PdfPreviewService()) {
            // The preview takes the place of printing; with no service installed, control falls
            // through to the loop below.
            visualizador->Show(titulo, pdf, m_impressora);
            return;
        }
    }
    // A copy count of zero or less still prints one. A refusal at the second copy raises after the
    // first was accepted.
    for (int copia = 0; copia < std::max(1, NumCopias()); ++copia)
        if (!PrintPdfDocument(m_impressora, titulo, pdf))
            throw EACBrNFeException(
                QStringLiteral("Não foi possível imprimir o DANFE na impressora \"%1\"")
                    .arg(m_impressora));
}

QString TACBrNFeDANFCeFortes::ImprimirDANFEPDF(const TNFe& nfe)
{
    const QString pasta = m_pathPDF.isEmpty() ? ExeDir() : m_pathPDF;
    if (!QDir().mkpath(pasta))
        throw EACBrNFeException(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
    const QString nome = QDir(pasta).filePath(nfe.chave + QStringLiteral("-nfe.pdf"));
    const QByteArray pdf = GerarPDF(nfe);
    try {
        GravaArquivoInteiro(nome, pdf);
    } catch (const EInOutError& e) {
        throw EACBrNFeException(e.Message());
    }
    return nome;
}
