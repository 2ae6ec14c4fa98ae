// The SAT receipt printers (a report layout and an ESC/POS one): masks, QR
// code and the POS printer they print on.
#include "sat/ACBrSATExtrato.h"
