// The NF-e/NFC-e component with the design-time settings the fiscal module gives
// it; the issuing operations add the document work.
#include "nfe/ACBrNFe.h"

#include <QDir>

TACBrNFe::TACBrNFe()
    : m_notasFiscais(*this)
{
}

TNFeEnderecos TACBrNFe::EnderecosWebServices() const
{
    return LerEnderecosWebServices(QDir(ExeDir()).filePath(QStringLiteral("NFeWebServices.ini")),
        UF(), Ambiente(), FormaEmissao());
}
