// The SAT CF-e component: its design-time settings and the two requests it makes
// to its owner (activation code, software-house signature) as 8-bit text.
#include "sat/ACBrSAT.h"
