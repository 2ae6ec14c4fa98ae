// The Sintegra file component: validator version and optional records. The
// Sintegra feeder adds the record lists.
#include "sintegra/ACBrSintegra.h"
