// The CT-e component; the module holds it with its web-service settings but no
// operation uses it.
#pragma once

#include "dfe/ACBrDFe.h"

class TACBrCTe : public TACBrDFe { };
