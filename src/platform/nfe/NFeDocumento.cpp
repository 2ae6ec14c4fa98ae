// The electronic invoice (NF-e model 55, NFC-e model 65) as the issuing code fills
// it: one struct per group of the layout, members named after its elements.
#include "nfe/NFeDocumento.h"

int TpEmisCodigo(TFormaEmissao forma)
{
    return static_cast<int>(forma) + 1;
}

bool TpEmisDeCodigo(int codigo, TFormaEmissao& forma)
{
    if (codigo < 1 || codigo > 9)
        return false;
    forma = static_cast<TFormaEmissao>(codigo - 1);
    return true;
}

QString ModeloDFCodigo(TModeloDF modelo)
{
    return modelo == TModeloDF::moNFCe ? QStringLiteral("65") : QStringLiteral("55");
}

QString VersaoDFTexto(TVersaoDF versao)
{
    switch (versao) {
    case TVersaoDF::ve200:
        return QStringLiteral("2.00");
    case TVersaoDF::ve300:
        return QStringLiteral("3.00");
    case TVersaoDF::ve310:
        break;
    }
    return QStringLiteral("3.10");
}
