// The PAF-ECF support object: the operations the system runs on the fiscal printer.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

namespace {

// The unnamed namespace keeps this helper local to its source file, so another file can have an
// Ecf of its own without a clash when linking.
TACBrECF& Ecf()
{
    return *DmAcBr->ACBrECF1;
}

} // namespace

// Copies the configured global settings into the printer component and then activates it. False
// means that a step threw and the user has seen the message.
bool TFuncoesPAF::AbrePortaSerial()
{
    try {
        TACBrECF& ecf = Ecf();
        ecf.SetOperador(gCaixa);
        if (gModeloECF == 0) {
            MessageDlg(QStringLiteral("É necessário configurar uma impressora!"),
                TMsgDlgType::mtInformation, mbOK);
            if (Application)
                Application->Terminate();
        }
        ecf.SetModelo(static_cast<TACBrECFModelo>(gModeloECF));
        ecf.SetPorta(gPortaECF);
        // The Sweda keeps the serial settings it has.
        if (gModeloECF != static_cast<int>(TACBrECFModelo::ecfSweda)) {
            // The settings are changed on a copy and handed back with SetDevice, so device values
            // not assigned here stay as the component had them.
            TACBrECFDevice device = ecf.Device();
            device.Baud = gBaudRateECF;
            device.Data = gDataBitsECF;
            device.Parity = gParityECF;
            device.Stop = gStopBitsECF;
            device.HandShake = gHandShakingECF;
            device.HardFlow = gHardFlowECF;
            device.SoftFlow = gSoftFlowECF;
            ecf.SetDevice(device);
        }
        // Activation comes last because it opens the port with the model, port and serial settings
        // given above.
        ecf.Ativar();
        return true;
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao comunicar com ECF. Verifique o ECF!"),
            TMsgDlgType::mtError, mbOK);
        return false;
    }
}

void TFuncoesPAF::FechaPortaSerial()
{
    Ecf().Desativar();
}

// Zero or a negative amount does nothing, without a message. The CN row is logged after the
// printer took the withdrawal, so an exception from the printer leaves no row.
void TFuncoesPAF::EfetuaSangria(const QString& pValor)
{
    try {
        const double valor = StrToFloat(pValor);
        if (valor > 0) {
            Ecf().Sangria(valor, QString(), QStringLiteral("SANGRIA"), QStringLiteral("DINHEIRO"));
            GravaDadosDocECF(QStringLiteral("CN"), 0);
        }
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Falha de comunicação com ECF!"));
    }
}

// Follows the same rules as EfetuaSangria, for cash put into the drawer.
void TFuncoesPAF::EfetuaSuprimento(const QString& pValor)
{
    try {
        const double valor = StrToFloat(pValor);
        if (valor > 0) {
            Ecf().Suprimento(
                valor, QString(), QStringLiteral("SUPRIMENTO"), QStringLiteral("DINHEIRO"));
            GravaDadosDocECF(QStringLiteral("CN"), 0);
        }
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Falha de comunicação com ECF!"));
    }
}

void TFuncoesPAF::FecharAbreJornadaFiscal(TDateTime DataHora)
{
    try {
        Ecf().ReducaoZ(DataHora);
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Erro ao comunicar com a impressora!"));
    }
}

// Issues the reduction for a movement day other than today; today's has to go through the closing
// of the fiscal day.
void TFuncoesPAF::EmiteReducaoZ()
{
    // Both sides are reduced to calendar dates, so a time of day in either cannot make equal days
    // differ.
    if (Ecf().DataMovimento().ToQDate() == Date().ToQDate()) {
        MessageDlg(QStringLiteral(
                       "Para emitir a redução do dia, use a opção para fechar a Jornada Fiscal!"),
            TMsgDlgType::mtWarning, mbOK);
        // Abort raises a silent exception that stops the caller too. It stands outside the try
        // below, whose handler would otherwise catch it and report a communication error.
        Abort();
    }
    try {
        Ecf().ReducaoZ(TDateTime());
    } catch (const std::exception&) {
        MessageDlg(
            QStringLiteral("Erro ao comunicar com a impressora!"), TMsgDlgType::mtError, mbOK);
    }
}

// Removes all double quotes, not just an enclosing pair: a "b" c becomes a b c. The caller's text
// is left unchanged.
QString TFuncoesPAF::RemoveAspas(const QString& pTexto)
{
    QString texto = pTexto;
    texto.remove(QLatin1Char('"'));
    return texto;
}
