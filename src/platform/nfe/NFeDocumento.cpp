// The electronic invoice (NF-e model 55, NFC-e model 65) as the issuing code fills
// it: one struct per group of the layout, members named after its elements.
#include "nfe/NFeDocumento.h"

#include "dfe/DFeCertificado.h"
#include "nfe/ACBrNFe.h"
#include "nfe/NFeAssinatura.h"
#include "nfe/NFeQRCode.h"
#include "nfe/NFeValidacao.h"
#include "nfe/NFeWebServices.h"
#include "nfe/NFeXml.h"
#include "rtl/GravaArquivo.h"

#include <QDir>

// Turns the emission form, model and version enums into the layout's codes, and takes the
// component's documents from filled structs to a saved file. The steps share the XML kept in each
// document: GerarNFe fills it, Assinar replaces it with the signed text, and Validar and GravarXML
// read it, calling GerarNFe when they find it empty. The tpEmis code is the enum position plus one
// (teNormal 0 gives 1, teOffLine 8 gives 9), so reordering TFormaEmissao would change the codes.
int TpEmisCodigo(TFormaEmissao forma)
{
    return static_cast<int>(forma) + 1;
}

bool TpEmisDeCodigo(int codigo, TFormaEmissao& forma)
{
    // A refused code leaves forma untouched, so the caller must look at the result before using
    // it.
    if (codigo < 1 || codigo > 9)
        return false;
    forma = static_cast<TFormaEmissao>(codigo - 1);
    return true;
}

QString ModeloDFCodigo(TModeloDF modelo)
{
    return modelo == TModeloDF::moNFCe ? QStringLiteral("65") : QStringLiteral("55");
}

QString VersaoDFTexto(TVersaoDF versao)
{
    switch (versao) {
    case TVersaoDF::ve200:
        return QStringLiteral("2.00");
    case TVersaoDF::ve300:
        return QStringLiteral("3.00");
    case TVersaoDF::ve310:
        break;
    }
    return QStringLiteral("3.10");
}

void TNotasFiscais::GerarNFe()
{
    const QString quebra
        = m_owner.QuebradeLinha().isEmpty() ? QStringLiteral("|") : m_owner.QuebradeLinha();
    for (const auto& nota : m_notas)
        nota->XML = GerarXMLNFe(*nota, m_owner.VersaoDF(), quebra);
}

void TNotasFiscais::Assinar()
{
    if (m_notas.empty())
        throw EACBrNFeException(QStringLiteral("Nenhuma NF-e carregada"));
    const TDFeCertificados& certificados = m_owner.Configuracoes.Certificados;
    // Loaded once for all the documents and before GerarNFe, so a throw here leaves the XML
    // already held as it was.
    const TDFeCertificado certificado = CarregarCertificado(certificados, Now().ToQDateTime());
    GerarNFe();
    for (const auto& nota : m_notas) {
        nota->XML = AssinarXMLNFe(nota->XML, certificado, certificado.senha);
        // The QR code carries the digest of the signature, so a text kept from an earlier signing
        // no longer matches; it is cleared even for documents that get no new one.
        nota->infNFeSupl.qrCode.clear();
        if (nota->ide.modelo != TModeloDF::moNFCe || !m_owner.IncluirQRCodeXMLNFCe()
            || m_owner.VersaoDF() != TVersaoDF::ve310)
            continue;
        const TNFeEnderecos enderecos = m_owner.EnderecosEmitente(*nota);
        // A throw here ends the loop: earlier documents are finished, this one is signed without a
        // QR code, and later ones are written but unsigned.
        if (enderecos.QRCode.isEmpty())
            throw EACBrNFeException(
                QStringLiteral("Endereço do QR Code da NFC-e não informado na seção [%1]")
                    .arg(enderecos.secao));
        nota->infNFeSupl.qrCode
            = GerarQRCodeNFCe(nota->XML, enderecos.QRCode, m_owner.IdCSC(), m_owner.CSC());
        nota->XML = IncluirQRCodeNFCe(nota->XML, nota->infNFeSupl.qrCode);
    }
}

void TNotasFiscais::Validar()
{
    for (const auto& nota : m_notas) {
        if (nota->XML.isEmpty())
            GerarNFe();
        ValidarXMLNFe(
            nota->XML, m_owner.VersaoDF(), m_owner.PathSchemas(), m_owner.FormatoAlerta());
    }
}

QString TNotasFiscais::GravarXML()
{
    if (m_notas.empty())
        throw EACBrNFeException(QStringLiteral("Nenhuma NF-e carregada"));
    TNFe& nota = *m_notas.front();
    if (nota.XML.isEmpty())
        GerarNFe();
    const QString pasta = m_owner.PathSalvar().isEmpty() ? ExeDir() : m_owner.PathSalvar();
    if (!QDir().mkpath(pasta))
        throw EACBrNFeException(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
    const QString nome = QDir(pasta).filePath(nota.chave + QStringLiteral("-nfe.xml"));
    try {
        GravaArquivoInteiro(nome, nota.XML);
    } catch (const EInOutError& e) {
        throw EACBrNFeException(e.Message());
    }
    // Set only after the write succeeded; on failure the document keeps its previous name.
    nota.NomeArq = nome;
    return nome;
}
