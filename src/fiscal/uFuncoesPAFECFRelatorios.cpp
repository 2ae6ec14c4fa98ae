// The PAF-ECF support object: the printer's rate table that the PAF-ECF report file
// reads the totalizer of each taxed item from.
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "ecf/ACBrECF.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"

#include <utility>

void TFuncoesPAF::RetornaIndiceAliquota(TClientDataSet* CdsTotalizador)
{
    const auto acrescenta = [CdsTotalizador](const QString& totalizador, double aliquota) {
        // The table holds each rate once: a rate the printer has programmed twice keeps
        // the totalizer it was first found in.
        if (CdsTotalizador->Locate(QStringLiteral("ALIQUOTA"), QVariant(aliquota)))
            return;
        CdsTotalizador->Append();
        CdsTotalizador->FieldByName(QStringLiteral("TOTALIZADOR"))->SetAsString(totalizador);
        CdsTotalizador->FieldByName(QStringLiteral("ALIQUOTA"))->SetAsFloat(aliquota);
        CdsTotalizador->Post();
    };

    if (sControleECFAtivo == 0) {
        TACBrECF& ecf = *DmAcBr->ACBrECF1;
        ecf.LerTotaisAliquota();
        for (const TACBrECFAliquota& a : ecf.Aliquotas())
            acrescenta(CompletaZerosEsquerda(a.Indice, 2), a.Aliquota);
        return;
    }
    const std::pair<const char*, double> fixas[]
        = { { "01", 7 }, { "02", 12 }, { "03", 17 }, { "04", 18 }, { "05", 25 }, { "06", 7.6 } };
    for (const auto& [totalizador, aliquota] : fixas)
        acrescenta(QLatin1String(totalizador), aliquota);
}
