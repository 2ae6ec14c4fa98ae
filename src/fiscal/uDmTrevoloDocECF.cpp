// Fiscal-document control of the shared data module: the controledocecf dataset that
// the PAF-ECF support object logs every printed document into, and its openers.
#include "data/uDmTrevolo.h"

void TDmTrevolo::MontaDocECF()
{
    LigaTriplo(QryControleDoc.get(), DspControleDoc.get(), CdsControleDoc.get(),
        QStringLiteral("CONTROLEDOCECF"),
        { QStringLiteral("select * from controledocecf where controledocecf.data between "
                         ":pDatai and :pDataf and controledocecf.caixa = :pCaixa") });
    TClientDataSet* cds = CdsControleDoc.get();
    Chave(cds, QStringLiteral("ID"));
    cds->AddField(QStringLiteral("COO"), ftInteger);
    cds->AddField(QStringLiteral("GNF"), ftInteger);
    cds->AddField(QStringLiteral("GRG"), ftInteger);
    cds->AddField(QStringLiteral("CDC"), ftInteger);
    cds->AddField(QStringLiteral("SIGLA"), ftString, 2);
    cds->AddField(QStringLiteral("DATA"), ftTimeStamp);
    cds->AddField(QStringLiteral("HORA"), ftTimeStamp);
    cds->AddField(QStringLiteral("CAIXA"), ftString, 4);
    cds->AddField(QStringLiteral("IDEMPRESA"), ftInteger)->SetRequired(true);
    cds->AddField(QStringLiteral("MD5REGISTRO"), ftString, 32);
    cds->Params()->CreateParam(ftTimeStamp, QStringLiteral("pDatai"));
    cds->Params()->CreateParam(ftTimeStamp, QStringLiteral("pDataf"));
    cds->Params()->CreateParam(ftString, QStringLiteral("pCaixa"));
}

bool TDmTrevolo::Dados_DocECF(int pID)
{
    return Reabre(CdsControleDoc.get(), QryControleDoc.get(),
        { QStringLiteral("select * from controledocecf"),
            QStringLiteral("where controledocecf.id = :pID") },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}
