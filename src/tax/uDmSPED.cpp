// The tax-file settings module: the SPED and EFD-Contribuicoes settings kept in
// config.ini and the data the tax files are written from.
#include "tax/uDmSPED.h"

TDmSPED* DmSPED = nullptr;

TDmSPED::TDmSPED() = default;

TDmSPED::~TDmSPED() = default;
