// The EFD-Contribuicoes builder: fills the SPED PIS/COFINS component register by
// register from the database for one period.
#include "tax/uRotinas_PisCofins.h"

TSPED_PC::TSPED_PC() = default;

TSPED_PC::~TSPED_PC() = default;
