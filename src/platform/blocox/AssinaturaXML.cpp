// Enveloped XML-DSig signatures of the Bloco X documents, with the certificate of
// the PKCS#12 store the company settings point at.
#include "blocox/AssinaturaXML.h"

#include "blocox/ACBrBlocoX.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

namespace {

void IniciaBibliotecas()
{
    static std::once_flag uma;
    static bool ok = false;
    std::call_once(uma, [] {
        xmlInitParser();
        ok = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
    });
    if (!ok)
        throw EACBrBlocoXException(
            QStringLiteral("Não foi possível iniciar a biblioteca de assinatura XML."));
}

// Serials compared as hexadecimal digits, whatever case, separators or leading zeros.
QString NormalizaSerie(const QString& serie)
{
    QString s;
    for (const QChar c : serie)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    return s;
}

QString SerieDoCertificado(X509* cert)
{
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(
        ASN1_INTEGER_to_BN(X509_get_serialNumber(cert), nullptr), BN_free);
    if (!bn)
        return QString();
    char* hex = BN_bn2hex(bn.get());
    const QString s = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    return s;
}

// True when the PKCS#12 data opens with the password and its certificate has the serial;
// senhaRecusada tells a file the password did not open.
bool CertificadoConfere(
    const QByteArray& dados, const QByteArray& senha, const QString& serie, bool& senhaRecusada)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.constData());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        d2i_PKCS12(nullptr, &p, dados.size()), PKCS12_free);
    if (!p12)
        return false;
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const QByteArray senhaZ = senha + '\0';
    if (PKCS12_parse(p12.get(), senhaZ.constData(), &chave, &cert, &cadeia) != 1) {
        senhaRecusada = true;
        return false;
    }
    const bool confere = cert && chave && NormalizaSerie(SerieDoCertificado(cert)) == serie;
    EVP_PKEY_free(chave);
    X509_free(cert);
    sk_X509_pop_free(cadeia, X509_free);
    return confere;
}

// The key of the certificate last found, so a run of files (a year of reductions) opens
// the PKCS#12 once: it serves while the same file, unchanged, is asked for with the same
// serial and password (kept as a digest, never as text).
struct TChaveGuardada {
    QString arquivo;
    QDateTime modificado;
    qint64 tamanho = -1;
    QString serie;
    QByteArray resumoSenha;
    xmlSecKeyPtr chave = nullptr;

    bool Serve(const QFileInfo& info, const QString& s, const QByteArray& resumo) const
    {
        return chave && arquivo == info.absoluteFilePath() && modificado == info.lastModified()
            && tamanho == info.size() && serie == s && resumoSenha == resumo;
    }
};

std::mutex g_travaChave;
TChaveGuardada g_chave;

QByteArray ResumoSenha(const QByteArray& senha)
{
    return QCryptographicHash::hash(senha, QCryptographicHash::Sha256);
}

} // namespace

QByteArray AssinaXMLBlocoX(const QByteArray& xml, const TDFeCertificados& certificados)
{
    IniciaBibliotecas();

    // 1. The certificate: the file of the store whose certificate has the serial.
    const QString pasta = certificados.PastaCertificados.isEmpty()
        ? QDir(ExeDir()).filePath(QStringLiteral("Certificados"))
        : certificados.PastaCertificados;
    const QString serie = NormalizaSerie(certificados.NumeroSerie);
    const QByteArray resumo = ResumoSenha(certificados.Senha);
    std::unique_lock<std::mutex> trava(g_travaChave);
    xmlSecKeyPtr chave = nullptr;
    bool senhaRecusada = false;
    if (!serie.isEmpty()) {
        const QFileInfoList arquivos = QDir(pasta).entryInfoList(
            { QStringLiteral("*.pfx"), QStringLiteral("*.p12") }, QDir::Files, QDir::Name);
        for (const QFileInfo& info : arquivos) {
            if (g_chave.Serve(info, serie, resumo)) {
                chave = xmlSecKeyDuplicate(g_chave.chave);
                break;
            }
            QFile f(info.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray dados = f.readAll();
            if (!CertificadoConfere(dados, certificados.Senha, serie, senhaRecusada))
                continue;
            const QByteArray senhaZ = certificados.Senha + '\0';
            xmlSecKeyPtr lida = xmlSecCryptoAppKeyLoadMemory(
                reinterpret_cast<const xmlSecByte*>(dados.constData()),
                static_cast<xmlSecSize>(dados.size()), xmlSecKeyDataFormatPkcs12,
                senhaZ.constData(), nullptr, nullptr);
            if (!lida)
                throw EACBrBlocoXException(QStringLiteral("Falha ao assinar o documento XML."));
            if (g_chave.chave)
                xmlSecKeyDestroy(g_chave.chave);
            g_chave = TChaveGuardada { info.absoluteFilePath(), info.lastModified(), info.size(),
                serie, resumo, lida };
            chave = xmlSecKeyDuplicate(lida);
            break;
        }
    }
    trava.unlock();
    if (!chave) {
        QString msg = QStringLiteral("Certificado digital de número de série \"%1\" não "
                                     "encontrado em \"%2\"")
                          .arg(certificados.NumeroSerie, QDir::toNativeSeparators(pasta));
        if (senhaRecusada)
            msg += QStringLiteral(" ou a senha do certificado não confere");
        throw EACBrBlocoXException(msg + QLatin1Char('.'));
    }
    std::unique_ptr<xmlSecKey, decltype(&xmlSecKeyDestroy)> chaveAssinatura(
        chave, xmlSecKeyDestroy);

    // 2. The document and the signature template at the end of its root element.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(
            xml.constData(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw EACBrBlocoXException(QStringLiteral("Documento XML inválido para assinatura."));
    const auto falha
        = [] { return EACBrBlocoXException(QStringLiteral("Falha ao assinar o documento XML.")); };
    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(
        doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha256Id, nullptr);
    if (!assinatura)
        throw falha();
    xmlAddChild(xmlDocGetRootElement(doc.get()), assinatura);
    xmlNodePtr ref = xmlSecTmplSignatureAddReference(
        assinatura, xmlSecTransformSha256Id, nullptr, BAD_CAST "", nullptr);
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
        throw falha();
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509 || !xmlSecTmplX509DataAddCertificate(x509))
        throw falha();

    // 3. Sign with the key and certificate of the file.
    std::unique_ptr<xmlSecDSigCtx, decltype(&xmlSecDSigCtxDestroy)> ctx(
        xmlSecDSigCtxCreate(nullptr), xmlSecDSigCtxDestroy);
    if (!ctx)
        throw falha();
    ctx->signKey = chaveAssinatura.release(); // the context frees it
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0)
        throw falha();

    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    if (!saida)
        throw falha();
    QByteArray r(reinterpret_cast<const char*>(saida), tamanho);
    xmlFree(saida);
    return r;
}
