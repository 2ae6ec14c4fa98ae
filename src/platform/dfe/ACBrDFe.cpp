// Settings shared by the electronic fiscal document components (NF-e, NFS-e,
// Bloco X, CT-e) and by their document printers.
#include "dfe/ACBrDFe.h"
