// The file-signature component. It holds no key of its own: the key is asked
// for through OnGetChavePrivada each time a file is signed.
#include "ead/ACBrEAD.h"

#include "rtl/SysUtils.h"

// The signing itself is not built yet: a file asked to be signed is refused rather than
// left looking signed.
void TACBrEAD::AssinarArquivoComEAD(const QString& arquivo)
{
    throw Exception(QStringLiteral("Assinatura EAD não disponível: ") + arquivo);
}
