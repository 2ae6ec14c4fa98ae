// Signs an invoice: enveloped XML-DSig over infNFe (C14N 1.0, RSA-SHA1, SHA-1
// digest, the X.509 certificate in KeyInfo) with the A1 certificate.
#include "nfe/NFeAssinatura.h"

#include "nfe/NFeDocumento.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <memory>
#include <mutex>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace {

void IniciarXmlSec()
{
    static std::once_flag uma;
    static bool ok = false;
    std::call_once(uma, [] {
        xmlInitParser();
        ok = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        // The layout wants no whitespace between elements, nor inside the values.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        xmlSecBase64SetDefaultLineSize(1 << 20);
    });
    if (!ok)
        throw EACBrNFeException(
            QStringLiteral("Não foi possível iniciar a biblioteca de assinatura"));
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome))
            return n;
    return nullptr;
}

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberaCtx {
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

} // namespace

QByteArray AssinarXMLNFe(
    const QByteArray& xml, const TDFeCertificado& certificado, const QString& senha)
{
    IniciarXmlSec();
    std::unique_ptr<xmlDoc, LiberaDoc> doc(xmlReadMemory(
        xml.constData(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET));
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNodePtr inf = Filho(raiz, "infNFe");
    xmlAttrPtr id = inf ? xmlHasProp(inf, BAD_CAST "Id") : nullptr;
    if (!id)
        throw EACBrNFeException(QStringLiteral("XML sem o grupo infNFe identificado para assinar"));
    if (Filho(raiz, "Signature"))
        throw EACBrNFeException(QStringLiteral("O documento já está assinado"));
    xmlChar* valorId = xmlNodeListGetString(doc.get(), id->children, 1);
    const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(valorId);
    xmlAddID(nullptr, doc.get(), valorId, id);
    xmlFree(valorId);

    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(
        doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(raiz, assinatura);
    xmlNodePtr ref = xmlSecTmplSignatureAddReference(
        assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
        throw EACBrNFeException(QStringLiteral("Não foi possível montar a assinatura"));
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509 || !xmlSecTmplX509DataAddCertificate(x509))
        throw EACBrNFeException(QStringLiteral("Não foi possível montar a assinatura"));

    std::unique_ptr<xmlSecDSigCtx, LiberaCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    const QByteArray senhaUtf8 = senha.toUtf8();
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(
        reinterpret_cast<const xmlSecByte*>(certificado.pkcs12.constData()),
        static_cast<xmlSecSize>(certificado.pkcs12.size()), xmlSecKeyDataFormatPkcs12,
        senhaUtf8.constData(), nullptr, nullptr);
    if (!ctx->signKey)
        throw EACBrNFeException(QStringLiteral("Não foi possível abrir a chave do certificado %1")
                                    .arg(certificado.numeroSerie));
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0)
        throw EACBrNFeException(QStringLiteral("Falha ao assinar o documento"));

    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    QByteArray resultado(reinterpret_cast<const char*>(saida), tamanho);
    xmlFree(saida);
    while (resultado.endsWith('\n'))
        resultado.chop(1);
    // libxml2 puts a line break after the declaration; the layout wants none.
    resultado.replace("?>\n", "?>");
    return resultado;
}
