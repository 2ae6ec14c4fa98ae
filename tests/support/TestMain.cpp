// Shared pieces of every test binary.
#include "support/TestMain.h"
