// The SPED file components (EFD ICMS/IPI and EFD-Contribuições): how they write
// their text files. The SPED builders add the registers.
#include "sped/ACBrSPED.h"
