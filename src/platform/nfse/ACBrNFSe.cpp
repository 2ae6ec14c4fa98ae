// The NFS-e component and its document printer: settings the fiscal module
// gives them; the NFS-e settings operations add the rest.
#include "nfse/ACBrNFSe.h"
