// The products module: the datasets of the products and of the registers that hang on
// them, their new-record defaults, the product save rules and the openers.
#pragma once

class TDmProdutos {
public:
    TDmProdutos();
    ~TDmProdutos();
    TDmProdutos(const TDmProdutos&) = delete;
    TDmProdutos& operator=(const TDmProdutos&) = delete;
};

// Created at start-up after the contacts module, freed when the program ends.
extern TDmProdutos* DmProdutos;
