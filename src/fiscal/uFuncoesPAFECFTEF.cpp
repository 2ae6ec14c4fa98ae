// The PAF-ECF support object: the TEF file exchange with the manager program (the
// request of each transaction kind, its sending, the check that the manager is up and
// its restart, and the confirmation, withdrawal and cancellation of a transaction).
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Classes.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString kPadraoWindows = QStringLiteral("C:\\Tef_Dial\\");
const QString kPadraoLocal = QStringLiteral("/Tef_Dial/");
const QString kRequisicaoTemp = QStringLiteral("IntPos.tmp");
const QString kRequisicao = QStringLiteral("IntPos.001");
const QString kStatus = QStringLiteral("INTPOS.STS");
const QString kFim = QStringLiteral("999-999 = 0");
const QString kGPDesativado
    = QStringLiteral("Gerenciador padrão desativado e será ativado automaticamente!");
const QString kErroAtivarGP
    = QStringLiteral("Erro ao ativar o GP automaticamente. Proceda a ativação manual!");

// A value as it goes into a request line: a CR or LF inside it would end the line there
// and let the rest pass for a field of its own.
QString Valor(const QString& valor)
{
    QString v = valor;
    v.remove(u'\r');
    v.remove(u'\n');
    return v;
}

QString Linha(const char* campo, const QString& valor)
{
    return QLatin1String(campo) + QStringLiteral(" = ") + Valor(valor);
}

// The payment number the answer of a cancellation is kept under while its receipt is
// printed and it is confirmed. No sale's payment has it: under a sale's number (or
// with every kept answer cleaned once it is printed) a cancellation would wipe out the
// kept answers of the order's other payments, still pending at the manager, before the
// recovery reaches them.
constexpr int kCancelamento = 0;

// The identification of a request: the time of day it was built.
QString HoraRequisicao()
{
    return FormatDateTime(QStringLiteral("hhnnss"), Now());
}

QString SomenteDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    return digitos;
}

// Field 210-084 of the SiTef client: the application and its version.
QString IdentificacaoSiTef(const QString& aplicacao, const QString& versao)
{
    return aplicacao.left(6) + SomenteDigitos(versao).left(2) + QStringLiteral("10");
}

} // namespace

bool TFuncoesPAF::ManagerDiscado() const
{
    return sTipoTef == 0 || sTipoTef == 2;
}

QString TFuncoesPAF::ArquivoTEF(const QString& pasta, const QString& nome)
{
    const QString exato = pasta + nome;
    if (FileExists(exato))
        return exato;
    const QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta + n;
    return exato;
}

void TFuncoesPAF::ApagaArquivoTEF(const QString& pasta, const QString& nome)
{
    // Every spelling of the name: the manager and the system do not agree on the case.
    const QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            DeleteFile(pasta + n);
}

QStringList TFuncoesPAF::LeArquivoTEF(const QString& arquivo)
{
    TStringList linhas;
    linhas.LoadFromFile(arquivo);
    return linhas.Items();
}

bool TFuncoesPAF::CampoTEF(const QString& linha, int& campo)
{
    // "NNN-NNN = value": a line damaged out of that form would hand its neighbour's or
    // a shifted value to the field its first digits name.
    static const QRegularExpression kCampo(QStringLiteral("^[0-9]{3}-[0-9]{3} = "));
    if (!kCampo.match(linha).hasMatch())
        return false;
    campo = linha.left(3).toInt();
    return true;
}

QString TFuncoesPAF::ArquivoRespostaGuardada(int pControle, const QString& pArquivo) const
{
    if (!pArquivo.isEmpty())
        return pArquivo;
    return ExtractFilePath(ArqTemp) + QStringLiteral("INTPOS") + IntToStr(pControle)
        + QStringLiteral(".001");
}

void TFuncoesPAF::CarregarDadosPathTEF()
{
    // The folder the managers use by default on Windows is the same folder at the root
    // of this machine; any other setting is a folder of this machine as it stands.
    const QString pasta
        = gPathTEF.compare(kPadraoWindows, Qt::CaseInsensitive) == 0 ? kPadraoLocal : gPathTEF;
    gPathReqTEF = pasta + QStringLiteral("Req/");
    gPathRespTEF = pasta + QStringLiteral("Resp/");
    gPathGT = pasta
        + (ManagerDiscado() ? QStringLiteral("Tef_dial.exe") : QStringLiteral("ClientSitef.exe"));
}

bool TFuncoesPAF::EnviaRequisicaoTEF(const QStringList& linhas)
{
    // Written under a name the manager ignores and renamed whole, so it never reads half
    // a request. A file that cannot be written raises.
    TStringList texto;
    for (const QString& linha : linhas)
        texto.Add(linha);
    const QString temporario = gPathReqTEF + kRequisicaoTemp;
    ApagaArquivoTEF(gPathReqTEF, kRequisicaoTemp);
    texto.SaveToFile(temporario);
    if (RenameFile(temporario, gPathReqTEF + kRequisicao))
        return true;
    // A request the manager has not taken yet is still there: this one was not sent,
    // and nothing of it stays behind to be sent later by mistake.
    DeleteFile(temporario);
    return false;
}

bool TFuncoesPAF::EsperaArquivoSTS(int verificacoes)
{
    for (int i = 0; i < verificacoes; ++i) {
        const QString status = ArquivoTEF(gPathRespTEF, kStatus);
        if (FileExists(status)) {
            DeleteFile(status);
            return true;
        }
        Sleep(1000);
    }
    return false;
}

bool TFuncoesPAF::VerificaGerenciadorPadrao(const QString& Identifica)
{
    // A copy: the caller may hand gIdentifica itself, which the check replaces.
    const QString anterior = Identifica;
    ExibeMensagem(0, QStringLiteral("verifica GP ativo"));
    CarregarDadosPathTEF();
    gIdentifica = HoraRequisicao();
    ApagaArquivoTEF(gPathRespTEF, kStatus);
    const bool enviada = EnviaRequisicaoTEF(
        { Linha("000-000", QStringLiteral("ATV")), Linha("001-000", gIdentifica), kFim });
    const bool ativo = enviada && EsperaArquivoSTS(7);
    if (!anterior.isEmpty())
        gIdentifica = anterior;
    return ativo;
}

bool TFuncoesPAF::VerificaArquivoSTS()
{
    return EsperaArquivoSTS(7);
}

bool TFuncoesPAF::AbreGerenciadorPadrao()
{
    try {
        // Only the exchange files: the kept answers are what a pending transaction is
        // resolved from, whether or not the manager comes back.
        ApagaArquivosTEF(-1);
        CarregarDadosPathTEF();
        if (FileExists(gPathGT) && !WinExec(gPathGT, SW_SHOWMAXIMIZED))
            throw EInOutError(gPathGT);
        Sleep(2000);
        CarregarDadosPathTEF();
        return true;
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Applicativo GP não encontrado!"), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
}

bool TFuncoesPAF::GerenciadorAtivo(bool avisoComoAlerta, const QString& Identifica)
{
    if (VerificaGerenciadorPadrao(Identifica))
        return true;
    RestauraAplicativo();
    if (avisoComoAlerta)
        MessageDlg(kGPDesativado, TMsgDlgType::mtWarning, mbOK);
    else
        ShowMessage(kGPDesativado);
    AbreGerenciadorPadrao();
    // A manager that does not come back would otherwise hold the cash register for good;
    // the kept answer then waits for the pending-transaction recovery.
    for (int rodada = 0; rodada < kTentativasGerenciador; ++rodada) {
        const QString atual = gIdentifica;
        if (VerificaGerenciadorPadrao(atual))
            return true;
        MessageDlg(kErroAtivarGP, TMsgDlgType::mtWarning, mbOK);
    }
    return false;
}

bool TFuncoesPAF::FuncaoVendaTEF(int pTipo)
{
    ExibeMensagem(0, QStringLiteral("Realizando TEF venda."));
    // Only a card sale or a cheque check has a request; anything else would send the
    // manager a file it cannot read.
    if (pTipo != 1 && pTipo != 2)
        return false;
    Sleep(1000);
    CarregarDadosPathTEF();
    gIdentifica = HoraRequisicao();
    QStringList linhas {
        Linha("000-000", pTipo == 1 ? QStringLiteral("CHQ") : QStringLiteral("CRT")),
        Linha("001-000", gIdentifica),
        Linha("002-000", gNumeroCupom),
        Linha("003-000", gValor),
    };
    if (ManagerDiscado()) {
        linhas << Linha("004-000", QStringLiteral("0"))
               << Linha("701-000", gNOME_APLICACAO + QStringLiteral(" v") + gVERSAO)
               << Linha("706-000", QStringLiteral("3")) << Linha("716-000", gRazao_social);
    } else {
        linhas << Linha("004-000", QStringLiteral("R$"))
               << Linha("210-084", IdentificacaoSiTef(gNOME_APLICACAO, gVERSAO))
               << Linha("701-034", QStringLiteral("4"));
    }
    linhas << kFim;
    if (!EnviaRequisicaoTEF(linhas))
        return false;
    Sleep(2000);
    return true;
}

bool TFuncoesPAF::FuncaoAdministrativaTEF()
{
    ExibeMensagem(0, QStringLiteral("Realizando TEF administrativo."));
    CarregarDadosPathTEF();
    gIdentifica = HoraRequisicao();
    QStringList linhas {
        Linha("000-000", QStringLiteral("ADM")),
        Linha("001-000", gIdentifica),
    };
    if (ManagerDiscado()) {
        linhas << Linha("701-000", gNOME_EXECUTAVEL + QStringLiteral(" v") + gVERSAO)
               << Linha("706-000", QStringLiteral("3")) << Linha("716-000", gRazao_social);
    } else {
        linhas << Linha("210-084", QStringLiteral("LUXTCW0965"))
               << Linha("210-084", IdentificacaoSiTef(gNOME_EXECUTAVEL, gVERSAO))
               << Linha("701-034", QStringLiteral("4"));
    }
    linhas << kFim;
    if (!EnviaRequisicaoTEF(linhas))
        return false;
    Sleep(2000);
    return true;
}

bool TFuncoesPAF::FuncaoVendaRecarga(
    const QString& pDDD, const QString& pNumTel, const QString& pCEP)
{
    ExibeMensagem(0, QStringLiteral("Realizando Recarga de Pré pago."));
    Sleep(500);
    CarregarDadosPathTEF();
    gIdentifica = HoraRequisicao();
    if (!EnviaRequisicaoTEF({
            Linha("000-000", QStringLiteral("CEL")),
            Linha("001-000", gIdentifica),
            Linha("150-001", pDDD),
            Linha("150-002", pNumTel),
            Linha("210-036", pCEP),
            kFim,
        }))
        return false;
    Sleep(1000);
    return true;
}

bool TFuncoesPAF::ConfirmaTransacao(int pControle, const QString& pArquivo)
{
    ExibeMensagem(0, QStringLiteral("Confirma a Transação"));
    // The NSU of an earlier payment must never be confirmed, nor reported, for this one.
    gNSU.clear();
    const QString arquivo = ArquivoRespostaGuardada(pControle, pArquivo);
    if (!FileExists(arquivo))
        return false;
    QStringList linhas {
        Linha("000-000", QStringLiteral("CNF")),
        Linha("001-000", HoraRequisicao()),
    };
    for (const QString& linha : LeArquivoTEF(arquivo)) {
        int campo = 0;
        if (!CampoTEF(linha, campo))
            continue;
        if (campo == 0)
            gTransacao = linha.mid(10);
        else if (campo == 12)
            gNSU = linha.mid(10);
        if (campo == 2 || campo == 10 || campo == 12 || campo == 27 || campo == 999)
            linhas << linha;
    }
    Sleep(1000);
    if (!GerenciadorAtivo(true, QString()))
        return false;
    CarregarDadosPathTEF();
    // The SiTef client confirms by NSU: an answer without one has nothing to confirm.
    if (!gNSU.isEmpty() || ManagerDiscado()) {
        if (!EnviaRequisicaoTEF(linhas))
            return false;
        Sleep(2000);
        // Not taken in time: the transaction is still pending at the manager and its
        // kept answer stays for the recovery.
        if (!EsperaArquivoSTS(kEsperaStatusTEF))
            return false;
    }
    return true;
}

bool TFuncoesPAF::NaoConfirmaTransacao(
    int pControle, const QString& pArquivo, bool pExibeMensagemTef)
{
    ExibeMensagem(0, QStringLiteral("Não confirma a transação"));
    gNSU.clear();
    gValor.clear();
    gNomeRede.clear();
    const QString arquivo = ArquivoRespostaGuardada(pControle, pArquivo);
    bool resultado = false;
    if (FileExists(arquivo)) {
        QStringList linhas {
            Linha("000-000", QStringLiteral("NCN")),
            Linha("001-000", HoraRequisicao()),
        };
        for (const QString& linha : LeArquivoTEF(arquivo)) {
            int campo = 0;
            if (!CampoTEF(linha, campo))
                continue;
            const QString valor = linha.mid(10);
            if (campo == 0)
                gTransacao = valor;
            else if (campo == 3)
                gValor = valor;
            else if (campo == 10)
                gNomeRede = valor;
            else if (campo == 12)
                gNSU = valor;
            if (campo == 10 || campo == 12 || campo == 27 || campo == 999)
                linhas << linha;
        }
        Sleep(1000);
        // A withdrawal the manager never took leaves the transaction pending: its kept
        // answer stays for the recovery.
        if (!GerenciadorAtivo(false, QString())) {
            gNSU.clear();
            return false;
        }
        CarregarDadosPathTEF();
        if (!EnviaRequisicaoTEF(linhas)) {
            gNSU.clear();
            return false;
        }
        Sleep(2000);
        if (!EsperaArquivoSTS(kEsperaStatusTEF)) {
            gNSU.clear();
            ApagaArquivosTEF(-1);
            return false;
        }
        resultado = true;
    }

    if (!Trim(gValor).isEmpty() && !gValor.contains(u',')) {
        double centavos = 0;
        if (TryStrToFloat(Trim(gValor), centavos))
            gValor = FormatFloat(QStringLiteral("0.00"), centavos / 100);
    }
    const QString cr = QStringLiteral("\r");
    if (ManagerDiscado()) {
        QString texto = QStringLiteral("Cancelada a Transação") + cr + cr
            + QStringLiteral("Rede:   ") + gNomeRede + cr;
        if (!gNSU.isEmpty())
            texto += QStringLiteral("NSU:    ") + gNSU + cr;
        if (!gValor.isEmpty())
            texto += QStringLiteral("Valor:  ") + gValor;
        MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
    } else if (pExibeMensagemTef) {
        MessageDlg(QStringLiteral("Transação nao efetuada. Favor reter o cupom!!!"),
            TMsgDlgType::mtWarning, mbOK);
    }
    gNSU.clear();
    ApagaArquivosTEF(pControle);
    DeleteFile(ArqTemp);
    return resultado;
}

bool TFuncoesPAF::CancelaTransacaoTEF(int pControle, const QString& pArquivo)
{
    ExibeMensagem(0, QStringLiteral("Cancelamento de transação."));
    gNSU.clear();
    gValor.clear();
    gNomeRede.clear();
    gIdentifica = HoraRequisicao();
    const QString arquivo = ArquivoRespostaGuardada(pControle, pArquivo);
    bool resultado = false;
    if (FileExists(arquivo)) {
        QStringList linhas {
            Linha("000-000", QStringLiteral("CNC")),
            Linha("001-000", gIdentifica),
        };
        for (const QString& linha : LeArquivoTEF(arquivo)) {
            int campo = 0;
            if (!CampoTEF(linha, campo))
                continue;
            const QString valor = linha.mid(10);
            if (campo == 3)
                gValor = valor;
            else if (campo == 10)
                gNomeRede = valor;
            else if (campo == 12)
                gNSU = valor;
            if (campo == 3 || campo == 4 || campo == 10 || campo == 12 || campo == 22 || campo == 23
                || campo == 27 || campo == 999)
                linhas << linha;
        }
        Sleep(2000);
        // The kept answer goes only once the manager is there to take the cancellation;
        // without it the transaction could be neither cancelled nor resolved later.
        const QString identificacao = gIdentifica;
        if (!GerenciadorAtivo(false, identificacao))
            return false;
        CarregarDadosPathTEF();
        if (!EnviaRequisicaoTEF(linhas))
            return false;
        DeleteFile(arquivo);
        Sleep(2000);

        CarregarDadosPathTEF();
        bool aprovado = false;
        bool cheque = false;
        QString mensagem;
        AnalizaArquivoRetorno(aprovado, mensagem, cheque, kCancelamento, pArquivo);
        RestauraAplicativo();
        resultado = true;
        const int vias = sTEFViaUnica && gPossuiCampo29 ? 2 : 1;
        if (!aprovado) {
            ApagaArquivosTEF(kCancelamento);
            RestauraAplicativo();
            ShowMessage(mensagem);
        } else {
            if (VerificaImpressoraLigada()) {
                try {
                    const TACBrECFEstado estado = DmAcBr->ACBrECF1->Estado();
                    if (estado == TACBrECFEstado::estRelatorio)
                        FechaRelatorioGerencial(0);
                    else if (estado == TACBrECFEstado::estNaoFiscal)
                        FechaCupomNaoFiscalECF();
                } catch (const std::exception&) {
                }
            }
            // An approved cancellation stays pending at the manager, which undoes it
            // unless it is confirmed: the SiTef client as much as the dial manager. Its
            // receipt is printed first; one that cannot be printed is withdrawn, and the
            // caller hears that nothing was cancelled.
            if (!gPossuiCampo29) {
                ConfirmaTransacao(kCancelamento, QString());
                ApagaArquivosTEF(kCancelamento);
                ShowMessage(mensagem);
            } else {
                ExibeMensagem(5, mensagem);
                for (;;) {
                    if (ImprimeTransacaoTEF(
                            1, vias, kCancelamento, QStringLiteral("0"), QStringLiteral("0"), 0)) {
                        resultado = ConfirmaTransacao(kCancelamento, QString());
                        ApagaArquivosTEF(kCancelamento);
                        DeleteFile(ArqTemp);
                        break;
                    }
                    if (Confirma(QStringLiteral("Impressora não responde. Tentar novamente? "))) {
                        VerificaImpressoraLigada();
                        FechaCupomNaoFiscalECF();
                        continue;
                    }
                    NaoConfirmaTransacao(kCancelamento, QString(), true);
                    ApagaArquivosTEF(kCancelamento);
                    DeleteFile(ArqTemp);
                    resultado = false;
                    break;
                }
            }
        }
    }
    ApagaArquivosTEF(pControle);
    DeleteFile(ArqTemp);
    return resultado;
}
