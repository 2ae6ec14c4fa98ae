// The cash registers of the shared data module: after a product is confirmed every
// register is flagged to fetch the products again.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"

void TDmTrevolo::GravaPDVNaoSincronizado()
{
    TSQLQuery qry;
    TDataSetProvider dsp;
    TClientDataSet cds;
    LigaTriplo(&qry, &dsp, &cds, QStringLiteral("DADOS_PDV"),
        { QStringLiteral("select dados_pdv.caixa, dados_pdv.sincronizado from dados_pdv") });
    TField* caixa = cds.AddField(QStringLiteral("CAIXA"), ftString, 3);
    caixa->SetRequired(true);
    caixa->SetInKey(true);
    cds.AddField(QStringLiteral("SINCRONIZADO"), ftString, 1);
    cds.Open();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        cds.Edit();
        cds.FieldByName(QStringLiteral("SINCRONIZADO"))->SetAsString(QStringLiteral("N"));
        GravaDados(&cds);
    }
}
