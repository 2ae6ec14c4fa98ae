// The file-signature component. It holds no key of its own: the key is asked
// for through OnGetChavePrivada each time a file is signed.
#pragma once

#include <QString>
#include <functional>

class TACBrEAD {
public:
    TACBrEAD() = default;
    TACBrEAD(const TACBrEAD&) = delete;
    TACBrEAD& operator=(const TACBrEAD&) = delete;

    // Appends the EAD signature line to the file `arquivo`.
    void AssinarArquivoComEAD(const QString& arquivo);

    // Fills `chave` with the private key in PEM text.
    std::function<void(QString& chave)> OnGetChavePrivada;
};
