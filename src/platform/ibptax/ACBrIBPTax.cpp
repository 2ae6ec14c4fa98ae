// The approximate-tax table component; the product import adds its reading.
// Holds the proxy settings it is given.
#include "ibptax/ACBrIBPTax.h"
