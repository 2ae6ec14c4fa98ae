// The suite's shared data module: life cycle of the module and the general registers
// (accountant, technical data, tax codes, countries, activities, card brands, agenda).
#include "data/uDmTrevolo.h"

#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Forms.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <QFileInfo>
#include <array>

// Builds the module's query, provider and client dataset triples, wires those of the general
// registers and opens them on request. The constructor creates the components, lets each area set
// up its own, reads the settings files, applies display formats and finally opens the datasets
// that PAFECF borrows; the destructor takes those pointers back first. LigaTriplo fixes how a
// triple reads and saves. After that, openers either reuse its SQL through ReabreSimples or
// replace the SQL and parameters through Reabre, and both report whether a row came. Event
// handlers fill in keys, defaults and the record stamp.
TDmTrevolo* DmTrevolo = nullptr;
QString gImpressoraCupom;

QString NomeAplicacao(const QString& exeName)
{
    // The folder goes first, so a dot in a folder name does no harm. Only the last extension is
    // removed: "loja.v2.exe" becomes "loja.v2".
    return ChangeFileExt(ExtractFileName(exeName), QString());
}

namespace {

// Creates one component and gives it an object name; ownership passes to the unique_ptr member
// being initialised.
template <class T> std::unique_ptr<T> Componente(const char* nome)
{
    auto componente = std::make_unique<T>();
    componente->setObjectName(QLatin1String(nome));
    return componente;
}

} // namespace

// #nome turns the member's own name into the object name, so the two cannot drift apart when a
// member is renamed.
#define PELK_COMPONENTE(T, nome) nome(Componente<T>(#nome))

// C++ initialises members in the order the class declares them, whatever the order of this list,
// so a new component belongs at the same place in both. The component pointers are const: each one
// lives as long as the module and is never replaced, which is why raw pointers to them can be
// handed out.
TDmTrevolo::TDmTrevolo()
    : PELK_COMPONENTE(TSQLQuery, QryEmpresa)
    , PELK_COMPONENTE(TDataSetProvider, DspEmpresa)
    , PELK_COMPONENTE(TClientDataSet, CdsEmpresa)
    , PELK_COMPONENTE(TSQLQuery, QryConfig)
    , PELK_COMPONENTE(TDataSetProvider, DspConfig)
    , PELK_COMPONENTE(TClientDataSet, CdsConfig)
    , PELK_COMPONENTE(TSQLQuery, QryContador)
    , PELK_COMPONENTE(TDataSetProvider, DspContador)
    , PELK_COMPONENTE(TClientDataSet, CdsContador)
    , PELK_COMPONENTE(TSQLQuery, QryDadosTecnicos)
    , PELK_COMPONENTE(TDataSetProvider, DspDadosTecnicos)
    , PELK_COMPONENTE(TClientDataSet, CdsDadosTecnicos)
    , PELK_COMPONENTE(TSQLQuery, QryCST)
    , PELK_COMPONENTE(TDataSetProvider, DspCST)
    , PELK_COMPONENTE(TClientDataSet, CdsCST)
    , PELK_COMPONENTE(TSQLQuery, QryCSOSN)
    , PELK_COMPONENTE(TDataSetProvider, DspCSOSN)
    , PELK_COMPONENTE(TClientDataSet, CdsCSOSN)
    , PELK_COMPONENTE(TSQLQuery, QryCFOP)
    , PELK_COMPONENTE(TDataSetProvider, DspCFOP)
    , PELK_COMPONENTE(TClientDataSet, CdsCFOP)
    , PELK_COMPONENTE(TSQLQuery, QryPais)
    , PELK_COMPONENTE(TDataSetProvider, DspPais)
    , PELK_COMPONENTE(TClientDataSet, CdsPais)
    , PELK_COMPONENTE(TSQLQuery, QryCNAE)
    , PELK_COMPONENTE(TDataSetProvider, DspCNAE)
    , PELK_COMPONENTE(TClientDataSet, CdsCNAE)
    , PELK_COMPONENTE(TSQLQuery, QryBandeiras)
    , PELK_COMPONENTE(TDataSetProvider, DspBandeiras)
    , PELK_COMPONENTE(TClientDataSet, CdsBandeiras)
    , PELK_COMPONENTE(TSQLQuery, QryAgenda)
    , PELK_COMPONENTE(TDataSetProvider, DspAgenda)
    , PELK_COMPONENTE(TClientDataSet, CdsAgenda)
    , PELK_COMPONENTE(TSQLQuery, QryConsulta)
    , PELK_COMPONENTE(TDataSetProvider, DspConsulta)
    , PELK_COMPONENTE(TClientDataSet, CdsConsulta)
    , PELK_COMPONENTE(TSQLQuery, QryControleDoc)
    , PELK_COMPONENTE(TDataSetProvider, DspControleDoc)
    , PELK_COMPONENTE(TClientDataSet, CdsControleDoc)
    , PELK_COMPONENTE(TSQLQuery, Qry60M)
    , PELK_COMPONENTE(TDataSetProvider, Dsp60M)
    , PELK_COMPONENTE(TClientDataSet, Cds60M)
    , PELK_COMPONENTE(TSQLQuery, Qry60A)
    , PELK_COMPONENTE(TDataSetProvider, Dsp60A)
    , PELK_COMPONENTE(TClientDataSet, Cds60A)
    , PELK_COMPONENTE(TSQLQuery, QryPDV)
    , PELK_COMPONENTE(TDataSetProvider, DspPDV)
    , PELK_COMPONENTE(TClientDataSet, CdsPDV)
    , PELK_COMPONENTE(TClientDataSet, CdsPDVaux)
    , PELK_COMPONENTE(TSQLQuery, QryConfigECF)
    , PELK_COMPONENTE(TDataSetProvider, DspConfigECF)
    , PELK_COMPONENTE(TClientDataSet, CdsConfigECF)
    , PELK_COMPONENTE(TSQLQuery, QryRegistroA2)
    , PELK_COMPONENTE(TDataSetProvider, DspRegistroA2)
    , PELK_COMPONENTE(TClientDataSet, CdsRegistroA2)
    , PELK_COMPONENTE(TSQLQuery, QryMesas)
    , PELK_COMPONENTE(TDataSetProvider, DspMesas)
    , PELK_COMPONENTE(TClientDataSet, CdsMesas)
    , PELK_COMPONENTE(TSQLQuery, QryMesasAbertas)
    , PELK_COMPONENTE(TDataSetProvider, DspMesasAbertas)
    , PELK_COMPONENTE(TClientDataSet, CdsMesasAbertas)
    , PELK_COMPONENTE(TSQLQuery, QryMesasItens)
    , PELK_COMPONENTE(TDataSetProvider, DspMesasItens)
    , PELK_COMPONENTE(TClientDataSet, CdsMesasItens)
    , PELK_COMPONENTE(TSQLQuery, QryTabelaComissao)
    , PELK_COMPONENTE(TDataSetProvider, DspTabelaComissao)
    , PELK_COMPONENTE(TClientDataSet, CdsTabelaComissao)
    , PELK_COMPONENTE(TSQLQuery, QryCompras)
    , PELK_COMPONENTE(TDataSetProvider, DspCompras)
    , PELK_COMPONENTE(TClientDataSet, CdsCompras)
    , PELK_COMPONENTE(TSQLQuery, QryComprasItens)
    , PELK_COMPONENTE(TDataSetProvider, DspComprasItens)
    , PELK_COMPONENTE(TClientDataSet, CdsComprasItens)
    , PELK_COMPONENTE(TSQLQuery, QryOS)
    , PELK_COMPONENTE(TDataSetProvider, DspOS)
    , PELK_COMPONENTE(TClientDataSet, CdsOS)
    , PELK_COMPONENTE(TSQLQuery, QryOSHoras)
    , PELK_COMPONENTE(TDataSetProvider, DspOSHoras)
    , PELK_COMPONENTE(TClientDataSet, CdsOSHoras)
    , PELK_COMPONENTE(TSQLQuery, QryPedidos)
    , PELK_COMPONENTE(TDataSetProvider, DspPedidos)
    , PELK_COMPONENTE(TClientDataSet, CdsPedidos)
    , PELK_COMPONENTE(TSQLQuery, QryPedidoItens)
    , PELK_COMPONENTE(TDataSetProvider, DspPedidoItens)
    , PELK_COMPONENTE(TClientDataSet, CdsPedidoItens)
    , PELK_COMPONENTE(TSQLQuery, QryPedidoCompItem)
    , PELK_COMPONENTE(TDataSetProvider, DspPedidoCompItem)
    , PELK_COMPONENTE(TClientDataSet, CdsPedidoCompItem)
    , PELK_COMPONENTE(TSQLQuery, QryPedidoClass)
    , PELK_COMPONENTE(TDataSetProvider, DspPedidoClass)
    , PELK_COMPONENTE(TClientDataSet, CdsPedidoClass)
    , PELK_COMPONENTE(TSQLQuery, QryFormaPag)
    , PELK_COMPONENTE(TDataSetProvider, DspFormaPag)
    , PELK_COMPONENTE(TClientDataSet, CdsFormaPag)
    , PELK_COMPONENTE(TSQLQuery, QryPedidoFP)
    , PELK_COMPONENTE(TDataSetProvider, DspPedidoFP)
    , PELK_COMPONENTE(TClientDataSet, CdsPedidoFP)
    , PELK_COMPONENTE(TSQLQuery, QryDavPV)
    , PELK_COMPONENTE(TDataSetProvider, DspDavPV)
    , PELK_COMPONENTE(TClientDataSet, CdsDavPV)
    , PELK_COMPONENTE(TSQLQuery, QryReg61)
    , PELK_COMPONENTE(TDataSetProvider, DspReg61)
    , PELK_COMPONENTE(TClientDataSet, CdsReg61)
    , PELK_COMPONENTE(TSQLQuery, Qrycaixa)
    , PELK_COMPONENTE(TDataSetProvider, DspCaixa)
    , PELK_COMPONENTE(TClientDataSet, CdsCaixa)
    , PELK_COMPONENTE(TSQLQuery, QryCaixaMov)
    , PELK_COMPONENTE(TDataSetProvider, DspCaixaMov)
    , PELK_COMPONENTE(TClientDataSet, CdsCaixaMov)
    , PELK_COMPONENTE(TSQLQuery, QryContas)
    , PELK_COMPONENTE(TDataSetProvider, DspContas)
    , PELK_COMPONENTE(TClientDataSet, CdsContas)
    , PELK_COMPONENTE(TSQLQuery, QryContasAux)
    , PELK_COMPONENTE(TDataSetProvider, DspContasAux)
    , PELK_COMPONENTE(TClientDataSet, CdsContasAux)
    , PELK_COMPONENTE(TSQLQuery, QryCheque)
    , PELK_COMPONENTE(TDataSetProvider, DspCheques)
    , PELK_COMPONENTE(TClientDataSet, CdsCheques)
    , PELK_COMPONENTE(TSQLQuery, QryBancos)
    , PELK_COMPONENTE(TDataSetProvider, DspBancos)
    , PELK_COMPONENTE(TClientDataSet, CdsBancos)
    , PELK_COMPONENTE(TSQLQuery, QryCentroCusto)
    , PELK_COMPONENTE(TDataSetProvider, DspCentroCusto)
    , PELK_COMPONENTE(TClientDataSet, CdsCentroCusto)
    , PELK_COMPONENTE(TSQLQuery, QryPlanoConta)
    , PELK_COMPONENTE(TDataSetProvider, DspPlanoConta)
    , PELK_COMPONENTE(TClientDataSet, CdsPlanoConta)
    , PELK_COMPONENTE(TSQLQuery, QryPNMaster)
    , PELK_COMPONENTE(TDataSetProvider, DspPNMaster)
    , PELK_COMPONENTE(TClientDataSet, CdsPNMaster)
    , PELK_COMPONENTE(TSQLQuery, QryRecargas)
    , PELK_COMPONENTE(TDataSetProvider, DspRecargas)
    , PELK_COMPONENTE(TClientDataSet, CdsRecargas)
{
    // The set-up of all areas comes before anything below that needs fields or SQL: AplicaFormatos
    // looks fields up by name, and Dados_DocECF and Dados_DadosTecnicos open datasets wired here.
    MontaEmpresa();
    MontaRegistrosGerais();
    MontaDocECF();
    MontaPDV();
    MontaMesas();
    MontaProdutos();
    MontaCompras();
    MontaPedidos();
    MontaPedidoItens();
    MontaPagamentos();
    MontaPreVenda();
    MontaSintegra();
    MontaCaixa();
    MontaContas();
    MontaCadastros();

    // 1. The receipt printer.
    const TIniFile cupom(ExePath(QStringLiteral("cupom.ini")));
    // When the file or the key is missing, the name becomes a single blank, not an empty text.
    gImpressoraCupom = cupom.ReadString(
        QStringLiteral("IMPRESSORA"), QStringLiteral("NOME"), QStringLiteral(" "));

    // 2. The in-memory totalizer and nozzle lists (the nozzle list is filled from the
    // PAF-ECF settings file in step 3).
    CriaTabelaEncerrantes();
    CriaTabelaBicos();

    // 3. The PAF-ECF support object and its settings file.
    PAFECF = std::make_unique<TFuncoesPAF>();
    PAFECF->LeArquivoINI();

    // 4. Display formats (the money mask comes from the PAF-ECF settings).
    AplicaFormatos();

    // 5.
    xAtMD5 = false;
    xSolucaoPendentes = false;

    // 6. Datasets shared with the PAF-ECF support object, open from now on.
    PAFECF->sCdsControleDoc = CdsControleDoc.get();
    Dados_DocECF(0);
    // PAFECF receives a plain pointer and the module keeps ownership, so the pointer must be
    // cleared before the dataset goes.
    PAFECF->sCdsDadosTecnico = CdsDadosTecnicos.get();
    Dados_DadosTecnicos();

    // 7. The name menu items and permissions are stored under; shared with the suite's
    // other programs, so it must not come out empty where the executable has no ".exe".
    gNomeApp = NomeAplicacao(Application->ExeName());
}

#undef PELK_COMPONENTE

// This body runs before the members are destroyed, so the datasets PAFECF points at still exist
// while it is being taken down.
TDmTrevolo::~TDmTrevolo()
{
    if (PAFECF) {
        PAFECF->sCdsControleDoc = nullptr;
        PAFECF->sCdsDadosTecnico = nullptr;
    }
    // Freed here explicitly, ahead of the fuel lists and of all the datasets, instead of at its
    // turn among the members.
    PAFECF.reset();
    // Both fuel lists were made by the create handler and go with the module.
    delete gCdsEncerrantes;
    // The list is a global that outlives the module; null keeps later code from reaching freed
    // memory, and deleting a null list does nothing.
    gCdsEncerrantes = nullptr;
    delete gCdsBicos;
    gCdsBicos = nullptr;
}

// ---------------------------------------------------------------------------
// Dataset pattern shared by every area
// ---------------------------------------------------------------------------

void TDmTrevolo::DeclaraCampos(
    TClientDataSet* cds, std::span<const TColunaCampo> colunas, const char* chave)
{
    // Fields are added in the order of the table, each with its own type, size and kind.
    for (const TColunaCampo& c : colunas) {
        TField* campo = cds->AddField(QLatin1String(c.nome), c.tipo, c.tamanho, c.tipoCampo);
        campo->SetRequired(c.obrigatorio);
        // The comparison is exact and case-sensitive: with the default key "ID", a column declared
        // as "Id" would not be marked. Without a marked key, the provider wired by LigaTriplo has
        // no column to locate a row by when saving.
        if (qstrcmp(c.nome, chave) == 0)
            campo->SetInKey(true);
    }
}

// Wires one triple without opening it: rows flow from the query through the provider to the client
// dataset, and changes flow back through the provider to `tabela`. Each element of `sql` is one
// line of the statement.
void TDmTrevolo::LigaTriplo(TSQLQuery* qry, TDataSetProvider* dsp, TClientDataSet* cds,
    const QString& tabela, const QStringList& sql)
{
    qry->SetSQLConnection(gConexao);
    qry->SQL() = sql;
    dsp->SetDataSet(qry);
    // Updates and deletes find their row by key fields alone, so a row changed by another user in
    // the meantime is still matched and the later save wins for the columns it writes. This is why
    // tables that are saved need a field marked as key.
    dsp->SetUpdateMode(upWhereKeyOnly);
    // The table name is captured by value because the provider calls this long after LigaTriplo
    // has returned.
    dsp->OnGetTableName
        = [tabela](TDataSetProvider*, TDataSet*, QString& nomeTabela) { nomeTabela = tabela; };
    cds->SetProvider(dsp);
}

// Marks the field both required and key, which is what key-only updates rely on. The field is
// returned so that the caller can adjust it further.
TField* TDmTrevolo::Chave(TClientDataSet* cds, const QString& nome)
{
    TField* campo = cds->AddField(nome, ftInteger);
    campo->SetRequired(true);
    campo->SetInKey(true);
    return campo;
}

// Every call must pass the complete statement: the text stays in the query afterwards, so a filter
// left by an earlier call is removed only by being replaced.
bool TDmTrevolo::Reabre(TClientDataSet* cds, TSQLQuery* qry, const QStringList& sql,
    const std::function<void(TParams*)>& valores)
{
    cds->Close();
    // Old parameters go before the new text arrives; a value from the previous filter would
    // otherwise stay beside the new ones.
    cds->Params()->Clear();
    qry->Close();
    qry->SQL() = sql;
    // Has to follow the change of SQL and precede `valores`: it brings the parameters of the new
    // statement into the client dataset, where the callback then finds them by name.
    cds->FetchParams();
    // An empty function means a statement without parameters, as in Dados_Contador without an ID.
    if (valores)
        valores(cds->Params());
    cds->Open();
    return cds->RecordCount() > 0;
}

// Runs the query again with the text and parameters it already has, so it suits statements that
// take no filter. False means the result was empty.
bool TDmTrevolo::ReabreSimples(TClientDataSet* cds)
{
    cds->Close();
    cds->Open();
    return cds->RecordCount() > 0;
}

// ---------------------------------------------------------------------------
// Display formats
// ---------------------------------------------------------------------------

namespace {

// In the edit mask, 9 is an optional digit and 0 a required one: day and month may be left short,
// but the year needs four digits. The 1 keeps the slashes in the text, and the blank shows
// unfilled positions as spaces.
void FormataData(TClientDataSet* cds, const QString& campo)
{
    TField* f = cds->FieldByName(campo);
    f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    f->SetEditMask(QStringLiteral("!99/99/0000;1; "));
}

// The display drops the seconds: 14:35:20 shows as 14:35. The mask takes an optional first hour
// digit, so 9:30 can be typed without a leading zero.
void FormataHora(TClientDataSet* cds, const QString& campo)
{
    TField* f = cds->FieldByName(campo);
    f->SetDisplayFormat(QStringLiteral("hh:mm"));
    f->SetEditMask(QStringLiteral("!90:00;1;"));
}

// One mask serves display and editing, so a number looks the same while it is being typed.
void FormataNumero(TClientDataSet* cds, const QString& campo, const QString& formato)
{
    TField* f = cds->FieldByName(campo);
    f->SetDisplayFormat(formato);
    f->SetEditFormat(formato);
}

} // namespace

void TDmTrevolo::AplicaFormatos()
{
    // Dates "dd/mm/yyyy" and times "hh:mm", each with its edit mask.
    FormataData(CdsAgenda.get(), QStringLiteral("DATA"));
    FormataHora(CdsAgenda.get(), QStringLiteral("HORA"));
    FormataData(CdsControleDoc.get(), QStringLiteral("DATA"));
    FormataHora(CdsControleDoc.get(), QStringLiteral("HORA"));

    // Fixed numeric masks.
    const QString indice = QStringLiteral("##,##0.00");
    // The mask keeps at least one whole digit and exactly two decimals, grouping thousands: 0.5
    // shows as 0.50 and 1234.5 as 1,234.50, with the separators of the current locale.
    FormataNumero(CdsConfig.get(), QStringLiteral("INDICE_TIJOLO"), indice);
    FormataNumero(CdsConfig.get(), QStringLiteral("INDICE_ISOPOR"), indice);
    FormataNumero(CdsConfig.get(), QStringLiteral("INDICE_OUTROS"), indice);

    // Money and quantities of orders, purchases, accounts, cash, Z-reduction data and
    // restaurant tables take PAFECF->gMascaraDec; their areas add them here.
    AplicaFormatosMesas();
    AplicaFormatosProdutos();
    AplicaFormatosCompras();
    AplicaFormatosFiscais();
    AplicaFormatosPedidos();
}

// ---------------------------------------------------------------------------
// General registers
// ---------------------------------------------------------------------------

void TDmTrevolo::MontaRegistrosGerais()
{
    LigaTriplo(QryContador.get(), DspContador.get(), CdsContador.get(), QStringLiteral("CONTADOR"),
        { QStringLiteral("select * from contador"), QStringLiteral("where contador.id = :pID") });
    // Matches the :pID of the initial statement. Reabre clears the parameters and fetches them
    // again, so this one serves only until the first call of Dados_Contador.
    CdsContador->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    // Capturing `this` is sound because the module owns the dataset, so the handler cannot outlive
    // it.
    CdsContador->OnNewRecord = [this](TDataSet* ds) { CdsContadorNewRecord(ds); };

    LigaTriplo(QryDadosTecnicos.get(), DspDadosTecnicos.get(), CdsDadosTecnicos.get(),
        QStringLiteral("DADOS_TECNICOS"), { QStringLiteral("select * from dados_tecnicos") });
    {
        // These fields are declared before the dataset is first opened and have to agree with the
        // columns of dados_tecnicos in name, type and size.
        TClientDataSet* cds = CdsDadosTecnicos.get();
        Chave(cds, QStringLiteral("ID"));
        cds->AddField(QStringLiteral("CNPJ"), ftString, 20);
        cds->AddField(QStringLiteral("INSCEST"), ftString, 20);
        cds->AddField(QStringLiteral("INSCMUN"), ftString, 20);
        cds->AddField(QStringLiteral("EMPRESA"), ftString, 100);
        cds->AddField(QStringLiteral("NR_LAUDO_TECNICO"), ftString, 10);
        cds->AddField(QStringLiteral("DENOMINACAO"), ftString, 50);
        cds->AddField(QStringLiteral("VERSAO"), ftString, 10);
        cds->AddField(QStringLiteral("MD5"), ftString, 32);
        cds->AddField(QStringLiteral("VERSAO_ERPAFECF"), ftString, 10);
        cds->AddField(QStringLiteral("SWH_ASSINATURA"), ftString, 512);
        cds->AddField(QStringLiteral("DATA_ESTOQUE"), ftTimeStamp);
        cds->AddField(QStringLiteral("HORA_ESTOQUE"), ftTimeStamp);
        cds->AddField(QStringLiteral("MD5REGISTRO"), ftString, 32);
        cds->OnNewRecord = [this](TDataSet* ds) { CdsDadosTecnicosNewRecord(ds); };
        // Runs on every post, new row or edit, so the stamp follows the values being saved.
        cds->BeforePost = [this](TDataSet* ds) { CdsDadosTecnicosBeforePost(ds); };
    }

    // This and the CSOSN, CFOP, country and card brand statements take no parameter, so closing
    // and opening is enough to reread them.
    LigaTriplo(QryCST.get(), DspCST.get(), CdsCST.get(), QStringLiteral("CST"),
        { QStringLiteral("select * from cst"), QStringLiteral("order by codigo") });
    LigaTriplo(QryCSOSN.get(), DspCSOSN.get(), CdsCSOSN.get(), QStringLiteral("CSOSN"),
        { QStringLiteral("select * from CSOSN") });
    LigaTriplo(QryCFOP.get(), DspCFOP.get(), CdsCFOP.get(), QStringLiteral("CFOP"),
        { QStringLiteral("select * from cfop"), QStringLiteral("order by cfcod") });
    LigaTriplo(QryPais.get(), DspPais.get(), CdsPais.get(), QStringLiteral("COD_PAIS"),
        { QStringLiteral("select * from cod_pais"), QStringLiteral("order by pais") });
    LigaTriplo(QryCNAE.get(), DspCNAE.get(), CdsCNAE.get(), QStringLiteral("CNAE"),
        { QStringLiteral("select * from cnae"), QStringLiteral("where cnae.subclasse = :pCNAE") });
    CdsCNAE->Params()->CreateParam(ftString, QStringLiteral("pCNAE"));
    LigaTriplo(QryBandeiras.get(), DspBandeiras.get(), CdsBandeiras.get(),
        QStringLiteral("BANDEIRAS_TEF"), { QStringLiteral("select * from bandeiras_tef") });

    // This statement filters by date only; Dados_Agenda replaces it with one that also filters by
    // the completed flag and, if asked, by employee.
    LigaTriplo(QryAgenda.get(), DspAgenda.get(), CdsAgenda.get(), QStringLiteral("AGENDA"),
        { QStringLiteral("select * from agenda"),
            QStringLiteral("where agenda.data between :pDatai and :pDataf") });
    {
        TClientDataSet* cds = CdsAgenda.get();
        Chave(cds, QStringLiteral("ID"));
        cds->AddField(QStringLiteral("IDFUNC"), ftInteger);
        cds->AddField(QStringLiteral("DATA"), ftTimeStamp);
        cds->AddField(QStringLiteral("HORA"), ftTimeStamp);
        cds->AddField(QStringLiteral("DESCRICAO"), ftString, 250);
        cds->AddField(QStringLiteral("CONCLUIDO"), ftString, 1);
        cds->Params()->CreateParam(ftTimeStamp, QStringLiteral("pDatai"));
        cds->Params()->CreateParam(ftTimeStamp, QStringLiteral("pDataf"));
        cds->OnNewRecord = [this](TDataSet* ds) { CdsAgendaNewRecord(ds); };
    }

    // The scratch dataset runs whatever text its users give it.
    QryConsulta->SetSQLConnection(gConexao);
    // LigaTriplo is not used here because this triple has no fixed statement and no table to write
    // to.
    DspConsulta->SetDataSet(QryConsulta.get());
    // Lets the provider accept the statement set as CommandText on the client dataset, which it
    // would otherwise refuse.
    DspConsulta->SetOptions(poAllowCommandText);
    CdsConsulta->SetProvider(DspConsulta.get());
}

// Passes the statement without its where clause, which also lifts the filter left by a previous
// call with an ID.
bool TDmTrevolo::Dados_Contador()
{
    return Reabre(
        CdsContador.get(), QryContador.get(), { QStringLiteral("select * from contador") });
}

// With an unknown ID the dataset is open but empty and the result is false.
bool TDmTrevolo::Dados_Contador(int pID)
{
    return Reabre(CdsContador.get(), QryContador.get(),
        { QStringLiteral("select * from contador"), QStringLiteral("where contador.id = :pID") },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

// The constructor calls this once the dataset has been handed to PAFECF, and a later call rereads
// that same dataset, so PAFECF sees the fresh rows.
bool TDmTrevolo::Dados_DadosTecnicos()
{
    return ReabreSimples(CdsDadosTecnicos.get());
}

bool TDmTrevolo::Dados_CST()
{
    return ReabreSimples(CdsCST.get());
}

bool TDmTrevolo::Dados_CSOSN()
{
    return ReabreSimples(CdsCSOSN.get());
}

bool TDmTrevolo::Dados_CFOP()
{
    return ReabreSimples(CdsCFOP.get());
}

bool TDmTrevolo::Dados_Bandeiras()
{
    return ReabreSimples(CdsBandeiras.get());
}

// The code is compared for equality, so a partial subclass finds nothing. Capturing it by
// reference is fine because Reabre runs the callback before returning.
bool TDmTrevolo::Dados_CNAE(const QString& CNAE)
{
    return Reabre(CdsCNAE.get(), QryCNAE.get(),
        { QStringLiteral("select * from cnae"), QStringLiteral("where cnae.subclasse = :pCNAE") },
        [&CNAE](TParams* p) { p->ParamByName(QStringLiteral("pCNAE"))->SetAsString(CNAE); });
}

// Both dates are included in the range. The completed flag is always part of the filter, so one
// call lists either open or completed entries, not both.
bool TDmTrevolo::Dados_Agenda(
    int fIDFunc, TDateTime fDatai, TDateTime fDataf, const QString& fConcluido)
{
    QStringList sql { QStringLiteral("select * from agenda"),
        QStringLiteral("where agenda.data between :pDatai and :pDataf") };
    // The condition is added only for an ID above 0; with 0 or less, entries of every employee
    // come, including those with IDFUNC 0.
    if (fIDFunc > 0)
        sql << QStringLiteral("and agenda.IDFunc = :pIDFunc");
    // The flag is bound, not pasted into the text.
    sql << QStringLiteral("and agenda.concluido = :pConcluido");
    // Reduces a word to its flag: "sim" becomes "S" and "n" becomes "N". An empty text stays empty
    // and is compared as such.
    const QString concluido = fConcluido.left(1).toUpper();
    return Reabre(CdsAgenda.get(), QryAgenda.get(), sql, [&](TParams* p) {
        p->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(fDatai);
        p->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(fDataf);
        // Must be the same test as the one that added the condition, since the parameter exists
        // only when the SQL names it.
        if (fIDFunc > 0)
            p->ParamByName(QStringLiteral("pIDFunc"))->SetAsInteger(fIDFunc);
        p->ParamByName(QStringLiteral("pConcluido"))->SetAsString(concluido);
    });
}

void TDmTrevolo::CdsContadorNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("CONTADOR")));
}

// ID was declared as required, so the number is drawn as soon as the row is created and the caller
// need not set it.
void TDmTrevolo::CdsDadosTecnicosNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("DADOS_TECNICOS")));
}

void TDmTrevolo::CdsDadosTecnicosBeforePost(TDataSet* DataSet)
{
    // The stamp is computed last, from the row as it is about to be posted; a value written after
    // this point would no longer agree with MD5REGISTRO.
    DataSet->FieldByName(QStringLiteral("MD5REGISTRO"))->SetAsString(GeraMD5Registro(DataSet));
}

// Gives a new entry its key and the defaults of an open entry dated now; the caller may overwrite
// any of them before posting.
void TDmTrevolo::CdsAgendaNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("AGENDA")));
    // 0 stands for no employee: such an entry is found only when Dados_Agenda is called without an
    // employee filter.
    DataSet->FieldByName(QStringLiteral("IDFUNC"))->SetAsInteger(0);
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(HoraAtual());
    // The same upper-case letter Dados_Agenda binds, so a new entry appears at once among the open
    // ones.
    DataSet->FieldByName(QStringLiteral("CONCLUIDO"))->SetAsString(QStringLiteral("N"));
}

// ---------------------------------------------------------------------------
// States and field splitting
// ---------------------------------------------------------------------------

void TDmTrevolo::retorna_Descricao(
    QString& codigo, QString& Descricao, TDateTime& Dt_Inicio, const QString& fUF)
{
    // One row of the fixed table below; it holds pointers to literals, so the table needs no
    // allocation and can be constexpr.
    struct Estado {
        const char* uf;
        const char* codigo;
        const char* descricao;
    };
    // Names as the suite has always stored them (no accents; "TOCANTIS").
    static constexpr std::array<Estado, 27> kEstados { {
        { "AM", "13", "AMAZONAS" },
        { "AC", "12", "ACRE" },
        { "RR", "14", "RORAIMA" },
        { "RO", "11", "RONDONIA" },
        { "RN", "24", "RIO GRANDE DO NORTE" },
        { "RS", "43", "RIO GRANDE DO SUL" },
        { "GO", "52", "GOIAS" },
        { "MG", "31", "MINAS GERAIS" },
        { "RJ", "33", "RIO DE JANEIRO" },
        { "SP", "35", "SAO PAULO" },
        { "ES", "32", "ESPIRITO SANTO" },
        { "BA", "29", "BAHIA" },
        { "CE", "23", "CEARA" },
        { "MT", "51", "MATO GROSSO" },
        { "AP", "16", "AMAPA" },
        { "MS", "50", "MATO GROSSO DO SUL" },
        { "TO", "17", "TOCANTIS" },
        { "SE", "28", "SERGIPE" },
        { "PE", "26", "PERNAMBUCO" },
        { "MA", "21", "MARANHAO" },
        { "PI", "22", "PIAUI" },
        { "PR", "41", "PARANA" },
        { "PA", "15", "PARA" },
        { "DF", "53", "DISTRITO FEDERAL" },
        { "AL", "27", "ALAGOAS" },
        { "PB", "25", "PARAIBA" },
        { "SC", "42", "SANTA CATARINA" },
    } };
    // A plain search over 27 rows, stopping at the first match: "SP" gives code "35" and name "SAO
    // PAULO".
    for (const Estado& estado : kEstados) {
        // Exact comparison: "sp" or "SP " matches no row.
        if (fUF == QLatin1String(estado.uf)) {
            codigo = QLatin1String(estado.codigo);
            Descricao = QLatin1String(estado.descricao);
            // The start date is the same for all states, 1 January 2008.
            Dt_Inicio = EncodeDate(2008, 1, 1);
            // The outputs are written only on a match, so a caller that needs to detect an unknown
            // state has to clear them beforehand.
            return;
        }
    }
}

QString TDmTrevolo::RetornaCampo(const QString& texto, const QString& delimitador, int index)
{
    // Without a delimiter the whole text is the only field, whatever the index; this also protects
    // the at(0) below.
    if (delimitador.isEmpty())
        return texto;
    // Only the first character of the delimiter is used. Empty fields are kept and hold their
    // position, so field 2 of "a||c" is empty and field 3 is "c". An empty text still gives one
    // empty field, so the list is never empty.
    const QStringList campos = texto.split(delimitador.at(0));
    // Zero and negative indexes are read as the first field.
    if (index < 1)
        index = 1;
    // Clamps to the last field and turns the count from 1 into a list position: in "a|b|c", index
    // 2 gives position 1, "b", and index 9 is cut to 3, giving "c". The explicit type is needed
    // because index is an int and size() is a qsizetype.
    return campos.at(std::min<qsizetype>(index, campos.size()) - 1);
}
