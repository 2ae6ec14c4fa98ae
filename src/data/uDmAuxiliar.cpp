// The auxiliary data module: generic datasets (a command-text provider with its client
// datasets, a scratch query, in-memory work lists) and the pharmacy-benefit component.
#include "data/uDmAuxiliar.h"

#include "data/uLibrary.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <functional>

// Runs the fixed SQL statements behind the Sintegra and PAF-ECF records and the NF-e XML lookups,
// and holds three work lists that live only in memory. An opener hands AbreComando a client
// dataset, a statement and a function that fills the parameters; the statement then travels
// through the shared provider DspGeral to QryGeral on the main connection. The rows stay in the
// chosen dataset for the caller to walk, and the returned flag says only whether there are some.
// Several openers share one dataset, so a caller must finish with one result before opening the
// next on the same dataset. gConexao has to be set before the module is constructed.
TDmAuxiliar* DmAuxiliar = nullptr;

namespace {

// The returned unique_ptr is the sole owner; no parent object is set, so the component lives
// exactly as long as the member it initialises.
template <class T> std::unique_ptr<T> Componente(const char* nome)
{
    auto componente = std::make_unique<T>();
    componente->setObjectName(QLatin1String(nome));
    return componente;
}

// The steps of every opener: close, set the statement and its parameters, open; true
// when a row came back. Values always travel as parameters, never inside the text.
bool AbreComando(
    TClientDataSet* cds, const QString& sql, const std::function<void(TParams*)>& parametros)
{
    // The dataset may still be open on another opener's rows, so it is closed before its statement
    // and parameters change.
    cds->Close();
    // Datasets are reused with different statements, and the helpers below only add parameters.
    // Without this, CdsGeral would still carry pDescricao and pTipo from an A2 lookup when the R04
    // statement is opened on it.
    cds->Params()->Clear();
    cds->SetCommandText(sql);
    // The function runs here, before this call returns, so the openers' lambdas can capture their
    // arguments by reference.
    parametros(cds->Params());
    cds->Open();
    // False means the statement ran and gave no rows; a failure leaves as an exception and not as
    // false.
    return !cds->IsEmpty();
}

void Data(TParams* params, const char* nome, TDateTime valor)
{
    params->CreateParam(ftDate, QLatin1String(nome))->SetAsDate(valor);
}

void Inteiro(TParams* params, const char* nome, int valor)
{
    params->CreateParam(ftInteger, QLatin1String(nome))->SetAsInteger(valor);
}

void Texto(TParams* params, const char* nome, const QString& valor)
{
    params->CreateParam(ftString, QLatin1String(nome))->SetAsString(valor);
}

// A period procedure of the Sintegra sources: dates and the current company.
bool AbrePeriodo(TClientDataSet* cds, const QString& sql, TDateTime pDatai, TDateTime pDataf)
{
    // A statement passed here must use these three parameter names. The company is read from
    // gIDEmpresa at each opening, so rows already loaded do not follow a later change of company.
    return AbreComando(cds, sql, [&](TParams* p) {
        Data(p, "pDatai", pDatai);
        Data(p, "pDataf", pDataf);
        Inteiro(p, "pEmpresa", gIDEmpresa);
    });
}

// The stored key of an NF-e: the key prefixed with "NFe".
QString ChaveArmazenada(const QString& ChaveNFe)
{
    // Expects the bare key: 3512... becomes NFe3512..., while a key that already has the prefix
    // would become NFeNFe3512... and match nothing. The lookup and the delete both go through
    // here, so they address the same row.
    return QStringLiteral("NFe") + ChaveNFe;
}

} // namespace

// The member's name is also turned into the object name, so
// QryGeral(Componente<TSQLQuery>("QryGeral")) is what the first entry expands to and the two
// cannot drift apart.
#define PELK_COMPONENTE(T, nome) nome(Componente<T>(#nome))

TDmAuxiliar::TDmAuxiliar()
    : PELK_COMPONENTE(TSQLQuery, QryGeral)
    , PELK_COMPONENTE(TDataSetProvider, DspGeral)
    , PELK_COMPONENTE(TClientDataSet, CdsRegistros)
    , PELK_COMPONENTE(TClientDataSet, CdsRegAuxiliar)
    , PELK_COMPONENTE(TClientDataSet, CdsRegAuxiliar1)
    , PELK_COMPONENTE(TClientDataSet, CdsItensECF)
    , PELK_COMPONENTE(TClientDataSet, CdsNFeXml)
    , PELK_COMPONENTE(TClientDataSet, CdsGeral)
    , PELK_COMPONENTE(TSQLQuery, QryAux)
    , PELK_COMPONENTE(TClientDataSet, CdsRegAuxVP)
    , PELK_COMPONENTE(TClientDataSet, ControleLinhaBloco)
    , PELK_COMPONENTE(TClientDataSet, CdsListaEstoque)
    , PBMVidaLink1(std::make_unique<TPBMVidaLink>())
{
    // The connection is taken once, at construction; assigning another one to gConexao later does
    // not move these two queries to it.
    QryGeral->SetSQLConnection(gConexao);
    QryAux->SetSQLConnection(gConexao);
    DspGeral->SetDataSet(QryGeral.get());
    // QryGeral gets no statement here; this option is what lets each client dataset send its own
    // text through the one provider.
    DspGeral->SetOptions(poAllowCommandText);
    // The three work lists are left out because they have no database source; CriaListas builds
    // them.
    for (TClientDataSet* cds : { CdsRegistros.get(), CdsRegAuxiliar.get(), CdsRegAuxiliar1.get(),
             CdsItensECF.get(), CdsNFeXml.get(), CdsGeral.get() })
        cds->SetProvider(DspGeral.get());

    PBMVidaLink1->SetPasta_Envio(QStringLiteral("C:\\PDV01\\ENVIO"));
    PBMVidaLink1->SetPasta_Resposta(QStringLiteral("C:\\PDV01\\RESPOSTA"));

    CriaListas();
}

// Members are destroyed in reverse order of declaration: the client datasets go before the
// provider they were given, and the provider before QryGeral.
TDmAuxiliar::~TDmAuxiliar() = default;

void TDmAuxiliar::CriaListas()
{
    // The fields have to be defined before CreateDataSet below, which builds the empty table from
    // them.
    CdsRegAuxVP->AddField(QStringLiteral("Registro"), ftString, 2);
    CdsRegAuxVP->AddField(QStringLiteral("Total"), ftInteger);
    ControleLinhaBloco->AddField(QStringLiteral("BLOCO"), ftString, 4);
    ControleLinhaBloco->AddField(QStringLiteral("QUANT"), ftInteger);
    CdsListaEstoque->AddField(QStringLiteral("IDPRODUTO"), ftInteger);
    CdsListaEstoque->AddField(QStringLiteral("DESCRICAO"), ftString, 50);
    CdsListaEstoque->AddField(QStringLiteral("UNIDADE"), ftString, 3);
    for (TClientDataSet* lista :
        { CdsRegAuxVP.get(), ControleLinhaBloco.get(), CdsListaEstoque.get() }) {
        if (!lista->Active())
            lista->CreateDataSet();
        lista->EmptyDataSet();
    }
}

// --- Sintegra sources ----------------------------------------------------------------------

bool TDmAuxiliar::AbreDadosRegistro50(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_50(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro51(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_51(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro53(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_53(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro54(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_54(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro60M(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_60M(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro61(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_61(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro61R(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_61R(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro70(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_70(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

bool TDmAuxiliar::AbreDadosRegistro71(TDateTime pDatai, TDateTime pdataf)
{
    return AbrePeriodo(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_71(:pDatai, :pDataf, :pEmpresa)"), pDatai,
        pdataf);
}

// Takes a single date instead of a period, so it fills its own two parameters and does not go
// through AbrePeriodo.
bool TDmAuxiliar::AbreDadosRegistro74(TDateTime pDtInvet)
{
    return AbreComando(CdsRegistros.get(),
        QStringLiteral("select * from proc_registro_74(:pDtInvent,:pEmpresa)"), [&](TParams* p) {
            Data(p, "pDtInvent", pDtInvet);
            Inteiro(p, "pEmpresa", gIDEmpresa);
        });
}

bool TDmAuxiliar::AbreDadosRegistro60A(int Cd_Reg60m)
{
    // Uses a dataset of its own: reopening CdsRegistros here would close the 60M rows the caller
    // is walking.
    return AbreComando(CdsRegAuxiliar.get(),
        QStringLiteral("select * from proc_registro_60A(:pCdReg60m)"),
        [&](TParams* p) { Inteiro(p, "pCdReg60m", Cd_Reg60m); });
}

bool TDmAuxiliar::AbreDadosRegistro60D(TDateTime DtaEmis, const QString& pNumSerie)
{
    try {
        // Without a printer the procedure is called with one argument, not with an empty serial
        // number, so its second input must have a default value in the database.
        if (pNumSerie.isEmpty())
            return AbreComando(CdsRegAuxiliar1.get(),
                QStringLiteral("select * from proc_registro_60d(:pDataEmis)"),
                [&](TParams* p) { Data(p, "pDataEmis", DtaEmis); });
        return AbreComando(CdsRegAuxiliar1.get(),
            QStringLiteral("select * from proc_registro_60d(:pDataEmis, :pNumSerie)"),
            [&](TParams* p) {
                Data(p, "pDataEmis", DtaEmis);
                Texto(p, "pNumSerie", pNumSerie);
            });
    } catch (const Exception& erro) {
        // Only Exception is turned into false; any other kind of exception still reaches the
        // caller. A caller cannot tell this false from a day without rows.
        ShowMessage(erro.Message());
        return false;
    }
}

bool TDmAuxiliar::AbreDadosRegistro60I(TDateTime DtaEmis, const QString& pNumSerie)
{
    try {
        // The same two call forms as for 60D, and the same CdsRegAuxiliar1, so opening 60I
        // discards the 60D rows.
        if (pNumSerie.isEmpty())
            return AbreComando(CdsRegAuxiliar1.get(),
                QStringLiteral("select * from proc_registro_60i(:pDataEmis)"),
                [&](TParams* p) { Data(p, "pDataEmis", DtaEmis); });
        return AbreComando(CdsRegAuxiliar1.get(),
            QStringLiteral("select * from proc_registro_60i(:pDataEmis, :pNumSerie)"),
            [&](TParams* p) {
                Data(p, "pDataEmis", DtaEmis);
                Texto(p, "pNumSerie", pNumSerie);
            });
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
        return false;
    }
}

bool TDmAuxiliar::AbreDadosRegistro60R(TDateTime pDatai, TDateTime pdataf, const QString& pNumSerie)
{
    try {
        return AbreComando(CdsRegAuxiliar1.get(),
            QStringLiteral("select * from PROC_REGISTRO_60R(:pDatai, :pDataf, :pNumSerie)"),
            [&](TParams* p) {
                // The serial number is sent even when empty, unlike in 60D and 60I. The parameters
                // are added in another order than the statement lists them, so this relies on
                // their being matched by name.
                Texto(p, "pNumSerie", pNumSerie);
                Data(p, "pDatai", pDatai);
                Data(p, "pDataf", pdataf);
            });
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
        return false;
    }
}

// The upper bound is the day after pDataf, exclusive, so times on the last day count: for 1 to 31
// March, an order of 31 March at 18:30 is below 1 April and is included. The printer number comes
// from the order, or from the item when the order's is null or blank.
bool TDmAuxiliar::AbreDadosItensECF(TDateTime pDatai, TDateTime pdataf)
{
    // The same rows and printer as the 60D, 60I and 60R procedures select.
    return AbreComando(CdsItensECF.get(),
        QStringLiteral(
            "select cast(p.data_pedido as date) as dia, "
            "coalesce(nullif(trim(p.numserieecf), ''), trim(i.numserieecf)) as numserie, "
            "p.coo, i.num_item, i.id, i.idproduto, i.quantidade, i.valor, i.desconto "
            "from pedido p join pedido_itens i on i.idpedido = p.id "
            "where p.data_pedido >= :pDatai and p.data_pedido < :pDataf + 1 "
            "and p.coo > 0 and p.cancelado = 'N' and p.confirmada = 'S' "
            "and i.cancelado = 'N'"),
        [&](TParams* p) {
            Data(p, "pDatai", pDatai);
            Data(p, "pDataf", pdataf);
        });
}

// Replaces the coupon items in CdsItensECF, so a caller that needs both must take what it wants
// from one result before opening the other.
bool TDmAuxiliar::AbreDadosProdutosECF()
{
    return AbreComando(CdsItensECF.get(),
        QStringLiteral("select id, ean13, tributacao, aliquota_icms, descricao, unidade "
                       "from produtos"),
        [](TParams*) {});
}

// --- PAF-ECF sources ---------------------------------------------------------------------

bool TDmAuxiliar::AbreDadosReg61R4(TDateTime pDatai, TDateTime pDataf)
{
    return AbrePeriodo(CdsGeral.get(),
        // A note's value is the sum of its items' totals (quantity times unit price); a
        // note sold to no registered customer is a note all the same.
        QStringLiteral("select r.num_ordem,r.data_emissao,c.nome,        c.cnpj_cpf,sum(r.total) "
                       "as valor from registro61 r left outer join contato c on c.id = "
                       "r.id_cliente where r.data_emissao between :pDatai and :pdataf and "
                       "r.idempresa = :pEmpresa group by r.num_ordem,r.data_emissao,c.nome,"
                       "          c.cnpj_cpf"),
        pDatai, pDataf);
}

// The inner join leaves out an item whose product is not in produtos, although the R04 sum above
// still counts it.
bool TDmAuxiliar::AbreDadosReg61R5(TDateTime pDatai, TDateTime pDataf)
{
    return AbrePeriodo(CdsGeral.get(),
        QStringLiteral("select r.num_ordem,r.idproduto,r.descricao,        "
                       "r.quantidade,p.unidade,r.valor,        r.total,r.cst,r.aliq_icms from "
                       "registro61 r inner join produtos p on r.idproduto = p.id where "
                       "r.data_emissao between :pdatai and :pdataf and r.idempresa = :pempresa"),
        pDatai, pDataf);
}

// --- other operations ----------------------------------------------------------------------

int TDmAuxiliar::RetornaIDA2Movimento(TDateTime pData, const QString& Descricao, int Tipo)
{
    try {
        // Stays 0 unless a row is found, since there is no field value to read from an empty
        // result. The statement sets no order, so if several rows match, which one supplies the ID
        // is not defined.
        int id = 0;
        if (AbreComando(CdsGeral.get(),
                QStringLiteral("select x.id from paf_registro_a2 x where x.data_movimento = "
                               ":pData and x.descricao = :pDescricao and x.cod_tipo = :pTipo"),
                [&](TParams* p) {
                    Data(p, "pData", pData);
                    Texto(p, "pDescricao", Descricao);
                    Inteiro(p, "pTipo", Tipo);
                }))
            id = CdsGeral->FieldByName(QStringLiteral("id"))->AsInteger();
        CdsGeral->Close();
        return id;
    } catch (const Exception& erro) {
        // Closed on this path too, before the message is shown, so CdsGeral ends closed whichever
        // way the lookup goes.
        CdsGeral->Close();
        MessageDlg(erro.Message(), TMsgDlgType::mtError, mbOK);
        return 0;
    }
}

bool TDmAuxiliar::Dados_NFeXML(const QString& ChaveNFe)
{
    return AbreComando(CdsNFeXml.get(),
        QStringLiteral("select * from nfe_xml x where x.chave_nfe = :pChave"),
        [&](TParams* p) { Texto(p, "pChave", ChaveArmazenada(ChaveNFe)); });
}

void TDmAuxiliar::Exclui_NFeXML(const QString& ChaveNFe)
{
    // Repeats the steps of AbreComando by hand because a delete returns no rows and must be run
    // with Execute, not Open. It also drops any R04 or R05 rows still held in CdsGeral. A key that
    // is not stored deletes nothing and raises no error; database errors reach the caller.
    CdsGeral->Close();
    CdsGeral->Params()->Clear();
    CdsGeral->SetCommandText(QStringLiteral("delete from nfe_xml x where x.chave_nfe = :pChave"));
    Texto(CdsGeral->Params(), "pChave", ChaveArmazenada(ChaveNFe));
    CdsGeral->Execute();
}
