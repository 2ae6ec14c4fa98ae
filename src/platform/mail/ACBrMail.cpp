// The mail component the NF-e component sends its documents through: server,
// port, security and retries.
#include "mail/ACBrMail.h"
