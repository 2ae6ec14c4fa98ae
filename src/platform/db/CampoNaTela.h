// How a field is named to the user when it needs a value or refuses what was typed, and
// how it is brought before them. The dataset layer has no windows: it names a field by
// its display label and moves no focus until the widget layer, which knows the control
// that shows the field and the caption beside it, installs its own answer.
#pragma once

#include <QString>
#include <functional>

class TField;

// Returns the name the user sees for `field` ("" to use its display label); with
// `foco` set, also gives the keyboard to the control that shows it.
using TApresentaCampo = std::function<QString(const TField* field, bool foco)>;

void DefineApresentaCampo(TApresentaCampo apresenta);

// The field's name as the user sees it, and with `foco` its control takes the keyboard.
QString NomeDoCampoNaTela(const TField* field, bool foco = false);
