// The amount-in-words component; the module holds it with its currency words
// but no operation uses it.
#include "extenso/ACBrExtenso.h"
