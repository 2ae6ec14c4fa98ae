// The products module: the datasets of the products and of the registers that hang on
// them, their new-record defaults, the product save rules and the openers.
#include "data/uDmProdutos.h"

TDmProdutos* DmProdutos = nullptr;

TDmProdutos::TDmProdutos() = default;

TDmProdutos::~TDmProdutos() = default;
