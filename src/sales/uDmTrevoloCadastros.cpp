// Cost centres, the chart of accounts and the log of phone recharges sold through the
// TEF: their datasets, openers and new-record defaults, and the recording of a
// recharge the TEF has just approved.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

namespace {

// The columns of an entry are name, type, text size (0 where the type has none) and whether a
// value is required. The two required ones here, ID and ATIVO, are filled by
// CdsCentroCustoNewRecord, so a new row already has them before the user types.
constexpr TColunaCampo kColunasCentroCusto[] = {
    { "ID", ftInteger, 0, true },
    { "DESCRICAO", ftString, 50, false },
    { "RESPONSAVEL", ftString, 50, false },
    { "TELEFONE", ftString, 12, false },
    { "TELEFAX", ftString, 12, false },
    { "OBS", ftMemo, 0, false },
    { "ATIVO", ftString, 1, true },
};

constexpr TColunaCampo kColunasPlanoConta[] = {
    { "ID", ftInteger, 0, true },
    { "CODIGO", ftString, 20, false },
    { "DESCRICAO", ftString, 100, false },
    { "TIPO_CONTA", ftString, 1, false },
    { "OBS", ftMemo, 0, false },
    { "IDCONTAMASTER", ftInteger, 0, false },
    { "ATIVO", ftString, 1, true },
};

// All ten columns are required. CdsRecargasNewRecord supplies the ID and GravaDadosRecarga the
// other nine; a column added here as required must be filled in one of the two.
constexpr TColunaCampo kColunasRecargas[] = {
    { "ID", ftInteger, 0, true },
    { "DATA", ftDate, 0, true },
    { "HORA", ftTime, 0, true },
    { "DDD", ftString, 2, true },
    { "CELULAR", ftString, 10, true },
    { "VALOR", ftFloat, 0, true },
    { "NSU", ftString, 10, true },
    { "NOME_REDE", ftString, 20, true },
    { "CAIXA", ftString, 3, true },
    { "TIPO_DOCUMENTO", ftInteger, 0, true },
};

const QString kSelectCentroCusto = QStringLiteral("select * from centrocusto c");
const QString kSelectPlanoConta = QStringLiteral("select * from planoconta p");
// The table alias goes in for %1: with 'c' the text becomes "where c.id = :pID". The alias must be
// the one used in the select it is joined to, c for centrocusto and p for planoconta.
const QString kPorID(QStringLiteral("where %1.id = :pID"));

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// An empty text is no value: a required column left empty is refused on post.
void TextoOuNulo(TField* campo, const QString& texto)
{
    // Clear leaves the field null, whereas SetAsString would store an empty text that counts as a
    // value.
    if (texto.isEmpty())
        campo->Clear();
    else
        campo->SetAsString(texto);
}

} // namespace

// Wires each query, provider and client dataset, then declares its fields, parameters and
// new-record handler. This has to run before the Dados_ openers, which look up by name the
// parameters created here.
void TDmTrevolo::MontaCadastros()
{
    LigaTriplo(QryCentroCusto.get(), DspCentroCusto.get(), CdsCentroCusto.get(),
        QStringLiteral("CENTROCUSTO"), { kSelectCentroCusto, kPorID.arg(QLatin1Char('c')) });
    DspCentroCusto->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspCentroCustoGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsCentroCusto.get(), kColunasCentroCusto);
    CdsCentroCusto->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsCentroCusto->OnNewRecord = [this](TDataSet* ds) { CdsCentroCustoNewRecord(ds); };

    LigaTriplo(QryPlanoConta.get(), DspPlanoConta.get(), CdsPlanoConta.get(),
        QStringLiteral("PLANOCONTA"), { kSelectPlanoConta, kPorID.arg(QLatin1Char('p')) });
    DeclaraCampos(CdsPlanoConta.get(), kColunasPlanoConta);
    CdsPlanoConta->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsPlanoConta->OnNewRecord = [this](TDataSet* ds) { CdsPlanoContaNewRecord(ds); };

    // A second view of PLANOCONTA, cut to active rows of TIPO_CONTA 'M'. Its filter is fixed text,
    // so it has no parameter, and it gets no new-record handler because its fields are made
    // read-only.
    LigaTriplo(QryPNMaster.get(), DspPNMaster.get(), CdsPNMaster.get(),
        QStringLiteral("PLANOCONTA"),
        { kSelectPlanoConta, QStringLiteral("where p.tipo_conta = 'M'"),
            QStringLiteral("and p.ativo = 'T'") });
    DeclaraCampos(CdsPNMaster.get(), kColunasPlanoConta);
    // A list to choose from: nothing of it is ever written back.
    for (int i = 0; i < CdsPNMaster->FieldCount(); ++i)
        CdsPNMaster->Fields(i)->SetReadOnly(true);

    // The two placeholders are filled together by Dados_Recargas: one point of sale and one day.
    LigaTriplo(QryRecargas.get(), DspRecargas.get(), CdsRecargas.get(), QStringLiteral("RECARGAS"),
        { QStringLiteral("select * from recargas r"), QStringLiteral("where r.caixa = :pCaixa"),
            QStringLiteral("and r.data = :pData") });
    DeclaraCampos(CdsRecargas.get(), kColunasRecargas);
    CdsRecargas->Params()->CreateParam(ftString, QStringLiteral("pCaixa"));
    CdsRecargas->Params()->CreateParam(ftDate, QStringLiteral("pData"));
    CdsRecargas->OnNewRecord = [this](TDataSet* ds) { CdsRecargasNewRecord(ds); };
}

void TDmTrevolo::DspCentroCustoGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CENTROCUSTO");
}

void TDmTrevolo::CdsCentroCustoNewRecord(TDataSet* DataSet)
{
    // The ID is taken when the row is created, not when it is saved, so the key is there for
    // whatever the form does before posting.
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("CENTROCUSTO")));
    Campo(DataSet, "ATIVO")->SetAsString(QStringLiteral("T"));
}

void TDmTrevolo::CdsPlanoContaNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("PLANOCONTA")));
    Campo(DataSet, "ATIVO")->SetAsString(QStringLiteral("T"));
}

void TDmTrevolo::CdsRecargasNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("RECARGAS")));
}

bool TDmTrevolo::Dados_CentroCusto()
{
    // The whole statement is handed over each time, so the "where" of an earlier call by ID does
    // not linger when the full list is wanted.
    return Reabre(CdsCentroCusto.get(), QryCentroCusto.get(), { kSelectCentroCusto });
}

bool TDmTrevolo::Dados_CentroCusto(int pID)
{
    return Reabre(CdsCentroCusto.get(), QryCentroCusto.get(),
        { kSelectCentroCusto, kPorID.arg(QLatin1Char('c')) },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

bool TDmTrevolo::Dados_PlanoConta()
{
    return Reabre(CdsPlanoConta.get(), QryPlanoConta.get(), { kSelectPlanoConta });
}

bool TDmTrevolo::Dados_PlanoConta(int pID)
{
    return Reabre(CdsPlanoConta.get(), QryPlanoConta.get(),
        { kSelectPlanoConta, kPorID.arg(QLatin1Char('p')) },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

bool TDmTrevolo::Dados_PNMaster()
{
    // Needs no SQL or values of its own: the statement set in MontaCadastros has nothing that
    // varies.
    return ReabreSimples(CdsPNMaster.get());
}

bool TDmTrevolo::Dados_Recargas(TDateTime pData)
{
    TClientDataSet* cds = CdsRecargas.get();
    // An open dataset would keep the rows of the previous values, hence close, set both
    // parameters, open. The register comes from PAFECF->gCaixa, so true means this point of sale
    // sold a recharge on pData.
    cds->Close();
    cds->Params()->ParamByName(QStringLiteral("pCaixa"))->SetAsString(PAFECF->gCaixa);
    cds->Params()->ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    cds->Open();
    return cds->RecordCount() > 0;
}

void TDmTrevolo::GravaDadosRecarga(const QString& pDDD, const QString& pCelular)
{
    TClientDataSet* cds = CdsRecargas.get();
    try {
        // Called for its effect of opening the dataset, which Append needs; its answer is ignored
        // because a day without recharges is normal.
        Dados_Recargas(DataAtual());
        // Append fires CdsRecargasNewRecord, which sets the ID; the lines below fill the remaining
        // required columns.
        cds->Append();
        Campo(cds, "DATA")->SetAsDateTime(DataAtual());
        Campo(cds, "HORA")->SetAsDateTime(HoraAtual());
        TextoOuNulo(Campo(cds, "DDD"), pDDD);
        TextoOuNulo(Campo(cds, "CELULAR"), pCelular);
        Campo(cds, "VALOR")->SetAsFloat(PAFECF->gVrOriginalTEF);
        TextoOuNulo(Campo(cds, "NSU"), PAFECF->gNSU);
        TextoOuNulo(Campo(cds, "NOME_REDE"), PAFECF->gNomeRede);
        TextoOuNulo(Campo(cds, "CAIXA"), PAFECF->gCaixa);
        // A card BIN that is empty or all blanks gives 0, and any other content gives 2.
        Campo(cds, "TIPO_DOCUMENTO")->SetAsInteger(Trim(PAFECF->gBinCartao).isEmpty() ? 0 : 2);
        GravaDados(cds);
    } catch (const Exception& e) {
        ShowMessage(e.Message());
    }
}
