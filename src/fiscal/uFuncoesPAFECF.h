// The PAF-ECF support unit: the fiscal-printer support object and the text helpers
// the receipt printouts share.
#pragma once

#include <QString>

// ---------------------------------------------------------------------------
// Text for receipt printers
// ---------------------------------------------------------------------------

// Replaces the accented letters of the unit's letter table by plain ones (ê, î, û and
// the other letters not in the table stay as they are) and, when `RemoveEspeciais` is
// set, deletes the characters of the special-character list. Case-sensitive; `Texto`
// itself is left untouched.
QString RemoveAcentos(const QString& Texto, bool RemoveEspeciais);
