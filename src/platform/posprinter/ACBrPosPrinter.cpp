// The POS (ESC/POS) printer component: QR code shape, spacing and cut. The SAT
// operations add the printing.
#include "posprinter/ACBrPosPrinter.h"
