// Enveloped XML-DSig of a fiscal document (C14N 1.0, RSA with SHA-1 or SHA-256, the
// certificate in KeyInfo) through libxmlsec1.
#include "dfe/DFeAssinatura.h"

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

// Library setup runs once per process, and threads arriving during it wait for it to finish. The
// outcome stays in `ok`: after a failed start each later call raises again and nothing is retried.
void IniciarXmlSec()
{
    static std::once_flag uma;
    static bool ok = false;
    std::call_once(uma, [] {
        xmlInitParser();
        ok = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        // The layouts want no whitespace between elements, nor inside the values.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        // The limit is 1048576 characters a line, so a 256-byte RSA signature, 344 characters in
        // base64, stays on one line.
        xmlSecBase64SetDefaultLineSize(1 << 20);
    });
    if (!ok)
        throw EDFeAssinatura(QStringLiteral("Não foi possível iniciar a biblioteca de assinatura"));
}

// Looks at direct children only and returns the first match by local name, whatever its namespace.
// A null parent gives null, so the result of a failed parse can be passed straight in.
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

// Adds an empty signature template under the root, lets the library fill it from the PKCS#12 key,
// then serializes the tree. `elemento` must be a direct child of the root with an "Id" attribute;
// `nomeChave` serves only the error message.
QByteArray AssinarXMLEnvelopado(const QByteArray& xml, const char* elemento,
    TDFeAlgoritmoAssinatura algoritmo, const QByteArray& pkcs12, const QByteArray& senha,
    const QString& nomeChave)
{
    IniciarXmlSec();
    // Malformed XML leaves `doc` null, which ends in the missing-group error below.
    std::unique_ptr<xmlDoc, LiberaDoc> doc(xmlReadMemory(
        xml.constData(), static_cast<int>(xml.size()), "dfe.xml", "UTF-8", XML_PARSE_NONET));
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNodePtr inf = Filho(raiz, elemento);
    xmlAttrPtr id = inf ? xmlHasProp(inf, BAD_CAST "Id") : nullptr;
    if (!id)
        throw EDFeAssinatura(QStringLiteral("XML sem o grupo %1 identificado para assinar")
                                 .arg(QLatin1String(elemento)));
    if (Filho(raiz, "Signature"))
        throw EDFeAssinatura(QStringLiteral("O documento já está assinado"));
    xmlChar* valorId = xmlNodeListGetString(doc.get(), id->children, 1);
    const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(valorId);
    // Without a DTD the parser does not know that "Id" is an identifier. Unless it is registered
    // here, a reference such as "#X1" finds no element when signing.
    xmlAddID(nullptr, doc.get(), valorId, id);
    xmlFree(valorId);

    const bool sha256 = algoritmo == TDFeAlgoritmoAssinatura::rsaSha256;
    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
        sha256 ? xmlSecTransformRsaSha256Id : xmlSecTransformRsaSha1Id, nullptr);
    // Once attached, the template belongs to the document and is freed with it if a later step
    // raises.
    xmlAddChild(raiz, assinatura);
    xmlNodePtr ref = xmlSecTmplSignatureAddReference(assinatura,
        sha256 ? xmlSecTransformSha256Id : xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(),
        nullptr);
    // Transforms run in the order added: the signature is removed first, then the rest is
    // canonicalized for the digest.
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
        throw EDFeAssinatura(QStringLiteral("Não foi possível montar a assinatura"));
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509 || !xmlSecTmplX509DataAddCertificate(x509))
        throw EDFeAssinatura(QStringLiteral("Não foi possível montar a assinatura"));

    std::unique_ptr<xmlSecDSigCtx, LiberaCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    // The context owns the key and destroys it.
    ctx->signKey
        = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pkcs12.constData()),
            static_cast<xmlSecSize>(pkcs12.size()), xmlSecKeyDataFormatPkcs12, senha.constData(),
            nullptr, nullptr);
    if (!ctx->signKey)
        throw EDFeAssinatura(
            QStringLiteral("Não foi possível abrir a chave do certificado %1").arg(nomeChave));
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0)
        throw EDFeAssinatura(QStringLiteral("Falha ao assinar o documento"));

    xmlChar* saida = nullptr;
    int tamanho = 0;
    // Dumped without indentation, since whitespace added inside the signed element would
    // invalidate its digest.
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    QByteArray resultado(reinterpret_cast<const char*>(saida), tamanho);
    xmlFree(saida);
    while (resultado.endsWith('\n'))
        resultado.chop(1);
    // libxml2 puts a line break after the declaration; the layouts want none.
    resultado.replace("?>\n", "?>");
    return resultado;
}
