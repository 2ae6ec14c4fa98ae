// The PAF-ECF support object: the drawer, the X reading and the opening of the fiscal
// day, the fiscal coupon, the non-fiscal documents, programming, and the printer's
// journal files.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <cmath>
#include <functional>

namespace {

// The component is looked up again on each call, so DmAcBr and its ACBrECF1 must both exist before
// a method here runs.
TACBrECF& Ecf()
{
    return *DmAcBr->ACBrECF1;
}

constexpr int kModeloEpson = 13;

// An Exception carries its text as a QString and is tried first; any other std::exception offers
// only bytes, which are read as UTF-8.
QString Mensagem(const std::exception& erro)
{
    if (const auto* e = dynamic_cast<const Exception*>(&erro))
        return e->Message();
    return QString::fromUtf8(erro.what());
}

// What the printer shows before a coupon step, to tell afterwards whether the step took
// effect although the printer answered with an error (the Epson answers some steps so).
struct Antes {
    // Stays false when the model is not 13 or when the reading before the step threw; a failed
    // step then has nothing to be compared with and gives false.
    bool lido = false;
    TACBrECFEstado estado = TACBrECFEstado::estDesconhecido;
    int coo = 0;
    // Each step fills only the field that its own check compares; the others keep these defaults.
    double pago = 0;
};

// Runs one coupon step. Model 13 counts a failed step as done only when the printer,
// read again, shows it took effect; every other model gives false.
bool PassoCupom(int modelo, const std::function<void(Antes&)>& le,
    const std::function<void()>& passo, const std::function<bool(const Antes&)>& feito)
{
    Antes antes;
    // The reading has to come before the step, because the printer cannot report its earlier state
    // afterwards. If it fails, the step still runs.
    if (modelo == kModeloEpson) {
        try {
            le(antes);
            // Set only after le returns, so a reading that broke off halfway is not used as a
            // basis for comparison.
            antes.lido = true;
        } catch (const std::exception&) {
        }
    }
    // The step is sent once and never repeated here, so a payment that did register despite the
    // error is not entered twice. A step that returns normally counts as done without reading the
    // printer again.
    try {
        passo();
        return true;
    } catch (const std::exception&) {
        if (modelo != kModeloEpson || !antes.lido)
            return false;
        // The check talks to the printer as well and may throw in turn; the step then counts as
        // failed.
        try {
            return feito(antes);
        } catch (const std::exception&) {
            return false;
        }
    }
}

// Text as it reaches the printer, in its 8-bit code page.
QString Ansi(const QString& texto)
{
    // The result is a QString again, but holds only what the round trip through Windows-1252
    // yields.
    return FromWin1252(ToWin1252(texto));
}

} // namespace

void TFuncoesPAF::AbreGavetaDinheiro()
{
    try {
        if (!Ecf().GavetaAberta())
            Ecf().AbreGaveta();
    } catch (const std::exception&) {
        MessageDlg(
            QStringLiteral("Erro de cominucação com a impressora!!!"), TMsgDlgType::mtError, mbOK);
    }
}

void TFuncoesPAF::LeituraX(bool Arquivo, const QString& NomeArquivo)
{
    try {
        if (Arquivo)
            Ecf().LeituraXSerial(NomeArquivo);
        else
            Ecf().LeituraX();
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Falha de comunicação com ECF!"));
    }
}

void TFuncoesPAF::AbreJornadaFiscal(double pValor)
{
    // The X reading comes first: if it throws, neither the cash supply nor its record is made.
    try {
        Ecf().LeituraX();
        // With a zero or negative value the day opens with the X reading alone.
        if (pValor > 0) {
            Ecf().Suprimento(
                pValor, QString(), QStringLiteral("SUPRIMENTO"), QStringLiteral("DINHEIRO"));
            // Reached only once the supply has gone through, so a refused supply leaves no CN
            // record.
            GravaDadosDocECF(QStringLiteral("CN"), 0);
        }
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Erro ao comunicar com a impressora!"));
    }
}

bool TFuncoesPAF::AbreCupomFiscal()
{
    const bool aberto = PassoCupom(
        gModeloECF, [](Antes& a) { a.coo = Ecf().NumCupom().toInt(); },
        [] {
            // This CPF opens the coupon with no customer data. With any other, even an empty one,
            // the address is joined as in "Rua A,10-Centro".
            if (Trim(gClienteCupom.CPF) != QStringLiteral("11111111111"))
                Ecf().AbreCupom(gClienteCupom.CPF, gClienteCupom.Cliente,
                    gClienteCupom.Endereco + QLatin1Char(',') + gClienteCupom.Numero
                        + QLatin1Char('-') + gClienteCupom.Bairro);
            else
                Ecf().AbreCupom(QString(), QString(), QString());
        },
        [](const Antes& a) {
            // Both conditions are needed: the state alone could belong to a coupon that was
            // already open. With 120 read before, 121 and estVenda mean that this call opened it.
            return Ecf().Estado() == TACBrECFEstado::estVenda && Ecf().NumCupom().toInt() > a.coo;
        });
    // For model 13 no message appears, so the caller learns of the failure only from the result.
    if (!aberto && gModeloECF != kModeloEpson)
        MessageDlg(QStringLiteral("Erro ao abrir cupom fiscal. Verifique o ECF!"),
            TMsgDlgType::mtError, mbOK);
    return aberto;
}

bool TFuncoesPAF::ImprimeItemECF(const QString& pUnid, const QString& pEAN, const QString& pDesc,
    const QString& pAliq, const QString& /*pTipo*/, const QString& tipoDescAcre, double pQuant,
    double pVal, double pDesconto)
{
    try {
        // Items do not go through PassoCupom, so an error gives false for model 13 too.
        Ecf().VendeItem(pEAN, pDesc, pAliq, pQuant, pVal, pDesconto, pUnid, QStringLiteral("$"),
            tipoDescAcre, -1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::CancelarItemCupom(const QString& pItem)
{
    try {
        // The conversion sits inside the try, so an exception from it gives false just like one
        // from the printer.
        Ecf().CancelaItemVendido(StrToInt(pItem));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::IniciaFechamentoCupom(const QString& /*pTipo*/, const QString& pVal)
{
    return PassoCupom(
        gModeloECF, [](Antes& a) { a.estado = Ecf().Estado(); },
        [&pVal] { Ecf().SubtotalizaCupom(StrToFloat(pVal), QString()); },
        [](const Antes& a) {
            // Requiring estVenda beforehand keeps a coupon that was already in payment from
            // passing as subtotalled by this call.
            return a.estado == TACBrECFEstado::estVenda
                && Ecf().Estado() == TACBrECFEstado::estPagamento;
        });
}

bool TFuncoesPAF::RegistraFormaPagtoCupom(const QString& pFormaPag, double pVal)
{
    return PassoCupom(
        gModeloECF, [](Antes& a) { a.pago = Ecf().TotalPago(); },
        [&] { Ecf().EfetuaPagamento(pFormaPag, pVal, QString(), false); },
        [pVal](const Antes& a) {
            // Compared in whole cents, so binary fractions cannot spoil the test: with 10.00 paid
            // before and 5.50 now, the printer must show at least 1550.
            return std::llround(Ecf().TotalPago() * 100) >= std::llround((a.pago + pVal) * 100);
        });
}

bool TFuncoesPAF::TerminaFechamentoCupom(const QString& pMensagem)
{
    return PassoCupom(
        gModeloECF, [](Antes& a) { a.estado = Ecf().Estado(); },
        [&pMensagem] { Ecf().FechaCupom(Ansi(pMensagem)); },
        [](const Antes& a) {
            // The coupon counts as closed only if it went from payment to free; a printer that was
            // free beforehand proves nothing.
            return a.estado == TACBrECFEstado::estPagamento
                && Ecf().Estado() == TACBrECFEstado::estLivre;
        });
}

bool TFuncoesPAF::CancelaCupomECF()
{
    try {
        Ecf().CancelaCupom();
        return true;
    } catch (const std::exception&) {
        MessageDlg(
            QStringLiteral("Erro ao comunicar com a impressora!"), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
}

bool TFuncoesPAF::AbreCupomNaoFiscalECF(
    int pTipoRel, const QString& pFormaPag, const QString& pCOO, double pValor)
{
    // Type 0 opens a document linked to coupon pCOO, type 1 a management report, whose index falls
    // back to 0 when gIndiceGerencial is below 1. There is no try here, so a printer error reaches
    // the caller as an exception, not as false.
    if (pTipoRel == 0)
        Ecf().AbreCupomVinculado(pCOO, pFormaPag, pValor);
    else if (pTipoRel == 1)
        Ecf().AbreRelatorioGerencial(gIndiceGerencial >= 1 ? gIndiceGerencial : 0);
    return true;
}

bool TFuncoesPAF::ImprimeLinhaDocNaoFiscalECF(int pTipoRel, const QString& pTexto)
{
    try {
        // pTipoRel must match the one used at opening, as it selects the kind of line sent.
        if (pTipoRel == 0)
            Ecf().LinhaCupomVinculado(Ansi(pTexto));
        else if (pTipoRel == 1)
            Ecf().LinhaRelatorioGerencial(Ansi(pTexto));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::FechaCupomNaoFiscalECF()
{
    try {
        // One call closes both kinds of document, which is why no type is passed.
        Ecf().FechaRelatorio();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TFuncoesPAF::CancelarCupomNaoFiscal()
{
    Ecf().CancelaNaoFiscal();
}

void TFuncoesPAF::AdicionarAliquotaECF(const QString& pAliq, int /*pTipo*/)
{
    try {
        Ecf().ProgramaAliquota(StrToFloat(pAliq), QLatin1Char('T'), QString());
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao cadastrar aliquota!!!"), TMsgDlgType::mtWarning, mbOK);
    }
}

void TFuncoesPAF::AdicionarFormaPagtoECF(const QString& pFormaPag)
{
    try {
        Ecf().ProgramaFormaPagamento(pFormaPag, true, QString());
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao cadastrar aliquota!!!"), TMsgDlgType::mtWarning, mbOK);
    }
}

bool TFuncoesPAF::EspelhoMFD(const QString& pArquivo, const QString& pInicio, const QString& pFim,
    TDateTime pDatai, TDateTime pDataf, bool pinterval)
{
    try {
        // pinterval selects by date and leaves pInicio and pFim unread; otherwise those two are
        // converted to whole numbers and the dates are ignored. floor drops the time of day:
        // 45000.75 becomes 45000.
        if (pinterval)
            Ecf().PafMF_MFD_Espelho(TDateTime(std::floor(pDatai.Value())),
                TDateTime(std::floor(pDataf.Value())), pArquivo);
        else
            Ecf().PafMF_MFD_Espelho(StrToInt(pInicio), StrToInt(pFim), pArquivo);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::ArqAC1704(const QString& pArquivo, const QString& pInicio, const QString& pFim,
    TDateTime pDatai, TDateTime pDataf, bool pinterval)
{
    try {
        // The range is chosen as in EspelhoMFD, but a failure here also shows the exception's
        // text.
        if (pinterval)
            Ecf().PafMF_MFD_Cotepe1704(TDateTime(std::floor(pDatai.Value())),
                TDateTime(std::floor(pDataf.Value())), pArquivo);
        else
            Ecf().PafMF_MFD_Cotepe1704(StrToInt(pInicio), StrToInt(pFim), pArquivo);
        return true;
    } catch (const std::exception& erro) {
        ShowMessage(Mensagem(erro));
        return false;
    }
}

bool TFuncoesPAF::ArquivoMFD(const QString& pArquivo)
{
    try {
        Ecf().PafMF_ArqMFD_Binario(pArquivo, TDateTime(), TDateTime(), true);
        return true;
    } catch (const std::exception& erro) {
        ShowMessage(Mensagem(erro));
        return false;
    }
}
