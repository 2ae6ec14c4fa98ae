// The PAF identification component: who made the program and the authorisation it was
// given, held for the fiscal printer to print. Only linked to a printer by hand.
#pragma once

#include <QString>

struct TACBrAACIdentPAF {
    QString NumeroLaudo;
    QString VersaoER;
    QString RazaoSocial; // the developer
    QString CNPJ;
    QString NomePAF;
    QString VersaoPAF;
};

class TACBrAAC {
public:
    TACBrAACIdentPAF IdentPAF;
};
