// The EFD ICMS/IPI builder: fills the SPED fiscal component register by register
// from the database for one period.
#pragma once

class TSPED_EFD {
public:
    // CrieInstancia: every field starts zero, empty or false.
    TSPED_EFD();
    // DestruaInstancia.
    ~TSPED_EFD();
    TSPED_EFD(const TSPED_EFD&) = delete;
    TSPED_EFD& operator=(const TSPED_EFD&) = delete;
};
