// The tax-file settings module: the SPED and EFD-Contribuicoes settings kept in
// config.ini and the data the tax files are written from.
#pragma once

class TDmSPED {
public:
    TDmSPED();
    ~TDmSPED();
    TDmSPED(const TDmSPED&) = delete;
    TDmSPED& operator=(const TDmSPED&) = delete;
};

// Created last at start-up; freed first when the program ends.
extern TDmSPED* DmSPED;
