// The PAF-ECF parameters report of the shared data module: the configuration the program
// runs under, printed on the fiscal printer.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "ecf/ACBrAAC.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"

void TDmTrevolo::Imprime_ParametrosPAFECF()
{
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    if (TACBrAAC* aac = ecf.AAC()) {
        ecf.PafMF_RelParametrosConfiguracao(aac->IdentPAF, 1);
        return;
    }
    Dados_Empresa(gIDEmpresa);
    const QString uf = CdsEmpresa->FieldByName(QStringLiteral("UF"))->AsString();
    // The state's code as stored: a lower-case code names no state with a profile.
    QString perfil = QStringLiteral("ND");
    if (uf == QLatin1String("GO") || uf == QLatin1String("RJ"))
        perfil = QStringLiteral("W");
    else if (uf == QLatin1String("MS"))
        perfil = QStringLiteral("V");
    else if (uf == QLatin1String("ES"))
        perfil = QStringLiteral("Y");
    PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceParametro);
    PAFECF->ImprimeRelatorioGerencial(QStringLiteral("UF: ") + uf);
    PAFECF->ImprimeRelatorioGerencial(QStringLiteral("PERFIL DE REQUISITO CONFIGURADO: ") + perfil);
    PAFECF->FechaRelatorioGerencial(0);
}
