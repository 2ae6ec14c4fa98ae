// RSA keys made by the tests themselves and the check of an EAD signature line, so
// no key is ever shipped with the project.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace chave_ead {

struct LiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaContexto {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// A new RSA private key in PKCS#1 PEM text ("BEGIN RSA PRIVATE KEY").
inline QString GeraChavePEM(int bits = 1024)
{
    std::unique_ptr<EVP_PKEY, LiberaChave> chave(EVP_RSA_gen(static_cast<unsigned>(bits)));
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new(BIO_s_mem()));
    if (!chave || !bio
        || PEM_write_bio_PrivateKey_traditional(
               bio.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr)
            != 1)
        return QString();
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio.get(), &dados);
    return QString::fromLatin1(dados, tamanho);
}

// True when the file's last line is "EAD" + a hex signature that the public half of
// `chavePEM` verifies (RSA PKCS#1 v1.5, MD5) over every byte before that line.
inline bool VerificaEAD(const QByteArray& arquivo, const QString& chavePEM)
{
    if (!arquivo.endsWith("\r\n"))
        return false;
    // The last line's start: the hex signature itself may hold the letters "EAD".
    const qsizetype inicio = arquivo.lastIndexOf('\n', arquivo.size() - 3) + 1;
    if (arquivo.mid(inicio, 3) != "EAD")
        return false;
    const QByteArray hex = arquivo.mid(inicio + 3, arquivo.size() - inicio - 5);
    const QByteArray assinatura = QByteArray::fromHex(hex);
    if (hex.isEmpty() || assinatura.toHex().toUpper() != hex)
        return false;
    const QByteArray pem = chavePEM.toLatin1();
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    std::unique_ptr<EVP_PKEY, LiberaChave> chave(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_MD_CTX, LiberaContexto> ctx(EVP_MD_CTX_new());
    if (!chave || !ctx
        || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_md5(), nullptr, chave.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(),
               reinterpret_cast<const unsigned char*>(assinatura.constData()),
               size_t(assinatura.size()),
               reinterpret_cast<const unsigned char*>(arquivo.constData()), size_t(inicio))
        == 1;
}

} // namespace chave_ead
