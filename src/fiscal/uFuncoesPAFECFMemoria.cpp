// The PAF-ECF support object: the fiscal printer's fiscal-memory reading of the PAF-ECF
// menu, printed or written to a file.
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"

void TFuncoesPAF::MemoriaFiscal(const QString& pInicio, const QString& pFim, TDateTime pDatai,
    TDateTime pDataf, bool pTipo, bool pInterval, bool pTipoLeitura, const QString& pNomeArq)
{
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    if (pInterval) {
        if (pTipo)
            ecf.LeituraMemoriaFiscalSerial(pDatai, pDataf, pNomeArq, pTipoLeitura);
        else
            ecf.LeituraMemoriaFiscal(pDatai, pDataf, pTipoLeitura);
        return;
    }
    const int inicio = StrToInt(pInicio);
    const int fim = StrToInt(pFim);
    if (pTipo)
        ecf.LeituraMemoriaFiscalSerial(inicio, fim, pNomeArq, pTipoLeitura);
    else
        ecf.LeituraMemoriaFiscal(inicio, fim, pTipoLeitura);
}
