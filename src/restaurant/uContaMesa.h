// What a table's bill can hold: the widths of its printed lines, and the largest
// quantity and amount that still print on them.
#pragma once

#include <QString>

// The bill is printed on a 40-column receipt printer.
constexpr int kColunasConta = 40;

// The widest amount line is the total: "VALOR TOTAL DO PEDIDO  -> R$ " takes 29 columns
// and leaves 11 for the value, "99999999,99". An item, a unit price or a table's total
// above this cannot be printed on the bill.
constexpr double kMaiorValorConta = 99999999.99;
// The item line starts with the quantity ("9999,999", 8 columns) before "  UN:" and the
// description; whole units and kilograms alike.
constexpr double kMaiorQuantidadeConta = 9999.999;
// The same limit in the grams a bulk product is typed in.
constexpr double kMaiorGramasConta = 9999999;

// Money as the bill and its messages write it: "99.999.999,99".
QString TextoDinheiroConta(double valor);

// The text with every line (CR LF separated) at most kColunasConta wide: a longer line
// is broken at its last blank within the width (the blank dropped), or cut at the width
// when it has none there.
QString QuebraLinhasConta(const QString& texto);

// A quantity kept to the three decimals the bill prints, half a thousandth up, as typed
// (1,2345 is 1,235); so the printed quantity times the printed price is the amount.
double QuantidadeDaConta(double quant);
// Grams typed for a bulk product, kept to whole grams (1234,5 g is 1235 g), in kilograms.
double QuilosDeGramas(double gramas);
