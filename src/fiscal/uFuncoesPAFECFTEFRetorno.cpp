// The PAF-ECF support object: the TEF manager's answers (read into the object's fields
// and kept while the transaction is pending), the transaction receipts on the fiscal
// printer and on the receipt printer, the recovery of pending transactions, and the
// small helpers every TEF operation shares.
#include "data/CharPrinter.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/TextoWin1252.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kResposta = QStringLiteral("INTPOS.001");
const QString kStatus = QStringLiteral("INTPOS.STS");
const QString kRequisicao = QStringLiteral("INTPOS.001");
const QString kImprime = QStringLiteral("IMPRIME.000");
const QString kImprimindo = QStringLiteral("Imprimindo Cupom TEF");
const QString kErroGerenciador = QStringLiteral("Erro ao comunicar com o Gerenciador Padão!");
const QString kCRLF = QStringLiteral("\r\n");

// An integer of the answer; text that is no number counts as 0, so one bad field does
// not stop the exchange half-way with its files left behind.
int Inteiro(const QString& valor)
{
    return StrToIntDef(Trim(valor), 0);
}

// A value of the SiTef client: with a decimal sign (comma or full stop) as written,
// otherwise in cents. Text that is no number counts as 0.
double ValorSiTef(const QString& valor)
{
    QString v = Trim(valor);
    const bool decimal = v.contains(u',') || v.contains(u'.');
    v.replace(u',', u'.');
    bool ok = false;
    const double numero = v.toDouble(&ok);
    if (!ok)
        return 0;
    return decimal ? numero : numero / 100;
}

// The manager writes the closing line "999-999" last: an answer without it is still being
// written, or was cut, and none of it is read.
bool RespostaInteira(const QStringList& linhas)
{
    for (const QString& linha : linhas)
        if (linha.startsWith(QLatin1String("999-999")))
            return true;
    return false;
}

// What makes the answer no text of the manager's code page: a control byte, a byte
// Windows-1252 leaves undefined, a byte order mark (which hides the first field) or text
// in UTF-8; empty when it is text.
QString DefeitoDeTextoTEF(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("não foi possível ler o arquivo (%1).").arg(f.errorString());
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QByteArrayView linha = linhas.at(i);
        if (linha.endsWith('\r'))
            linha.chop(1);
        if (const TDefeitoWin1252 defeito = DefeitoWin1252(linha))
            return QStringLiteral("na linha %1, %2.").arg(i + 1).arg(defeito.Descricao());
    }
    return QString();
}

// Whether the program takes the value of this field as a number, for this kind of
// manager: the counts of instalments and receipt lines, the receipt kinds, the amounts.
bool CampoNumericoTEF(int campo, const QString& indice, int tipoTef, bool discado)
{
    switch (campo) {
    case 18:
    case 28:
    case 710:
    case 712:
    case 714:
        return true;
    case 3:
        return tipoTef == 1 && indice == QLatin1String("000");
    case 200:
        return !discado && indice == QLatin1String("000");
    case 210:
        return !discado && indice == QLatin1String("081");
    case 707:
    case 708:
    case 709:
        return discado;
    default:
        return false;
    }
}

// What keeps the answer's lines from being fields the program can take: a line out of
// the manager's "NNN-NNN = value" form, or a value taken as a number that is none (an
// amount the SiTef client writes may carry one decimal sign; an empty instalment count
// means none). Empty when every line is sound. Without this a damaged amount or count
// would be taken as 0, and a damaged line dropped with whatever it held.
QString DefeitoDeCampoTEF(const QStringList& linhas, int tipoTef, bool discado,
    bool (*campoTEF)(const QString& linha, int& campo))
{
    static const QRegularExpression kInteiro(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression kValorSiTef(QStringLiteral("^[0-9]+([,.][0-9]+)?$"));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString& linha = linhas.at(i);
        int campo = 0;
        if (!campoTEF(linha, campo))
            return QStringLiteral("na linha %1, a linha não tem a forma \"NNN-NNN = valor\".")
                .arg(i + 1);
        const QString indice = linha.mid(4, 3);
        if (!CampoNumericoTEF(campo, indice, tipoTef, discado))
            continue;
        const QString valor = Trim(linha.mid(10));
        if (campo == 18 && valor.isEmpty())
            continue;
        const bool sitef = campo == 3 || campo == 200 || campo == 210;
        if (!(sitef ? kValorSiTef : kInteiro).match(valor).hasMatch())
            return QStringLiteral("na linha %1, o campo %2 não traz um número (\"%3\").")
                .arg(i + 1)
                .arg(linha.left(7), linha.mid(10));
    }
    return QString();
}

} // namespace

bool TFuncoesPAF::AnalizaArquivoRetorno(bool& Aprovado, QString& Mensagem, bool& EhCheque,
    int pControle, const QString& ArqOrigCancelamento)
{
    EhCheque = false;
    // Nothing read is nothing approved, whatever the caller's variable held.
    Aprovado = false;
    gQuantLinhas = 0;
    gLinhaCorte = 0;
    gVrOriginalTEF = 0;
    gVrSaqueTEF = 0;
    gVrDescontoTEF = 0;
    gCodTrans.clear();
    gNomeRede.clear();
    gNSU.clear();
    gParcelas = 1;
    gPossuiCampo29 = false;
    gPossuiCampo711 = false;
    gPossuiCampo713 = false;
    gPossuiCampo715 = false;
    bool cancelamento = false;

    CarregarDadosPathTEF();
    if (!EsperaArquivoSTS(7)) {
        MessageDlg(kErroGerenciador, TMsgDlgType::mtWarning, mbOK);
        ApagaArquivosTEF(-1);
        return false;
    }

    const bool discado = ManagerDiscado();
    const QString guardada = ArquivoRespostaGuardada(pControle, QString());
    int esperas = 0;
    // Whether the answer is there whole; one that cannot be read yet is not.
    auto inteira = [](const QString& arquivo) {
        if (!FileExists(arquivo))
            return false;
        try {
            return RespostaInteira(LeArquivoTEF(arquivo));
        } catch (const std::exception&) {
            return false;
        }
    };
    for (;;) {
        QString resposta = ArquivoTEF(gPathRespTEF, kResposta);
        // The manager took the request; an answer that never comes, or never comes
        // whole, still ends the wait.
        while (!inteira(resposta)) {
            if (++esperas > kEsperaRespostaTEF) {
                Aprovado = false;
                MessageDlg(kErroGerenciador, TMsgDlgType::mtWarning, mbOK);
                ApagaArquivosTEF(-1);
                return false;
            }
            Sleep(1000);
            resposta = ArquivoTEF(gPathRespTEF, kResposta);
        }
        Sleep(2000);
        const QStringList linhas = LeArquivoTEF(resposta);
        // Replaced by a part of another answer during the pause: the wait goes on, and
        // counts.
        if (!RespostaInteira(linhas)) {
            ++esperas;
            continue;
        }
        // Damaged on the way or written in another code page, a line out of the manager's
        // form or a number that is none: none of it is taken, and the transaction the
        // manager holds is never confirmed.
        QString defeito = DefeitoDeTextoTEF(resposta);
        if (defeito.isEmpty())
            defeito = DefeitoDeCampoTEF(linhas, sTipoTef, discado, &CampoTEF);
        if (!defeito.isEmpty()) {
            Aprovado = false;
            // The caller shows it, as it shows the manager's own refusal.
            Mensagem = QStringLiteral("Resposta do gerenciador TEF inválida: ") + defeito;
            ApagaArquivosTEF(-1);
            return false;
        }
        // Only a status line approves: an answer without one approves nothing of
        // what it holds.
        Aprovado = false;
        int identificacoes = 0; // lines of this request's identification
        bool outraRequisicao = false; // an identification line of another
        for (const QString& linha : linhas) {
            int campo = 0;
            if (!CampoTEF(linha, campo))
                continue;
            if (campo == 9)
                Aprovado = true;
            if (campo == 1 && linha.mid(10) == gIdentifica)
                ++identificacoes;
            else if (campo == 1)
                outraRequisicao = true;
        }
        // The answer of another request, or one that does not carry this request's
        // identification (its line lost or damaged) and cannot be told from another's:
        // none of it is read, not even the lines before the identification; it is thrown
        // away, and the wait goes on.
        if (outraRequisicao || identificacoes == 0) {
            Aprovado = false;
            Sleep(1000);
            DeleteFile(resposta);
            continue;
        }
        bool guarda = false; // the answer is kept for its receipt
        bool apagaOriginal = false; // a cancellation's original answer goes
        for (const QString& linha : linhas) {
            int campo = 0;
            if (!CampoTEF(linha, campo))
                continue;
            const QString indice = linha.mid(4, 3);
            const QString valor = linha.mid(10);
            const bool indice000 = indice == QStringLiteral("000");
            switch (campo) {
            case 0:
                gOperacao = valor;
                if (valor == QStringLiteral("CHQ"))
                    EhCheque = true;
                if (valor == QStringLiteral("CNC"))
                    cancelamento = true;
                break;
            case 3:
                if (sTipoTef == 1 && indice000)
                    gVrOriginalTEF = ValorSiTef(valor);
                break;
            case 9:
                if (valor != QStringLiteral("0"))
                    Aprovado = false;
                break;
            case 10:
                if (Aprovado && indice000)
                    gNomeRede = valor;
                break;
            case 11:
                if (Aprovado)
                    gCodTrans = valor;
                break;
            case 12:
                if (Aprovado)
                    gNSU = valor;
                break;
            case 18:
                if (Aprovado && !Trim(valor).isEmpty())
                    gParcelas = Inteiro(valor);
                break;
            case 22:
                if (Aprovado)
                    gData = valor;
                break;
            case 23:
                if (Aprovado)
                    gHora = valor;
                break;
            case 25:
                if (Aprovado)
                    gTransacao = valor;
                break;
            case 27:
                if (Aprovado)
                    gFinalizacao = valor;
                break;
            case 28:
                if (Inteiro(valor) >= 1 && Aprovado) {
                    apagaOriginal = apagaOriginal || cancelamento;
                    if (indice000) {
                        gQuantLinhas = Inteiro(valor);
                        gPossuiCampo29 = true;
                        guarda = true;
                    } else if (indice == QStringLiteral("001")) {
                        gLinhaCorte = Inteiro(valor);
                    }
                }
                break;
            case 30:
                Mensagem = valor;
                break;
            case 200:
                if (!discado && indice000)
                    gVrSaqueTEF = ValorSiTef(valor);
                break;
            case 210:
                if (!discado && indice == QStringLiteral("081"))
                    gVrDescontoTEF = gVrOriginalTEF - ValorSiTef(valor);
                break;
            case 707:
                if (discado && Inteiro(valor) >= 1)
                    gVrOriginalTEF = Inteiro(valor) / 100.0;
                break;
            case 708:
                if (discado && Inteiro(valor) >= 1)
                    gVrSaqueTEF = Inteiro(valor) / 100.0;
                break;
            case 709:
                if (discado && Inteiro(valor) >= 1)
                    gVrDescontoTEF = Inteiro(valor) / 100.0;
                break;
            case 710:
                if (Inteiro(valor) >= 1 && Aprovado)
                    gPossuiCampo711 = false;
                break;
            case 712:
                if (Inteiro(valor) >= 1 && Aprovado)
                    gPossuiCampo713 = true;
                break;
            case 714:
                if (Inteiro(valor) >= 1 && Aprovado)
                    gPossuiCampo715 = true;
                break;
            default:
                break;
            }
        }
        // A status line further down refuses what the lines before it took as approved:
        // a refused answer keeps nothing of an approval, and its files stay as they were.
        if (!Aprovado) {
            gCodTrans.clear();
            gNSU.clear();
            gParcelas = 1;
            gQuantLinhas = 0;
            gLinhaCorte = 0;
            gPossuiCampo29 = false;
            gPossuiCampo711 = false;
            gPossuiCampo713 = false;
            gPossuiCampo715 = false;
            break;
        }
        if (apagaOriginal && !ArqOrigCancelamento.isEmpty())
            DeleteFile(ArqOrigCancelamento);
        if (guarda)
            CopyFile(resposta, guardada, false);
        break;
    }
    ApagaArquivosTEF(-1);
    return false;
}

bool TFuncoesPAF::ImprimeViasTEF(int pVias, const std::function<bool(const QString&)>& imprime)
{
    const QStringList linhas = LeArquivoTEF(ExePath(kImprime));
    auto separador = [&] {
        if (!imprime(QString(kCRLF).repeated(8)))
            return false;
        ExibeMensagem(5, QStringLiteral("Por favor, destaque a 1ª Via"));
        ExibeMensagem(0, kImprimindo);
        return true;
    };
    // The lines of field `campo`, without their double quotes; with a cut line, the
    // separator once, where the count of lines printed reaches it (the lines of other
    // fields that follow do not repeat it).
    auto bloco = [&](int campo, bool comCorte) {
        int impressas = 0;
        bool cortado = false;
        for (const QString& linha : linhas) {
            if (comCorte && !cortado && impressas == gLinhaCorte) {
                cortado = true;
                if (!separador())
                    return false;
            }
            int c = 0;
            if (!CampoTEF(linha, c) || c != campo)
                continue;
            if (!imprime(RemoveAspas(linha.mid(10))))
                return false;
            ++impressas;
        }
        return true;
    };

    switch (sTipoTef) {
    case 0:
    case 1: {
        const bool corte = sTipoTef == 1 && !sTEFViaUnica && gLinhaCorte > 0;
        for (int via = 1; via <= pVias; ++via) {
            if (via == 2 && sTEFViaUnica && gPossuiCampo29 && !separador())
                return false;
            if (gPossuiCampo29 && !bloco(29, corte))
                return false;
        }
        return true;
    }
    case 2: {
        const int primeira = gPossuiCampo711 ? 711 : gPossuiCampo713 ? 713 : 29;
        if (!bloco(primeira, false) || !separador())
            return false;
        return bloco(gPossuiCampo715 ? 715 : 29, false);
    }
    default:
        return true;
    }
}

bool TFuncoesPAF::ImprimeTransacaoTEF(int pTipoRel, int pVias, int pControle,
    const QString& pFormaPag, const QString& pCOO, double pValor)
{
    Sleep(1000);
    const QString guardada = ArquivoRespostaGuardada(pControle, QString());
    if (!FileExists(guardada)) {
        FechaCupomNaoFiscalECF();
        return true;
    }
    const QString imprime = ExePath(kImprime);
    DeleteFile(imprime);
    CopyFile(guardada, imprime, false);
    ExibeMensagem(0, kImprimindo);
    try {
        if (DmAcBr->ACBrECF1->Estado() == TACBrECFEstado::estRelatorio)
            return false;
        AbreCupomNaoFiscalECF(pTipoRel, pFormaPag, pCOO, pValor);
        GravaDadosDocECF(pTipoRel == 0 ? QStringLiteral("CC") : QStringLiteral("RG"), 0);
    } catch (const std::exception&) {
        return false;
    }
    if (!ImprimeViasTEF(pVias,
            [&](const QString& linha) { return ImprimeLinhaDocNaoFiscalECF(pTipoRel, linha); }))
        return false;
    // A receipt the printer did not close is not printed.
    return FechaCupomNaoFiscalECF();
}

bool TFuncoesPAF::ImprimeTransacaoTEFNFCe(int /*pTipoRel*/, int pVias, int pControle,
    const QString& /*pFormaPag*/, const QString& /*pCOO*/, double /*pValor*/)
{
    Sleep(1000);
    const QString guardada = ArquivoRespostaGuardada(pControle, QString());
    if (!FileExists(guardada))
        return true;
    const QString imprime = ExePath(kImprime);
    DeleteFile(imprime);
    CopyFile(guardada, imprime, false);
    ExibeMensagem(0, kImprimindo);
    const QString titulo = QStringLiteral("CUPOM TEF VINCULADO");
    TCharPrinter impressora;
    if (!impressora.OpenDoc(titulo))
        return false;
    const QString espacos(11, u' ');
    // A receipt printer starts a new line only when told: every line ends with its own.
    bool ok = impressora.SendData(QStringLiteral("\x1b@"))
        && impressora.SendData(espacos + titulo + espacos + kCRLF)
        && ImprimeViasTEF(pVias,
            [&](const QString& linha) {
                return impressora.SendData(linha.endsWith(kCRLF) ? linha : linha + kCRLF);
            })
        && impressora.SendData(QStringLiteral("\f"));
    ok = impressora.CloseDoc() && ok;
    return ok;
}

void TFuncoesPAF::VerificaResolvePendenciaTEF(
    TClientDataSet* CdsPedidoFP, bool FechamentoCupom, bool AberturaSistema)
{
    if (!AberturaSistema && VerificaImpressoraLigada()) {
        try {
            if (DmAcBr->ACBrECF1->Estado() == TACBrECFEstado::estRelatorio)
                DmAcBr->ACBrECF1->FechaRelatorio();
        } catch (const std::exception&) {
        }
    }
    int numero = ContaFormasPagVinculadas(
        CdsPedidoFP->FieldByName(QStringLiteral("IDPEDIDO"))->AsInteger());
    bool ultimo = true;
    bool naoEfetuada = false;
    QString nsus;
    for (; !CdsPedidoFP->Eof(); CdsPedidoFP->Next(), --numero) {
        CarregarDadosPathTEF();
        if (ManagerDiscado()) {
            if (CdsPedidoFP->FieldByName(QStringLiteral("CONFIRMADO"))->AsString()
                == QStringLiteral("N"))
                ultimo = NaoConfirmaTransacao(numero, QString(), true);
            else
                ultimo = CancelaTransacaoTEF(numero, QString());
        } else if (!FechamentoCupom && VerificaCupomFiscalFechado()) {
            ultimo = ConfirmaTransacao(numero, QString());
            if (!gNSU.isEmpty())
                nsus += gNSU + u',';
        } else {
            ultimo = NaoConfirmaTransacao(numero, QString(), false);
            if (ultimo)
                naoEfetuada = true;
        }
    }
    if (!ultimo)
        return;
    ApagaArquivosTemporariosTEF();
    if (ManagerDiscado())
        return;
    if (naoEfetuada)
        MessageDlg(QStringLiteral("Transação nao efetuada. Favor reter o cupom!!!"),
            TMsgDlgType::mtWarning, mbOK);
    if (!nsus.isEmpty()) {
        nsus.chop(1);
        MessageDlg(QStringLiteral("Transação TEF efetuada. Favor re-imprimir último cupom.") + kCRLF
                + QStringLiteral("NSU(s): ") + nsus + kCRLF
                + QStringLiteral("Para Rede Cielo utilizar últimos 6 digitos"),
            TMsgDlgType::mtWarning, mbOK);
    }
}

void TFuncoesPAF::Verifica_Campo9()
{
    CarregarDadosPathTEF();
    const QString resposta = ArquivoTEF(gPathRespTEF, kResposta);
    if (!FileExists(resposta))
        return;
    bool descarta = false;
    for (const QString& linha : LeArquivoTEF(resposta)) {
        int campo = 0;
        if (CampoTEF(linha, campo) && campo == 9 && linha.mid(10) == QStringLiteral("FF"))
            descarta = true;
    }
    if (descarta) {
        DeleteFile(resposta);
        ApagaArquivoTEF(gPathRespTEF, kStatus);
    }
}

bool TFuncoesPAF::TransasaoTEFConfirmada(const QString& pArquivo)
{
    if (!FileExists(pArquivo))
        return false;
    QString rede;
    QString nsu;
    for (const QString& linha : LeArquivoTEF(pArquivo)) {
        int campo = 0;
        if (!CampoTEF(linha, campo))
            continue;
        if (campo == 10)
            rede = linha.mid(10);
        else if (campo == 12)
            nsu = linha.mid(10);
    }
    // The network and NSU come from a file: bound, never pasted into the statement.
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select p.confirmado from pedido_formapag p")
              << QStringLiteral("where p.nome_rede = :pRede")
              << QStringLiteral("and p.nsu_doc = :pNSU");
    qry.ParamByName(QStringLiteral("pRede"))->SetAsString(rede);
    qry.ParamByName(QStringLiteral("pNSU"))->SetAsString(nsu);
    qry.Open();
    return !qry.IsEmpty()
        && qry.FieldByName(QStringLiteral("confirmado"))->AsString() == QStringLiteral("S");
}

int TFuncoesPAF::RetornaNumeroBandeira(const QString& fArquivo)
{
    // A missing answer is no network, not a failure half-way through a sale.
    if (!FileExists(ArqTemp) || !FileExists(fArquivo))
        return 0;
    QString rede;
    for (const QString& linha : LeArquivoTEF(fArquivo)) {
        int campo = 0;
        if (CampoTEF(linha, campo) && campo == 10)
            rede = linha.mid(10);
    }
    rede = UpperCase(rede);
    if (rede == QStringLiteral("TECBAN"))
        return 1;
    if (rede == QStringLiteral("HCARD"))
        return 2;
    return 0;
}

void TFuncoesPAF::ApagaArquivosTEF(int pControle)
{
    ExibeMensagem(0, QStringLiteral("Aguarde processamento..."));
    Sleep(2000);
    try {
        CarregarDadosPathTEF();
        ApagaArquivoTEF(gPathRespTEF, kStatus);
        ApagaArquivoTEF(gPathRespTEF, kResposta);
        ApagaArquivoTEF(gPathReqTEF, kRequisicao);
        DeleteFile(ExePath(kImprime));
        DeleteFile(ArquivoRespostaGuardada(pControle, QString()));
    } catch (const std::exception&) {
    }
}

void TFuncoesPAF::ApagaArquivosTemporariosTEF()
{
    for (int n = 1; n <= gCartoes; ++n)
        DeleteFile(ArquivoRespostaGuardada(n, QString()));
}

void TFuncoesPAF::ExibeMensagem(int Tempo, const QString& Mensagem)
{
    RestauraAplicativo();
    Application->ProcessMessages();
    // A caller that gave no label still gets the exchange, without its progress text.
    if (Painel)
        Painel->SetCaption(Mensagem);
    Application->ProcessMessages();
    if (Tempo != 0)
        Sleep(static_cast<unsigned long>(Tempo) * 1000);
}

bool TFuncoesPAF::RestauraAplicativo()
{
    try {
        Hwnd = Aplicativo ? Aplicativo->Handle() : 0;
        if (Hwnd != 0)
            Aplicativo->Restaura();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::VerificaCaracterString(const QString& Texto, const QString& Caracter)
{
    return !Caracter.isEmpty() && Texto.contains(Caracter);
}
