// The PAF-ECF support object: the checks of the fiscal printer before a coupon, the
// printer's fiscal day and last Z reduction, and the look-ups tied to the cash register.
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

TACBrECF& Ecf()
{
    // The reference is taken anew from DmAcBr on each call, so DmAcBr and its ACBrECF1 must exist
    // before any check in this file runs.
    return *DmAcBr->ACBrECF1;
}

// Money compared to the cent, so a total read back through a double never differs
// from the same total written by the printer.
qint64 Centavos(double valor)
{
    // Rounds to whole cents before comparing: 0.1 + 0.2 is slightly more than 0.3 as a double, yet
    // both give 30 here.
    return std::llround(valor * 100.0);
}

// The hour check's tolerance: a quarter of an hour, as a fraction of a day.
constexpr double kToleranciaHora = 15.0 / (24.0 * 60.0);

const QString cFimCadastro = QStringLiteral(", Não encontrada no cadastro. Verifique!");

} // namespace

// Compares the stored gSerial and gGT with the printer's values in gDadosECF, then, at a fuel
// station, the nozzle set-up with the register. The result is false when the configuration file is
// absent, the serial differs, the grand total cannot be reconciled with the last Z reduction, or a
// pump, nozzle or tank is not found. Mensagem is written only when there is something to tell, so
// the caller must initialise it.
bool TFuncoesPAF::VerificacoesPAFECF(QString& Mensagem)
{
    bool resultado = true;
    if (!ExisteArqVerifica()) {
        Mensagem = QStringLiteral("Arquivo de configuração não encontrado. Verifique!");
        return false;
    }
    LeArquivoINI();
    // Right after start-up nothing has read the printer yet: compare with the printer
    // itself rather than with an empty serial number.
    if (Trim(gDadosECF.Serial).isEmpty())
        CapturaDadosECF();

    if (Trim(gSerial) != Trim(gDadosECF.Serial)) {
        Mensagem = QStringLiteral("Serial do ECF não confere. Verifique!");
        resultado = false;
    } else if (std::fabs(StrToFloat(gGT) - gDadosECF.GT) <= 0.01) {
        // A wrong date or hour only fills Mensagem; resultado stays true. The hour is compared as
        // a fraction of a day against about 0.0104: a printer at 10:14 when the computer says
        // 10:00 is about 0.0097 away and passes, while 10:16 is about 0.0111 away and is reported.
        if (Date().Value() != gDadosECF.Data.Value())
            Mensagem = QStringLiteral("A Data ECF não confere. Verifique!");
        else if (std::fabs(Time().Value() - gDadosECF.Hora.Value()) > kToleranciaHora)
            Mensagem = QStringLiteral("A hora do ECF não confere. Verifique!");
    } else {
        if (JanelaEspera)
            JanelaEspera->Mostra(
                QStringLiteral("Aguarde... GT Invalido. Conferindo dados do sistema!"), 550, 150,
                QColor(255, 255, 255), QColor(192, 192, 192));
        // A grand total that differs by more than a cent is not refused at once: the last Z
        // reduction stored in the database is set against the one the printer reports, and that
        // comparison decides.
        int crzBanco = 0, croBanco = 0, crzEcf = 0, croEcf = 0;
        double vbBanco = 0, vbEcf = 0;
        try {
            const QString serie = Ecf().NumSerie();
            CapturaDadosUltimaZBanco(crzBanco, croBanco, vbBanco, serie);
            CapturaDadosUltimaZECF(crzEcf, croEcf, vbEcf);
        } catch (...) {
            // The wait window has to be closed on the failing path too, or it would stay on screen
            // after the exception leaves this method.
            if (JanelaEspera)
                JanelaEspera->Fecha();
            throw;
        }
        if (JanelaEspera)
            JanelaEspera->Fecha();
        // The printer's restart counter may be ahead of the database, but the reduction counter
        // and the gross sale must match. With CRO 2 and CRZ 120 stored, a printer at CRO 3 and CRZ
        // 120 with the same gross sale is accepted and the INI is updated; at CRZ 121 it is
        // refused.
        if (croEcf >= croBanco && crzEcf == crzBanco && Centavos(vbEcf) == Centavos(vbBanco)) {
            AtualizaINI(false);
        } else {
            Mensagem = QStringLiteral("O GT, CRO, CRZ ou Venda bruta não confere. Verifique!");
            resultado = false;
        }
    }

    // Skipped once a printer check has failed, so the text of that failure is not replaced by one
    // about the nozzles.
    if (gPosto && resultado) {
        if (gCdsBicos == nullptr || gCdsBicos->IsEmpty()) {
            Mensagem = QStringLiteral("Não foi detectado a configuração dos bicos. Verifique!");
            resultado = false;
        } else {
            // The loop does not stop at the first failure: each one overwrites Mensagem, so the
            // last one found is what the caller reads. The shared gCdsBicos is left at its end.
            for (gCdsBicos->First(); !gCdsBicos->Eof(); gCdsBicos->Next()) {
                const int bomba = gCdsBicos->FieldByName(QStringLiteral("BOMBA"))->AsInteger();
                const QString bico = gCdsBicos->FieldByName(QStringLiteral("BICO"))->AsString();
                const int tanque = gCdsBicos->FieldByName(QStringLiteral("TANQUE"))->AsInteger();
                if (!VerificaBomba(bomba)) {
                    Mensagem = QStringLiteral("Bomba número ") + IntToStr(bomba) + cFimCadastro;
                    resultado = false;
                }
                if (!VerificaBico(bico)) {
                    Mensagem = QStringLiteral("Bico número ") + bico + cFimCadastro;
                    resultado = false;
                }
                if (!VerificaTanque(tanque)) {
                    Mensagem = QStringLiteral("Tanque número ") + IntToStr(tanque) + cFimCadastro;
                    resultado = false;
                }
            }
        }
    }
    return resultado;
}

void TFuncoesPAF::CapturaDadosUltimaZBanco(int& CRZ, int& CRO, double& VB, const QString& NumSerie)
{
    CRZ = 0;
    CRO = 0;
    VB = 0;
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // The serial's last reduction is its highest counter: an import may store an older
    // reduction after newer ones.
    qry.SQL() << QStringLiteral("select first 1 x.contador_reinicio,x.contador_reducao,")
              << QStringLiteral("x.venda_bruta from registro60m x")
              << QStringLiteral("where x.seriaecf = :pSerial")
              << QStringLiteral("order by x.contador_reducao desc, x.id desc");
    qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(NumSerie);
    qry.Open();
    // With no stored reduction the three outputs stay 0, which matches a printer that has never
    // done a Z, so VerificacoesPAFECF accepts the pair.
    if (qry.IsEmpty())
        return;
    CRZ = qry.FieldByName(QStringLiteral("contador_reducao"))->AsInteger();
    CRO = qry.FieldByName(QStringLiteral("contador_reinicio"))->AsInteger();
    VB = qry.FieldByName(QStringLiteral("venda_bruta"))->AsFloat();
}

void TFuncoesPAF::CapturaDadosUltimaZECF(int& CRZ, int& CRO, double& VB)
{
    CRZ = 0;
    CRO = 0;
    VB = 0;
    // The printer's answer is text in INI form, so it goes through a temporary file that TIniFile
    // can read by section and key. The file has a fixed name and is replaced on each call.
    const QString texto = Ecf().DadosUltimaReducaoZ();
    const QString arquivo = ExeDir() + QStringLiteral("TempECF.ini");
    if (FileExists(arquivo))
        DeleteFile(arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(ToWin1252(texto)) < 0)
        throw EInOutError(QStringLiteral("Não foi possível gravar ") + arquivo);
    // Closing flushes QFile's buffer; the INI reader below opens the same file by name and could
    // otherwise find it incomplete.
    f.close();

    // A printer that has never done a Z answers with no reduction at all: its counters are
    // then zero, as the database's are before the first reduction is stored.
    const TIniFile ini(arquivo);
    const QString crz = ini.ReadString(QStringLiteral("ECF"), QStringLiteral("NumCRZ"), QString());
    if (Trim(crz).isEmpty())
        return;
    CRZ = StrToInt(crz);
    CRO = StrToInt(ini.ReadString(QStringLiteral("ECF"), QStringLiteral("NumCRO"), QString()));
    const QString vb
        = ini.ReadString(QStringLiteral("Totalizadores"), QStringLiteral("VendaBruta"), "0");
    // Text without a single digit is not converted, and VB keeps its 0.
    if (std::any_of(vb.begin(), vb.end(), [](QChar c) { return c.isDigit(); }))
        VB = StrToFloat(vb);
}

// False means the fiscal day needs attention: the printer's movement date is before today
// (movement on the 10th, today the 11th), or it is today and the printer still requires an X
// reading. A movement date later than today gives true.
bool TFuncoesPAF::VerificaJornadaFiscal()
{
    try {
        const QDate movimento = Ecf().DataMovimento().ToQDate();
        const QDate hoje = Date().ToQDate();
        if (hoje > movimento)
            return false;
        if (hoje == movimento && Ecf().Estado() == TACBrECFEstado::estRequerX)
            return false;
        return true;
    } catch (const std::exception&) {
        MessageDlg(
            QStringLiteral("Erro ao comunicar com a impressora!!!"), TMsgDlgType::mtWarning, mbOK);
    }
    // Reached only after a communication error. Abort raises, so the caller gets an exception
    // instead of a true or false that the printer never gave.
    Abort();
}

// Switches the connection off and on again rather than trusting its present state, so each call
// resets the link to the printer. Failure is reported by the result alone, without a message.
bool TFuncoesPAF::VerificaImpressoraLigada()
{
    try {
        Ecf().Desativar();
        Ecf().Ativar();
        if (Ecf().Ativo())
            return true;
        sControleECFAtivo = 1;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// True for every state other than estLivre, so a printer with an open report or one requiring an X
// reading also counts.
bool TFuncoesPAF::VerificaCupomAberto()
{
    try {
        return Ecf().Estado() != TACBrECFEstado::estLivre;
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao cominicar com o ECF!"), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

// VerificaResolvePendenciaTEF relies on this answer to choose between confirming a pending
// transaction and refusing it.
bool TFuncoesPAF::VerificaCupomFiscalFechado()
{
    // The last coupon of this cash register; its order is the one of this printer with
    // that COO (COOs repeat across printers). No coupon today is no completed coupon:
    // COO 0 would find any order not yet documented.
    const QString serial = Ecf().NumSerie();
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select max(c.coo) from controledocecf c")
              << QStringLiteral("where c.sigla = 'RV'") << QStringLiteral("and c.data = :pdata")
              << QStringLiteral("and c.caixa = :pCaixa");
    qry.ParamByName(QStringLiteral("pdata"))->SetAsDate(Date());
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(gCaixa);
    qry.Open();
    // An aggregate without grouping returns one row even when nothing matches, so the test is for
    // a null value, not for an empty result.
    if (qry.Fields(0)->IsNull())
        return false;
    const int coo = qry.Fields(0)->AsInteger();
    qry.Close();
    qry.SQL().clear();
    // A completed coupon has its order confirmed; an order cancelled after a failed
    // attempt with the same COO does not hide it.
    qry.SQL() << QStringLiteral("select p.confirmada from pedido p")
              << QStringLiteral("where p.coo = :pCOO")
              << QStringLiteral("and p.numserieecf = :pSerial")
              << QStringLiteral("order by p.confirmada desc");
    qry.ParamByName(QStringLiteral("pCOO"))->SetAsInteger(coo);
    qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(serial);
    // Only the first row is read; in descending order 'S' comes before 'N', so a confirmed order
    // wins over a cancelled one.
    qry.Open();
    return qry.FieldByName(QStringLiteral("confirmada"))->AsString() != QStringLiteral("N");
}

bool TFuncoesPAF::RetornaDataHoraECF(QString& Mensagem, QString& pData, QString& pHora)
{
    try {
        // One reading of the clock serves both texts, so date and hour cannot fall on different
        // sides of midnight. In the formats below, "mm" is the month and "nn" the minutes.
        const TDateTime relogio = Ecf().DataHora();
        pData = FormatDateTime(QStringLiteral("dd/mm/yyyy"), relogio);
        pHora = FormatDateTime(QStringLiteral("hh:nn:ss"), relogio);
        return true;
    } catch (const std::exception&) {
        Mensagem = QStringLiteral("Falha na comunicação com o ECF");
        return false;
    }
}

// A failed reading shows a message and returns 0, the same value as a printer with no sales.
double TFuncoesPAF::RetornaVBECF()
{
    try {
        return Ecf().VendaBruta();
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro na comunicação com o ECF!!"), TMsgDlgType::mtError, mbOK);
        return 0;
    }
}

// Also sets gCaixa to the register tied to this printer's serial. When the serial is not found it
// returns 0 and gCaixa keeps its earlier value.
int TFuncoesPAF::RetornaIDEmpresa()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select d.caixa,d.idempresa from dados_pdv d")
              << QStringLiteral("where d.serial_ecf = :pSerial");
    qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(Ecf().NumSerie());
    qry.Open();
    if (qry.IsEmpty())
        return 0;
    gCaixa = qry.FieldByName(QStringLiteral("caixa"))->AsString();
    return qry.FieldByName(QStringLiteral("idempresa"))->AsInteger();
}

// Looks up by gCaixa instead of the printer, so it works without one, but gCaixa must already be
// set.
int TFuncoesPAF::RetornaIDEmpresaCaixa()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select d.idempresa from dados_pdv d")
              << QStringLiteral("where d.caixa = :pCaixa");
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(gCaixa);
    qry.Open();
    return qry.FieldByName(QStringLiteral("idempresa"))->AsInteger();
}

double TFuncoesPAF::RetornaSaldoCaixa(const QString& pCaixa, TDateTime pData)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // Only a register opened on pData and not yet closed is found. Credits of 150 and debits of 40
    // give 110; no open register gives 0. The alias "dedito" must stay the same here and where it
    // is read.
    qry.SQL() << QStringLiteral("select c.id, (select sum(m.valor) from caixa_mov m")
              << QStringLiteral("              where m.id_caixa = c.id")
              << QStringLiteral("              and m.dc = 'C') as credito,")
              << QStringLiteral("             (select sum(m.valor) from caixa_mov m")
              << QStringLiteral("              where m.id_caixa = c.id")
              << QStringLiteral("              and m.dc = 'D') as dedito")
              << QStringLiteral("from caixa c") << QStringLiteral("where c.data_abertura = :pData")
              << QStringLiteral("and c.caixa = :pCaixa")
              << QStringLiteral("and c.data_fechamento is null");
    qry.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(pCaixa);
    qry.Open();
    if (qry.IsEmpty())
        return 0;
    return qry.FieldByName(QStringLiteral("credito"))->AsFloat()
        - qry.FieldByName(QStringLiteral("dedito"))->AsFloat();
}

int TFuncoesPAF::RetornaQuantArqXML(int Tipo)
{
    const QString padrao
        = Tipo != 0 ? QStringLiteral("ESTOQUE_*.xml") : QStringLiteral("REDUCAO_*.xml");
    // An empty gPathArqMenu means the current directory; a folder that does not exist counts as no
    // files.
    const QDir pasta(gPathArqMenu.isEmpty() ? QStringLiteral(".") : gPathArqMenu);
    if (!pasta.exists())
        return 0;
    // Hidden and system files are counted too, which entryList would leave out without those
    // flags; subfolders are not searched.
    return static_cast<int>(
        pasta.entryList({ padrao }, QDir::Files | QDir::Hidden | QDir::System).size());
}
