// The auxiliary data module: generic datasets (a command-text provider with its client
// datasets, a scratch query, in-memory work lists) and the pharmacy-benefit component.
#include "data/uDmAuxiliar.h"

TDmAuxiliar* DmAuxiliar = nullptr;

TDmAuxiliar::TDmAuxiliar() = default;

TDmAuxiliar::~TDmAuxiliar() = default;
