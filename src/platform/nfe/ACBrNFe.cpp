// The NF-e/NFC-e component with the design-time settings the fiscal module gives
// it; the issuing operations add the document work.
#include "nfe/ACBrNFe.h"

TACBrNFe::TACBrNFe()
    : m_notasFiscais(*this)
{
}
