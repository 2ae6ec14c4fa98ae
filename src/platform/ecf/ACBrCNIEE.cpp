// The fiscal-printer registry table component; the module holds it but no
// operation uses it.
#include "ecf/ACBrCNIEE.h"
