// The CT-e component; the module holds it with its web-service settings but no
// operation uses it.
#include "cte/ACBrCTe.h"
