// The A1 certificate that signs the documents and opens the secure connections:
// a PKCS#12 file of the certificate folder, chosen by its serial number.
#include "dfe/DFeCertificado.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

// Finds, in a folder of PKCS#12 files, the one whose certificate carries a given serial and hands
// back its bytes with the password that opened it. The settings overload gathers folder, serial
// and passwords for the folder search, which takes the files in name order and tries the passwords
// on each through LerPkcs12. Both the wanted serial and the ones read pass through
// NormalizarNumeroSerie, so they compare as plain text. Files that cannot be read are skipped, and
// the search complains of them only after the whole folder is done; an expired match raises at
// once.
QString NormalizarNumeroSerie(const QString& serie)
{
    QString hex;
    for (const QChar c : serie)
        if (c.isLetterOrNumber())
            hex += c.toUpper();
    // One character is left standing, so a serial of zeros stays "0". "00:0a:1F" has become
    // "000A1F" by now and ends as "A1F".
    while (hex.size() > 1 && hex.startsWith(QLatin1Char('0')))
        hex.remove(0, 1);
    return hex;
}

namespace {

// To be used only after LerPkcs12 returned Lido: `serie` is already filled when the date fails to
// convert.
struct Leitura {
    QString serie;
    QDateTime validade;
};

enum class TResultadoLeitura { Lido, NaoLido, SenhaRecusada };

// The serial and end of validity of the certificate in a PKCS#12; NaoLido when the
// file is no PKCS#12 with a certificate and key, SenhaRecusada when its integrity
// check does not accept the password.
TResultadoLeitura LerPkcs12(const QByteArray& dados, const QString& senha, Leitura& leitura)
{
    // d2i_PKCS12 moves the pointer it is given past what it read, so it gets this copy.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.constData());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        d2i_PKCS12(nullptr, &p, dados.size()), &PKCS12_free);
    if (!p12)
        return TResultadoLeitura::NaoLido;
    const QByteArray senhaUtf8 = senha.toUtf8();
    // As PKCS12_parse does: an empty password may have been written as none at all.
    if (PKCS12_mac_present(p12.get())
        && PKCS12_verify_mac(p12.get(), senhaUtf8.constData(), -1) != 1
        && !(senhaUtf8.isEmpty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1))
        return TResultadoLeitura::SenhaRecusada;
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const bool ok = PKCS12_parse(p12.get(), senhaUtf8.constData(), &chave, &cert, &cadeia) == 1;
    // The guards take over key and certificate before the result is tested, so each return below
    // frees them; both free functions accept null.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> guardaChave(chave, &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> guardaCert(cert, &X509_free);
    sk_X509_pop_free(cadeia, X509_free);
    // PKCS12_parse can succeed on a file that has a certificate but no key, hence the test of both
    // pointers.
    if (!ok || !cert || !chave)
        return TResultadoLeitura::NaoLido;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr), &BN_free);
    // The text belongs to OpenSSL's allocator and has to go back through OPENSSL_free once copied.
    char* hex = bn ? BN_bn2hex(bn.get()) : nullptr;
    if (!hex)
        return TResultadoLeitura::NaoLido;
    leitura.serie = NormalizarNumeroSerie(QString::fromLatin1(hex));
    OPENSSL_free(hex);
    struct tm fim { };
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &fim) != 1)
        return TResultadoLeitura::NaoLido;
    // struct tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 11 is December
    // 2025.
    leitura.validade = QDateTime(QDate(fim.tm_year + 1900, fim.tm_mon + 1, fim.tm_mday),
        QTime(fim.tm_hour, fim.tm_min, fim.tm_sec), QTimeZone::utc());
    return TResultadoLeitura::Lido;
}

} // namespace

TDFeCertificado CarregarCertificado(const QString& pasta, const QString& numeroSerie,
    const QStringList& senhas, const QDateTime& agora)
{
    const QString procurado = NormalizarNumeroSerie(numeroSerie);
    const QStringList arquivos
        = QDir(pasta).entryList({ QStringLiteral("*.pfx"), QStringLiteral("*.p12"),
                                    QStringLiteral("*.PFX"), QStringLiteral("*.P12") },
            QDir::Files, QDir::Name);
    bool senhaRecusada = false;
    for (const QString& nome : arquivos) {
        // An empty serial matches no file and ends in the "não encontrado" error.
        if (procurado.isEmpty())
            break;
        QFile arquivo(QDir(pasta).filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        const QByteArray dados = arquivo.readAll();
        Leitura leitura;
        QString senhaLida;
        bool recusada = false;
        bool lido = false;
        for (const QString& senha : senhas) {
            const TResultadoLeitura r = LerPkcs12(dados, senha, leitura);
            if (r == TResultadoLeitura::Lido) {
                lido = true;
                senhaLida = senha;
                break;
            }
            // A refusal counts only if no other password opens the file: when the first is refused
            // and the second works, `recusada` never reaches `senhaRecusada`.
            recusada = recusada || r == TResultadoLeitura::SenhaRecusada;
        }
        if (!lido) {
            senhaRecusada = senhaRecusada || recusada;
            continue;
        }
        // Compared before the validity, so an expired certificate of another serial does not stop
        // the search.
        if (leitura.serie != procurado)
            continue;
        if (agora > leitura.validade)
            throw EACBrDFeException(
                QStringLiteral("Certificado com número de série %1 vencido em %2")
                    .arg(numeroSerie, leitura.validade.toString(QStringLiteral("dd/MM/yyyy"))));
        return { arquivo.fileName(), dados, senhaLida, leitura.serie, leitura.validade };
    }
    // The file of the serial may be one the password did not open: that is what the
    // user has to put right, not a missing certificate.
    if (senhaRecusada)
        throw EACBrDFeException(
            QStringLiteral("Certificado com número de série %1: senha do certificado incorreta")
                .arg(numeroSerie));
    throw EACBrDFeException(
        QStringLiteral("Certificado com número de série %1 não encontrado").arg(numeroSerie));
}

QString PastaCertificados(const TDFeCertificados& certificados)
{
    return certificados.PastaCertificados.isEmpty()
        ? QDir(ExeDir()).filePath(QStringLiteral("Certificados"))
        : certificados.PastaCertificados;
}

TDFeCertificado CarregarCertificado(const TDFeCertificados& certificados, const QDateTime& agora)
{
    QStringList senhas { QString::fromLatin1(certificados.Senha) };
    const QString senhaArquivo = QString::fromLatin1(certificados.SenhaArquivo);
    // The same password twice could open nothing more, so it is tried once.
    if (!senhas.contains(senhaArquivo))
        senhas.append(senhaArquivo);
    return CarregarCertificado(
        PastaCertificados(certificados), certificados.NumeroSerie, senhas, agora);
}
