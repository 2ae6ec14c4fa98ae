// The NCM code component; the product registration adds its validation.
// Holds the proxy settings it is given.
#include "ncm/ACBrNCMs.h"
