// The PAF-ECF support object: the scale on the cash register's serial port, opened with
// the settings of section BALANCA, read and closed.
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"

bool TFuncoesPAF::AtivarBalancaCaixa()
{
    try {
        TACBrBAL& bal = *DmAcBr->ACBrBAL1;
        // The port's settings cannot change while it is open.
        if (bal.Ativo())
            bal.Desativar();
        bal.SetModelo(static_cast<TACBrBALModelo>(gModeloBal));
        TACBrBALDevice& device = bal.Device();
        device.SetHandShake(static_cast<TACBrHandShake>(gHandShake));
        device.SetParity(static_cast<TACBrSerialParity>(gParity));
        device.SetStop(static_cast<TACBrSerialStop>(gStopBits));
        device.SetData(gDataBits);
        device.SetBaud(gBaudRate);
        device.SetPorta(gPortaBal);
        bal.Ativar();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

double TFuncoesPAF::CapturarPesoBalanca()
{
    TACBrBAL& bal = *DmAcBr->ACBrBAL1;
    bal.LePeso(2000);
    return bal.UltimoPesoLido();
}

void TFuncoesPAF::FinalizaLeitura()
{
    DmAcBr->ACBrBAL1->Desativar();
}
