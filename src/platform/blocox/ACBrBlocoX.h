// The Bloco X component; the Bloco X files add its documents. Holds the
// web-service settings it is given.
#pragma once

#include "dfe/ACBrDFe.h"

class TACBrBlocoX : public TACBrDFe { };
