// The EFD ICMS/IPI builder: fills the SPED fiscal component register by register
// from the database for one period.
#include "tax/uRotinas_EFD.h"

TSPED_EFD::TSPED_EFD() = default;

TSPED_EFD::~TSPED_EFD() = default;
