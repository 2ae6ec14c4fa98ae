// The NFC-e receipt printer: print settings the fiscal module gives it; the
// issuing operations print through it.
#include "nfe/ACBrNFeDANFCeFortes.h"

void TACBrNFeDANFCeFortes::ImprimirDANFE(const TNFe&) { }
