// The PAF-ECF support object: management reports on the fiscal printer (the opening,
// line and closing every report is built on, the programming of report kinds and the
// reports of the cash register and the tables), the tax-rate index table, and the same
// reports on the receipt printer of an NFC-e cash register.
#include "data/CharPrinter.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "db/SqlExpr.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "print/WinSpool.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

namespace {

// Goes through DmAcBr at each call instead of keeping a reference, so the data module and its
// printer component must exist before a report is asked for.
TACBrECF& Ecf()
{
    return *DmAcBr->ACBrECF1;
}

const QString kCRLF = QStringLiteral("\r\n");

// Shared by the opening, line and closing steps. They catch the exception here and the user sees
// this message, so a report goes on to its next step after a failed one.
void ErroImpressora()
{
    MessageDlg(QStringLiteral("Erro ao comunicar com a impressora!!!"), TMsgDlgType::mtError, mbOK);
}

// Pads the titles and blank lines out to the 44 columns the reports are laid out for.
QString Espacos(int n)
{
    return QString(n, QLatin1Char(' '));
}

QString Dinheiro(double valor)
{
    return FormatFloat(QStringLiteral("0.00"), valor);
}

QString Data(TDateTime data)
{
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), data);
}

// The lines of a sale on credit under its title, signed by the customer.
QStringList LinhasVendaPrazo(TDateTime pData, double pValor, const QString& pCliente)
{
    // The centred lines are padded by hand to 44 columns: 3 + 38 + 3 for the signature rule, 11 +
    // 21 + 12 for its caption and 5 + 34 + 5 for the acknowledgement. Changing a text means
    // changing its padding too. The customer's name is cut at 33 characters, which with its
    // 9-character label makes 42 and keeps it on one line. Both the fiscal printer and the receipt
    // printer print this list.
    return {
        QStringLiteral("DATA: ") + Data(pData),
        QStringLiteral("VALOR DO COMPRA: ") + Dinheiro(pValor),
        QStringLiteral("CLIENTE: ") + pCliente.left(33),
        Espacos(44),
        Espacos(44),
        Espacos(44),
        Espacos(3) + QString(38, QLatin1Char('-')) + Espacos(3),
        Espacos(11) + QStringLiteral("ASSINATURA DO CLIENTE") + Espacos(12),
        Espacos(44),
        Espacos(5) + QStringLiteral("RECONHEÇO E PAGAREI A DIVIDA ACIMA") + Espacos(5),
        Espacos(44),
    };
}

// 14 blanks, 13 letters and 17 blanks again make 44 columns. It is kept apart from
// LinhasVendaPrazo because the two printers send the title in different ways.
const QString kTituloVendaPrazo = Espacos(14) + QStringLiteral("VENDA A PRAZO") + Espacos(17);

// One raw job on the cupom.ini receipt printer: the withdrawal and the supply slips.
// False, after the message, when the slip was not printed whole.
bool ImprimeMovimentoNFCe(const QString& titulo, const QString& pCaixa, const QString& pOperador,
    TDateTime pData, double pValor, const QString& motivo)
{
    // The settings are read again for each slip, so a printer chosen meanwhile is used from the
    // next slip on. Without a configured name the single blank given as default goes to
    // OpenPrinter.
    const TIniFile cupom(ExePath(QStringLiteral("cupom.ini")));
    const QString impressora = cupom.ReadString(
        QStringLiteral("IMPRESSORA"), QStringLiteral("NOME"), QStringLiteral(" "));
    THandle handle = 0;
    if (!OpenPrinter(impressora, &handle)) {
        ShowMessage(QStringLiteral("Impressora não encontrada. Defina em Configuraçòes de cupom"));
        return false;
    }
    // The four empty lines after the rule feed the paper, so that the end of the text clears the
    // print head.
    const QStringList linhas {
        Espacos(16) + titulo + Espacos(12),
        QStringLiteral("CAIXA: ") + pCaixa,
        QStringLiteral("OPERADOR: ") + pOperador,
        QStringLiteral("DATA: ") + Data(pData) + QStringLiteral(" - HORARIO: ")
            + FormatDateTime(QStringLiteral("hh:nn"), pData),
        QStringLiteral("VALOR: ") + Dinheiro(pValor),
        QStringLiteral("Motivo: ") + motivo,
        QString(42, QLatin1Char('-')),
        QString(),
        QString(),
        QString(),
        QString(),
    };
    // With the RAW data type the spooler passes the bytes on as they are, so the text must already
    // carry the printer's code page and its own line ends.
    DOC_INFO_1 doc;
    doc.pDocName = titulo;
    doc.pDatatype = QStringLiteral("RAW");
    // A slip the spooler did not take whole is not handed over: closing the printer with
    // the document open drops it.
    bool ok = StartDocPrinter(handle, 1, &doc) != 0 && StartPagePrinter(handle);
    // The loop stops at the first line that fails, because the job is dropped as a whole anyway.
    for (qsizetype i = 0; ok && i < linhas.size(); ++i) {
        // The text is converted before it is measured: WritePrinter counts bytes, not QString
        // characters.
        const QByteArray bytes = ToWin1252(linhas.at(i) + kCRLF);
        std::uint32_t escritos = 0;
        // WritePrinter can succeed and still take fewer bytes than it was given, so the count it
        // returns is compared as well.
        ok = WritePrinter(handle, bytes.constData(), std::uint32_t(bytes.size()), &escritos)
            && escritos == std::uint32_t(bytes.size());
    }
    // The page and the document are ended only when all lines were written. After a failure the
    // short circuit skips both calls, which leaves the document open for ClosePrinter to drop.
    ok = ok && EndPagePrinter(handle) && EndDocPrinter(handle);
    // Reached after success and failure alike, so the handle is released before the user is told
    // anything.
    ClosePrinter(handle);
    if (!ok)
        ShowMessage(QStringLiteral("Não foi possível imprimir na impressora ") + impressora
            + QStringLiteral(". Verifique!"));
    return ok;
}

} // namespace

// Opens the report kind programmed under Indice; zero or a negative index falls back to report 0.
// The result matters to reports that mark their rows as printed, since a row must not be marked
// when the report did not open.
bool TFuncoesPAF::Abre_RelatorioGerencial(int Indice)
{
    try {
        Ecf().AbreRelatorioGerencial(Indice > 0 ? Indice : 0);
        return true;
    } catch (const std::exception&) {
        ErroImpressora();
        return false;
    }
}

// Prints one line and adds the line end itself, so callers pass bare text and an empty string
// gives a blank line. False means that the user has already seen the error.
bool TFuncoesPAF::ImprimeRelatorioGerencial(const QString& pTexto)
{
    try {
        // The trip to Windows-1252 and back leaves only characters that code page can hold, so the
        // printer component is not handed others.
        Ecf().LinhaRelatorioGerencial(FromWin1252(ToWin1252(pTexto + kCRLF)));
        return true;
    } catch (const std::exception&) {
        ErroImpressora();
        return false;
    }
}

// Closes what is open, report or linked receipt, and logs it as a document. The order matters: the
// log row describes an issued document, so an exception while closing skips the row, and the clock
// is stored before GravaDadosDocECF works on the ECF date and time.
void TFuncoesPAF::FechaRelatorioGerencial(int pTipoDoc)
{
    try {
        Ecf().FechaRelatorio();
        DmAcBr->GuardaRelogioECF();
        const QString sigla = pTipoDoc == 0 ? QStringLiteral("RG")
            : pTipoDoc == 1                 ? QStringLiteral("CM")
                                            : QString();
        // Type 0 makes GravaDadosDocECF take one second off gHoraECF, so 10:00:00 is logged as
        // 09:59:59. A pTipoDoc other than 0 or 1 still logs a row, with an empty SIGLA.
        GravaDadosDocECF(sigla, 0);
    } catch (const std::exception&) {
        ErroImpressora();
    }
}

// Registers a new report kind on the printer. A refusal ends in a warning and does not reach the
// caller.
void TFuncoesPAF::AdicionarRelatorioGerencialECF(const QString& pDescricao)
{
    try {
        Ecf().ProgramaRelatoriosGerenciais(pDescricao, QString());
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao cadastrar indice!!!"), TMsgDlgType::mtWarning, mbOK);
    }
}

void TFuncoesPAF::EmiteGerencialSangria(
    const QString& pCaixa, const QString& pOperador, TDateTime pData, double pValor)
{
    Abre_RelatorioGerencial(gIndiceGerencial);
    for (const QString& linha : {
             Espacos(14) + QStringLiteral("SANGRIA DE CAIXA") + Espacos(14),
             Espacos(44),
             QStringLiteral("CAIXA: ") + pCaixa,
             QStringLiteral("OPERADOR: ") + pOperador,
             QStringLiteral("DATA: ") + Data(pData),
             QStringLiteral("VALOR: ") + Dinheiro(pValor),
             Espacos(44),
         })
        ImprimeRelatorioGerencial(linha);
    FechaRelatorioGerencial(0);
}

// Prints the same lines as EmiteGerencialVendaPrazoNFCe, but as a management report that is logged
// when it closes.
void TFuncoesPAF::EmiteGerencialVendaPrazo(TDateTime pData, double pValor, const QString& pCliente)
{
    Abre_RelatorioGerencial(gIndiceGerencial);
    ImprimeRelatorioGerencial(kTituloVendaPrazo);
    for (const QString& linha : LinhasVendaPrazo(pData, pValor, pCliente))
        ImprimeRelatorioGerencial(linha);
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::ImprimirFechamentoCaixa(
    const QString& Operador, const QString& Caixa, double Valor)
{
    // The clock is read once, so the date and the hour printed belong to the same moment even
    // around midnight.
    const TDateTime agora = Now();
    Abre_RelatorioGerencial(gIndiceGerencial);
    for (const QString& linha :
        {
            QStringLiteral("Relatorio de fechamento de caixa"),
            QStringLiteral("Data Fechamento: ") + Data(agora),
            QStringLiteral("Hora Fechamento: ") + FormatDateTime(QStringLiteral("hh:nn:ss"), agora),
            QStringLiteral("Operador Atual: ") + Operador,
            QStringLiteral("Caixa aberto para: ") + Caixa,
            QStringLiteral("Valor informado na sangria: ") + Dinheiro(Valor),
        })
        ImprimeRelatorioGerencial(linha);
    FechaRelatorioGerencial(0);
}

// Lists the items that came from another table and now sit on a table with status 0.
void TFuncoesPAF::MesasTransferidas()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // An item whose id_mesa_origem is null or zero fails the last condition and is left out.
    qry.SQL() << QStringLiteral("select i.numero_mesa_orig,m.numero_mesa,")
              << QStringLiteral("i.id_produto,i.descricao,i.preco_total,i.quant")
              << QStringLiteral("from mesas_abertas m, mesas_itens i")
              << QStringLiteral("where i.id_mesa = m.id") << QStringLiteral("and m.status = 0")
              << QStringLiteral("and i.id_mesa_origem > 0");
    qry.Open();
    // Leaving before the report is opened avoids printing, and logging, a document without rows.
    if (qry.IsEmpty())
        return;
    Abre_RelatorioGerencial(gIndiceTransfMesa);
    ImprimeRelatorioGerencial(QStringLiteral("TRANSFERENCIAS ENTRE MESAS"));
    ImprimeRelatorioGerencial(QString());
    for (; !qry.Eof(); qry.Next()) {
        ImprimeRelatorioGerencial(QStringLiteral("Orig.: ")
            + Trim(qry.FieldByName(QStringLiteral("numero_mesa_orig"))->AsString())
            + QStringLiteral(" Dest.: ")
            + Trim(qry.FieldByName(QStringLiteral("numero_mesa"))->AsString())
            + QStringLiteral(" Prod.: ")
            + qry.FieldByName(QStringLiteral("descricao"))->AsString().left(22)
            + QStringLiteral(" Qtde: ")
            + FormatFloat(
                QStringLiteral("0.000"), qry.FieldByName(QStringLiteral("quant"))->AsFloat())
            + QStringLiteral(" Valor: ")
            + Dinheiro(qry.FieldByName(QStringLiteral("preco_total"))->AsFloat()));
    }
    FechaRelatorioGerencial(0);
}

// Prints one line for each row of the caller's data set, or nothing when it is empty. The caller's
// cursor is moved and ends past the last row.
void TFuncoesPAF::MesasAbertas(TClientDataSet* pCdsMesas)
{
    if (pCdsMesas->IsEmpty())
        return;
    Abre_RelatorioGerencial(gIndiceMesaAbr);
    ImprimeRelatorioGerencial(QStringLiteral("MESAS ABERTAS"));
    ImprimeRelatorioGerencial(QString());
    for (pCdsMesas->First(); !pCdsMesas->Eof(); pCdsMesas->Next()) {
        ImprimeRelatorioGerencial(QStringLiteral("Numero: ")
            + Trim(pCdsMesas->FieldByName(QStringLiteral("numero_mesa"))->AsString())
            + QStringLiteral(" Data: ")
            + Data(pCdsMesas->FieldByName(QStringLiteral("data"))->AsDateTime())
            + QStringLiteral(" Hora: ")
            + FormatDateTime(QStringLiteral("hh:nn:ss"),
                pCdsMesas->FieldByName(QStringLiteral("hora"))->AsDateTime()));
    }
    FechaRelatorioGerencial(0);
}

// Prints the text on a receipt linked to the payment of document pCOO, or on the default report
// when the printer refuses the link. Both ways end in the same closing and are logged as RG.
void TFuncoesPAF::EmiteGerencialVidaLink(
    const QString& Texto, const QString& pCOO, const QString& pFormaPag, double pValor)
{
    bool vinculado = true;
    try {
        Ecf().AbreCupomVinculado(pCOO, pFormaPag, pValor);
    } catch (const std::exception&) {
        // No linked receipt for that payment: the text goes on the default report.
        vinculado = false;
        // This call stands outside any try, so if the default report cannot be opened either, the
        // exception reaches the caller and nothing is closed or logged.
        Ecf().AbreRelatorioGerencial(0);
    }
    if (!vinculado) {
        ImprimeRelatorioGerencial(Texto);
    } else {
        // A linked receipt takes its own line command; a report line would be refused
        // and the authorisation text lost.
        try {
            Ecf().LinhaCupomVinculado(FromWin1252(ToWin1252(Texto + kCRLF)));
        } catch (const std::exception&) {
            ErroImpressora();
        }
    }
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::EmiteGerencialVendaPrazoNFCe(
    TDateTime pData, double pValor, const QString& pCliente)
{
    TCharPrinter impressora;
    impressora.OpenDoc(QStringLiteral("VENDA A PRAZO"));
    // ESC @ resets an ESC/POS printer, so settings left by an earlier job do not affect this one.
    impressora.SendData(QStringLiteral("\x1b@"));
    impressora.SendData(kTituloVendaPrazo);
    for (const QString& linha : LinhasVendaPrazo(pData, pValor, pCliente))
        impressora.SendData(linha + kCRLF);
    // The form feed ends the page before the job is closed.
    impressora.SendData(QStringLiteral("\f"));
    impressora.CloseDoc();
}

// Takes the same parameters as EmiteGerencialVidaLink, so a caller can use either, but prints the
// text alone.
void TFuncoesPAF::EmiteGerencialVidaLinkNFCe(
    const QString& Texto, const QString& /*pCOO*/, const QString& /*pFormaPag*/, double /*pValor*/)
{
    // Each step goes on whatever the one before it gave: the receipt is informative.
    TCharPrinter impressora;
    impressora.OpenDoc(QStringLiteral("CUPOM VIDALINK"));
    impressora.SendData(QStringLiteral("\x1b@"));
    impressora.SendData(Espacos(14) + QStringLiteral("CUPOM VIDALINK") + Espacos(16));
    impressora.SendData(Texto + kCRLF);
    impressora.SendData(QStringLiteral("\f"));
    impressora.CloseDoc();
}

// False means that the slip was not printed whole and that the user has been told. The title also
// names the job in the print queue.
bool TFuncoesPAF::EmiteGerencialSangriaNFCe(const QString& pCaixa, const QString& pOperador,
    TDateTime pData, double pValor, const QString& motivo)
{
    return ImprimeMovimentoNFCe(
        QStringLiteral("SANGRIA DE CAIXA"), pCaixa, pOperador, pData, pValor, motivo);
}

// Same slip and same result as EmiteGerencialSangriaNFCe, under the supply title.
bool TFuncoesPAF::EmiteGerencialSSuprimentoNFCe(const QString& pCaixa, const QString& pOperador,
    TDateTime pData, double pValor, const QString& motivo)
{
    return ImprimeMovimentoNFCe(
        QStringLiteral("SUPRIMENTO DE CAIXA"), pCaixa, pOperador, pData, pValor, motivo);
}
