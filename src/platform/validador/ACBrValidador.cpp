// The document validator component (GTIN, state registration ...): the
// document kind and the characters it ignores. The callers add the checks.
#include "validador/ACBrValidador.h"
