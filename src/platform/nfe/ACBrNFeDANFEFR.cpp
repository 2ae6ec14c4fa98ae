// The NF-e document printer (DANFE): print settings the fiscal module gives it;
// the issuing operations print through it.
#include "nfe/ACBrNFeDANFEFR.h"
