// The table register's own check: a table number names one table, so that a number
// typed on the board or in a transfer is that table and no other.
#pragma once

#include <QString>

// The ID of a registered table other than `idMesa` whose number is `numero` (blanks
// around it and letter case aside); 0 when there is none. Database errors reach the
// caller.
int OutraMesaComNumero(const QString& numero, int idMesa);
