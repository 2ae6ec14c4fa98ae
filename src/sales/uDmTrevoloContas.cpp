// Accounts receivable and payable of the shared data module: the instalments of a sale,
// their settlement and its reversal with the cash movements they carry, partial
// payments, cheques, bank accounts and the boleto flags and counters.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <cmath>

namespace {

// Columns of contas, in table order.
constexpr TColunaCampo kColunasContas[] = {
    { "ID", ftInteger, 0, true },
    { "IDCONTATO", ftInteger, 0, true },
    { "DATA_LANC", ftTimeStamp, 0, false },
    { "ORIGEM", ftInteger, 0, false },
    { "IDPEDIDO", ftInteger, 0, false },
    { "TIPO", ftInteger, 0, false },
    { "NUMCONTA", ftString, 10, false },
    { "SERIE", ftInteger, 0, false },
    { "DATA_VENC", ftTimeStamp, 0, false },
    { "DATA_QUIT", ftTimeStamp, 0, false },
    { "VALOR_CONTA", ftFloat, 0, false },
    { "VALOR_DESCONTO", ftFloat, 0, false },
    { "VALOR_ACRESCIMO", ftFloat, 0, false },
    { "JUROS", ftFloat, 0, false },
    { "MULTA", ftFloat, 0, false },
    { "VALOR_QUITATO", ftFloat, 0, false },
    { "STATUS", ftInteger, 0, false },
    { "CONTATO", ftString, 50, false },
    { "DOC_CONTATO", ftString, 20, false },
    { "IDOS", ftInteger, 0, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "IDCTAVINCULADA", ftInteger, 0, false },
    { "NOSSO_NUMERO", ftString, 30, false },
    { "BOLETO_IMPRESSO", ftString, 3, false },
    { "REMESSA_ENVIADA", ftString, 3, false },
    { "PARCELAS", ftInteger, 0, false },
};

// Field names and types of CdsCheques, whose query selects every column. Code reaches the fields
// by these names, so a renamed entry breaks its lookups at run time, not at compile time.
constexpr TColunaCampo kColunasCheques[] = {
    { "ID", ftInteger, 0, true },
    { "ID_CLIENTE", ftInteger, 0, false },
    { "ID_PEDIDO", ftInteger, 0, false },
    { "COD_BANCO", ftString, 10, false },
    { "NOME_BANCO", ftString, 50, false },
    { "NUM_CONTA", ftString, 20, false },
    { "NUM_CHEQUE", ftString, 10, false },
    { "AGENCIA", ftString, 10, false },
    { "EMITENTE", ftString, 50, false },
    { "CNPJ_CPF_EMITENTE", ftString, 20, false },
    { "VALOR", ftFloat, 0, false },
    { "DATA_EMISSAO", ftTimeStamp, 0, false },
    { "BOM_PARA", ftTimeStamp, 0, false },
    { "STATUS", ftInteger, 0, false },
    { "DATA_CAD", ftTimeStamp, 0, false },
    { "CLIENTE", ftString, 50, false },
};

// NOSSO_NUMERO is an integer here, the value GravaNossoNumBanco stores, while contas keeps its own
// NOSSO_NUMERO as text of up to 30 characters.
constexpr TColunaCampo kColunasBancos[] = {
    { "ID", ftInteger, 0, true },
    { "NUMERO_BANCO", ftString, 5, false },
    { "DIGITO_NUMERO_BANCO", ftString, 1, false },
    { "NOME_BANCO", ftString, 50, false },
    { "NOME_AGENCIA", ftString, 50, false },
    { "NUMERO_AGENCIA", ftString, 10, false },
    { "DIGITO_AGENCIA", ftString, 1, false },
    { "NUMERO_CONTA", ftString, 20, false },
    { "DIGITO_CONTA", ftString, 1, false },
    { "CIADE_AGENCIA", ftString, 20, false },
    { "UF_AGENCIA", ftString, 2, false },
    { "NOSSO_NUMERO", ftInteger, 0, false },
    { "CEDENTE", ftString, 50, false },
    { "COD_CEDENTE", ftString, 20, false },
    { "TIPO_COBRANCA", ftInteger, 0, false },
    { "LAYOUT_REMESSA", ftString, 5, false },
};

// Returns the field of the dataset's current row. The event handlers pass the dataset they were
// given, not CdsContas, so they work on the row being saved.
TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// One statement on the main connection, its parameters set by `valores`.
void Executa(const QStringList& sql, const std::function<void(TSQLQuery&)>& valores)
{
    // Errors from the statement are not caught here. GravaContaAdicionalPagtoParcial turns them
    // into false and GravaQuitacaoDocumento into a message; the other callers in this unit let
    // them pass on.
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // The text has to be set before `valores` runs, because the parameters it looks up by name
    // come from the statement.
    qry.SQL() = sql;
    valores(qry);
    qry.ExecSQL();
}

TParam* Param(TSQLQuery& qry, const char* nome)
{
    return qry.ParamByName(QLatin1String(nome));
}

// The history, origin and direction of a settlement's or a reversal's movement.
struct MovimentoConta {
    QString historico;
    QString origem;
    QString dc;
};

// Builds the texts from the account row. For type 0, number 0000000123 and series 2, a settlement
// gives "RECBTO CONTA No 0000000123/2, VENC: " plus the due date, with direction "C"; its reversal
// gives "D". Type 1 has the directions the other way round, and another type returns three empty
// texts.
MovimentoConta Movimento(int tipoConta, bool estorno, TDataSet* conta)
{
    const QString numero = Campo(conta, "NUMCONTA")->AsString() + QLatin1Char('/')
        + IntToStr(Campo(conta, "SERIE")->AsInteger());
    const QString vencimento = DateToStr(Campo(conta, "DATA_VENC")->AsDateTime());
    // The payable texts have always been written without the blank after "No" and the
    // comma before "VENC: "; reports of the suite look for them as they are.
    if (tipoConta == 1)
        return { (estorno ? QStringLiteral("ESTORNO DE CONTA No")
                          : QStringLiteral("PAGTO CONTA No"))
                + numero + QStringLiteral("VENC: ") + vencimento,
            QStringLiteral("CONTAS A PAGAR"), estorno ? QStringLiteral("C") : QStringLiteral("D") };
    if (tipoConta == 0)
        return {
            (estorno ? QStringLiteral("ESTORNO DE CONTA No ") : QStringLiteral("RECBTO CONTA No "))
                + numero + QStringLiteral(", VENC: ") + vencimento,
            QStringLiteral("CONTAS A RECEBER"), estorno ? QStringLiteral("D") : QStringLiteral("C")
        };
    return {};
}

} // namespace

// Connects the four query, provider and client dataset chains, declares their fields and attaches
// the handlers. It has to run before the Dados_ methods and Gerar_Contas, which look up the
// parameters created here by name.
void TDmTrevolo::MontaContas()
{
    LigaTriplo(QryContas.get(), DspContas.get(), CdsContas.get(), QStringLiteral("CONTAS"),
        { QStringLiteral("select * from contas"), QStringLiteral("where contas.id = :pID") });
    DspContas->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspContasGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsContas.get(), kColunasContas);
    // The name has to equal the :pID of the query, since the value set on the client dataset is
    // what selects the row.
    CdsContas->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsContas->OnNewRecord = [this](TDataSet* ds) { CdsContasNewRecord(ds); };
    CdsContas->BeforePost = [this](TDataSet* ds) { CdsContasBeforePost(ds); };
    CdsContas->BeforeApplyUpdates = [this](TDataSet* ds) { CdsContasBeforeApplyUpdates(ds); };
    CdsContas->AfterApplyUpdates = [this](TDataSet* ds) { CdsContasAfterApplyUpdates(ds); };

    // A second view of the same table, selected by order and type. It gets none of the record
    // handlers attached to CdsContas above, so a row saved through it would get no defaults here,
    // no settlement stamp and no cash movement.
    LigaTriplo(QryContasAux.get(), DspContasAux.get(), CdsContasAux.get(), QStringLiteral("CONTAS"),
        { QStringLiteral("select * from contas"), QStringLiteral("where contas.idpedido = :pID"),
            QStringLiteral("and contas.tipo = :pTipo") });
    DspContasAux->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspContasAuxGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsContasAux.get(), kColunasContas);
    CdsContasAux->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsContasAux->Params()->CreateParam(ftInteger, QStringLiteral("pTipo"));

    LigaTriplo(QryCheque.get(), DspCheques.get(), CdsCheques.get(), QStringLiteral("CHEQUES"),
        { QStringLiteral("select * from cheques"), QStringLiteral("where cheques.id = :pID") });
    DspCheques->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspChequesGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsCheques.get(), kColunasCheques);
    CdsCheques->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsCheques->OnNewRecord = [this](TDataSet* ds) { CdsChequesNewRecord(ds); };

    // The bank query has no parameter: the whole table is loaded.
    LigaTriplo(QryBancos.get(), DspBancos.get(), CdsBancos.get(), QStringLiteral("BANCOS"),
        { QStringLiteral("select * from bancos") });
    DspBancos->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspBancosGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsBancos.get(), kColunasBancos);
    CdsBancos->OnNewRecord = [this](TDataSet* ds) { CdsBancosNewRecord(ds); };
}

// Names the table the provider writes its updates to. The handlers of the other three providers do
// the same for theirs.
void TDmTrevolo::DspContasGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CONTAS");
}

void TDmTrevolo::DspContasAuxGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CONTAS");
}

void TDmTrevolo::DspChequesGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CHEQUES");
}

void TDmTrevolo::DspBancosGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("BANCOS");
}

// Runs on each Append, before the caller fills anything in, so values set afterwards win. The
// amounts start at zero rather than null, and STATUS 0 marks the account as unsettled.
void TDmTrevolo::CdsContasNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("CONTAS")));
    Campo(DataSet, "IDEMPRESA")->SetAsInteger(gIDEmpresa);
    Campo(DataSet, "DATA_LANC")->SetAsDateTime(DataAtual());
    Campo(DataSet, "STATUS")->SetAsInteger(0);
    // The type comes from the module's current setting, which a caller has to set before
    // appending. Gerar_Contas replaces it with its own argument.
    Campo(DataSet, "TIPO")->SetAsInteger(sTipoConta);
    for (const char* valor :
        { "VALOR_CONTA", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "JUROS", "MULTA", "VALOR_QUITATO" })
        Campo(DataSet, valor)->SetAsFloat(0);
}

// While sProcessoQui is 1, every post turns the row into a settled one, paid today with the amount
// in sValorQuitacao. That amount must be set before Post. The flag is not cleared here, so a later
// post with it still at 1 is stamped as well.
void TDmTrevolo::CdsContasBeforePost(TDataSet* DataSet)
{
    if (sProcessoQui != 1)
        return;
    Campo(DataSet, "DATA_QUIT")->SetAsDateTime(DataAtual());
    Campo(DataSet, "STATUS")->SetAsInteger(1);
    Campo(DataSet, "VALOR_QUITATO")->SetAsFloat(sValorQuitacao);
}

// Ordinary saves pass straight through; only a settlement or a reversal takes the lock. An
// exception thrown here stops the save before its updates are applied.
void TDmTrevolo::CdsContasBeforeApplyUpdates(TDataSet* DataSet)
{
    if (sProcessoQui != 1 && sRemoveQui != 1)
        return;
    // Two terminals may settle, or reverse, the same account from what each read before
    // the other saved. The row is locked for the save: the other terminal waits here,
    // meets what was committed meanwhile when its save runs again, and is told, so
    // there is one cash movement (and one remainder) per settlement and per reversal.
    const int id = Campo(DataSet, "ID")->AsInteger();
    // The checks below read these columns by position: 0 is the status, 1 the settlement date and
    // 2 the amount paid.
    const auto conta = Trava({ QStringLiteral("select c.status, c.data_quit, c.valor_quitato"),
                                 QStringLiteral("from contas c"),
                                 QStringLiteral("where c.id = :pID"), QStringLiteral("with lock") },
        [id](TSQLQuery& q) { Param(q, "pID")->SetAsInteger(id); });
    // With no stored row there is nothing another terminal could have settled or reversed, so the
    // save goes on.
    if (conta->IsEmpty())
        return;
    // For a settlement the stored status alone decides: 1 means someone has already settled the
    // account.
    if (sProcessoQui == 1) {
        if (conta->Fields(0)->AsInteger() == 1)
            throw EDatabaseError(QStringLiteral("Esta conta já foi quitada em outro terminal."));
        return;
    }
    // A reversal writes the settlement's columns back to unsettled. When the stored row
    // holds already what this save would write there, another terminal reversed it
    // after this one read it: a second reversal would book the money out twice.
    const auto igual = [](TField* gravado, TField* novo) {
        // A null matches only another null, so a cleared settlement date is not taken for equal to
        // a stored one. Other values are compared as text.
        if (gravado->IsNull() || novo->IsNull())
            return gravado->IsNull() == novo->IsNull();
        return gravado->AsString() == novo->AsString();
    };
    // All three columns must agree before the reversal is refused. A stored status of 1 against a
    // new 0 already differs, so a first reversal goes through.
    if (igual(conta->Fields(0), Campo(DataSet, "STATUS"))
        && igual(conta->Fields(1), Campo(DataSet, "DATA_QUIT"))
        && igual(conta->Fields(2), Campo(DataSet, "VALOR_QUITATO")))
        throw EDatabaseError(
            QStringLiteral("A quitação desta conta já foi estornada em outro terminal."));
}

// Does the work that follows a saved account. A settlement may leave a remainder and books what
// was paid; a reversal removes the linked accounts and books the opposite direction. The two flags
// are tested separately, and with neither at 1 nothing happens.
void TDmTrevolo::CdsContasAfterApplyUpdates(TDataSet* DataSet)
{
    // A movement goes only into this point of sale's register opened today: one left
    // open since another day belongs to a closing that is still due.
    const auto caixaDeHoje = [this] {
        QString operador;
        TDateTime abertura;
        // The whole part of a date value is the day and the fraction is the time. A register
        // opened at 18:00 on day 45000 has the value 45000.75, and floor brings it back to 45000
        // for the comparison with today.
        return VerificaCaixaAberto(operador, abertura)
            && std::floor(abertura.Value()) == DataAtual().Value();
    };
    const auto lanca = [this](const MovimentoConta& mov, double valor) {
        // A refused movement is thrown rather than ignored, so the save does not look complete
        // while the register lacks the money.
        if (!Grava_MovCaixa(mov.historico, mov.origem, mov.dc, Currency::FromDouble(valor)))
            throw EDatabaseError(
                QStringLiteral("Não foi possível gravar o movimento de caixa da conta!"));
    };

    if (sProcessoQui == 1) {
        const double devido = Campo(DataSet, "VALOR_CONTA")->AsFloat()
            + Campo(DataSet, "VALOR_ACRESCIMO")->AsFloat()
            - Campo(DataSet, "VALOR_DESCONTO")->AsFloat() - Campo(DataSet, "JUROS")->AsFloat()
            - Campo(DataSet, "MULTA")->AsFloat();
        const double pago = Campo(DataSet, "VALOR_QUITATO")->AsFloat();
        // Comparing as Currency keeps tiny binary differences from opening a remainder of nothing.
        // With 100.00 due and 60.00 paid, 40.00 goes to the new account; an exact or larger
        // payment creates none.
        if (Currency::FromDouble(pago) < Currency::FromDouble(devido)) {
            // Without its remainder a partial payment would read as settled in full.
            if (!GravaContaAdicionalPagtoParcial(Campo(DataSet, "ID")->AsInteger(), devido - pago))
                throw EDatabaseError(
                    QStringLiteral("Não foi possível gravar o saldo restante da conta!"));
        }
        // The movement carries the amount paid, not the amount due. Without a register opened
        // today the settlement still stands, only with no cash movement. The text and direction
        // follow sTipoConta, not the TIPO of the row, so the two must agree.
        if (caixaDeHoje())
            lanca(Movimento(sTipoConta, false, DataSet), pago);
    }

    if (sRemoveQui == 1) {
        // With the account due in full again, a linked remainder left in place would be owed on
        // top of it: 40.00 beside the original 100.00.
        ExcluiContasVinculadas(Campo(DataSet, "ID")->AsInteger());
        if (caixaDeHoje())
            lanca(Movimento(sTipoConta, true, DataSet), Campo(DataSet, "VALOR_QUITATO")->AsFloat());
    }
}

// The statement matches only accounts linked directly to this one, whatever their status. Finding
// none is the normal case for an account paid in full.
void TDmTrevolo::ExcluiContasVinculadas(int pIDConta)
{
    Executa({ QStringLiteral("delete from contas x"),
                QStringLiteral("where x.idctavinculada = :pIDConta") },
        [pIDConta](TSQLQuery& q) { Param(q, "pIDConta")->SetAsInteger(pIDConta); });
}

void TDmTrevolo::CdsChequesNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("CHEQUES")));
    Campo(DataSet, "DATA_CAD")->SetAsDateTime(DataAtual());
    Campo(DataSet, "VALOR")->SetAsFloat(0);
    Campo(DataSet, "STATUS")->SetAsInteger(0);
    // The cheque is tied to the order now loaded in the module. With the order dataset closed,
    // ID_PEDIDO stays unset.
    if (CdsPedidos->Active())
        Campo(DataSet, "ID_PEDIDO")->SetAsInteger(Campo(CdsPedidos.get(), "ID")->AsInteger());
}

void TDmTrevolo::CdsBancosNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("BANCOS")));
}

// Creates one account per instalment and saves them together. fValor is the amount of each
// instalment, not the total to divide. The result is false when anything fails, and exceptions
// derived from std::exception do not leave the method.
bool TDmTrevolo::Gerar_Contas(int fTipo, int fIDPedido, int fIDOS, int fIDContato, int fQuantPagtos,
    const QString& fFormaPag, const QString& fContato, const QString& fDocContato,
    TDateTime fDataBase, double fValor)
{
    TClientDataSet* cds = CdsContas.get();
    bool gravou = false;
    try {
        cds->Close();
        // The rows are appended to whatever account it held; never opened, none.
        TParam* id = cds->Params()->ParamByName(QStringLiteral("pID"));
        // A parameter never given a value is set to null. In SQL a comparison with null matches no
        // row, so the dataset opens empty. One set earlier by Dados_Contas keeps its value.
        if (!id->Bound())
            id->Clear();
        cds->Open();
        for (int i = 1; i <= fQuantPagtos; ++i) {
            // Days from the base date for instalment i. A result of 30 on a base date of 45000
            // gives a due date of 45030.
            const int dias = RetornaCampoBarra(i, fFormaPag);
            cds->Append();
            Campo(cds, "IDPEDIDO")->SetAsInteger(fIDPedido);
            Campo(cds, "IDOS")->SetAsInteger(fIDOS);
            Campo(cds, "IDCONTATO")->SetAsInteger(fIDContato);
            Campo(cds, "TIPO")->SetAsInteger(fTipo);
            // Every instalment of an order shares its number, padded to the column's 10
            // characters: order 123 becomes 0000000123. SERIE, counted from 1, tells them apart.
            Campo(cds, "NUMCONTA")->SetAsString(CompletaZerosEsquerda(IntToStr(fIDPedido), 10));
            Campo(cds, "SERIE")->SetAsInteger(i);
            Campo(cds, "DATA_VENC")->SetAsDateTime(TDateTime(fDataBase.Value() + dias));
            Campo(cds, "VALOR_CONTA")->SetAsFloat(fValor);
            Campo(cds, "CONTATO")->SetAsString(fContato);
            Campo(cds, "DOC_CONTATO")->SetAsString(fDocContato);
            // Posting runs CdsContasBeforePost, so sProcessoQui must not be 1 here, or each new
            // instalment would be stored as already settled.
            cds->Post();
        }
        // The save reports its own failure; the instalments are then not there.
        gravou = GravaDados(cds);
    } catch (const std::exception&) {
        gravou = false;
    }
    // Instalments that did not reach the database must not ride on the next save.
    if (!gravou)
        DescartaAlteracoes(cds);
    // The dataset is left closed on success and on failure alike. A caller that wants to show an
    // account has to load it again with Dados_Contas.
    cds->Close();
    return gravou;
}

// A new parameter value takes effect only when the dataset is opened again, hence the close first.
// Closing also drops changes not yet saved. The result tells whether the account exists.
bool TDmTrevolo::Dados_Contas(int fID)
{
    TClientDataSet* cds = CdsContas.get();
    cds->Close();
    cds->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    cds->Open();
    return cds->RecordCount() > 0;
}

// Loads into the auxiliary dataset, so the account open in CdsContas stays as it is.
bool TDmTrevolo::Dados_ContasPedido(int fIDPedido, int fTipo)
{
    TClientDataSet* cds = CdsContasAux.get();
    cds->Close();
    cds->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fIDPedido);
    cds->Params()->ParamByName(QStringLiteral("pTipo"))->SetAsInteger(fTipo);
    cds->Open();
    return cds->RecordCount() > 0;
}

bool TDmTrevolo::Dados_Cheque(int fID)
{
    TClientDataSet* cds = CdsCheques.get();
    cds->Close();
    cds->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    cds->Open();
    return cds->RecordCount() > 0;
}

bool TDmTrevolo::Dados_Banco()
{
    return ReabreSimples(CdsBancos.get());
}

// Settles by the boleto number with a direct update. The handlers of CdsContas do not run, so this
// path takes no lock and opens no remainder or cash movement from here. A number that matches no
// account changes nothing and raises no error.
void TDmTrevolo::GravaQuitacaoConta(TDateTime pDataBaixa, double pValor, const QString& pNossoNum)
{
    Executa(
        { QStringLiteral("update contas set"), QStringLiteral("data_quit = :pDataBaixa,"),
            QStringLiteral("valor_quitato = :pValor"),
            QStringLiteral("where nosso_numero = ") + ParametroTexto(QStringLiteral("pNossoNum")) },
        [&](TSQLQuery& q) {
            Param(q, "pDataBaixa")->SetAsDateTime(pDataBaixa);
            Param(q, "pValor")->SetAsFloat(pValor);
            Param(q, "pNossoNum")->SetAsString(pNossoNum);
        });
}

// A direct update by account ID, which also bypasses the handlers of CdsContas. Failures are shown
// to the user and not passed on, so the caller cannot tell from the call whether the amount was
// stored.
void TDmTrevolo::GravaQuitacaoDocumento(int pIDConta, double pValorPago)
{
    // The amount goes in as a bound value rounded to cents; the regional settings of
    // the process are not touched.
    try {
        // A local copy with a fixed decimal point. The same settings write and read the text
        // below, so a machine that uses a decimal comma gives the same value.
        TFormatSettings ponto = FormatSettings;
        ponto.DecimalSeparator = u'.';
        // Rounds by way of text: 10.456 becomes "10.46" and then 10.46.
        const double valor
            = StrToFloat(FormatFloat(QStringLiteral("0.00"), pValorPago, ponto), ponto);
        Executa(
            { QStringLiteral("update contas c set"), QStringLiteral("c.valor_quitato = :pValor,"),
                QStringLiteral("c.data_quit = current_date"),
                QStringLiteral("where c.id = :pIDConta") },
            [&](TSQLQuery& q) {
                Param(q, "pValor")->SetAsFloat(valor);
                Param(q, "pIDConta")->SetAsInteger(pIDConta);
            });
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
    }
}

// pValor is the part still unpaid, not the part received. The new account is written by the stored
// procedure. An error comes back as false, without its cause, and CdsContasAfterApplyUpdates turns
// that into an exception of its own.
bool TDmTrevolo::GravaContaAdicionalPagtoParcial(int pIDConta, double pValor)
{
    try {
        Executa({ QStringLiteral(
                    "execute procedure proc_grava_conta_parcial(:pIDConta,:pValorParcial)") },
            [&](TSQLQuery& q) {
                Param(q, "pIDConta")->SetAsInteger(pIDConta);
                Param(q, "pValorParcial")->SetAsFloat(pValor);
            });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Stores the number exactly as given; counting up is left to the caller.
void TDmTrevolo::GravaNossoNumBanco(int pIDBanco, int pNossoNumero)
{
    Executa({ QStringLiteral("update bancos set nosso_numero = :pNossoNumero"),
                QStringLiteral("where id = :pIDBanco") },
        [&](TSQLQuery& q) {
            Param(q, "pNossoNumero")->SetAsInteger(pNossoNumero);
            Param(q, "pIDBanco")->SetAsInteger(pIDBanco);
        });
}

// The counter is kept per company, in the config row of gIDEmpresa. As above, the value is written
// as given and not increased here.
void TDmTrevolo::GravaContadorRemessa(int pContadorRemessa)
{
    Executa({ QStringLiteral("update config set cont_remessa = :pContador"),
                QStringLiteral("where id_empresa = :pIDEmpresa") },
        [&](TSQLQuery& q) {
            Param(q, "pContador")->SetAsInteger(pContadorRemessa);
            Param(q, "pIDEmpresa")->SetAsInteger(gIDEmpresa);
        });
}

// Sets the flag directly in the table. A CdsContas already open keeps showing the old value until
// it is loaded again.
void TDmTrevolo::GravaCobrancaImpressa(int pIDCobranca)
{
    Executa({ QStringLiteral("update contas set boleto_impresso = 'S'"),
                QStringLiteral("where id = :pIDCobranca") },
        [&](TSQLQuery& q) { Param(q, "pIDCobranca")->SetAsInteger(pIDCobranca); });
}

// Works like GravaCobrancaImpressa, but on a flag of its own: printing a boleto and sending it in
// a remessa are recorded independently.
void TDmTrevolo::GravaCobrancaRemessa(int pIDCobranca)
{
    Executa({ QStringLiteral("update contas set remessa_enviada = 'S'"),
                QStringLiteral("where id = :pIDCobranca") },
        [&](TSQLQuery& q) { Param(q, "pIDCobranca")->SetAsInteger(pIDCobranca); });
}
