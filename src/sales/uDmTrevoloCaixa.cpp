// Cash registers and cash movements of the shared data module: the openings of each
// point of sale with their movements, the direct posting of a movement, the checks for
// an open register, the daily closing and the cash-closing report.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

namespace {

// Columns of caixa, in table order.
constexpr TColunaCampo kColunasCaixa[] = {
    { "ID", ftInteger, 0, true },
    { "DATA_ABERTURA", ftTimeStamp, 0, false },
    { "HORA_ABERTURA", ftTimeStamp, 0, false },
    { "VALOR_ABERTURA", ftFloat, 0, false },
    { "IDFUNC", ftInteger, 0, true },
    { "DATA_FECHAMENTO", ftTimeStamp, 0, false },
    { "HORA_FECHAMENTO", ftTimeStamp, 0, false },
    { "VALOR_FECHAMENTO", ftFloat, 0, false },
    { "FECHADO", ftFixedChar, 1, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "CAIXA", ftString, 3, false },
    { "NUMSERIEFAB", ftString, 20, false },
    { "IDOPERADOR", ftInteger, 0, true },
    { "VALOR_DINHEIRO", ftFloat, 0, false },
    { "VALOR_CARTAO", ftFloat, 0, false },
    { "VALOR_CHEQUE", ftFloat, 0, false },
    { "VALOR_OUTROS", ftFloat, 0, false },
};

// Columns of caixa_mov, in table order.
constexpr TColunaCampo kColunasCaixaMov[] = {
    { "ID", ftInteger, 0, true },
    { "ID_CAIXA", ftInteger, 0, true },
    { "DATA_MOV", ftTimeStamp, 0, false },
    { "HISTORICO", ftString, 50, false },
    { "ORIGEM", ftString, 20, false },
    { "DC", ftFixedChar, 1, false },
    { "VALOR", ftFloat, 0, false },
    { "IDFUNC", ftInteger, 0, true },
    { "IDPEDIDO", ftInteger, 0, false },
};

// Kept without a "where" because the openers below put different filters after it.
const QString kSelectCaixa = QStringLiteral("select * from caixa");
// This is an equality test on a timestamp column, so it finds rows whose DATA_ABERTURA carries no
// time of day. The hour of opening belongs in HORA_ABERTURA.
const QString kCaixaDaData = QStringLiteral("where caixa.data_abertura = :pData");

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// One movement of today into the open register of point of sale `caixa` (the latest
// when several), whatever CdsCaixa stands on: with several registers on the server,
// its current row may be another's, or none. The rows written: 0 when none is open.
int InsereMovCaixa(const QString& caixa, const QString& historico, const QString& origem,
    const QString& dc, double valor, int idPedido)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // Finding the register and inserting are one statement. If registers 7 and 9 of this point of
    // sale are both open, "first 1" with the descending order takes 9; if none is open the select
    // yields no row, nothing is inserted and the count is 0. The casts give the parameters a type,
    // which the server cannot infer in a select list; their lengths follow HISTORICO, ORIGEM and
    // DC in kColunasCaixaMov and must change with them.
    qry.SQL() << QStringLiteral("insert into caixa_mov (id, id_caixa, data_mov, historico, "
                                "origem, dc, valor, idfunc, idpedido)")
              << QStringLiteral("select first 1 gen_id(caixa_mov_id,1), c.id, "
                                "cast(:data_mov as timestamp), cast(:historico as varchar(50)), "
                                "cast(:origem as varchar(20)), cast(:dc as char(1)), "
                                "cast(:valor as double precision), c.idfunc, "
                                "cast(:idpedido as integer)")
              << QStringLiteral("from caixa c where c.data_fechamento is null")
              << QStringLiteral("and c.caixa = ") + ParametroTexto(QStringLiteral("pCaixa"))
              << QStringLiteral("order by c.id desc");
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(caixa);
    qry.ParamByName(QStringLiteral("data_mov"))->SetAsDate(DataAtual());
    qry.ParamByName(QStringLiteral("historico"))->SetAsString(historico);
    qry.ParamByName(QStringLiteral("origem"))->SetAsString(origem);
    qry.ParamByName(QStringLiteral("dc"))->SetAsString(dc);
    qry.ParamByName(QStringLiteral("valor"))->SetAsFloat(valor);
    // A movement without an order is stored with 0, not null: RelatorioFechamentoCaixa picks those
    // movements with "idpedido = 0", which a null would not satisfy.
    qry.ParamByName(QStringLiteral("idpedido"))->SetAsInteger(idPedido);
    return qry.ExecSQL();
}

} // namespace

void TDmTrevolo::MontaCaixa()
{
    LigaTriplo(Qrycaixa.get(), DspCaixa.get(), CdsCaixa.get(), QStringLiteral("CAIXA"),
        { kSelectCaixa, kCaixaDaData });
    DspCaixa->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspCaixaGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsCaixa.get(), kColunasCaixa);
    // Bound by Dados_Caixa. Dados_Caixa_Aberto swaps in a statement that does not mention it.
    CdsCaixa->Params()->CreateParam(ftDate, QStringLiteral("pData"));
    CdsCaixa->OnNewRecord = [this](TDataSet* ds) { CdsCaixaNewRecord(ds); };

    LigaTriplo(QryCaixaMov.get(), DspCaixaMov.get(), CdsCaixaMov.get(), QStringLiteral("CAIXA_MOV"),
        { QStringLiteral("select * from caixa_mov"),
            QStringLiteral("where caixa_mov.data_mov = :pData") });
    DspCaixaMov->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspCaixaMovGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsCaixaMov.get(), kColunasCaixaMov);
    CdsCaixaMov->Params()->CreateParam(ftDate, QStringLiteral("pData"));
    CdsCaixaMov->OnNewRecord = [this](TDataSet* ds) { CdsCaixaMovNewRecord(ds); };
}

void TDmTrevolo::DspCaixaGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CAIXA");
}

void TDmTrevolo::DspCaixaMovGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CAIXA_MOV");
}

// Sets what can be known at opening. IDFUNC and IDOPERADOR are required too and have no default
// here, so the caller has to fill them before posting, and CAIXA as well if the register is to be
// found by point of sale.
void TDmTrevolo::CdsCaixaNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("CAIXA")));
    Campo(DataSet, "IDEMPRESA")->SetAsInteger(gIDEmpresa);
    Campo(DataSet, "DATA_ABERTURA")->SetAsDateTime(DataAtual());
    Campo(DataSet, "HORA_ABERTURA")->SetAsDateTime(HoraAtual());
    Campo(DataSet, "VALOR_ABERTURA")->SetAsFloat(0);
    Campo(DataSet, "VALOR_FECHAMENTO")->SetAsFloat(0);
    // The openers that look for open registers filter on this 'N', while the direct queries test
    // for a null DATA_FECHAMENTO. A new row satisfies both, since the closing date is left unset.
    Campo(DataSet, "FECHADO")->SetAsString(QStringLiteral("N"));
}

void TDmTrevolo::CdsCaixaMovNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("CAIXA_MOV")));
    // The movement is attached to the row CdsCaixa stands on, and takes its IDFUNC from there as
    // well. CdsCaixa must therefore be open and on the right register before a row is appended;
    // InsereMovCaixa does not depend on that position.
    Campo(DataSet, "ID_CAIXA")->SetAsInteger(Campo(CdsCaixa.get(), "ID")->AsInteger());
    Campo(DataSet, "DATA_MOV")->SetAsDateTime(DataAtual());
    Campo(DataSet, "VALOR")->SetAsFloat(0);
    Campo(DataSet, "IDFUNC")->SetAsInteger(Campo(CdsCaixa.get(), "IDFUNC")->AsInteger());
}

// Loads the open registers of all dates and all points of sale. It gives no answer, so the caller
// has to look at CdsCaixa to learn whether there are any.
void TDmTrevolo::Dados_Caixa_Aberto()
{
    Reabre(CdsCaixa.get(), Qrycaixa.get(),
        { kSelectCaixa, QStringLiteral("where caixa.fechado = 'N'") });
}

bool TDmTrevolo::Dados_Caixa(TDateTime fData, bool Aberto)
{
    QStringList sql { kSelectCaixa, kCaixaDaData + QLatin1Char(' ') };
    // Without this condition the closed registers of the day come as well. In both cases the rows
    // may belong to several points of sale, so a caller wanting its own must locate it, as
    // GravaFechamentoCaixaDiario does.
    if (Aberto)
        sql << QStringLiteral("and caixa.fechado = 'N'");
    return Reabre(CdsCaixa.get(), Qrycaixa.get(), sql,
        [fData](TParams* p) { p->ParamByName(QStringLiteral("pData"))->SetAsDate(fData); });
}

// Despite its name, fID is a date, matched against DATA_MOV. The movements of that day come from
// all registers, and true means there is at least one.
bool TDmTrevolo::Dados_CaixaMov(TDateTime fID)
{
    TClientDataSet* cds = CdsCaixaMov.get();
    cds->Close();
    cds->Params()->ParamByName(QStringLiteral("pData"))->SetAsDate(fID);
    cds->Open();
    return cds->RecordCount() > 0;
}

bool TDmTrevolo::Grava_MovCaixa(
    const QString& fHistorico, const QString& fOrigem, const QString& fDC, Currency fValor)
{
    // The callers read only the answer: a movement that could not be written is simply
    // not there, and they say so in their own words.
    try {
        // Without an open register here nothing is written, and the caller says so.
        return InsereMovCaixa(PAFECF->gCaixa, fHistorico, fOrigem, fDC, fValor.ToDouble(), 0) > 0;
    } catch (const std::exception&) {
        // False thus covers two cases, no open register and a failed insert, and the caller cannot
        // tell them apart.
        return false;
    }
}

// The order's counterpart of Grava_MovCaixa, with origin and DC fixed. It has no catch: a database
// error reaches the caller as an exception, and false means that no register is open here.
bool TDmTrevolo::GravaMovCaixaPedido(const QString& fHistorico, double fValor, int fIDPedido)
{
    return InsereMovCaixa(PAFECF->gCaixa, fHistorico, QStringLiteral("MOVIMENTO"),
               QStringLiteral("C"), fValor, fIDPedido)
        > 0;
}

bool TDmTrevolo::CaixaAbertoNestePDV()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select count(*) from caixa c")
              << QStringLiteral("where c.data_fechamento is null")
              << QStringLiteral("and c.caixa = ") + ParametroTexto(QStringLiteral("pCaixa"));
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(PAFECF->gCaixa);
    qry.Open();
    // A count returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    const bool aberto = qry.Fields(0)->AsInteger() > 0;
    qry.Close();
    return aberto;
}

bool TDmTrevolo::VerificaCaixaAberto(QString& NomeOperador, TDateTime& DataCaixa)
{
    // Both results are reset first, so after a false answer the caller does not find values left
    // from an earlier call.
    DataCaixa = TDateTime();
    NomeOperador.clear();
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // A register stays open whatever became of its operator's user row: without one
    // the name is empty, never the register taken for closed.
    qry.SQL() << QStringLiteral("select c.data_abertura,c.idoperador,u.usuario")
              << QStringLiteral("from caixa c left join usuarios u on c.idoperador = u.id")
              << QStringLiteral("where c.data_fechamento is null")
              << QStringLiteral("and c.caixa = ") + ParametroTexto(QStringLiteral("pCaixa"));
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(PAFECF->gCaixa);
    qry.Open();
    const bool aberto = !qry.IsEmpty();
    if (aberto) {
        DataCaixa = qry.Fields(0)->AsDateTime();
        NomeOperador = qry.Fields(2)->AsString();
    }
    qry.Close();
    return aberto;
}

// The answer is the reverse of CaixaAbertoNestePDV: true means that no register is open, and the
// count takes in all points of sale. With one register open anywhere, the count is 1 and the
// result false.
bool TDmTrevolo::VerificaUltimoCaixaAberto()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select count(*) from caixa")
              << QStringLiteral("where caixa.data_fechamento is null");
    qry.Open();
    const bool nenhum = qry.Fields(0)->AsInteger() == 0;
    qry.Close();
    return nenhum;
}

// Finds this point of sale's open register of the date, totals its movements, then writes the
// closing in one edit. It returns nothing, and when there is no such register it leaves without a
// message, so callers should check beforehand.
void TDmTrevolo::GravaFechamentoCaixaDiario(
    TDateTime DataFechamento, double Dinheiro, double Cartao, double Cheque, double Outros)
{
    // A date of zero or less counts as not given and is replaced by today.
    if (DataFechamento.Value() <= 0)
        DataFechamento = DataAtual();
    // This point of sale's register, with its own movements of the date: with several
    // points of sale on the server, each closes its own.
    if (!Dados_Caixa(DataFechamento, true))
        return;
    TClientDataSet* cds = CdsCaixa.get();
    // Besides testing, Locate moves the dataset to the row that is read and edited from here on.
    if (!cds->Locate(QStringLiteral("CAIXA"), PAFECF->gCaixa))
        return;
    // Comes before the edit because VALOR_FECHAMENTO is worked out from the credit and debit
    // totals: credits of 500.00 and debits of 120.00 give 380.00.
    TotalizaCaixaDia(DataFechamento, Campo(cds, "ID")->AsInteger());

    // Stays false both when GravaDados refuses and when something throws before it, so either way
    // the pending edit is discarded at the end.
    bool gravou = false;
    try {
        if (cds->State() != dsEdit && cds->State() != dsInsert)
            cds->Edit();
        // DataFechamento serves to choose the register and its movements; the date stored is
        // today's. Closing yesterday's register this morning records this morning.
        Campo(cds, "DATA_FECHAMENTO")->SetAsDateTime(DataAtual());
        Campo(cds, "HORA_FECHAMENTO")->SetAsDateTime(HoraAtual());
        Campo(cds, "VALOR_FECHAMENTO")
            ->SetAsFloat((gTotalCreditoCaixa - gTotalDebitoCaixa).ToDouble());
        // The four amounts are stored as the caller gives them. They are not checked against
        // VALOR_FECHAMENTO, which comes from the movements alone.
        Campo(cds, "VALOR_DINHEIRO")->SetAsCurrency(Currency::FromDouble(Dinheiro));
        Campo(cds, "VALOR_CARTAO")->SetAsCurrency(Currency::FromDouble(Cartao));
        Campo(cds, "VALOR_CHEQUE")->SetAsCurrency(Currency::FromDouble(Cheque));
        Campo(cds, "VALOR_OUTROS")->SetAsCurrency(Currency::FromDouble(Outros));
        // FECHADO and DATA_FECHAMENTO must change together: the dataset openers read the first and
        // the direct queries the second. With just one set, the register would be open for some
        // methods and closed for others.
        Campo(cds, "FECHADO")->SetAsString(QStringLiteral("S"));
        gravou = GravaDados(cds);
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao efetuar fechamento!!!"), TMsgDlgType::mtWarning, mbOK);
    }
    // A closing that did not go through must not wait in the dataset for whichever
    // save comes next.
    if (!gravou)
        DescartaAlteracoes(cds);
}

void TDmTrevolo::CriaDataSetRelCaixa()
{
    // Each report starts on a new in-memory dataset owned by xCdsRelCaixa. The previous one is
    // destroyed by the assignment, so a pointer to it must not be kept across calls.
    xCdsRelCaixa = std::make_unique<TClientDataSet>();
    xCdsRelCaixa->AddField(QStringLiteral("DESCRICAO"), ftString, 20);
    xCdsRelCaixa->AddField(QStringLiteral("VL_INFORMADO"), ftFloat);
    xCdsRelCaixa->AddField(QStringLiteral("VL_IMPRESSORA"), ftFloat);
    xCdsRelCaixa->AddField(QStringLiteral("VL_DIVERGENTE"), ftFloat);
    xCdsRelCaixa->CreateDataSet();
    xCdsRelCaixa->EmptyDataSet();
}

// Works in three steps: the fiscal printer's totals become the lines of xCdsRelCaixa, the
// database's sums are then matched to those lines by description, and the result is printed as a
// management report.
void TDmTrevolo::RelatorioFechamentoCaixa(TDateTime pData)
{
    CriaDataSetRelCaixa();
    TClientDataSet* rel = xCdsRelCaixa.get();
    // The description is stored in capitals because the key searched for later is in capitals. The
    // informed value and the difference stay at 0 until a database row matches the line.
    auto acrescenta = [rel](const QString& descricao, double total) {
        rel->Append();
        Campo(rel, "DESCRICAO")->SetAsString(descricao.toUpper());
        Campo(rel, "VL_INFORMADO")->SetAsFloat(0);
        Campo(rel, "VL_IMPRESSORA")->SetAsFloat(total);
        Campo(rel, "VL_DIVERGENTE")->SetAsFloat(0);
        rel->Post();
    };

    try {
        TACBrECF& ecf = *DmAcBr->ACBrECF1;
        // The totals have to be read from the printer before its list is walked; the same holds
        // for the non-fiscal receipts below.
        ecf.LerTotaisFormaPagamento();
        for (const TACBrECFFormaPagamento& forma : ecf.FormasPagamento())
            acrescenta(forma.Descricao, forma.Total);
        ecf.LerTotaisComprovanteNaoFiscal();
        for (const TACBrECFComprovanteNaoFiscal& tipo : ecf.ComprovantesNaoFiscais()) {
            const QString nome = tipo.Descricao.toUpper();
            // Of the non-fiscal receipts just these two get a line, compared in capitals so that
            // the printer's own spelling of the case does not matter.
            if (nome == QLatin1String("SANGRIA") || nome == QLatin1String("SUPRIMENTO"))
                acrescenta(tipo.Descricao, tipo.Total);
        }
    } catch (const std::exception& erro) {
        // Exception carries its text as a QString; other standard exceptions offer only what(),
        // read here as UTF-8.
        const auto* e = dynamic_cast<const Exception*>(&erro);
        MessageDlg(e ? e->Message() : QString::fromUtf8(erro.what()), TMsgDlgType::mtError, mbOK);
        // Abort raises a silent exception, so the method ends here after the message, with no
        // comparison and nothing printed.
        Abort();
    }

    // The movements of no order by history, and the payments of the orders that moved
    // a register opened on the date, each payment line once however many movements its
    // order has, net of change.
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // The "distinct" keeps payments from multiplying: an order with two movements and one payment
    // of 50.00 with 5.00 change counts 45.00, where a plain join to the movements would give
    // 90.00. Both halves must return description and sum in that order, as the loop reads them by
    // position.
    qry.SQL() << QStringLiteral("select x.historico as descricao,sum(x.valor)")
              << QStringLiteral("from caixa c")
              << QStringLiteral("inner join caixa_mov x on x.id_caixa = c.id")
              << QStringLiteral("where c.data_abertura = :pData1")
              << QStringLiteral("and x.idpedido = 0") << QStringLiteral("group by x.historico")
              << QStringLiteral("union")
              << QStringLiteral("select p.descricao,sum(p.valor - p.troco)")
              << QStringLiteral("from (select distinct x.idpedido from caixa c")
              << QStringLiteral("      inner join caixa_mov x on x.id_caixa = c.id")
              << QStringLiteral("      where c.data_abertura = :pData2) o")
              << QStringLiteral("inner join pedido_formapag p on p.idpedido = o.idpedido")
              << QStringLiteral("group by p.descricao");
    qry.ParamByName(QStringLiteral("pData1"))->SetAsDate(pData);
    qry.ParamByName(QStringLiteral("pData2"))->SetAsDate(pData);
    qry.Open();
    for (; !qry.Eof(); qry.Next()) {
        // The key is the first word in capitals: "Sangria do caixa" becomes "SANGRIA" and finds
        // the printer's line of that name. A text without blanks is used whole, and a key with no
        // printer line is skipped.
        QString chave = qry.Fields(0)->AsString().toUpper();
        const qsizetype branco = chave.indexOf(QLatin1Char(' '));
        if (branco >= 0)
            chave.truncate(branco);
        if (!rel->Locate(QStringLiteral("DESCRICAO"), chave))
            continue;
        const double informado = qry.Fields(1)->AsFloat();
        rel->Edit();
        Campo(rel, "VL_INFORMADO")->SetAsFloat(informado);
        // Informed less printed, each cut to two decimals first so that stray fractions do not
        // show as a difference: 100.509 against 100.50 gives 0.00. A negative result means the
        // printer has more than the database.
        Campo(rel, "VL_DIVERGENTE")
            ->SetAsFloat((TruncaDecimais(2, informado)
                - TruncaDecimais(2, Campo(rel, "VL_IMPRESSORA")->AsFloat()))
                             .ToDouble());
        rel->Post();
    }
    qry.Close();

    TFuncoesPAF& paf = *PAFECF;
    // If the report cannot be opened nothing is printed, but xCdsRelCaixa keeps the lines already
    // compared.
    if (!paf.Abre_RelatorioGerencial(paf.gIndiceGerencial))
        return;
    // The rule is 44 characters wide and the title is padded with blanks to the same 44, so a
    // change to one needs the other changed too.
    const QString traco(44, QLatin1Char('-'));
    const auto valor = [](double v) { return FormatFloat(QStringLiteral("0.00"), v); };
    paf.ImprimeRelatorioGerencial(traco);
    paf.ImprimeRelatorioGerencial(QStringLiteral("      RELATORIO DE FECHAMENTO DE CAIXA      "));
    paf.ImprimeRelatorioGerencial(traco);
    // The matching above left the dataset on whichever line it touched last, so the printing has
    // to go back to the first.
    for (rel->First(); !rel->Eof(); rel->Next()) {
        paf.ImprimeRelatorioGerencial(
            QStringLiteral("Descrição: ") + Campo(rel, "DESCRICAO")->AsString());
        paf.ImprimeRelatorioGerencial(QStringLiteral("Informado: ")
            + valor(Campo(rel, "VL_INFORMADO")->AsFloat()) + QStringLiteral(" - Impressora: ")
            + valor(Campo(rel, "VL_IMPRESSORA")->AsFloat()) + QStringLiteral(" - Divergente: ")
            + valor(Campo(rel, "VL_DIVERGENTE")->AsFloat()));
    }
    paf.ImprimeRelatorioGerencial(traco);
    // Reached just when the opening succeeded, so that each report opened on the printer is closed
    // again.
    paf.FechaRelatorioGerencial(0);
}
