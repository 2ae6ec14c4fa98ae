// The file-signature component: appends to a file the EAD line, an RSA signature of
// everything before it, with the key the owner supplies.
#pragma once

#include "rtl/SysUtils.h"

#include <QString>
#include <functional>

// A file that cannot be signed: no key, a key that is not an RSA private key, a file
// that cannot be read or written.
class EACBrEADErro : public Exception {
public:
    using Exception::Exception;
};

class TACBrEAD {
public:
    TACBrEAD() = default;
    TACBrEAD(const TACBrEAD&) = delete;
    TACBrEAD& operator=(const TACBrEAD&) = delete;

    // Fills `chave` with the private key in PEM text.
    std::function<void(QString& chave)> OnGetChavePrivada;

    // Appends "EAD" + the signature in upper-case hex + CR LF. The signature is RSA
    // PKCS#1 v1.5 over the MD5 of the file's bytes before the EAD line (a last line
    // without a line break gets CR LF first, and that is signed too). An EAD line
    // already there is left alone and signed like any other line. The key comes from
    // OnGetChavePrivada; when that gives nothing, from ArquivoChavePadrao(). Raises
    // EACBrEADErro without touching the file when there is no usable key.
    void AssinarArquivoComEAD(const QString& arquivo);

    // "ChavePrivadaEAD.pem" in the executable's folder.
    static QString ArquivoChavePadrao();
private:
    // The hex signature of `dados` with the PEM key `chavePEM` (what the EAD line
    // carries after "EAD").
    static QString CalcularEAD(const QByteArray& dados, const QString& chavePEM);
    QString ChavePrivada() const;
};
