// The file-signature component. It holds no key of its own: the key is asked
// for through OnGetChavePrivada each time a file is signed.
#include "ead/ACBrEAD.h"
