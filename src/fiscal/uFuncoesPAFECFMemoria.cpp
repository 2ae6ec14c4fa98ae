// The PAF-ECF support object: the fiscal printer's fiscal-memory reading of the PAF-ECF
// menu, printed or written to a file, and the fiscal memory's signed binary file.
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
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

// The menu's "MF" file is the fiscal memory itself: the journal (MFD) has a file of its
// own, and giving it again under this name would leave the fiscal memory out of what
// the auditor receives.
bool TFuncoesPAF::ArquivoMF(const QString& pArquivo)
{
    try {
        DmAcBr->ACBrECF1->PafMF_ArqMF_Binario(pArquivo, true);
        return true;
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
    }
    return false;
}
