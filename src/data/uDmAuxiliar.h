// The auxiliary data module: generic datasets (a command-text provider with its client
// datasets, a scratch query, in-memory work lists) and the pharmacy-benefit component.
#pragma once

class TDmAuxiliar {
public:
    TDmAuxiliar();
    ~TDmAuxiliar();
    TDmAuxiliar(const TDmAuxiliar&) = delete;
    TDmAuxiliar& operator=(const TDmAuxiliar&) = delete;
};

// Created third at start-up, once the connection is open; freed when the program ends.
extern TDmAuxiliar* DmAuxiliar;
