/*
 * Keeps one program-wide function that names a field on screen, falling back on the display label
 * when none is installed or it answers nothing.
 */
#include "db/CampoNaTela.h"

#include "db/DB.h"

namespace {

TApresentaCampo& Apresenta()
{
    static TApresentaCampo apresenta;
    return apresenta;
}

} // namespace

void DefineApresentaCampo(TApresentaCampo apresenta)
{
    Apresenta() = std::move(apresenta);
}

QString NomeDoCampoNaTela(const TField* field, bool foco)
{
    QString nome;
    if (Apresenta())
        nome = Apresenta()(field, foco);
    return nome.isEmpty() ? field->DisplayLabel() : nome;
}
