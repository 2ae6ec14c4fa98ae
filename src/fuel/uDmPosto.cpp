// The fuel-station data module: tanks, pumps, nozzles, fuelings and their totalizers,
// leftover volume, losses, pump seals and the LMC book.
#include "fuel/uDmPosto.h"

TDmPosto* DmPosto = nullptr;

TDmPosto::TDmPosto() = default;

TDmPosto::~TDmPosto() = default;
