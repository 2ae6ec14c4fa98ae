// The Bloco X component; the Bloco X files add its documents. Holds the
// web-service settings it is given.
#include "blocox/ACBrBlocoX.h"
