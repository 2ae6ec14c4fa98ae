// Writes an electronic invoice as the layout's XML: schema element order, UTF-8,
// no whitespace between elements, "." decimals with the layout's places.
#pragma once

#include "nfe/NFeDocumento.h"

#include <QByteArray>

// Works out the access key (nfe.chave, nfe.ide.cDV) and returns the unsigned
// <NFe> document of the given layout version. The layout's texts admit no line
// breaks: each one (CR LF, LF or CR) is written as `quebraDeLinha`, and the printed
// document turns it back into a new line.
QByteArray GerarXMLNFe(
    TNFe& nfe, TVersaoDF versao, const QString& quebraDeLinha = QStringLiteral("|"));

// The digits of a text (CNPJ, CPF, CEP, phone as the layout wants them).
QString SoDigitos(const QString& texto);

// A Currency with exactly `casas` decimals (0 to 4), rounded half away from zero.
QString FormatarDecimal(Currency valor, int casas);
// A Currency with at least `minimo` and at most 4 decimals, trailing zeros beyond
// the minimum dropped: the exact value for elements that allow several places.
QString FormatarDecimalVariavel(Currency valor, int minimo);

// The value rounded half away from zero to `casas` decimals (0 to 4): the amount a
// document element of that many places carries.
Currency ArredondarDecimal(Currency valor, int casas);
// An item's gross value as the layout checks it: quantity times unit price, to the
// cent (rounded half away from zero).
Currency ValorBrutoItem(Currency quantidade, Currency unitario);
// The document's totals as the authority checks them: each amount of ICMSTot is the
// sum of the same amount of the items as the document writes it (to the cent, and
// only where the item's tax group carries it), and vNF is the gross products less
// discounts plus ST, freight, insurance, other expenses, import tax and IPI. The
// items carry no IPI or import tax group, so those totals are 0; vTotTrib is kept.
TNFeICMSTot TotaisDosItens(const TNFe& nfe);
