// The 44-digit access key of an electronic invoice and its modulo-11 check digit.
#pragma once

#include <QDate>
#include <QString>

// Check digit of a string of digits: weights 2 to 9 from the right, repeating;
// remainder 0 or 1 gives 0, any other remainder r gives 11 - r.
int Modulo11(const QString& digitos);

// The key: state code (2), year and month (AAMM), emitter CNPJ (14), model (2),
// series (3), number (9), emission form (1), code (8) and check digit.
// Non-digits in the CNPJ are dropped; a field longer than its width raises.
QString GerarChaveAcesso(int cUF, const QDate& emissao, const QString& cnpj, int modelo, int serie,
    int numero, int tpEmis, int codigo);
