// The cash registers and their fiscal printers in the shared data module: the
// registers with the identity of their printers, the printer's port settings kept in
// the database, and the daily A2 totals per payment means and document type.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <cmath>

namespace {

// Columns of dados_pdv, in table order.
constexpr TColunaCampo kColunasPDV[] = {
    { "CAIXA", ftString, 3, true },
    { "DESCRICAO", ftString, 50, false },
    { "SERIAL_ECF", ftString, 20, false },
    { "ATIVO", ftString, 1, true },
    { "SINCRONIZADO", ftString, 1, false },
    { "LETRA_ADD", ftString, 1, false },
    { "MODELO_ECF", ftString, 20, false },
    { "TIPO_ECF", ftString, 7, false },
    { "MARCA_ECF", ftString, 20, false },
    { "VERSAO_ECF", ftString, 10, false },
    { "DATA_SB", ftDate, 0, false },
    { "HORA_SB", ftTime, 0, false },
    { "IDEMPRESA", ftInteger, 0, false },
};

// Columns of config_pdv, in table order.
constexpr TColunaCampo kColunasConfigECF[] = {
    { "NUMSERIE", ftString, 30, true },
    { "PORTA", ftString, 4, false },
    { "MODELO", ftInteger, 0, false },
    { "BAUDRATE", ftInteger, 0, false },
    { "DATABITS", ftInteger, 0, false },
    { "PARITY", ftInteger, 0, false },
    { "STOPBITS", ftInteger, 0, false },
    { "HANDSHAKING", ftInteger, 0, false },
    { "HARDFLOW", ftInteger, 0, false },
    { "SOFTFLOW", ftInteger, 0, false },
};

// Columns of paf_registro_a2, in table order.
constexpr TColunaCampo kColunasRegistroA2[] = {
    { "ID", ftInteger, 0, true },
    { "DATA_MOVIMENTO", ftDate, 0, false },
    { "DESCRICAO", ftString, 25, false },
    { "COD_TIPO", ftInteger, 0, false },
    { "VALOR", ftFMTBcd, 2, false },
    { "MD5REGISTRO", ftString, 32, false },
};

const QString kSelectPDV = QStringLiteral("select * from dados_pdv");
// The alias a has to stay: the where clauses that the Dados_RegistroA2 overloads append name their
// columns through it.
const QString kSelectA2 = QStringLiteral("select * from PAF_REGISTRO_A2 a");

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// The day alone, as a date compared with a DATE or a TIMESTAMP at midnight.
TDateTime Dia(TDateTime data)
{
    // The whole part of the value counts days and the fraction is the time of day, so floor keeps
    // the date alone: 45000.75, which is 18:00, becomes 45000.
    return TDateTime(std::floor(data.Value()));
}

} // namespace

// Joins each dataset to its query and provider before declaring its columns, and declares the
// columns before Campo looks one up. The Dados_ methods below reopen these datasets with their own
// SQL, so the statements given here are only the starting ones.
void TDmTrevolo::MontaPDV()
{
    LigaTriplo(QryPDV.get(), DspPDV.get(), CdsPDV.get(), QStringLiteral("DADOS_PDV"),
        { QStringLiteral("select * from dados_pdv where dados_pdv.caixa = :pCaixa") });
    DeclaraCampos(CdsPDV.get(), kColunasPDV, "CAIXA");
    CdsPDV->Params()->CreateParam(ftString, QStringLiteral("pCaixa"));
    CdsPDV->OnNewRecord = [this](TDataSet* ds) { CdsPDVNewRecord(ds); };
    // The auxiliary dataset has no provider of its own: it reads through the provider and query of
    // CdsPDV but keeps a separate set of rows, so walking one does not move the other. The
    // new-record handler is set on CdsPDV only.
    CdsPDVaux->SetProvider(DspPDV.get());
    DeclaraCampos(CdsPDVaux.get(), kColunasPDV, "CAIXA");

    LigaTriplo(QryConfigECF.get(), DspConfigECF.get(), CdsConfigECF.get(),
        QStringLiteral("CONFIG_PDV"), { QStringLiteral("select * from config_pdv") });
    DeclaraCampos(CdsConfigECF.get(), kColunasConfigECF, "NUMSERIE");

    LigaTriplo(QryRegistroA2.get(), DspRegistroA2.get(), CdsRegistroA2.get(),
        QStringLiteral("PAF_REGISTRO_A2"),
        { QStringLiteral("select * from paf_registro_a2 a where a.id = :pID") });
    DeclaraCampos(CdsRegistroA2.get(), kColunasRegistroA2);
    // With the two decimals given in the column table, 15 digits leave 13 before the decimal
    // point.
    Campo(CdsRegistroA2.get(), "VALOR")->SetPrecision(15);
    CdsRegistroA2->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsRegistroA2->OnNewRecord = [this](TDataSet* ds) { CdsRegistroA2NewRecord(ds); };
    CdsRegistroA2->BeforePost = [this](TDataSet* ds) { CdsRegistroA2BeforePost(ds); };
}

// ---------------------------------------------------------------------------
// Cash registers
// ---------------------------------------------------------------------------

bool TDmTrevolo::Dados_PDV()
{
    return Reabre(CdsPDV.get(), QryPDV.get(), { kSelectPDV });
}

bool TDmTrevolo::Dados_PDV(const QString& pCaixa)
{
    // The register code travels as a parameter, not as part of the SQL text. The name passed to
    // ParametroTexto must be the one the lambda fills.
    return Reabre(CdsPDV.get(), QryPDV.get(),
        { kSelectPDV,
            QStringLiteral("where dados_pdv.caixa = ") + ParametroTexto(QStringLiteral("pCaixa")) },
        [&pCaixa](TParams* p) { p->ParamByName(QStringLiteral("pCaixa"))->SetAsString(pCaixa); });
}

bool TDmTrevolo::Dados_PDVaux()
{
    return Reabre(CdsPDVaux.get(), QryPDV.get(), { kSelectPDV });
}

// Reloads the whole table into CdsPDV, so a single register loaded earlier by its code is no
// longer what the dataset holds afterwards. Each row is then edited and saved in turn.
void TDmTrevolo::GravaPDVNaoSincronizado()
{
    if (!Dados_PDV())
        return;
    TClientDataSet* cds = CdsPDV.get();
    for (cds->First(); !cds->Eof(); cds->Next()) {
        cds->Edit();
        Campo(cds, "SINCRONIZADO")->SetAsString(QStringLiteral("N"));
        GravaDados(cds);
    }
}

// Loads one register and copies its printer's identity into the shared PAFECF object. When the
// register is not found it returns false before touching PAFECF, which then still holds the values
// from before the call. CdsPDV stays on the loaded register.
bool TDmTrevolo::RetornaDadosImpressora(const QString& pCaixa)
{
    if (!Dados_PDV(pCaixa))
        return false;
    TClientDataSet* cds = CdsPDV.get();
    TFuncoesPAF& paf = *PAFECF;
    paf.pLetraMFAds = Campo(cds, "LETRA_ADD")->AsString();
    paf.pMarcaECF = Campo(cds, "MARCA_ECF")->AsString();
    paf.pModeloECF = Campo(cds, "MODELO_ECF")->AsString();
    paf.pTipoECF = Campo(cds, "TIPO_ECF")->AsString();
    paf.pSerial = Campo(cds, "SERIAL_ECF")->AsString();
    paf.pVersao = Campo(cds, "VERSAO_ECF")->AsString();
    // Without the installation date neither part of the moment is given.
    const TField* data = Campo(cds, "DATA_SB");
    // A zero or negative date counts as missing, just like null. The blanks keep the widths of the
    // filled values, eight and six characters: 5 March 2024 at 14:30:05 gives 20240305 and 143005.
    if (data->IsNull() || data->AsDateTime().Value() <= 0) {
        paf.pDataSP = QString(8, QLatin1Char(' '));
        paf.pHoraSP = QString(6, QLatin1Char(' '));
    } else {
        paf.pDataSP = FormatDateTime(QStringLiteral("yyyymmdd"), data->AsDateTime());
        paf.pHoraSP = FormatDateTime(QStringLiteral("hhnnss"), Campo(cds, "HORA_SB")->AsDateTime());
    }
    return true;
}

// Looks the model up by printer serial. An unknown serial and a register saved with a blank model
// end the same way, with the model currently in PAFECF, which RetornaDadosImpressora fills.
QString TDmTrevolo::RetornaModeloECF(const QString& NumSerie)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select d.modelo_ecf from dados_pdv d")
              << QStringLiteral("where d.serial_ecf = ")
            + ParametroTexto(QStringLiteral("pSerial"));
    qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(NumSerie);
    qry.Open();
    const QString modelo = qry.IsEmpty() ? QString() : qry.Fields(0)->AsString();
    return modelo.isEmpty() ? PAFECF->pModeloECF : modelo;
}

QString TDmTrevolo::RetornaSerialECF(int COO, TDateTime Data)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select p.numserieecf from pedido p")
              << QStringLiteral("where p.coo = :pCOO")
              << QStringLiteral("and p.data_entrega = :pData");
    qry.ParamByName(QStringLiteral("pCOO"))->SetAsInteger(COO);
    // The match is an equality with midnight of the given day, so a time of day in Data does not
    // matter, while a row whose data_entrega carries one is not found.
    qry.ParamByName(QStringLiteral("pData"))->SetAsDateTime(Dia(Data));
    qry.Open();
    const QString serial = qry.IsEmpty() ? QString() : qry.Fields(0)->AsString();
    // The fallback is gSerial, the serial GravaConfigECFBanco stores, and not the pSerial that
    // RetornaDadosImpressora fills.
    return serial.isEmpty() ? PAFECF->gSerial : serial;
}

// ---------------------------------------------------------------------------
// Printer settings
// ---------------------------------------------------------------------------

bool TDmTrevolo::Dados_ConfigECF()
{
    return Reabre(
        CdsConfigECF.get(), QryConfigECF.get(), { QStringLiteral("select * from config_pdv") });
}

// Writes the port settings held in PAFECF to the database. An existing first row is overwritten,
// serial number included, so changing from printer A to printer B turns A's row into B's instead
// of adding a second one.
void TDmTrevolo::GravaConfigECFBanco()
{
    TClientDataSet* cds = CdsConfigECF.get();
    if (!Dados_ConfigECF())
        cds->Append();
    else {
        cds->First();
        cds->Edit();
    }
    const TFuncoesPAF& paf = *PAFECF;
    Campo(cds, "NUMSERIE")->SetAsString(paf.gSerial);
    Campo(cds, "PORTA")->SetAsString(paf.gPortaECF);
    Campo(cds, "MODELO")->SetAsInteger(paf.gModeloECF);
    Campo(cds, "BAUDRATE")->SetAsInteger(paf.gBaudRateECF);
    Campo(cds, "DATABITS")->SetAsInteger(paf.gDataBitsECF);
    Campo(cds, "PARITY")->SetAsInteger(paf.gParityECF);
    Campo(cds, "STOPBITS")->SetAsInteger(paf.gStopBitsECF);
    Campo(cds, "HANDSHAKING")->SetAsInteger(paf.gHandShakingECF);
    // The column is an integer, so the flag is stored as 1 or 0.
    Campo(cds, "HARDFLOW")->SetAsInteger(paf.gHardFlowECF ? 1 : 0);
    Campo(cds, "SOFTFLOW")->SetAsInteger(paf.gSoftFlowECF ? 1 : 0);
    GravaDados(cds);
}

// ---------------------------------------------------------------------------
// Daily A2 totals
// ---------------------------------------------------------------------------

void TDmTrevolo::GravaRegistroA2(
    TDateTime DataMov, const QString& Descricao, int Cod_Tipo, double Valor, bool Somar)
{
    // The work runs as one unit: make the day's row if it is missing, lock it, load it into
    // CdsRegistroA2, change the amount and save. The order matters, because the amount must be
    // read after the lock is held.
    TClientDataSet* cds = CdsRegistroA2.get();
    // The day the caller names: a total filed under another day would split it.
    const TDateTime dia = Dia(DataMov);
    // Converted before the sum, so the running total is added in Currency and does not gather
    // binary rounding from double.
    const Currency parcela = Currency::FromDouble(Valor);
    // As the column keeps it, so the row made is the row found.
    const QString descricao = Descricao.left(25);
    // Fills the same three key parameters for the insert and for the locking select, so both mean
    // the same row. Both statements must also alias the table as x, since they share mesmaLinha.
    const auto chave = [&](TSQLQuery& q) {
        q.ParamByName(QStringLiteral("pData"))->SetAsDate(dia);
        q.ParamByName(QStringLiteral("pDescricao"))->SetAsString(descricao);
        q.ParamByName(QStringLiteral("pTipo"))->SetAsInteger(Cod_Tipo);
    };
    const QString mesmaLinha = QStringLiteral(
        "where x.data_movimento = :pData and x.descricao = %1 and x.cod_tipo = :pTipo")
                                   .arg(ParametroTexto(QStringLiteral("pDescricao")));
    // Every terminal of the store adds to the same day's row: it is made once (the
    // unique key keeps a second one out) and locked while the amount is added, so
    // terminals adding at once take turns and each adds to what the other committed.
    const auto unidade = [&] {
        // rdb$database holds exactly one row, so the select yields one new row, or none when the
        // key is already there. The casts give the parameters a type, which they lack in a select
        // list. The row starts at 0 and without a stamp; the save further down fills MD5REGISTRO.
        TSQLQuery cria;
        cria.SetSQLConnection(gConexao);
        cria.SQL() << QStringLiteral("insert into paf_registro_a2 (id, data_movimento, "
                                     "descricao, cod_tipo, valor)")
                   << QStringLiteral("select gen_id(paf_registro_a2_id,1), cast(:pData as date), "
                                     "cast(:pDescricao as varchar(25)), cast(:pTipo as integer), "
                                     "0 from rdb$database")
                   << QStringLiteral("where not exists (select 1 from paf_registro_a2 x")
                   << mesmaLinha + u')';
        chave(cria);
        // The not exists test cannot see a row another terminal has inserted but not committed, so
        // two inserts can still meet at the unique key; hence the insert goes through CriaSeFalta.
        CriaSeFalta([&] { cria.ExecSQL(); });
        // Without the lock, two terminals adding 10 and 5 to a total of 100 could both read 100
        // and leave 110 or 105 instead of 115.
        const auto linha = Trava({ QStringLiteral("select x.id from paf_registro_a2 x"), mesmaLinha,
                                     QStringLiteral("with lock") },
            chave);
        // Raised instead of returning false, so that there is a message for the handlers below to
        // show.
        if (linha->IsEmpty() || !Dados_RegistroA2(linha->Fields(0)->AsInteger()))
            throw EDatabaseError(QStringLiteral("Não foi possível gravar o total do dia (A2)."));
        cds->Edit();
        TField* valor = Campo(cds, "VALOR");
        // A null amount counts as zero. From 100.00, a parcel of 30.00 gives 130.00 when adding
        // and 70.00 when subtracting; nothing stops the total from going below zero.
        const Currency atual = valor->IsNull() ? Currency() : valor->AsCurrency();
        valor->SetAsCurrency(Somar ? atual + parcela : atual - parcela);
        return GravaDados(cds);
    };
    // Drops the open edit first and then the logged changes, so a later save of this dataset does
    // not carry the failed amount. The unit can fail before the dataset was opened, hence the
    // test.
    const auto desfaz = [cds] {
        if (!cds->Active())
            return;
        cds->Cancel();
        cds->CancelUpdates();
    };
    // Exceptions end here as a message on screen, and the method returns no result to its caller.
    try {
        ExecutaUnidade(unidade, desfaz);
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
    }
}

bool TDmTrevolo::Dados_RegistroA2(int pID)
{
    return Reabre(CdsRegistroA2.get(), QryRegistroA2.get(),
        { kSelectA2, QStringLiteral("where a.id = :pID") },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

// Both ends are included and cut to whole days: 45000.75 to 45002.30 reads days 45000, 45001 and
// 45002.
bool TDmTrevolo::Dados_RegistroA2(TDateTime pDatai, TDateTime pDataf)
{
    TClientDataSet* cds = CdsRegistroA2.get();
    try {
        Reabre(cds, QryRegistroA2.get(),
            { kSelectA2, QStringLiteral("where a.data_movimento between :pDatai and :pDataf") },
            [&](TParams* p) {
                p->ParamByName(QStringLiteral("pDatai"))->SetAsDate(Dia(pDatai));
                p->ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dia(pDataf));
            });
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
    }
    // Active is tested first because a failed open may have been caught above. False therefore
    // means either no rows in the period or a read that failed.
    return cds->Active() && cds->RecordCount() > 0;
}

// ---------------------------------------------------------------------------
// Dataset handlers
// ---------------------------------------------------------------------------

void TDmTrevolo::CdsPDVNewRecord(TDataSet* DataSet)
{
    // A register added through CdsPDV starts with SINCRONIZADO as S; GravaPDVNaoSincronizado is
    // what turns it to N.
    Campo(DataSet, "ATIVO")->SetAsString(QStringLiteral("T"));
    Campo(DataSet, "SINCRONIZADO")->SetAsString(QStringLiteral("S"));
}

void TDmTrevolo::CdsRegistroA2NewRecord(TDataSet* DataSet)
{
    // Applies to rows appended through the dataset. GravaRegistroA2 inserts by SQL and supplies
    // its own id and day, so these defaults do not reach its rows.
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("PAF_REGISTRO_A2")));
    Campo(DataSet, "DATA_MOVIMENTO")->SetAsDateTime(DataAtual());
}

void TDmTrevolo::CdsRegistroA2BeforePost(TDataSet* DataSet)
{
    // Stamped just before the post, when the other values are final. VerificaMD5Registro with type
    // 10 recomputes the stamp from the stored row, so a new writer of this table must post through
    // this dataset or set the stamp itself.
    Campo(DataSet, "MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}
