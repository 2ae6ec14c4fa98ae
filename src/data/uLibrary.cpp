// The utility unit: process-wide state and small shared routines.
#include "data/uLibrary.h"
