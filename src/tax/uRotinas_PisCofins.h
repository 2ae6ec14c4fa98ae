// The EFD-Contribuicoes builder: fills the SPED PIS/COFINS component register by
// register from the database for one period.
#pragma once

class TSPED_PC {
public:
    // CrieInstancia: every field starts zero, empty or false.
    TSPED_PC();
    // DestruaInstancia.
    ~TSPED_PC();
    TSPED_PC(const TSPED_PC&) = delete;
    TSPED_PC& operator=(const TSPED_PC&) = delete;
};
