// The bank-slip component and its printer; the module holds them, linked to
// each other, but no operation uses them.
#include "boleto/ACBrBoleto.h"
