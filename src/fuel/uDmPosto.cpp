// The fuel-station data module: tanks, pumps, nozzles, fuelings and their totalizers,
// leftover volume, losses, pump seals and the LMC book.
#include "fuel/uDmPosto.h"

#include "data/uLibrary.h"
#include "rtl/SysUtils.h"

#include <initializer_list>
#include <utility>

// Stays null until the owner of the module assigns it; neither the constructor nor the destructor
// below touches it, so code that uses it has to run after that assignment.
TDmPosto* DmPosto = nullptr;

namespace {

// One row of a field table. The defaults let a plain column be written with name and type alone,
// as in { "DATA", ftTimeStamp }, while { "ID", ftInteger, 0, true, true } has to spell out the
// size to reach the two flags behind it.
struct Campo {
    const char* nome;
    TFieldType tipo;
    // Characters for a string column; for ftFMTBcd it is the number of decimals, which is why the
    // volumes pass 3. Zero where the type needs no size.
    int tamanho = 0;
    bool requerido = false;
    bool chave = false;
};

// Builds the persistent fields of a client dataset, in list order. It has to run before anything
// looks a field up by name, ConfiguraFormatosCampos included.
void DeclaraCampos(TClientDataSet* cds, std::initializer_list<Campo> campos)
{
    for (const Campo& c : campos) {
        TField* f = cds->AddField(QLatin1String(c.nome), c.tipo, c.tamanho);
        // A key column is required even when its row says only `chave`: a row without its key
        // could not be found again on update.
        f->SetRequired(c.requerido || c.chave);
        if (c.chave)
            f->SetInKey(true);
        // NUMERIC(15,3): the stamp and the editors see fifteen digits, three decimals.
        if (c.tipo == ftFMTBcd)
            f->SetPrecision(15);
    }
}

// The columns of abastecimentos; abast_pendente has the same ones, its totalizer and
// litres as floats.
void DeclaraCamposAbastecimentos(TClientDataSet* cds, bool pendente)
{
    // The same table serves both sets, so type and size change together: ENCERRANTE and LITROS are
    // exact decimals with 3 places in abastecimentos, and floats with size 0 in abast_pendente.
    const TFieldType volume = pendente ? ftFloat : ftFMTBcd;
    const int decimais = pendente ? 0 : 3;
    DeclaraCampos(cds,
        {
            { "ID", ftInteger, 0, true, true },
            { "NUM_BICO", ftString, 2 },
            { "DATA", ftTimeStamp },
            { "HORA", ftTimeStamp },
            { "ENCERRANTE", volume, decimais },
            { "LITROS", volume, decimais },
            { "PRECO_UNIT", ftFloat },
            { "VALOR_TOTAL", ftFloat },
            { "STATUS_ABASTEC", ftInteger },
            { "COO_CUPOM", ftInteger },
            { "NOTAFISCAL_NUM", ftString, 10 },
            { "MD5REGISTRO", ftString, 32 },
            { "DESCRICAO", ftString, 50 },
            { "IDPRODUTO", ftInteger },
            { "NUMSERIEECF", ftString, 30 },
            { "DATA_EMISSAO", ftTimeStamp },
            { "HORA_EMISSAO", ftTimeStamp },
            { "DATA_ABAST", ftTimeStamp },
            { "HORA_ABASTEC", ftTimeStamp },
            { "REMANECENTE", ftString, 1, true },
            { "AUTOMATICO", ftString, 1 },
        });
}

// The query on gConexao with its design-time text; the provider over it answering
// `tabela` (none: the dataset is never written back); the client dataset over it.
void LigaTriplo(TSQLQuery* qry, TDataSetProvider* dsp, TClientDataSet* cds, const char* tabela,
    std::initializer_list<const char*> linhas)
{
    // The connection is picked up here, while the module is being constructed, so gConexao has to
    // be set before a TDmPosto is created.
    qry->SetSQLConnection(gConexao);
    for (const char* linha : linhas)
        qry->SQL() << QString::fromUtf8(linha);
    dsp->SetDataSet(qry);
    // Updates and deletes locate their row by the key fields alone. The `chave` flags in the field
    // tables therefore decide which row is written; a table with a two-column key needs both
    // flagged.
    dsp->SetUpdateMode(upWhereKeyOnly);
    if (tabela) {
        // The name is copied into a QString and captured by value because the handler runs long
        // after this function has returned.
        const QString nome = QLatin1String(tabela);
        dsp->OnGetTableName = [nome](TDataSetProvider*, TDataSet*, QString& t) { t = nome; };
    }
    cds->SetProvider(dsp);
}

// The opener with a statement of its own: closes the client dataset and the query, puts
// `linhas` in as the query's text, fetches the parameters, lets `valores` set them and
// opens; true when a row came. The text stays for the next plain open.
bool Reabre(TClientDataSet* cds, TSQLQuery* qry, const QStringList& linhas,
    const std::function<void(TParams*)>& valores = {})
{
    // Client dataset first, then query: neither may be open while the statement changes. The old
    // parameters go too, so none from the previous statement survives into one that does not name
    // it.
    cds->Close();
    cds->Params()->Clear();
    qry->Close();
    qry->SQL().clear();
    qry->SQL() << linhas;
    // The parameters come from the query through the provider, so this has to follow the new text
    // and precede `valores`, which looks them up by name.
    cds->FetchParams();
    if (valores)
        valores(cds->Params());
    cds->Open();
    // An empty result is a normal outcome, reported as false with the dataset left open, so a
    // caller can still insert into it.
    return !cds->IsEmpty();
}

// The opener of a design-time statement: close, fetch the parameters, set them, open.
bool ReabreProjeto(TClientDataSet* cds, const std::function<void(TParams*)>& valores = {})
{
    // Meant for the sets whose query text is never replaced by Reabre. On one that Reabre has
    // used, this would run whatever statement was put in last, not the design-time one.
    cds->Close();
    cds->FetchParams();
    if (valores)
        valores(cds->Params());
    cds->Open();
    return !cds->IsEmpty();
}

// The name is given without the colon and has to be one that the current statement declares;
// callers therefore set a parameter under the same condition that put it in the text.
void Inteiro(TParams* p, const char* nome, int valor)
{
    p->ParamByName(QLatin1String(nome))->SetAsInteger(valor);
}

void Texto(TParams* p, const char* nome, const QString& valor)
{
    p->ParamByName(QLatin1String(nome))->SetAsString(valor);
}

// The zeros force at least one whole digit and three decimals, while the # places stay blank when
// unused. Prices and totals share it with the litres.
const QString kFormatoVolume = QStringLiteral("###,###,###0.000");

// Applied again after each load by the openers that call it. The fields were declared in upper
// case, so these lower-case names rely on FieldByName ignoring case. For CdsAbastTemp this is the
// only place the format is set, as ConfiguraFormatosCampos does not cover that set.
void FormatoVolume(TClientDataSet* cds)
{
    for (const char* campo : { "litros", "preco_unit", "valor_total" })
        cds->FieldByName(QLatin1String(campo))->SetDisplayFormat(kFormatoVolume);
}

// The ID is taken when the row is started, not when it is posted, since it is a required key and
// other code may need it meanwhile. A row that is then cancelled can leave a gap in the numbering.
void NovoID(TDataSet* ds, const char* tabela)
{
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(RetornaProximoID(QLatin1String(tabela)));
}

} // namespace

// Shortens the initializer list only, and is undefined right after the constructor. The components
// are created independently of one another; they are linked later, in the body, once all of them
// exist.
#define PELK_COMPONENTE(Tipo, Nome) Nome(std::make_unique<Tipo>())

// Creates the components, names them, then wires each query, provider and client dataset and
// declares its fields. No dataset is opened here; that is left to the Dados_ methods. The handlers
// capture `this`, so the module has to stay at its address for as long as the datasets can fire
// events.
TDmPosto::TDmPosto()
    : PELK_COMPONENTE(TSQLQuery, QryAbastecimentos)
    , PELK_COMPONENTE(TDataSetProvider, DspAbastecimentos)
    , PELK_COMPONENTE(TClientDataSet, CdsAbastecimentos)
    , PELK_COMPONENTE(TClientDataSet, CdsAbastecimentos1)
    , PELK_COMPONENTE(TSQLQuery, QryAbastTemp)
    , PELK_COMPONENTE(TDataSetProvider, DspAbastTemp)
    , PELK_COMPONENTE(TClientDataSet, CdsAbastTemp)
    , PELK_COMPONENTE(TSQLQuery, QryBicos)
    , PELK_COMPONENTE(TDataSetProvider, DspBicos)
    , PELK_COMPONENTE(TClientDataSet, CdsBicos)
    , PELK_COMPONENTE(TSQLQuery, QryBombas)
    , PELK_COMPONENTE(TDataSetProvider, DspBombas)
    , PELK_COMPONENTE(TClientDataSet, CdsBombas)
    , PELK_COMPONENTE(TSQLQuery, QryTanques)
    , PELK_COMPONENTE(TDataSetProvider, DspTanques)
    , PELK_COMPONENTE(TClientDataSet, CdsTanques)
    , PELK_COMPONENTE(TSQLQuery, QryBombasLacre)
    , PELK_COMPONENTE(TDataSetProvider, DspBombasLacre)
    , PELK_COMPONENTE(TClientDataSet, CdsBombasLacre)
    , PELK_COMPONENTE(TSQLQuery, QryPlacasAbastec)
    , PELK_COMPONENTE(TDataSetProvider, DspPlacasAbastec)
    , PELK_COMPONENTE(TClientDataSet, CdsPlacasAbastec)
    , PELK_COMPONENTE(TSQLQuery, QryBicoPerda)
    , PELK_COMPONENTE(TDataSetProvider, DspBicoPerda)
    , PELK_COMPONENTE(TClientDataSet, CdsBicoPerda)
    , PELK_COMPONENTE(TSQLQuery, QryTanquePerda)
    , PELK_COMPONENTE(TDataSetProvider, DspTanquePerda)
    , PELK_COMPONENTE(TClientDataSet, CdsTanquePerda)
    , PELK_COMPONENTE(TSQLQuery, QryBicoComunica)
    , PELK_COMPONENTE(TDataSetProvider, DspBicoComunica)
    , PELK_COMPONENTE(TClientDataSet, CdsBicoComunica)
    , PELK_COMPONENTE(TSQLQuery, QryConfigPosto)
    , PELK_COMPONENTE(TDataSetProvider, DspConfigPosto)
    , PELK_COMPONENTE(TClientDataSet, CdsConfigPosto)
    , PELK_COMPONENTE(TSQLQuery, QryLivroLMC)
    , PELK_COMPONENTE(TDataSetProvider, DspLivroLMC)
    , PELK_COMPONENTE(TClientDataSet, CdsLivroLMC)
    , PELK_COMPONENTE(TSQLQuery, QryLivroLMCPag)
    , PELK_COMPONENTE(TDataSetProvider, DspLivroLMCPag)
    , PELK_COMPONENTE(TClientDataSet, CdsLivroLMCPag)
{
    // Object names as the components are called, for messages and lookups.
    const std::initializer_list<std::pair<QObject*, const char*>> nomes = {
        { QryAbastecimentos.get(), "QryAbastecimentos" },
        { DspAbastecimentos.get(), "DspAbastecimentos" },
        { CdsAbastecimentos.get(), "CdsAbastecimentos" },
        { CdsAbastecimentos1.get(), "CdsAbastecimentos1" },
        { QryAbastTemp.get(), "QryAbastTemp" },
        { DspAbastTemp.get(), "DspAbastTemp" },
        { CdsAbastTemp.get(), "CdsAbastTemp" },
        { QryBicos.get(), "QryBicos" },
        { DspBicos.get(), "DspBicos" },
        { CdsBicos.get(), "CdsBicos" },
        { QryBombas.get(), "QryBombas" },
        { DspBombas.get(), "DspBombas" },
        { CdsBombas.get(), "CdsBombas" },
        { QryTanques.get(), "QryTanques" },
        { DspTanques.get(), "DspTanques" },
        { CdsTanques.get(), "CdsTanques" },
        { QryBombasLacre.get(), "QryBombasLacre" },
        { DspBombasLacre.get(), "DspBombasLacre" },
        { CdsBombasLacre.get(), "CdsBombasLacre" },
        { QryPlacasAbastec.get(), "QryPlacasAbastec" },
        { DspPlacasAbastec.get(), "DspPlacasAbastec" },
        { CdsPlacasAbastec.get(), "CdsPlacasAbastec" },
        { QryBicoPerda.get(), "QryBicoPerda" },
        { DspBicoPerda.get(), "DspBicoPerda" },
        { CdsBicoPerda.get(), "CdsBicoPerda" },
        { QryTanquePerda.get(), "QryTanquePerda" },
        { DspTanquePerda.get(), "DspTanquePerda" },
        { CdsTanquePerda.get(), "CdsTanquePerda" },
        { QryBicoComunica.get(), "QryBicoComunica" },
        { DspBicoComunica.get(), "DspBicoComunica" },
        { CdsBicoComunica.get(), "CdsBicoComunica" },
        { QryConfigPosto.get(), "QryConfigPosto" },
        { DspConfigPosto.get(), "DspConfigPosto" },
        { CdsConfigPosto.get(), "CdsConfigPosto" },
        { QryLivroLMC.get(), "QryLivroLMC" },
        { DspLivroLMC.get(), "DspLivroLMC" },
        { CdsLivroLMC.get(), "CdsLivroLMC" },
        { QryLivroLMCPag.get(), "QryLivroLMCPag" },
        { DspLivroLMCPag.get(), "DspLivroLMCPag" },
        { CdsLivroLMCPag.get(), "CdsLivroLMCPag" },
    };
    for (const auto& [componente, nome] : nomes)
        componente->setObjectName(QLatin1String(nome));

    // --- fuelings
    LigaTriplo(QryAbastecimentos.get(), DspAbastecimentos.get(), CdsAbastecimentos.get(),
        "ABASTECIMENTOS", { "select * from abastecimentos a", "where a.status_abastec = 1" });
    // A second view over the same provider and query, so two lists of fuelings can be held at
    // once. The rows are separate, but the statement is shared: whichever set was opened last
    // leaves its text and parameters in QryAbastecimentos.
    CdsAbastecimentos1->SetProvider(DspAbastecimentos.get());
    DeclaraCamposAbastecimentos(CdsAbastecimentos.get(), false);
    DeclaraCamposAbastecimentos(CdsAbastecimentos1.get(), false);
    // Both handlers sit on CdsAbastecimentos alone. A row posted through CdsAbastecimentos1 gets
    // neither the default values nor a new MD5REGISTRO.
    CdsAbastecimentos->OnNewRecord = [this](TDataSet* ds) { CdsAbastecimentosNewRecord(ds); };
    CdsAbastecimentos->BeforePost = [this](TDataSet* ds) { CdsAbastecimentosBeforePost(ds); };

    LigaTriplo(QryAbastTemp.get(), DspAbastTemp.get(), CdsAbastTemp.get(), "ABAST_PENDENTE",
        { "select * from abast_pendente" });
    DeclaraCamposAbastecimentos(CdsAbastTemp.get(), true);
    // There is no BeforePost here, so MD5REGISTRO in a pending fueling holds only what the caller
    // puts there.
    CdsAbastTemp->OnNewRecord = [this](TDataSet* ds) { CdsAbastTempNewRecord(ds); };

    // --- nozzles, pumps, tanks, seals, interventions
    LigaTriplo(QryBicos.get(), DspBicos.get(), CdsBicos.get(), "BICOS_ABASTEC",
        { "select * from bicos_abastec b", "where b.bico_concentrador = :pBico" });
    DeclaraCampos(CdsBicos.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ID_TANQUE", ftInteger },
            { "ID_BOMBA", ftInteger },
            { "BICO_CONCENTRADOR", ftString, 2, true },
            { "PRECO", ftFloat },
            { "ENCERRANTE", ftFloat },
            { "NUM_LOGICO", ftString, 2 },
            { "ATIVO", ftString, 1 },
        });
    // Created by hand so that the parameter of the design-time text exists, with its type, before
    // any fetch. It is a string because the nozzle code is a two-character text, not a number.
    CdsBicos->Params()->CreateParam(ftString, QStringLiteral("pBico"));
    CdsBicos->OnNewRecord = [this](TDataSet* ds) { CdsBicosNewRecord(ds); };

    LigaTriplo(QryBombas.get(), DspBombas.get(), CdsBombas.get(), "BOMBAS_ABASTEC",
        { "select * from bombas_abastec b", "where b.id = :pID" });
    DeclaraCampos(CdsBombas.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 50 },
            { "BOMBA_NUMERO", ftInteger },
            { "SERIE", ftString, 30 },
            { "FABRICANTE", ftString, 60 },
            { "MODELO", ftString, 30 },
            { "TIPO_MEDICAO", ftInteger },
        });
    CdsBombas->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsBombas->OnNewRecord = [this](TDataSet* ds) { CdsBombasNewRecord(ds); };

    LigaTriplo(QryTanques.get(), DspTanques.get(), CdsTanques.get(), "TANQUES_ABASTEC",
        { "select * from tanques_abastec t", "where t.id = :pID" });
    DeclaraCampos(CdsTanques.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "TANQUE_NUMERO", ftInteger },
            { "ID_PRODUTO", ftInteger },
            { "DESCRICAO", ftString, 50 },
            { "CAPACIDADE", ftFloat },
            { "DATA_ESTOQUE", ftTimeStamp },
            { "HORA_ESTOQUE", ftTimeStamp },
            { "EST_FISICO", ftFloat },
        });
    CdsTanques->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsTanques->OnNewRecord = [this](TDataSet* ds) { CdsTanquesNewRecord(ds); };

    LigaTriplo(QryBombasLacre.get(), DspBombasLacre.get(), CdsBombasLacre.get(), "BOMBAS_LACRES",
        { "select * from bombas_lacres b", "where b.id_bomba = :pIDBomba" });
    DeclaraCampos(CdsBombasLacre.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ID_BOMBA", ftInteger },
            { "NUM_LACRE", ftString, 20 },
            { "DATA_APLIC", ftTimeStamp },
        });
    // Dados_Bomba_Lacre is the opener that fills this one; it keeps the design-time text, so the
    // name has to match the :pIDBomba above.
    CdsBombasLacre->Params()->CreateParam(ftInteger, QStringLiteral("pIDBomba"));
    CdsBombasLacre->OnNewRecord = [this](TDataSet* ds) { CdsBombasLacreNewRecord(ds); };

    LigaTriplo(QryPlacasAbastec.get(), DspPlacasAbastec.get(), CdsPlacasAbastec.get(),
        "PLACAS_ABASTEC", { "select * from placas_abastec" });
    DeclaraCampos(CdsPlacasAbastec.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ID_TANQUE", ftInteger, 0, true },
            { "ID_BOMBA", ftInteger, 0, true },
            { "ID_BICO", ftInteger, 0, true },
            { "DATA", ftTimeStamp },
            { "HORA", ftTimeStamp },
            { "MOTIVO", ftString, 50 },
            { "MOTIVO1", ftString, 50 },
            { "MOTIVO2", ftString, 50 },
            { "CNPJ", ftString, 20 },
            { "CPF", ftString, 20 },
            { "NUM_LACRE_OUT", ftString, 20 },
            { "NUM_LACRE_IN", ftString, 20 },
            { "ENCERRANTE_OUT", ftFloat },
            { "ENCERRANTE_IN", ftFloat },
            { "VESPEB", ftFloat },
            { "JUSTIFICATIVA", ftString, 100 },
            { "JUSTIFICATIVA1", ftString, 100 },
            { "JUSTIFICATIVA2", ftString, 100 },
            { "MEDIDAS", ftString, 100 },
            { "MEDIDAS1", ftString, 100 },
            { "MEDIDAS2", ftString, 100 },
            { "PRESTADORA", ftString, 50 },
        });
    CdsPlacasAbastec->OnNewRecord = [this](TDataSet* ds) { CdsPlacasAbastecNewRecord(ds); };

    // --- losses and loss of communication
    LigaTriplo(QryBicoPerda.get(), DspBicoPerda.get(), CdsBicoPerda.get(), "BICO_PERDAS",
        { "select *  from bico_perdas", "where bico_perdas.pendente = 'S'",
            "and bico_perdas.numbico = :pNumBico" });
    DeclaraCampos(CdsBicoPerda.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "NUMBICO", ftString, 2 },
            { "DATA_MOVTO", ftTimeStamp },
            { "HORA_MOVTO", ftTimeStamp },
            { "VOLUME", ftFloat },
            { "EF", ftFloat },
            { "EA", ftFloat },
            { "PENDENTE", ftString, 1 },
            { "TRAVA_ABAST", ftString, 1 },
        });
    CdsBicoPerda->Params()->CreateParam(ftString, QStringLiteral("pNumBico"));
    CdsBicoPerda->OnNewRecord = [this](TDataSet* ds) { CdsBicoPerdaNewRecord(ds); };

    // Read-only use: with no table name given, the provider gets no OnGetTableName handler, and ID
    // is declared required but not as a key.
    LigaTriplo(QryTanquePerda.get(), DspTanquePerda.get(), CdsTanquePerda.get(), nullptr,
        { "select * from tanque_perdas t", "where t.data = current_date", "and t.impresso = 0" });
    DeclaraCampos(CdsTanquePerda.get(),
        {
            { "ID", ftInteger, 0, true },
            { "DATA", ftDate },
            { "TANQUE_NUMERO", ftInteger },
            { "QUANTIDADE", ftFloat },
            { "IMPRESSO", ftInteger },
            { "NUM_BICO", ftString, 2 },
            { "ID_PRODUTO", ftInteger },
            { "DESCRICAO", ftString, 50 },
        });

    // Lists the entries still without an end time and with comunicacao = 0. Like the tank losses,
    // it has no table to write to and no key field.
    LigaTriplo(QryBicoComunica.get(), DspBicoComunica.get(), CdsBicoComunica.get(), nullptr,
        { "select * from bico_comunica bc", "where bc.fim is null", "and bc.comunicacao = 0" });
    DeclaraCampos(CdsBicoComunica.get(),
        {
            { "ID", ftInteger, 0, true },
            { "ID_BICO", ftInteger, 0, true },
            { "COMUNICACAO", ftInteger, 0, true },
            { "INICIO", ftTime },
            { "FIM", ftTime },
            { "NUM_BICO", ftString, 2 },
            { "COMBUSTIVEL", ftString, 50 },
            { "EI", ftFloat },
            { "EF", ftFloat },
            { "DATA_MOVIMENTO", ftDate, 0, true },
            { "IMPRESSO", ftInteger },
            { "ID_PRODUTO", ftInteger },
        });

    // --- concentrator link and the LMC book
    LigaTriplo(QryConfigPosto.get(), DspConfigPosto.get(), CdsConfigPosto.get(), "CONFIG_POSTO",
        { "select * from config_posto" });
    DeclaraCampos(CdsConfigPosto.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "PORTA_CBC", ftInteger, 0, true },
            { "IP_CBC", ftString, 30 },
            { "TIPO_CBC", ftInteger, 0, true },
            { "PORTA_IP_CBC", ftInteger, 0, true },
            { "CBC_IDENTIFICADOR", ftString, 1 },
            { "CONCENTRADOR", ftInteger },
            { "SPI_SERIAL", ftInteger },
            { "SPI_IP", ftInteger },
            { "SPI_HOST", ftString, 15 },
        });
    CdsConfigPosto->OnNewRecord = [this](TDataSet* ds) { CdsConfigPostoNewRecord(ds); };

    // The open book is the one with no closing date. Filling DATA_FECHAMENTO and applying it takes
    // the book out of this set at the next open.
    LigaTriplo(QryLivroLMC.get(), DspLivroLMC.get(), CdsLivroLMC.get(), "LIVRO_LMC",
        { "select * from livro_lmc l", "where l.data_fechamento is null" });
    DeclaraCampos(CdsLivroLMC.get(),
        {
            { "NUM_LIVRO", ftInteger, 0, true, true },
            { "QUANT_PAG", ftInteger, 0, true },
            { "DATA_ABERTURA", ftDate, 0, true },
            { "DATA_FECHAMENTO", ftDate },
            { "PAG_ATUAL_IMPRESSA", ftInteger },
            { "ID_RESPONSAVEL", ftInteger },
            { "ID_CONFERENTE", ftInteger },
            { "ID_GERENTE", ftInteger },
        });

    LigaTriplo(QryLivroLMCPag.get(), DspLivroLMCPag.get(), CdsLivroLMCPag.get(), "LIVRO_LMC_PAG",
        { "select * from livro_lmc_pag p", "where p.num_livro = :pNumLivro" });
    // The key is the pair book and page. With NUM_LIVRO alone flagged, an update keyed on it would
    // match every page of the book instead of one.
    DeclaraCampos(CdsLivroLMCPag.get(),
        {
            { "NUM_LIVRO", ftInteger, 0, true, true },
            { "NUM_PAGINA", ftInteger, 0, true, true },
            { "DATA_PAGINA", ftDate, 0, true },
            { "ID_PRODUTO", ftInteger, 0, true },
            { "EST_FECHAMENTO", ftFloat },
            { "DESCRICAO", ftString, 50 },
        });
    CdsLivroLMCPag->Params()->CreateParam(ftInteger, QStringLiteral("pNumLivro"));

    // Last on purpose: it looks up fields by name, and they exist only after the declarations
    // above.
    DataModuleCreate();
}

#undef PELK_COMPONENTE

TDmPosto::~TDmPosto() = default;

void TDmPosto::DataModuleCreate()
{
    ConfiguraFormatosCampos();
}

// Sets how dates, times and volumes are shown and typed. The settings live on the persistent field
// objects, so one run at construction covers later openings of the same datasets.
void TDmPosto::ConfiguraFormatosCampos()
{
    // Returns the field so that the caller can chain the setting that differs, an edit mask for
    // dates and times or an edit format for numbers.
    const auto formata = [](TClientDataSet* cds, const char* campo, const QString& exibicao) {
        TField* f = cds->FieldByName(QLatin1String(campo));
        f->SetDisplayFormat(exibicao);
        return f;
    };
    const QString data = QStringLiteral("dd/mm/yyyy");
    // In the mask a 9 is an optional digit and a 0 a required one: day and month may have a single
    // digit, but the year needs all four. The 1 keeps the slashes in the edited text, so it can be
    // read back as a date.
    const QString mascaraData = QStringLiteral("!99/99/0000;1; ");
    const QString hora = QStringLiteral("hh:mm");
    // Same notation: the hour may be one digit, the minutes must be two, and the colon is kept in
    // the text.
    const QString mascaraHora = QStringLiteral("!90:00;1;");
    const QString edicaoVolume = QStringLiteral("###,###,###0,000");

    const std::initializer_list<std::pair<TClientDataSet*, const char*>> datas = {
        { CdsBombasLacre.get(), "DATA_APLIC" },
        { CdsLivroLMC.get(), "DATA_ABERTURA" },
        { CdsLivroLMC.get(), "DATA_FECHAMENTO" },
        { CdsLivroLMCPag.get(), "DATA_PAGINA" },
        { CdsAbastecimentos.get(), "DATA" },
        { CdsAbastecimentos1.get(), "DATA" },
        { CdsTanques.get(), "DATA_ESTOQUE" },
    };
    for (const auto& [cds, campo] : datas)
        formata(cds, campo, data)->SetEditMask(mascaraData);

    // Sharing a provider does not share fields. Each of the two sets owns its own field objects,
    // so both have to be formatted.
    for (TClientDataSet* cds : { CdsAbastecimentos.get(), CdsAbastecimentos1.get() }) {
        for (const char* campo : { "HORA", "HORA_EMISSAO", "HORA_ABASTEC" })
            formata(cds, campo, hora)->SetEditMask(mascaraHora);
        for (const char* campo : { "LITROS", "ENCERRANTE", "PRECO_UNIT", "VALOR_TOTAL" })
            formata(cds, campo, kFormatoVolume)->SetEditFormat(edicaoVolume);
    }
    formata(CdsTanques.get(), "EST_FISICO", kFormatoVolume)->SetEditFormat(edicaoVolume);
}

// ---------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------

void TDmPosto::CdsAbastecimentosNewRecord(TDataSet* DataSet)
{
    // Defaults for a fueling entered by hand. They are only starting values; the caller may
    // overwrite them before the post.
    NovoID(DataSet, "ABASTECIMENTOS");
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(HoraAtual());
    // Status 1 is one of the two that TextoAbastecimentos lists, so a new fueling shows up there
    // once it is saved.
    DataSet->FieldByName(QStringLiteral("STATUS_ABASTEC"))->SetAsInteger(1);
    // REMANECENTE is declared required, so without this default a post would be refused unless the
    // caller filled it.
    DataSet->FieldByName(QStringLiteral("REMANECENTE"))->SetAsString(QStringLiteral("N"));
    DataSet->FieldByName(QStringLiteral("AUTOMATICO"))->SetAsString(QStringLiteral("N"));
}

// Runs on every post to this set, insert or edit, once the caller has filled the fields, so the
// stored digest follows the values about to be saved. A change made to the table by direct SQL
// bypasses it and leaves the old digest in place.
void TDmPosto::CdsAbastecimentosBeforePost(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("MD5REGISTRO"))->SetAsString(GeraMD5Registro(DataSet));
}

void TDmPosto::CdsAbastTempNewRecord(TDataSet* DataSet)
{
    // The number is asked for under ABAST_PENDENTE, not ABASTECIMENTOS, so it must not be taken
    // for the ID of a fueling in the main table.
    NovoID(DataSet, "ABAST_PENDENTE");
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(HoraAtual());
    DataSet->FieldByName(QStringLiteral("STATUS_ABASTEC"))->SetAsInteger(1);
    DataSet->FieldByName(QStringLiteral("REMANECENTE"))->SetAsString(QStringLiteral("N"));
    DataSet->FieldByName(QStringLiteral("AUTOMATICO"))->SetAsString(QStringLiteral("N"));
}

// Only the ID is given. BICO_CONCENTRADOR is required as well and has to be filled by the caller
// before the post.
void TDmPosto::CdsBicosNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "BICOS_ABASTEC");
}

void TDmPosto::CdsBombasNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "BOMBAS_ABASTEC");
}

void TDmPosto::CdsTanquesNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "TANQUES_ABASTEC");
}

// The pump comes from the current row of CdsBombas, not from the parameter that Dados_Bomba_Lacre
// was opened with. Keep both sets on the same pump, or a new seal will be filed under a different
// one from the seals listed.
void TDmPosto::CdsBombasLacreNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "BOMBAS_LACRES");
    // A seal belongs to the pump shown; without one it is left for the user to fill.
    if (CdsBombas->Active() && !CdsBombas->IsEmpty())
        DataSet->FieldByName(QStringLiteral("ID_BOMBA"))
            ->SetAsInteger(CdsBombas->FieldByName(QStringLiteral("ID"))->AsInteger());
}

// ID_TANQUE, ID_BOMBA and ID_BICO are required too but get no default, so the caller has to choose
// them before posting.
void TDmPosto::CdsPlacasAbastecNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "PLACAS_ABASTEC");
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(HoraAtual());
}

void TDmPosto::CdsBicoPerdaNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "BICO_PERDAS");
    // 'S' puts the new loss among those the design-time text selects as still pending.
    DataSet->FieldByName(QStringLiteral("PENDENTE"))->SetAsString(QStringLiteral("S"));
    // The clock is read once for both fields. Two readings around midnight could pair the date of
    // one day with the time of the next.
    const TDateTime agora = Now();
    DataSet->FieldByName(QStringLiteral("DATA_MOVTO"))->SetAsDateTime(agora);
    DataSet->FieldByName(QStringLiteral("HORA_MOVTO"))->SetAsDateTime(agora);
}

// Gives every required column a value, so a first configuration row can be posted untouched.
// CONCENTRADOR and the SPI_ columns are optional and stay empty.
void TDmPosto::CdsConfigPostoNewRecord(TDataSet* DataSet)
{
    NovoID(DataSet, "CONFIG_POSTO");
    DataSet->FieldByName(QStringLiteral("PORTA_CBC"))->SetAsInteger(0);
    DataSet->FieldByName(QStringLiteral("IP_CBC"))->SetAsString(QStringLiteral("localhost"));
    DataSet->FieldByName(QStringLiteral("TIPO_CBC"))->SetAsInteger(0);
    DataSet->FieldByName(QStringLiteral("PORTA_IP_CBC"))->SetAsInteger(2001);
    DataSet->FieldByName(QStringLiteral("CBC_IDENTIFICADOR"))->SetAsString(QStringLiteral("N"));
}

// ---------------------------------------------------------------------------------------
// Openers
// ---------------------------------------------------------------------------------------

QStringList TDmPosto::TextoAbastecimentos(int pNumBomba, int pID, bool semCupom)
{
    // The pump is asked of the fueling's nozzle, not joined in: a concentrator code
    // registered on two nozzles (an old one left beside its replacement) would list each
    // of its fuelings twice, and the pending-fueling run would put it on two coupons.
    // Without a pump filter the nozzles and pumps are not read at all.
    QStringList sql { QStringLiteral("select a.* from abastecimentos a") };
    // pID picks one of three statements. Zero lists by status, with the optional filters; a
    // positive value loads that one fueling and ignores the others, so (3, 57, true) gives just
    // "where a.id = :pID"; a negative value adds no condition and returns the whole table.
    if (pID == 0) {
        // The parentheses are needed: the filters appended below start with "and", which binds
        // tighter than "or" and would otherwise apply to status 3 alone.
        sql << QStringLiteral("where (a.status_abastec = 1 or a.status_abastec = 3)");
        // Keeps fuelings with no coupon number that are not already on a live order. An item with
        // CFOP 5102 on an order with cancelado = 'N' drops the fueling; one with 5929, or an item
        // on a cancelled order, does not. An item whose cfop is null does not drop it either,
        // because the comparison is then unknown.
        if (semCupom)
            sql << QStringLiteral("and (a.coo_cupom is null or a.coo_cupom = 0)")
                << QStringLiteral("and not(exists(select i.id_abastecimento,i.cfop from pedido p")
                << QStringLiteral("inner join pedido_itens i on p.id = i.idpedido")
                << QStringLiteral("where i.id_abastecimento = a.id")
                << QStringLiteral("and i.cfop <> '5929'")
                << QStringLiteral("and p.cancelado = 'N'))");
        // The filter is the pump's number, bomba_numero, not its ID. Zero or a negative value
        // means all pumps, and the parameter is then absent from the text.
        if (pNumBomba > 0)
            sql << QStringLiteral("and exists(select bi.id from bicos_abastec bi")
                << QStringLiteral("inner join bombas_abastec bo on bo.id = bi.id_bomba")
                << QStringLiteral("where bi.bico_concentrador = a.num_bico")
                << QStringLiteral("and bo.bomba_numero = :pNumBomba)");
    } else if (pID > 0) {
        sql << QStringLiteral("where a.id = :pID");
    }
    return sql;
}

namespace {

// Mirrors the branches of TextoAbastecimentos and has to change together with them: each parameter
// is set only when the text for the same arguments contains it. With pID negative, or with both
// arguments zero, there is nothing to set.
void ValoresAbastecimentos(TParams* p, int pNumBomba, int pID)
{
    if (pID == 0 && pNumBomba > 0)
        Inteiro(p, "pNumBomba", pNumBomba);
    else if (pID > 0)
        Inteiro(p, "pID", pID);
}

} // namespace

// Loads the fuelings regardless of coupon. For example (2, 0) lists those of pump number 2 in
// status 1 or 3, while (0, 57) loads fueling 57 whatever its status.
bool TDmPosto::Dados_Abastecimentos(int pNumBomba, int pID)
{
    const bool achou = Reabre(CdsAbastecimentos.get(), QryAbastecimentos.get(),
        TextoAbastecimentos(pNumBomba, pID, false),
        [&](TParams* p) { ValoresAbastecimentos(p, pNumBomba, pID); });
    FormatoVolume(CdsAbastecimentos.get());
    return achou;
}

// The list of fuelings still without a coupon, kept in the second set so that the rows in
// CdsAbastecimentos stay as they are. It does replace the shared query text, so a later plain open
// of CdsAbastecimentos would run this statement; go through Dados_Abastecimentos to load that set
// again.
bool TDmPosto::Dados_Abastecimentos1(int pNumBomba, int pID)
{
    const bool achou = Reabre(CdsAbastecimentos1.get(), QryAbastecimentos.get(),
        TextoAbastecimentos(pNumBomba, pID, true),
        [&](TParams* p) { ValoresAbastecimentos(p, pNumBomba, pID); });
    FormatoVolume(CdsAbastecimentos1.get());
    return achou;
}

// Makes sure CdsAbastecimentos can take an insert without loading any fueling. The 1 passed below
// serves only to select the "where a.id = :pID" text; the value actually bound is 0, which no row
// has.
void TDmPosto::PreparaAbastecimentos()
{
    // A set that is already open is left alone, with its rows, position and unsaved changes;
    // reopening would discard them.
    if (CdsAbastecimentos->Active())
        return;
    // IDs come from the generator from 1 on: the set opens empty, ready for a new row.
    Reabre(CdsAbastecimentos.get(), QryAbastecimentos.get(), TextoAbastecimentos(0, 1, false),
        [](TParams* p) { Inteiro(p, "pID", 0); });
}

// For callers that need another filter. The statement has to return the columns declared for
// CdsAbastecimentos, and `valores` has to set each parameter it names. No status or coupon
// condition is added here.
bool TDmPosto::ReabreAbastecimentos(
    const QStringList& sql, const std::function<void(TParams*)>& valores)
{
    return Reabre(CdsAbastecimentos.get(), QryAbastecimentos.get(), sql, valores);
}

bool TDmPosto::Dados_AbastTemp()
{
    const bool achou = ReabreProjeto(CdsAbastTemp.get());
    FormatoVolume(CdsAbastTemp.get());
    return achou;
}

// Every nozzle, active or not. The text replaces the design-time one, so :pBico no longer exists
// in the query until a statement naming it is put back.
bool TDmPosto::Dados_Bicos()
{
    return Reabre(
        CdsBicos.get(), QryBicos.get(), { QStringLiteral("select * from bicos_abastec") });
}

// Either filter counts only from 1 up. (2, 5) gives tank 5 and pump 2, (2, 0) gives pump 2 alone,
// and (0, 0) returns every nozzle. IDBomba is the pump's ID here, unlike the pump number the
// fuelings are filtered by.
bool TDmPosto::Dados_Bicos(int IDBomba, int IDTanque)
{
    QStringList sql { QStringLiteral("select * from bicos_abastec b") };
    if (IDTanque >= 1)
        sql << QStringLiteral("where b.id_tanque = :pIDTanque");
    // The first condition present has to open with "where" and a second one with "and", so the
    // pump's wording depends on whether the tank came before it.
    if (IDBomba >= 1)
        sql << (IDTanque >= 1 ? QStringLiteral("and b.id_bomba = :pIDBomba")
                              : QStringLiteral("where b.id_bomba = :pIDBomba"));
    // Repeats the two tests above so that only parameters present in the text are looked up.
    // Capturing by reference is fine, as Reabre calls this before it returns.
    return Reabre(CdsBicos.get(), QryBicos.get(), sql, [&](TParams* p) {
        if (IDTanque >= 1)
            Inteiro(p, "pIDTanque", IDTanque);
        if (IDBomba >= 1)
            Inteiro(p, "pIDBomba", IDBomba);
    });
}

// Searches by concentrator code, not by ID. The code may be registered on more than one nozzle, so
// true means at least one row and the current row need not be the only match.
bool TDmPosto::Dados_Bicos(const QString& pNumBico)
{
    return Reabre(CdsBicos.get(), QryBicos.get(),
        { QStringLiteral("select * from bicos_abastec b"),
            QStringLiteral("where b.bico_concentrador = ")
                + ParametroTexto(QStringLiteral("pBico")) },
        [&](TParams* p) { Texto(p, "pBico", pNumBico); });
}

// An empty `Pendente` brings both pending and settled losses. pTipo 1 keeps those with trava_abast
// 'N', 2 those with 'S', and other values do not filter. A loss whose trava_abast is null appears
// only in that last case, since it equals neither letter.
bool TDmPosto::Dados_Bicos_Perda(const QString& NumBico, const QString& Pendente, int pTipo)
{
    QStringList sql { QStringLiteral("select * from bico_perdas b"),
        QStringLiteral("where b.numbico = ") + ParametroTexto(QStringLiteral("pNumBico")) };
    if (!Pendente.isEmpty())
        sql << QStringLiteral("and b.pendente = ") + ParametroTexto(QStringLiteral("pPendente"));
    if (pTipo == 1)
        sql << QStringLiteral("and b.trava_abast = 'N'");
    else if (pTipo == 2)
        sql << QStringLiteral("and b.trava_abast = 'S'");
    // pPendente is in the text only when `Pendente` was given, so it is bound under the same test.
    return Reabre(CdsBicoPerda.get(), QryBicoPerda.get(), sql, [&](TParams* p) {
        Texto(p, "pNumBico", NumBico);
        if (!Pendente.isEmpty())
            Texto(p, "pPendente", Pendente);
    });
}

// Loads one loss by its ID, pending or not; the design-time filter on 'S' does not apply.
bool TDmPosto::Dados_Bicos_Perda(int pID)
{
    return Reabre(CdsBicoPerda.get(), QryBicoPerda.get(),
        { QStringLiteral("select * from bico_perdas b"), QStringLiteral("where b.id = :pID") },
        [&](TParams* p) { Inteiro(p, "pID", pID); });
}

// Loads all pumps with no ordering, so the row it stops on is not a chosen one. Position the set
// before adding a seal, since CdsBombasLacreNewRecord reads the current pump.
bool TDmPosto::Dados_Bomba()
{
    return Reabre(
        CdsBombas.get(), QryBombas.get(), { QStringLiteral("select * from bombas_abastec b") });
}

// Takes the pump's ID. Passing a bomba_numero would find a different pump, or none, wherever the
// two differ.
bool TDmPosto::Dados_Bomba(int pIDBomba)
{
    return Reabre(CdsBombas.get(), QryBombas.get(),
        { QStringLiteral("select * from bombas_abastec b"), QStringLiteral("where b.id = :pID") },
        [&](TParams* p) { Inteiro(p, "pID", pIDBomba); });
}

bool TDmPosto::Dados_Tanque(int pIDTanque)
{
    return Reabre(CdsTanques.get(), QryTanques.get(),
        { QStringLiteral("select * from tanques_abastec t"), QStringLiteral("where t.id = :pID") },
        [&](TParams* p) { Inteiro(p, "pID", pIDTanque); });
}

bool TDmPosto::Dados_Tanque()
{
    return Reabre(
        CdsTanques.get(), QryTanques.get(), { QStringLiteral("select * from tanques_abastec t") });
}

// Tank losses of the day not yet printed. The date is the database server's, so a workstation with
// another clock still gets the server's day. The text repeats the design-time one.
bool TDmPosto::Dados_TanquePerda()
{
    return Reabre(CdsTanquePerda.get(), QryTanquePerda.get(),
        { QStringLiteral("select * from tanque_perdas t"),
            QStringLiteral("where t.data = current_date"), QStringLiteral("and t.impresso = 0") });
}

bool TDmPosto::Dados_Bomba_Lacre(int pIDBomba)
{
    return ReabreProjeto(
        CdsBombasLacre.get(), [&](TParams* p) { Inteiro(p, "pIDBomba", pIDBomba); });
}

// The statement has no filter. False means that no configuration has been saved yet, and an insert
// then starts from the defaults in CdsConfigPostoNewRecord.
bool TDmPosto::Dados_ConfigPosto()
{
    return ReabreProjeto(CdsConfigPosto.get());
}

// False means that every book is closed, or none exists, so a new one has to be opened. No handler
// fills a new row here: number, page count and opening date are the caller's to set.
bool TDmPosto::Dados_LivroLMC()
{
    return ReabreProjeto(CdsLivroLMC.get());
}

bool TDmPosto::Dados_PlacaAbastec()
{
    return ReabreProjeto(CdsPlacasAbastec.get());
}

// Pages come in no guaranteed order, as the statement has none; sort by NUM_PAGINA where sequence
// matters. A book without pages yet gives false and an empty, open set.
bool TDmPosto::Dados_LivroLMCPag(int pNumLivro)
{
    return ReabreProjeto(
        CdsLivroLMCPag.get(), [&](TParams* p) { Inteiro(p, "pNumLivro", pNumLivro); });
}
