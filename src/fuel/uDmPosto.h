// The fuel-station data module: tanks, pumps, nozzles, fuelings and their totalizers,
// leftover volume, losses, pump seals and the LMC book.
#pragma once

class TDmPosto {
public:
    TDmPosto();
    ~TDmPosto();
    TDmPosto(const TDmPosto&) = delete;
    TDmPosto& operator=(const TDmPosto&) = delete;
};

// Created at start-up after the shared data module; freed when the program ends.
extern TDmPosto* DmPosto;
