// The virtual fiscal printer's paper: how values and lines are laid out on its 48-column
// tape, shared by the files that print its documents.
#pragma once

#include "rtl/Currency.h"

#include <QString>
#include <QStringList>

// A value as the printer prints it, whatever the computer's regional settings:
// thousands by ".", `decimais` decimals after "," ("1.234,50").
QString ValorFita(Currency valor, int decimais = 2);
// `esquerda` and `direita` on one line of the tape, blanks between them; a text too
// long for the line is cut on the left part.
QString LinhaFita(const QString& esquerda, const QString& direita);
// A text centred on the tape.
QString CentroFita(const QString& texto);
// A full line of `c`.
QString TracoFita(QChar c = QLatin1Char('-'));
// One line of text as the printer lays it on the tape: trailing blanks dropped, a text
// wider than the paper wrapped onto as many lines as it takes, nothing lost.
QStringList QuebraFita(const QString& linha);
