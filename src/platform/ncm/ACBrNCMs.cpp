// The NCM code component; the product registration adds its validation.
// Holds the proxy settings it is given.
#include "ncm/ACBrNCMs.h"

bool TACBrNCMs::Validar(const QString& codigo) const
{
    if (codigo.size() != 8)
        return false;
    for (const QChar c : codigo)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
