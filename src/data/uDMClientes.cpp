// The contacts data module: contacts, addresses, states and cities, employees, and the
// users, profiles, menu items and permissions that control what each user may open.
#include "data/uDMClientes.h"

#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"

#include <functional>
#include <initializer_list>

// Holds client datasets that are each fed, except for one kept in memory, by a provider over a
// query on gConexao. The constructor wires these chains, declares their fields and binds the
// handlers. The Dados_ methods reopen a dataset, mostly by rewriting its query through Abre, and
// tell whether a row came; the rows are then read and edited in the dataset itself and saved with
// GravaDados. The handlers supply IDs, defaults, sync marks and the scrambled password as rows are
// inserted and posted. Some writers append to a dataset without opening it, so its opener has to
// run first.
TDmClientes* DmClientes = nullptr;

namespace {

// Creates a component and gives it its object name, so that it can be told apart by name at run
// time.
template <class T> std::unique_ptr<T> Componente(const char* nome)
{
    auto componente = std::make_unique<T>();
    componente->setObjectName(QLatin1String(nome));
    return componente;
}

// One persistent field as the datasets declare it.
struct TCampo {
    const char* Nome;
    TFieldType Tipo;
    // Length for text fields; 0 for types that have none, such as integers, dates and memos.
    int Tamanho = 0;
    bool Requerido = false;
    // Marks the field as part of the key. The providers update by key only, so a dataset that is
    // saved needs at least one such field, and together these fields must identify one row.
    bool Chave = false;
};

// Adds the fields in the order given. The names have to be those of the columns the query returns,
// since the data is matched to the fields by name.
void DeclaraCampos(TClientDataSet* cds, std::initializer_list<TCampo> campos)
{
    for (const TCampo& c : campos) {
        TField* campo = cds->AddField(QLatin1String(c.Nome), c.Tipo, c.Tamanho);
        campo->SetRequired(c.Requerido);
        // Set only when asked for, so the other fields keep whatever default the field class has.
        if (c.Chave)
            campo->SetInKey(true);
    }
}

// Query on the main connection with its design-time text, and the provider over it
// writing to `tabela` (empty: the first table of the query's FROM).
void MontaTrio(TSQLQuery* qry, TDataSetProvider* dsp, const QStringList& sql, const QString& tabela,
    std::initializer_list<TClientDataSet*> clientes)
{
    // Stores the connection as it is now, so gConexao has to be set before this module is created.
    qry->SetSQLConnection(gConexao);
    qry->SQL() << sql;
    dsp->SetDataSet(qry);
    dsp->SetOptions(poAllowCommandText);
    // An update or delete finds its row by the key fields alone. Old values of the other fields
    // are not compared, so a change made meanwhile by another terminal does not stop the save.
    dsp->SetUpdateMode(upWhereKeyOnly);
    // The name is captured by value because the handler outlives this call. Naming the table also
    // settles where rows go when the query text is later replaced by one with a join.
    if (!tabela.isEmpty())
        dsp->OnGetTableName
            = [tabela](TDataSetProvider*, TDataSet*, QString& nome) { nome = tabela; };
    // Several client datasets may hang on one provider. They then share its query as well, as the
    // two employee datasets do.
    for (TClientDataSet* cds : clientes)
        cds->SetProvider(dsp);
}

// The steps every opener takes: close, rewrite the query, fetch and set the
// parameters, open; true when the dataset holds a row.
bool Abre(TClientDataSet* cds, TSQLQuery* qry, const QStringList& sql,
    const std::function<void(TParams*)>& parametros = {})
{
    // The client dataset is closed before its query is touched, since it draws its rows from it.
    // Edits not yet saved are lost here, so callers must save or cancel first.
    cds->Close();
    // Drops the parameters of the previous text; the new text may have others or none.
    cds->Params()->Clear();
    qry->Close();
    qry->SQL().clear();
    qry->SQL() << sql;
    // Has to come after the new text is in place, because the parameters are derived from it. Only
    // then can the callback find them by name.
    cds->FetchParams();
    // Openers without a condition pass no callback, and an empty std::function must not be called.
    if (parametros)
        parametros(cds->Params());
    cds->Open();
    return !cds->IsEmpty();
}

// Reopens a dataset on its query's present text.
bool Reabre(TClientDataSet* cds)
{
    // Neither text nor parameters change here, so this suits only datasets whose query is never
    // rewritten.
    cds->Close();
    cds->Open();
    return !cds->IsEmpty();
}

// The field must be declared or FieldByName raises, so a misspelt name shows up at the first use
// and not as an empty text.
QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

void DefineTexto(TDataSet* ds, const char* campo, const QString& valor)
{
    ds->FieldByName(QLatin1String(campo))->SetAsString(valor);
}

void DefineInteiro(TDataSet* ds, const char* campo, int valor)
{
    ds->FieldByName(QLatin1String(campo))->SetAsInteger(valor);
}

// ID of the current row, 0 when the dataset is closed or empty.
int IDAtual(TClientDataSet* cds)
{
    // The 0 stands for "no row" and is written as such by the handlers that use this for a link,
    // so the parent row should be current before a child is added.
    if (!cds->Active() || cds->IsEmpty())
        return 0;
    return cds->FieldByName(QStringLiteral("ID"))->AsInteger();
}

const QString kFormatoData = QStringLiteral("dd/mm/yyyy");
// In the mask, 9 allows a digit to be left out and 0 demands one, so the year needs four digits.
// The 1 keeps the slashes in the text, and the last part is the blank shown for digits still to be
// typed.
const QString kMascaraData = QStringLiteral("!99/99/0000;1; ");

} // namespace

// #nome turns the member name into text, so the object name always equals the member name,
// spelling included. Renaming a member therefore renames the component too.
#define PELK_COMPONENTE(T, nome) nome(Componente<T>(#nome))

// The order of the body matters: the Monta functions declare the fields that AplicaFormatos then
// looks up. The money mask is read from DmTrevolo at this point, so that module should exist by
// now.
TDmClientes::TDmClientes()
    : PELK_COMPONENTE(TSQLQuery, QryContatos)
    , PELK_COMPONENTE(TDataSetProvider, DspContatos)
    , PELK_COMPONENTE(TClientDataSet, CdsContatos)
    , PELK_COMPONENTE(TSQLQuery, QryContatoAux)
    , PELK_COMPONENTE(TDataSetProvider, DspContatoAux)
    , PELK_COMPONENTE(TClientDataSet, CdsContatoAux)
    , PELK_COMPONENTE(TSQLQuery, QryContatosADC)
    , PELK_COMPONENTE(TDataSetProvider, DspContatosADC)
    , PELK_COMPONENTE(TClientDataSet, CdsContatosADC)
    , PELK_COMPONENTE(TSQLQuery, QryCliForAux)
    , PELK_COMPONENTE(TDataSetProvider, DspCliForAux)
    , PELK_COMPONENTE(TClientDataSet, CdsCliForAux)
    , PELK_COMPONENTE(TSQLQuery, QryEndereco)
    , PELK_COMPONENTE(TDataSetProvider, DspEndereco)
    , PELK_COMPONENTE(TClientDataSet, CdsEndereco)
    , PELK_COMPONENTE(TSQLQuery, QryUF)
    , PELK_COMPONENTE(TDataSetProvider, DspUF)
    , PELK_COMPONENTE(TClientDataSet, CdsUF)
    , PELK_COMPONENTE(TSQLQuery, QryCodCidade)
    , PELK_COMPONENTE(TDataSetProvider, DspCodCidade)
    , PELK_COMPONENTE(TClientDataSet, CdsCodCidade)
    , PELK_COMPONENTE(TSQLQuery, QryTipoEnd)
    , PELK_COMPONENTE(TDataSetProvider, DspTipoEnd)
    , PELK_COMPONENTE(TClientDataSet, CdsTipoEnd)
    , PELK_COMPONENTE(TSQLQuery, QryFuncionarios)
    , PELK_COMPONENTE(TDataSetProvider, DspFuncionarios)
    , PELK_COMPONENTE(TClientDataSet, CdsFuncionarios)
    , PELK_COMPONENTE(TClientDataSet, CdsFuncionariosAux)
    , PELK_COMPONENTE(TClientDataSet, CdsClienteAux)
    , PELK_COMPONENTE(TSQLQuery, QryUsuarios)
    , PELK_COMPONENTE(TDataSetProvider, DspUsuarios)
    , PELK_COMPONENTE(TClientDataSet, CdsUsuarios)
    , PELK_COMPONENTE(TSQLQuery, QryUsuariosPerfil)
    , PELK_COMPONENTE(TDataSetProvider, DspUsuariosPerrfil)
    , PELK_COMPONENTE(TClientDataSet, CdsUsuariosPerfil)
    , PELK_COMPONENTE(TSQLQuery, QryUsuariosItens)
    , PELK_COMPONENTE(TDataSetProvider, DspUsuariosItens)
    , PELK_COMPONENTE(TClientDataSet, CdsUsuariosItens)
    , PELK_COMPONENTE(TSQLQuery, QryUsuariosPermissoes)
    , PELK_COMPONENTE(TDataSetProvider, DspUsuariosPermissoes)
    , PELK_COMPONENTE(TClientDataSet, CdsUsuariosPermissoes)
{
    MontaContatos();
    MontaFuncionarios();
    MontaUsuarios();
    AplicaFormatos();

    // This dataset has no provider; CreateDataSet opens it empty from the fields MontaContatos
    // declared, which is why it comes after that call.
    if (!CdsClienteAux->Active())
        CdsClienteAux->CreateDataSet();
    // Starts with an empty pick list even if the dataset was already active.
    CdsClienteAux->EmptyDataSet();
}

#undef PELK_COMPONENTE

TDmClientes::~TDmClientes() = default;

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------

void TDmClientes::MontaContatos()
{
    using namespace std::placeholders;

    // Initial text only: every Dados_Contato variant replaces it through Abre. All of them select
    // the whole row, so the field list below fits each one.
    MontaTrio(QryContatos.get(), DspContatos.get(),
        { QStringLiteral("select * from contato"), QStringLiteral("where contato.id = :pID") },
        QStringLiteral("CONTATO"), { CdsContatos.get() });
    DeclaraCampos(CdsContatos.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "NOME", ftString, 50 },
            { "ENDERECO", ftString, 30 },
            { "NUM_END", ftString, 10 },
            { "BAIRRO_END", ftString, 20 },
            { "CIDADE_END", ftString, 20 },
            { "CEP_END", ftString, 10 },
            { "TELEFONE", ftString, 12 },
            { "TELEFAX", ftString, 12 },
            { "CELULAR", ftString, 12 },
            { "CNPJ_CPF", ftString, 20 },
            { "INSC_RG", ftString, 20 },
            { "END_ENTREGA", ftString, 30 },
            { "NUM_END_ENTREGA", ftString, 10 },
            { "BAIRRO_END_ENTREGA", ftString, 20 },
            { "CID_END_ENTREGA", ftString, 20 },
            { "CEP_END_ENTREGA", ftString, 10 },
            { "LOCAL_TRAB", ftString, 50 },
            { "END_LOCAL_TRAB", ftString, 50 },
            { "TELEFONE_TRAB", ftString, 12 },
            { "FILIACAO_PAI", ftString, 50 },
            { "FILIACAO_MAE", ftString, 50 },
            { "DATA_CAD", ftTimeStamp },
            { "DATA_NASC", ftTimeStamp },
            { "LIMITE_CRED", ftFloat },
            { "CONTATO", ftString, 50 },
            { "TIPO_CONTATO", ftString, 1 },
            { "ATIVO", ftFixedChar, 1, true },
            { "OBSERVACOES", ftMemo },
            { "COMPLEMENTO", ftString, 20 },
            { "COMPL_ENT", ftString, 20 },
            { "UF_END", ftFixedChar, 2 },
            { "UF_END_ENT", ftFixedChar, 2 },
            { "SITE", ftString, 200 },
            { "EMAIL", ftString, 200 },
            { "CODCIDADE", ftString, 7 },
            { "SINCRONIZADO", ftFixedChar, 1 },
        });
    // Lets the dataset be given its parameter before any opener has run. Abre clears it and
    // fetches the parameters of the text it sets.
    CdsContatos->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsContatos->OnNewRecord = std::bind(&TDmClientes::CdsContatosNewRecord, this, _1);
    // Posting a contact runs this handler first, and it may refuse the post by raising.
    CdsContatos->BeforePost = std::bind(&TDmClientes::CdsContatosBeforePost, this, _1);

    // Dados_ContatoAux reopens this text as it stands. It has no condition, so the list holds
    // contacts of every type, active or not.
    MontaTrio(QryContatoAux.get(), DspContatoAux.get(),
        { QStringLiteral("select contato.id,contato.nome from contato") },
        QStringLiteral("CONTATO"), { CdsContatoAux.get() });
    DeclaraCampos(CdsContatoAux.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "NOME", ftString, 50 },
        });

    // The further people of one contact. ID_CONTATO is required and is filled by the new-record
    // handler from the current row of CdsContatos.
    MontaTrio(QryContatosADC.get(), DspContatosADC.get(),
        { QStringLiteral("select * from contato_adc"),
            QStringLiteral("where contato_adc.ID_CONTATO = :pID") },
        QStringLiteral("CONTATO_ADC"), { CdsContatosADC.get() });
    DeclaraCampos(CdsContatosADC.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ID_CONTATO", ftInteger, 0, true },
            { "NOME", ftString, 50 },
            { "TELEFONE", ftString, 12 },
            { "RAMAL", ftString, 10 },
            { "EMAIL1", ftString, 200 },
            { "EMAIL2", ftString, 200 },
            { "SITE", ftString, 200 },
        });
    CdsContatosADC->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsContatosADC->OnNewRecord = std::bind(&TDmClientes::CdsContatosADCNewRecord, this, _1);

    // A contact of type 'A' answers to whichever type is asked for, so it appears in each list
    // made this way.
    MontaTrio(QryCliForAux.get(), DspCliForAux.get(),
        { QStringLiteral("select contato.id,contato.nome from contato"),
            QStringLiteral("where (contato.tipo_contato = :pTipoContato"),
            QStringLiteral("       or contato.tipo_contato = 'A')") },
        QString(), { CdsCliForAux.get() });
    DeclaraCampos(CdsCliForAux.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "NOME", ftString, 50 },
        });
    CdsCliForAux->Params()->CreateParam(ftString, QStringLiteral("pTipoContato"));

    // One CEP may bring several rows, one for each street; the opener with a street narrows it
    // down to one address.
    MontaTrio(QryEndereco.get(), DspEndereco.get(),
        { QStringLiteral("select * from endereco"), QStringLiteral("where endereco.cep = :pCep") },
        QStringLiteral("ENDERECO"), { CdsEndereco.get() });
    DeclaraCampos(CdsEndereco.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ENDERECO", ftString, 30 },
            { "BAIRRO", ftString, 20 },
            { "CIDADE", ftString, 20 },
            { "UF", ftString, 2 },
            { "CEP", ftString, 10 },
        });
    CdsEndereco->Params()->CreateParam(ftString, QStringLiteral("pCep"));
    CdsEndereco->OnNewRecord = std::bind(&TDmClientes::CdsEnderecoNewRecord, this, _1);

    MontaTrio(QryUF.get(), DspUF.get(),
        { QStringLiteral("select * from cod_uf_ibge U"), QStringLiteral("order by u.uf") },
        QStringLiteral("COD_UF_IBGE"), { CdsUF.get() });
    // The row is identified by three key fields together, and an update or delete uses all of
    // them.
    DeclaraCampos(CdsUF.get(),
        {
            { "CODIGO", ftString, 2, true },
            { "UF", ftString, 2, true, true },
            { "DESCRICAO", ftString, 20, false, true },
            { "DATA_INICIO", ftDate, 0, false, true },
        });

    MontaTrio(QryCodCidade.get(), DspCodCidade.get(),
        { QStringLiteral("select * from cod_mun_ibge c"),
            QStringLiteral("where c.uf_sigla = :pUF") },
        QStringLiteral("CODCIDADE"), { CdsCodCidade.get() });
    DeclaraCampos(CdsCodCidade.get(),
        {
            { "COD_UF", ftString, 2, false, true },
            { "COD_MUNICIPIO", ftString, 5, false, true },
            { "UF", ftString, 20, true },
            { "MUNICIPIO", ftString, 50, true },
            { "UF_SIGLA", ftString, 2 },
        });
    CdsCodCidade->Params()->CreateParam(ftString, QStringLiteral("pUF"));

    MontaTrio(QryTipoEnd.get(), DspTipoEnd.get(), { QStringLiteral("select * from tipoendereco") },
        QString(), { CdsTipoEnd.get() });
    DeclaraCampos(CdsTipoEnd.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 20 },
            { "SIGLA", ftString, 3 },
        });

    // Customers picked from a list; held in memory only.
    DeclaraCampos(CdsClienteAux.get(),
        {
            { "ID", ftString, 10 },
            { "DESCRICAO", ftString, 50 },
            { "CNPJCPF", ftString, 18 },
        });
}

// Both employee datasets share one query and one provider, so that a second employee can be looked
// up while the first stays in CdsFuncionarios. Opening either through Abre rewrites the text for
// both, so neither may be reopened by a bare Close and Open in the belief that its own condition
// is still there.
void TDmClientes::MontaFuncionarios()
{
    using namespace std::placeholders;

    MontaTrio(QryFuncionarios.get(), DspFuncionarios.get(),
        { QStringLiteral("select * from funcionario"),
            QStringLiteral("where funcionario.id = :pID") },
        QStringLiteral("FUNCIONARIO"), { CdsFuncionarios.get(), CdsFuncionariosAux.get() });
    // The same fields for both, since both read the same query; a column added to one alone would
    // make them differ.
    for (TClientDataSet* cds : { CdsFuncionarios.get(), CdsFuncionariosAux.get() }) {
        DeclaraCampos(cds,
            {
                { "ID", ftInteger, 0, true, true },
                { "NOME", ftString, 50 },
                { "ENDERECO", ftString, 30 },
                { "NUMERO", ftString, 10 },
                { "BAIRRO", ftString, 20 },
                { "CIDADE", ftString, 20 },
                { "CEP", ftString, 10 },
                { "UF", ftString, 2 },
                { "TELEFONE", ftString, 12 },
                { "TELEFAX", ftString, 12 },
                { "CELULAR", ftString, 12 },
                { "CNPJ_CPF", ftString, 20 },
                { "INSC_RG", ftString, 20 },
                { "FILIACAO_PAI", ftString, 50 },
                { "FILIACAO_MAE", ftString, 50 },
                { "DATA_NASC", ftTimeStamp },
                { "DATA_ADMISSAO", ftTimeStamp },
                { "DATA_DEMISSAO", ftTimeStamp },
                { "SALARIO", ftFloat },
                { "COMISSAO", ftString, 1 },
                { "PERC_COMISSAO", ftFloat },
                { "ATIVO", ftString, 1, true },
                { "OBSERVACOES", ftMemo },
                { "EMAIL", ftString, 200 },
                { "TIPO", ftInteger },
                { "TIPO_COM", ftInteger },
                { "SINCRONIZADO", ftString, 1 },
            });
        cds->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    }
    // Only the main dataset gets handlers. A row added through CdsFuncionariosAux would receive
    // neither an ID nor the defaults, so that one is for reading.
    CdsFuncionarios->OnNewRecord = std::bind(&TDmClientes::CdsFuncionariosNewRecord, this, _1);
    CdsFuncionarios->BeforePost = std::bind(&TDmClientes::CdsFuncionariosBeforePost, this, _1);
}

void TDmClientes::MontaUsuarios()
{
    using namespace std::placeholders;

    // The column side is put in capitals, so the value given for pUsuario has to be in capitals
    // too.
    MontaTrio(QryUsuarios.get(), DspUsuarios.get(),
        { QStringLiteral("select * from usuarios"),
            QStringLiteral("where upper(usuarios.usuario) = :pUsuario") },
        QStringLiteral("USUARIOS"), { CdsUsuarios.get() });
    DeclaraCampos(CdsUsuarios.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "USUARIO", ftString, 20, true },
            { "SENHA", ftString, 20 },
            { "ATIVO", ftFixedChar, 1, true },
            { "TIPO_USUARIO", ftInteger, 0, true },
            { "NOME_USUAIO", ftString, 30 },
            { "ID_PERFIL", ftInteger, 0, true },
            { "NUM_CHAVE", ftInteger },
            { "ID_FUNC", ftInteger },
            { "FUNCAO", ftString, 25 },
        });
    CdsUsuarios->Params()->CreateParam(ftString, QStringLiteral("pUsuario"));
    // The next three handlers work together on m_senhaEmbaralhada: a new record clears it, an edit
    // remembers the stored password, and the post decides by it whether the password still has to
    // be scrambled. Binding only some of them would break that.
    CdsUsuarios->OnNewRecord = std::bind(&TDmClientes::CdsUsuariosNewRecord, this, _1);
    CdsUsuarios->BeforeEdit = std::bind(&TDmClientes::CdsUsuariosBeforeEdit, this, _1);
    CdsUsuarios->BeforePost = std::bind(&TDmClientes::CdsUsuariosBeforePost, this, _1);

    // The table is named explicitly, which matters for the opener that joins the permissions:
    // saved rows still go to USUARIOS_PERFIL.
    MontaTrio(QryUsuariosPerfil.get(), DspUsuariosPerrfil.get(),
        { QStringLiteral("select * from usuarios_perfil") }, QStringLiteral("USUARIOS_PERFIL"),
        { CdsUsuariosPerfil.get() });
    DeclaraCampos(CdsUsuariosPerfil.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 20 },
            { "ATIVO", ftFixedChar, 1, true },
        });
    CdsUsuariosPerfil->OnNewRecord = std::bind(&TDmClientes::CdsUsuariosPerfilNewRecord, this, _1);

    // The catalogue of menu items, shared by several programs through NOME_APP. It is the source
    // from which a new profile's permissions are copied.
    MontaTrio(QryUsuariosItens.get(), DspUsuariosItens.get(),
        { QStringLiteral("select * from usuarios_itens") }, QStringLiteral("USUARIOS_ITENS"),
        { CdsUsuariosItens.get() });
    DeclaraCampos(CdsUsuariosItens.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 50 },
            { "NOME", ftString, 50 },
            { "NOME_APP", ftString, 30, true },
            { "NIVEL", ftInteger, 0, true },
        });
    CdsUsuariosItens->OnNewRecord = std::bind(&TDmClientes::CdsUsuariosItensNewRecord, this, _1);

    // A permission repeats the item's name and caption and does not point to its ID, so it can be
    // read without the catalogue.
    MontaTrio(QryUsuariosPermissoes.get(), DspUsuariosPermissoes.get(),
        { QStringLiteral("select * from usuarios_permissoes"),
            QStringLiteral("where usuarios_permissoes.id_perfil = :pIDPerfil") },
        QStringLiteral("USUARIOS_PERMISSOES"), { CdsUsuariosPermissoes.get() });
    DeclaraCampos(CdsUsuariosPermissoes.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ID_PERFIL", ftInteger, 0, true },
            { "PERMITE", ftString, 1 },
            { "MENUITEM", ftString, 50 },
            { "DESCRICAO", ftString, 50 },
            { "NOME_APP", ftString, 30 },
        });
    CdsUsuariosPermissoes->Params()->CreateParam(ftInteger, QStringLiteral("pIDPerfil"));
    CdsUsuariosPermissoes->OnNewRecord
        = std::bind(&TDmClientes::CdsUsuariosPermissoesNewRecord, this, _1);
}

// Needs the fields declared by the Monta functions, as FieldByName would raise otherwise.
void TDmClientes::AplicaFormatos()
{
    // Sets both the shown form and the typing mask of a date, so that what is displayed can be
    // typed back in the same layout.
    const auto data = [](TClientDataSet* cds, const char* campo) {
        TField* f = cds->FieldByName(QLatin1String(campo));
        f->SetDisplayFormat(kFormatoData);
        f->SetEditMask(kMascaraData);
    };
    data(CdsContatos.get(), "DATA_CAD");
    data(CdsContatos.get(), "DATA_NASC");
    for (TClientDataSet* cds : { CdsFuncionarios.get(), CdsFuncionariosAux.get() }) {
        data(cds, "DATA_NASC");
        data(cds, "DATA_ADMISSAO");
        data(cds, "DATA_DEMISSAO");
    }

    // Money shows with the price mask of the PAF-ECF settings.
    const QString mascara
        = DmTrevolo && DmTrevolo->PAFECF ? DmTrevolo->PAFECF->gMascaraDec : QString();
    // The mask is empty when the main module or its PAF-ECF object does not exist yet. It is
    // copied here once, so a later change of gMascaraDec does not reach these fields.
    for (TField* f : { CdsContatos->FieldByName(QStringLiteral("LIMITE_CRED")),
             CdsFuncionarios->FieldByName(QStringLiteral("SALARIO")),
             CdsFuncionariosAux->FieldByName(QStringLiteral("SALARIO")) }) {
        f->SetDisplayFormat(mascara);
        f->SetEditFormat(mascara);
    }
}

// ---------------------------------------------------------------------------
// Contact openers
// ---------------------------------------------------------------------------

bool TDmClientes::Dados_Contato(int fID)
{
    // An ID that does not exist gives false and leaves the dataset open but empty, ready for an
    // Append.
    return Abre(CdsContatos.get(), QryContatos.get(),
        { QStringLiteral("select * from contato"), QStringLiteral("where contato.id = :pID") },
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// An empty type lists every contact. Any other type brings its own contacts together with those of
// type 'A'.
bool TDmClientes::Dados_Contato(const QString& fTipoContato)
{
    QStringList sql { QStringLiteral("select * from contato") };
    if (fTipoContato.isEmpty())
        return Abre(CdsContatos.get(), QryContatos.get(), sql);
    sql << QStringLiteral("where (contato.tipo_contato = ")
            + ParametroTexto(QStringLiteral("pTipoContato"))
            + QStringLiteral(" or contato.tipo_contato = 'A')");
    // Capturing by reference is enough in these openers: Abre calls the function before it
    // returns, while the argument is still alive.
    return Abre(CdsContatos.get(), QryContatos.get(), sql, [&fTipoContato](TParams* p) {
        p->ParamByName(QStringLiteral("pTipoContato"))->SetAsString(fTipoContato);
    });
}

// Compares the document number as text, so dots, dashes and slashes have to be given just as they
// are stored.
bool TDmClientes::Dados_ContatoCNPJ(const QString& CNPJ)
{
    return Abre(CdsContatos.get(), QryContatos.get(),
        { QStringLiteral("select * from contato"),
            QStringLiteral("where contato.cnpj_cpf = ") + ParametroTexto(QStringLiteral("pCNPJ")) },
        [&CNPJ](TParams* p) { p->ParamByName(QStringLiteral("pCNPJ"))->SetAsString(CNPJ); });
}

bool TDmClientes::Dados_ContatoAux()
{
    return Reabre(CdsContatoAux.get());
}

bool TDmClientes::Dados_ContatoADC(int fID)
{
    return Abre(CdsContatosADC.get(), QryContatosADC.get(),
        { QStringLiteral("select * from contato_adc"),
            QStringLiteral("where contato_adc.ID_CONTATO = :pID") },
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// Brings ID and name only, for a list to choose from. Unlike Dados_Contato, an empty type does not
// lift the condition here.
bool TDmClientes::Dados_CliFor(const QString& fTipoContato)
{
    return Abre(CdsCliForAux.get(), QryCliForAux.get(),
        { QStringLiteral("select contato.id,contato.nome from contato"),
            QStringLiteral("where (contato.tipo_contato = :pTipoContato"),
            QStringLiteral("       or contato.tipo_contato = 'A')") },
        [&fTipoContato](TParams* p) {
            p->ParamByName(QStringLiteral("pTipoContato"))->SetAsString(fTipoContato);
        });
}

bool TDmClientes::Dados_Endereco(const QString& fCep)
{
    return Abre(CdsEndereco.get(), QryEndereco.get(),
        { QStringLiteral("select * from endereco"), QStringLiteral("where endereco.cep = :pCep") },
        [&fCep](TParams* p) { p->ParamByName(QStringLiteral("pCep"))->SetAsString(fCep); });
}

// Both parts have to match exactly, case included unless the column's collation ignores it.
// Grava_Endereco relies on this to tell whether an address is already stored.
bool TDmClientes::Dados_Endereco(const QString& fCep, const QString& fRua)
{
    return Abre(CdsEndereco.get(), QryEndereco.get(),
        { QStringLiteral("select * from endereco"), QStringLiteral("where endereco.cep = :pCep"),
            QStringLiteral("and endereco.endereco = :pRua") },
        [&fCep, &fRua](TParams* p) {
            p->ParamByName(QStringLiteral("pCep"))->SetAsString(fCep);
            p->ParamByName(QStringLiteral("pRua"))->SetAsString(fRua);
        });
}

bool TDmClientes::Dados_UF()
{
    return Reabre(CdsUF.get());
}

// One parameter name serves two conditions: by default pNome is a state's abbreviation and its
// municipalities are listed.
bool TDmClientes::Dados_CodCidade(const QString& pNome, bool ValidarCidade)
{
    QStringList sql { QStringLiteral("select * from cod_mun_ibge c") };
    QString valor = pNome;
    if (ValidarCidade) {
        // A seven-digit municipality code: the state's two digits, then the municipal five.
        sql << QStringLiteral("where c.cod_municipio = :pUF");
        // mid(2) skips the first two characters, so 3550308 becomes 50308.
        valor = pNome.mid(2);
    } else {
        sql << QStringLiteral("where c.uf_sigla = :pUF");
    }
    return Abre(CdsCodCidade.get(), QryCodCidade.get(), sql,
        [&valor](TParams* p) { p->ParamByName(QStringLiteral("pUF"))->SetAsString(valor); });
}

bool TDmClientes::Dados_Funcionario(int fIDFunc)
{
    return Abre(CdsFuncionarios.get(), QryFuncionarios.get(),
        { QStringLiteral("select * from funcionario"),
            QStringLiteral("where funcionario.id = :pID") },
        [fIDFunc](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fIDFunc); });
}

// No condition, so dismissed and inactive employees come as well; the caller filters if it needs
// to.
bool TDmClientes::Dados_Funcionario()
{
    return Abre(CdsFuncionarios.get(), QryFuncionarios.get(),
        { QStringLiteral("select * from funcionario") });
}

// Fills the second dataset through the same query as Dados_Funcionario, leaving that dataset's
// current row alone.
bool TDmClientes::Dados_FuncionarioAux(int fIDFunc)
{
    return Abre(CdsFuncionariosAux.get(), QryFuncionarios.get(),
        { QStringLiteral("select * from funcionario"),
            QStringLiteral("where funcionario.id = :pID") },
        [fIDFunc](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fIDFunc); });
}

// ---------------------------------------------------------------------------
// Contact writers
// ---------------------------------------------------------------------------

bool TDmClientes::Grava_Endereco(const QString& fCep, const QString& fEnd, const QString& fBairro,
    const QString& fCidade, const QString& fUF)
{
    // A known CEP and street count as saved: the district, city and state on file are not updated.
    // When the answer is false the dataset is open and empty, which is what the Append below
    // needs.
    if (Dados_Endereco(fCep, fEnd))
        return true;
    TClientDataSet* cds = CdsEndereco.get();
    // Append runs CdsEnderecoNewRecord, which gives the ID, so no ID is set here.
    cds->Append();
    DefineTexto(cds, "ENDERECO", fEnd);
    DefineTexto(cds, "BAIRRO", fBairro);
    DefineTexto(cds, "CIDADE", fCidade);
    DefineTexto(cds, "CEP", fCep);
    DefineTexto(cds, "UF", fUF);
    // The row is still in insert state at this point and is handed to GravaDados that way. A
    // refused save comes back as false and, through CdsContatosBeforePost, also stops the contact.
    return GravaDados(cds);
}

// Adds one row for each abbreviation given, without looking for existing ones. CdsUF is not opened
// here, so Dados_UF has to be called before.
void TDmClientes::Gera_UF(const QStringList& fUF)
{
    // Checked before the loop, so that nothing is appended when the code, name and start date
    // cannot be looked up.
    if (!DmTrevolo)
        throw Exception(QStringLiteral("O módulo de dados principal não foi criado."));
    TClientDataSet* cds = CdsUF.get();
    for (const QString& uf : fUF) {
        QString codigo;
        QString descricao;
        TDateTime inicio;
        // Fills the first three arguments from the abbreviation in the last. They are declared
        // inside the loop, so no value of the previous state can carry over.
        DmTrevolo->retorna_Descricao(codigo, descricao, inicio, uf);
        cds->Append();
        DefineTexto(cds, "CODIGO", codigo);
        DefineTexto(cds, "UF", uf);
        DefineTexto(cds, "DESCRICAO", descricao);
        cds->FieldByName(QStringLiteral("DATA_INICIO"))->SetAsDateTime(inicio);
        GravaDados(cds);
    }
    GravaDados(cds);
}

// ---------------------------------------------------------------------------
// Contact handlers
// ---------------------------------------------------------------------------

void TDmClientes::CdsContatosNewRecord(TDataSet* DataSet)
{
    // The ID is known from the moment the row is added, before it is saved, so additional contacts
    // can already refer to it through IDAtual.
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("CONTATO")));
    DefineTexto(DataSet, "ATIVO", QStringLiteral("T"));
    DataSet->FieldByName(QStringLiteral("DATA_CAD"))->SetAsDateTime(DataAtual());
    // 'A' makes a new contact appear in the lists of every type until another type is chosen.
    DefineTexto(DataSet, "TIPO_CONTATO", QStringLiteral("A"));
}

void TDmClientes::CdsContatosADCNewRecord(TDataSet* DataSet)
{
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("CONTATO_ADC")));
    // Links the new row to the contact now current in CdsContatos. With no contact open the link
    // is 0, so the contact has to be loaded or added first.
    DefineInteiro(DataSet, "ID_CONTATO", IDAtual(CdsContatos.get()));
}

void TDmClientes::CdsEnderecoNewRecord(TDataSet* DataSet)
{
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("ENDERECO")));
}

void TDmClientes::CdsFuncionariosNewRecord(TDataSet* DataSet)
{
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("FUNCIONARIO")));
    DefineTexto(DataSet, "ATIVO", QStringLiteral("T"));
    // Starts without commission; the fields not set here stay null until they are filled in.
    DefineTexto(DataSet, "COMISSAO", QStringLiteral("N"));
    DefineInteiro(DataSet, "TIPO_COM", 0);
}

void TDmClientes::CdsContatosBeforePost(TDataSet* DataSet)
{
    // Delivery field <- main address field, for every delivery field left empty.
    static const char* const entrega[][2] = {
        { "END_ENTREGA", "ENDERECO" },
        { "NUM_END_ENTREGA", "NUM_END" },
        { "COMPL_ENT", "COMPLEMENTO" },
        { "BAIRRO_END_ENTREGA", "BAIRRO_END" },
        { "CID_END_ENTREGA", "CIDADE_END" },
        { "UF_END_ENT", "UF_END" },
        { "CEP_END_ENTREGA", "CEP_END" },
    };
    // Each field is judged on its own. If only the delivery number was typed, it is kept and the
    // street, district, city, state and CEP come from the main address. As this runs at every
    // post, a delivery field that was cleared is filled again.
    for (const auto& par : entrega)
        if (Texto(DataSet, par[0]).isEmpty())
            DefineTexto(DataSet, par[0], Texto(DataSet, par[1]));

    // The address cache saves on its own; when that save is refused (the message has
    // been shown) the contact is not posted either, so nothing is half-written.
    if (!Grava_Endereco(Texto(DataSet, "CEP_END"), Texto(DataSet, "ENDERECO"),
            Texto(DataSet, "BAIRRO_END"), Texto(DataSet, "CIDADE_END"), Texto(DataSet, "UF_END")))
        Abort();

    // Marks the contact as still to be synchronised after every change, not only when it is new.
    // It is set last, when nothing further in the handler can refuse the post.
    DefineTexto(DataSet, "SINCRONIZADO", QStringLiteral("N"));
}

void TDmClientes::CdsFuncionariosBeforePost(TDataSet* DataSet)
{
    // Every post, of a new or a changed employee, marks the row as still to be synchronised.
    DefineTexto(DataSet, "SINCRONIZADO", QStringLiteral("N"));
}

// ---------------------------------------------------------------------------
// User openers
// ---------------------------------------------------------------------------

bool TDmClientes::Dados_Usuarios()
{
    // Brings every user, inactive ones included.
    return Abre(CdsUsuarios.get(), QryUsuarios.get(), { QStringLiteral("select * from usuarios") });
}

bool TDmClientes::Dados_Usuarios(const QString& fUsuario)
{
    // The login passes whatever was typed: a name longer than the column is simply no
    // user, not a database error.
    return Abre(CdsUsuarios.get(), QryUsuarios.get(),
        { QStringLiteral("select * from usuarios"),
            QStringLiteral("where upper(usuarios.usuario) = ")
                + ParametroTexto(QStringLiteral("pUsuario")) },
        [&fUsuario](
            TParams* p) { p->ParamByName(QStringLiteral("pUsuario"))->SetAsString(fUsuario); });
}

// Brings all profiles, active or not. Adiciona_PerfilPadrao also uses it just to have the dataset
// open.
bool TDmClientes::Dados_Perfil()
{
    return Abre(CdsUsuariosPerfil.get(), QryUsuariosPerfil.get(),
        { QStringLiteral("select * from usuarios_perfil") });
}

// Finds the profiles that have permissions in one program. The join gives a profile once for each
// of its permission rows there, so one with 40 menu items comes 40 times; the result answers
// whether there is one rather than how many.
bool TDmClientes::Dados_Perfil(const QString& pNomeApp)
{
    return Abre(CdsUsuariosPerfil.get(), QryUsuariosPerfil.get(),
        { QStringLiteral("select pf.* from usuarios_perfil pf"),
            QStringLiteral("inner join usuarios_permissoes pm on pf.id = pm.id_perfil"),
            QStringLiteral("where upper(pm.nome_app) = :pNomeApp") },
        [&pNomeApp](TParams* p) {
            // Put in capitals to meet upper() on the column side, so the program name matches in
            // any case.
            p->ParamByName(QStringLiteral("pNomeApp"))->SetAsString(pNomeApp.toUpper());
        });
}

// Brings the profile's permissions for every program; the variant with a program name narrows them
// to one.
bool TDmClientes::Dados_Permissoes(int fIDPerfil)
{
    return Abre(CdsUsuariosPermissoes.get(), QryUsuariosPermissoes.get(),
        { QStringLiteral("select * from usuarios_permissoes"),
            QStringLiteral("where usuarios_permissoes.id_perfil = :pIDPerfil") },
        [fIDPerfil](
            TParams* p) { p->ParamByName(QStringLiteral("pIDPerfil"))->SetAsInteger(fIDPerfil); });
}

bool TDmClientes::Dados_Permissoes(int fIDPerfil, const QString& pNomeApp)
{
    return Abre(CdsUsuariosPermissoes.get(), QryUsuariosPermissoes.get(),
        { QStringLiteral("select * from usuarios_permissoes"),
            QStringLiteral("where usuarios_permissoes.id_perfil = :pIDPerfil"),
            QStringLiteral("and upper(usuarios_permissoes.nome_app) = :pNomeApp") },
        [fIDPerfil, &pNomeApp](TParams* p) {
            p->ParamByName(QStringLiteral("pIDPerfil"))->SetAsInteger(fIDPerfil);
            p->ParamByName(QStringLiteral("pNomeApp"))->SetAsString(pNomeApp.toUpper());
        });
}

bool TDmClientes::Dados_UsuariosItens()
{
    return Abre(CdsUsuariosItens.get(), QryUsuariosItens.get(),
        { QStringLiteral("select * from usuarios_itens") });
}

// Only the items of one program, matched without regard to case. Insere_PermissoesPerfil copies
// permissions from this result.
bool TDmClientes::Dados_UsuariosItens(const QString& pNomeApp)
{
    return Abre(CdsUsuariosItens.get(), QryUsuariosItens.get(),
        { QStringLiteral("select * from usuarios_itens"),
            QStringLiteral("where upper(usuarios_itens.nome_app) = :pNomeapp") },
        [&pNomeApp](TParams* p) {
            p->ParamByName(QStringLiteral("pNomeapp"))->SetAsString(pNomeApp.toUpper());
        });
}

// ---------------------------------------------------------------------------
// User writers
// ---------------------------------------------------------------------------

bool TDmClientes::Adciona_UsuarioPadrao()
{
    try {
        TClientDataSet* cds = CdsUsuarios.get();
        // CdsUsuarios has to be open already; if it is not, Append raises and the method returns
        // false.
        cds->Append();
        DefineTexto(cds, "USUARIO", QStringLiteral("ADMIN"));
        // Given in its plain form: the new-record handler has cleared the remembered password, so
        // CdsUsuariosBeforePost scrambles this one when the row is posted.
        DefineTexto(cds, "SENHA", kSenhaPadraoAdmin);
        DefineTexto(cds, "ATIVO", QStringLiteral("T"));
        // Takes the profile that is current in CdsUsuariosPerfil, so Adiciona_PerfilPadrao or
        // another opener must have left the right row there. Without one the ID would be 0.
        DefineInteiro(cds, "ID_PERFIL", IDAtual(CdsUsuariosPerfil.get()));
        return GravaDados(cds);
    } catch (const std::exception&) {
        // An error midway leaves the half-filled row in insert state. Cancelling it frees the
        // dataset for the next caller.
        if (CdsUsuarios->State() == dsInsert)
            CdsUsuarios->Cancel();
        return false;
    }
}

bool TDmClientes::Adiciona_PerfilPadrao()
{
    // Opens the dataset so that a row can be appended. The result is ignored because having no
    // profile yet is the expected case.
    Dados_Perfil();
    TClientDataSet* cds = CdsUsuariosPerfil.get();
    cds->Append();
    DefineTexto(cds, "DESCRICAO", QStringLiteral("ADMINISTRADOR"));
    DefineTexto(cds, "ATIVO", QStringLiteral("T"));
    cds->Post();
    if (!GravaDados(cds))
        return false;
    // The dataset still stands on the row just saved, so this is the new profile's ID. gIDPerfil
    // changes only after a successful save, and the row stays current for Adciona_UsuarioPadrao.
    gIDPerfil = IDAtual(cds);
    return true;
}

// Walks three levels of the menu and stores each item with its level; anything deeper is not
// visited. CdsUsuariosItens must be open, otherwise the first Append raises and the result is
// false. Each item is saved by itself, so after a false the items before the failing one are
// already stored.
bool TDmClientes::Grava_ItemsMenu(const IMenuItem& fMenu)
{
    // Below the top level the first character of the caption is dropped: the menu
    // catalogue of every program of the suite is stored that way.
    const auto descricaoSubItem
        = [](const IMenuItem& item) { return RemoveEComercial(item.Caption()).mid(1); };
    try {
        for (int i = 0; i < fMenu.Count(); ++i) {
            const IMenuItem& item1 = fMenu.Items(i);
            const QString descricao = RemoveEComercial(item1.Caption());
            // Separators are not stored, but the walk still goes on to the item's children. The
            // test comes before Insere_RegistroPerfil, so a separator cannot make the method fail.
            if (descricao != QLatin1String("-") && descricao != QLatin1String("--")
                && !Insere_RegistroPerfil(item1.Name(), descricao, 1))
                return false;
            for (int j = 0; j < item1.Count(); ++j) {
                const IMenuItem& item2 = item1.Items(j);
                const QString descricao2 = descricaoSubItem(item2);
                // The caption has already lost its first character here, so a separator written as
                // "--" arrives as "-" and is skipped.
                if (descricao2 != QLatin1String("-")
                    && !Insere_RegistroPerfil(item2.Name(), descricao2, 2))
                    return false;
                for (int k = 0; k < item2.Count(); ++k) {
                    const IMenuItem& item3 = item2.Items(k);
                    const QString descricao3 = descricaoSubItem(item3);
                    if (descricao3 != QLatin1String("-")
                        && !Insere_RegistroPerfil(item3.Name(), descricao3, 3))
                        return false;
                }
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Appends without checking whether the item is already there, so the caller decides when the
// catalogue is to be built. The ID comes from the new-record handler.
bool TDmClientes::Insere_RegistroPerfil(const QString& fNome, const QString& fDescricao, int fNivel)
{
    TClientDataSet* cds = CdsUsuariosItens.get();
    cds->Append();
    DefineTexto(cds, "DESCRICAO", fDescricao);
    DefineTexto(cds, "NOME", fNome);
    DefineTexto(cds, "NOME_APP", gNomeApp);
    DefineInteiro(cds, "NIVEL", fNivel);
    cds->Post();
    return GravaDados(cds);
}

// Gives a profile every menu item of the running program, all of them allowed. It needs the
// catalogue filled beforehand: with no items the loop adds nothing.
bool TDmClientes::Insere_PermissoesPerfil(int fIDPerfil)
{
    Dados_UsuariosItens(gNomeApp);
    // Opened for this profile so that rows can be appended; the permissions it already has are not
    // compared with the new ones.
    Dados_Permissoes(fIDPerfil);
    TClientDataSet* itens = CdsUsuariosItens.get();
    TClientDataSet* permissoes = CdsUsuariosPermissoes.get();
    for (itens->First(); !itens->Eof(); itens->Next()) {
        permissoes->Append();
        // Replaces the profile that the new-record handler took from the current row of
        // CdsUsuariosPerfil, which may be a different one.
        DefineInteiro(permissoes, "ID_PERFIL", fIDPerfil);
        DefineTexto(permissoes, "MENUITEM", Texto(itens, "NOME"));
        DefineTexto(permissoes, "DESCRICAO", Texto(itens, "DESCRICAO"));
        DefineTexto(permissoes, "PERMITE", QStringLiteral("S"));
        DefineTexto(permissoes, "NOME_APP", gNomeApp);
        permissoes->Post();
    }
    // The rows are posted to the dataset one by one and sent to the database together, in a single
    // save after the loop.
    return GravaDados(permissoes);
}

// ---------------------------------------------------------------------------
// User handlers
// ---------------------------------------------------------------------------

void TDmClientes::CdsUsuariosNewRecord(TDataSet* DataSet)
{
    // Forgets the password remembered from a user edited before. Otherwise a new user's password
    // that happened to equal that text would be stored without being scrambled.
    m_senhaEmbaralhada.reset();
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("USUARIOS")));
    DefineInteiro(DataSet, "TIPO_USUARIO", 0);
}

void TDmClientes::CdsUsuariosBeforeEdit(TDataSet* DataSet)
{
    // The password as loaded is already scrambled. Remembering it lets the post see whether the
    // user typed a new one.
    m_senhaEmbaralhada = Texto(DataSet, "SENHA");
}

void TDmClientes::CdsUsuariosBeforePost(TDataSet* DataSet)
{
    // Scrambling the stored form again would store the password in clear, and the
    // user could no longer log in.
    // The same holds for a post that a later check refused and that is posted again.
    const QString senha = Texto(DataSet, "SENHA");
    // A user saved without a password would log in with nothing typed.
    if (senha.isEmpty())
        throw Exception(QStringLiteral("Informe a senha do usuário."));
    // With only the name changed, SENHA still equals the remembered text and is left alone. With a
    // new password typed, it differs and goes on to be scrambled.
    if (m_senhaEmbaralhada && senha == *m_senhaEmbaralhada)
        return;
    // The scrambled form is remembered as well as written to the field, so a second post of the
    // same row finds them equal and stops at the test above.
    m_senhaEmbaralhada = CodificaXOR(senha, kChaveSenhaUsuario);
    DefineTexto(DataSet, "SENHA", *m_senhaEmbaralhada);
}

void TDmClientes::CdsUsuariosPerfilNewRecord(TDataSet* DataSet)
{
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("USUARIOS_PERFIL")));
}

void TDmClientes::CdsUsuariosItensNewRecord(TDataSet* DataSet)
{
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("USUARIOS_ITENS")));
}

void TDmClientes::CdsUsuariosPermissoesNewRecord(TDataSet* DataSet)
{
    DefineInteiro(DataSet, "ID", RetornaProximoID(QStringLiteral("USUARIOS_PERMISSOES")));
    // A default for rows added by hand under the current profile; it is 0 when no profile is
    // loaded. Insere_PermissoesPerfil sets its own value afterwards.
    DefineInteiro(DataSet, "ID_PERFIL", IDAtual(CdsUsuariosPerfil.get()));
}
