// Enveloped XML-DSig signatures of the Bloco X documents, with the certificate of
// the PKCS#12 store the company settings point at.
#include "blocox/AssinaturaXML.h"

#include "blocox/ACBrBlocoX.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <memory>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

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

// The key and certificate last found, so a run of files (a year of reductions) opens
// the PKCS#12 once: they serve while the same file, unchanged, is asked for with the same
// serial and password (kept as a digest, never as text).
struct TChaveGuardada {
    QString arquivo;
    QDateTime modificado;
    qint64 tamanho = -1;
    QString serie;
    QByteArray resumoSenha;
    std::shared_ptr<EVP_PKEY> chave;
    QByteArray certificadoDer;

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

// The key and the DER certificate of a PKCS#12 store whose certificate has the serial;
// senhaRecusada tells a file the password did not open.
bool AbreCertificado(const QByteArray& dados, const QByteArray& senha, const QString& serie,
    bool& senhaRecusada, std::shared_ptr<EVP_PKEY>& chave, QByteArray& der)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.constData());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        d2i_PKCS12(nullptr, &p, dados.size()), PKCS12_free);
    if (!p12)
        return false;
    EVP_PKEY* k = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const QByteArray senhaZ = senha + '\0';
    if (PKCS12_parse(p12.get(), senhaZ.constData(), &k, &cert, &cadeia) != 1) {
        senhaRecusada = true;
        return false;
    }
    sk_X509_pop_free(cadeia, X509_free);
    std::shared_ptr<EVP_PKEY> guardaChave(k, EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> guardaCert(cert, X509_free);
    if (!cert || !k || NormalizaSerie(SerieDoCertificado(cert)) != serie)
        return false;
    const int n = i2d_X509(cert, nullptr);
    if (n <= 0)
        return false;
    der.resize(n);
    unsigned char* saida = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(cert, &saida);
    chave = std::move(guardaChave);
    return true;
}

// RSA with SHA-256 (PKCS #1 v1.5) over the bytes.
QByteArray AssinaRsaSha256(EVP_PKEY* chave, const QByteArray& dados)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t tamanho = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &tamanho,
               reinterpret_cast<const unsigned char*>(dados.constData()), dados.size())
            != 1)
        return QByteArray();
    QByteArray r(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &tamanho,
            reinterpret_cast<const unsigned char*>(dados.constData()), dados.size())
        != 1)
        return QByteArray();
    r.resize(static_cast<qsizetype>(tamanho));
    return r;
}

} // namespace

void AssinaXMLBlocoX(QByteArray& xml, const TDFeCertificados& certificados)
{
    // 1. The certificate: the file of the store whose certificate has the serial.
    const QString pasta = certificados.PastaCertificados.isEmpty()
        ? QDir(ExeDir()).filePath(QStringLiteral("Certificados"))
        : certificados.PastaCertificados;
    const QString serie = NormalizaSerie(certificados.NumeroSerie);
    const QByteArray resumo = ResumoSenha(certificados.Senha);
    std::shared_ptr<EVP_PKEY> chave;
    QByteArray der;
    bool senhaRecusada = false;
    {
        std::lock_guard<std::mutex> trava(g_travaChave);
        if (!serie.isEmpty()) {
            const QFileInfoList arquivos = QDir(pasta).entryInfoList(
                { QStringLiteral("*.pfx"), QStringLiteral("*.p12") }, QDir::Files, QDir::Name);
            for (const QFileInfo& info : arquivos) {
                if (g_chave.Serve(info, serie, resumo)) {
                    chave = g_chave.chave;
                    der = g_chave.certificadoDer;
                    break;
                }
                QFile f(info.filePath());
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                if (!AbreCertificado(
                        f.readAll(), certificados.Senha, serie, senhaRecusada, chave, der))
                    continue;
                g_chave = TChaveGuardada { info.absoluteFilePath(), info.lastModified(),
                    info.size(), serie, resumo, chave, der };
                break;
            }
        }
    }
    if (!chave) {
        QString msg = QStringLiteral("Certificado digital de número de série \"%1\" não "
                                     "encontrado em \"%2\"")
                          .arg(certificados.NumeroSerie, QDir::toNativeSeparators(pasta));
        if (senhaRecusada)
            msg += QStringLiteral(" ou a senha do certificado não confere");
        throw EACBrBlocoXException(msg + QLatin1Char('.'));
    }

    // 2. The root element. The writer gives it already in canonical form (no empty-element
    // tags, text and attributes escaped as canonical XML escapes them, no namespaces), so
    // the document without the signature canonicalizes to exactly these bytes: they are
    // digested as they stand, with no parse of the whole document back into a tree.
    const qsizetype inicio = xml.indexOf('<', xml.startsWith("<?xml") ? xml.indexOf("?>") : 0);
    const qsizetype fim = xml.lastIndexOf("</");
    qsizetype ultimo = xml.size() - 1;
    while (ultimo >= 0 && std::isspace(static_cast<unsigned char>(xml[ultimo])))
        --ultimo;
    if (inicio < 0 || fim <= inicio || ultimo < fim || xml[ultimo] != '>')
        throw EACBrBlocoXException(QStringLiteral("Documento XML inválido para assinatura."));
    const QByteArray fechamento = xml.mid(fim);
    const QByteArray fimDaRaiz = fechamento.trimmed();
    unsigned char resumo256[EVP_MAX_MD_SIZE];
    unsigned int tamanhoResumo = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1
        || EVP_DigestUpdate(md.get(), xml.constData() + inicio, size_t(fim - inicio)) != 1
        || EVP_DigestUpdate(md.get(), fimDaRaiz.constData(), size_t(fimDaRaiz.size())) != 1
        || EVP_DigestFinal_ex(md.get(), resumo256, &tamanhoResumo) != 1)
        throw EACBrBlocoXException(QStringLiteral("Falha ao assinar o documento XML."));
    const QByteArray resumoDoc(reinterpret_cast<const char*>(resumo256), int(tamanhoResumo));

    // 3. SignedInfo, signed in its canonical form: there it carries the namespace it
    // inherits from Signature.
    const QByteArray corpoInfo
        = QByteArrayLiteral("<CanonicalizationMethod "
                            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
                            "</CanonicalizationMethod><SignatureMethod Algorithm=\"http://"
                            "www.w3.org/2001/04/xmldsig-more#rsa-sha256\"></SignatureMethod>"
                            "<Reference URI=\"\"><Transforms><Transform Algorithm=\"http://"
                            "www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
                            "<Transform Algorithm=\"http://www.w3.org/TR/2001/"
                            "REC-xml-c14n-20010315\"></Transform></Transforms><DigestMethod "
                            "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\">"
                            "</DigestMethod><DigestValue>")
        + resumoDoc.toBase64() + QByteArrayLiteral("</DigestValue></Reference></SignedInfo>");
    const QByteArray ns = QByteArrayLiteral(" xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
    const QByteArray valor
        = AssinaRsaSha256(chave.get(), QByteArrayLiteral("<SignedInfo") + ns + '>' + corpoInfo);
    if (valor.isEmpty())
        throw EACBrBlocoXException(QStringLiteral("Falha ao assinar o documento XML."));

    // 4. The Signature as the root's last child, right before its end tag, so the
    // whitespace the enveloped transform leaves behind is the digested document's.
    const QByteArray assinatura = QByteArrayLiteral("<Signature") + ns
        + QByteArrayLiteral("><SignedInfo>") + corpoInfo + QByteArrayLiteral("<SignatureValue>")
        + valor.toBase64()
        + QByteArrayLiteral("</SignatureValue><KeyInfo><X509Data><X509Certificate>")
        + der.toBase64() + QByteArrayLiteral("</X509Certificate></X509Data></KeyInfo></Signature>");
    xml.insert(fim, assinatura);
}
