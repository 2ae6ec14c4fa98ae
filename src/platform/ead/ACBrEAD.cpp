// The file-signature component: appends to a file the EAD line, an RSA signature of
// everything before it, with the key the owner supplies.
#include "ead/ACBrEAD.h"

#include "rtl/GravaArquivo.h"

#include <QFile>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct LiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaContexto {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

QString TACBrEAD::ArquivoChavePadrao()
{
    return ExeDir() + QStringLiteral("ChavePrivadaEAD.pem");
}

QString TACBrEAD::ChavePrivada() const
{
    QString chave;
    if (OnGetChavePrivada)
        OnGetChavePrivada(chave);
    if (!chave.trimmed().isEmpty())
        return chave;
    QFile arquivo(ArquivoChavePadrao());
    if (arquivo.open(QIODevice::ReadOnly))
        chave = QString::fromLatin1(arquivo.readAll());
    if (chave.trimmed().isEmpty())
        throw EACBrEADErro(QStringLiteral("Chave privada não informada"));
    return chave;
}

QString TACBrEAD::CalcularEAD(const QByteArray& dados, const QString& chavePEM)
{
    const QByteArray pem = chavePEM.toLatin1();
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    std::unique_ptr<EVP_PKEY, LiberaChave> chave(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Only RSA: the verifier of the list knows no other kind of signature.
    if (!chave || EVP_PKEY_get_base_id(chave.get()) != EVP_PKEY_RSA)
        throw EACBrEADErro(QStringLiteral("Chave privada RSA inválida"));
    std::unique_ptr<EVP_MD_CTX, LiberaContexto> ctx(EVP_MD_CTX_new());
    size_t tamanho = 0;
    // RSA keys sign with PKCS#1 v1.5 padding unless told otherwise.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_md5(), nullptr, chave.get()) != 1
        || EVP_DigestSignUpdate(ctx.get(), dados.constData(), size_t(dados.size())) != 1
        || EVP_DigestSignFinal(ctx.get(), nullptr, &tamanho) != 1)
        throw EACBrEADErro(QStringLiteral("Falha ao assinar com a chave privada"));
    QByteArray assinatura(qsizetype(tamanho), '\0');
    if (EVP_DigestSignFinal(
            ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho)
        != 1)
        throw EACBrEADErro(QStringLiteral("Falha ao assinar com a chave privada"));
    assinatura.resize(qsizetype(tamanho));
    return QString::fromLatin1(assinatura.toHex().toUpper());
}

void TACBrEAD::AssinarArquivoComEAD(const QString& arquivo)
{
    const QString chave = ChavePrivada();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EACBrEADErro(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                               .arg(arquivo, f.errorString()));
    QByteArray dados = f.readAll();
    f.close();
    if (!dados.isEmpty() && !dados.endsWith('\n'))
        dados += "\r\n";
    // Computed before anything is written, so a bad key leaves the file as it was; the
    // signed file then replaces the unsigned one whole, never half an EAD line.
    dados += "EAD" + CalcularEAD(dados, chave).toLatin1() + "\r\n";
    try {
        GravaArquivoInteiro(arquivo, dados);
    } catch (const EInOutError& e) {
        throw EACBrEADErro(QStringLiteral("Não foi possível gravar a assinatura. ") + e.Message());
    }
}
