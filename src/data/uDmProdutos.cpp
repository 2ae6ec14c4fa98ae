// The products module: the datasets of the products and of the registers that hang on
// them, their new-record defaults, the product save rules and the openers.
#include "data/uDmProdutos.h"

#include "data/uDmConexao.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

#include <initializer_list>
#include <iterator>

// Null until the module is created; the methods below reach their datasets through the object
// itself and not through this pointer.
TDmProdutos* DmProdutos = nullptr;

// Works out a sale price from the purchase price and a percentage margin. With a cost of 50 and a
// margin of 50, mode 0 gives 50 * 150 / 100 = 75 and mode 1 gives 50 / 0.5 = 100. A return of 0
// means that no price could be formed; CdsProdutosBeforePost then leaves the product at 0.
double PrecoVendaCalculado(int tipoCalcPerc, double precoCompra, double margemLucro, int decimais)
{
    double preco = 0;
    switch (tipoCalcPerc) {
    // Here the margin is a percentage added on top of the purchase price, so margins of 100 and
    // more are valid.
    case 0:
        preco = precoCompra * (100 + margemLucro) / 100;
        break;
    // Here the margin is a share of the sale price: the cost is what remains after it, so the cost
    // is divided by that remainder. The test below also keeps the divisor above zero.
    case 1:
        // A margin of 100% or more of the sale price has no price that carries it.
        if (margemLucro >= 100)
            return 0;
        preco = precoCompra / ((100 - margemLucro) / 100);
        break;
    // An unknown mode yields no price rather than falling back on one of the two formulas.
    default:
        return 0;
    }
    // Both modes pass through the same cut to `decimais` places, so the stored price has the
    // precision the caller asked for.
    return TruncaDecimais(decimais, preco).ToDouble();
}

namespace {

// Two decimals with a thousands separator. It serves the rates of the products and also METRAGEM,
// which is not a percentage, so a change here reaches that field too.
const QString kFormatoPercentual = QStringLiteral("##,##0.00");

// One row of a field list. The rows are filled by position, so the order of the members is part of
// every list below; the defaults let a row stop early, as { "GRUPO", ftInteger } does for an
// optional number with no size.
struct Campo {
    const char* nome;
    TFieldType tipo;
    int tamanho = 0;
    bool requerido = false;
    // A key field is also made required by DeclaraCampos, whatever `requerido` says.
    bool chave = false;
};

// Turns a field list into the persistent fields of a client dataset, in list order. It only adds,
// so it is meant to run once per dataset, before anything looks a field up by name.
void DeclaraCampos(TClientDataSet* cds, std::initializer_list<Campo> campos)
{
    for (const Campo& c : campos) {
        TField* f = cds->AddField(QString::fromLatin1(c.nome), c.tipo, c.tamanho);
        // The key flag alone is enough to make a field required: a record without its key could
        // not be identified when it is saved.
        f->SetRequired(c.requerido || c.chave);
        if (c.chave)
            f->SetInKey(true);
    }
}

// The products table as the products datasets see it. CdsProdutos2 takes a 13-character
// bar code and lets A_GRANEL be empty.
void DeclaraCamposProdutos(TClientDataSet* cds, bool produtos2)
{
    // CdsProdutos and TCarimboProduto both take their fields from this one list, which keeps the
    // stamp written on saving and the one written by Carimba over the same columns in the same
    // order. Adding, removing or moving a row changes the stamps computed from then on.
    DeclaraCampos(cds,
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 90, true },
            { "REFERENCIA", ftString, 20 },
            { "EAN13", ftString, produtos2 ? 13 : 14 },
            { "DUN14", ftString, 14 },
            { "GRUPO", ftInteger },
            { "SUBGRUPO", ftInteger },
            { "UNIDADE", ftString, 3 },
            { "QUANT_CAIXA", ftFloat },
            { "ALIQUOTA_ICMS", ftFloat },
            { "ALIQUOTA_IPI", ftFloat },
            { "ESTOQUE", ftFloat },
            { "PRECO_COMPRA", ftFloat },
            { "PRECO_VENDA", ftFloat },
            { "TIPOPROD", ftInteger },
            { "PERC_DESC", ftFloat },
            { "PERC_COM", ftFloat },
            { "ATIVO", ftFixedChar, 1, true },
            { "TIPO_PRODUTO", ftInteger },
            { "MARGEM_LUCRO", ftFloat },
            { "CONTROLAR_ESTOQUE", ftFixedChar, 1 },
            { "TRIBUTACAO", ftInteger },
            { "FRACIONADO", ftFixedChar, 1 },
            { "CODIGO_NCM", ftString, 8, true },
            { "REDUCAO_BASE", ftFloat },
            { "EDITA_DESC_PED", ftFixedChar, 1, true },
            { "MD5REGISTRO", ftString, 32 },
            { "GARANTIA", ftFixedChar, 1 },
            { "GARANTIA_MESES", ftInteger },
            { "DATA_ESTOQUE", ftTimeStamp },
            { "HORA_ESTOQUE", ftTimeStamp },
            { "COMBUSTIVEL", ftFixedChar, 1 },
            { "IPPT", ftFixedChar, 1 },
            { "IAT", ftFixedChar, 1 },
            { "MVA", ftFloat },
            { "ALIQUOTA_PIS", ftFloat },
            { "ALIQUOTA_COFINS", ftFloat },
            { "SINCRONIZADO", ftFixedChar, 1 },
            { "EXCECAO_NCM", ftInteger },
            { "INDICEA", ftString, 4 },
            { "CST_INTERNO", ftString, 3 },
            { "CFOP_INTERNO", ftString, 4 },
            { "BENS_CONSUMO", ftFixedChar, 1, true },
            { "PROD_COMPONENTE", ftFixedChar, 1, true },
            { "IDPRODPRINCIPAL", ftInteger },
            { "PROD_FINALIDADE", ftString, 250 },
            { "VIDAUTIL_MESES", ftInteger },
            { "COD_CEST", ftString, 7 },
            { "PESAVEL", ftFixedChar, 1 },
            { "CST_PIS", ftString, 2 },
            { "CST_COFINS", ftString, 2 },
            { "DT_INI_PROMO", ftDate },
            { "DT_FIM_PROMO", ftDate },
            { "PRECO_PROMOCAO", ftFloat },
            { "ID_COR", ftInteger },
            { "ID_TAMANHO", ftInteger },
            { "PATH_IMAGEM", ftString, 512 },
            { "CSOSN_INTERNO", ftString, 3 },
            { "FRETE", ftFloat },
            { "CUSTO_OPER", ftFloat },
            { "OUTRAS_DESP", ftFloat },
            { "ALIQ_SSIMPLES", ftFloat },
            { "A_GRANEL", ftFixedChar, 1, !produtos2 },
            { "ITEM_A_COMPOR", ftFixedChar, 1, true },
        });
}

// The older products layout, kept by a dataset that nothing opens.
void DeclaraCamposTabela(TClientDataSet* cds)
{
    // This layout differs from the current one in its columns, for example SUBGRUPO1 and SUBGRUPO2
    // in place of SUBGRUPO. PRECO_COMPRA and PRECO_VENDA must stay in it, because DefineFormatos
    // looks both up by name when the module is built.
    DeclaraCampos(cds,
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 90, true },
            { "REFERENCIA", ftString, 20 },
            { "EAN13", ftString, 13 },
            { "DUN14", ftString, 14 },
            { "GRUPO", ftInteger },
            { "SUBGRUPO1", ftInteger },
            { "SUBGRUPO2", ftInteger },
            { "UNIDADE", ftString, 3 },
            { "QUANT_CAIXA", ftFloat },
            { "ALIQUOTA_ICMS", ftFloat },
            { "ALIQUOTA_IPI", ftFloat },
            { "ESTOQUE", ftFloat },
            { "PRECO_COMPRA", ftFloat },
            { "PRECO_VENDA", ftFloat },
            { "TIPOPROD", ftInteger },
            { "PERC_DESC", ftFloat },
            { "PERC_COM", ftFloat },
            { "ATIVO", ftFixedChar, 1, true },
            { "TIPO_PRODUTO", ftInteger },
            { "MARGEM_LUCRO", ftFloat },
            { "CONTROLAR_ESTOQUE", ftFixedChar, 1 },
            { "TRIBUTACAO", ftInteger },
            { "FRACIONADO", ftFixedChar, 1 },
            { "CODIGO_NCM", ftString, 8, true },
            { "REDUCAO_BASE", ftFloat },
            { "EDITA_DESC_PED", ftFixedChar, 1, true },
            { "MD5REGISTRO", ftString, 32 },
            { "GARANTIA", ftFixedChar, 1 },
            { "GARANTIA_MESES", ftInteger },
            { "DATA_ESTOQUE", ftTimeStamp },
            { "HORA_ESTOQUE", ftTimeStamp },
            { "COMBUSTIVEL", ftFixedChar, 1 },
            { "IPPT", ftFixedChar, 1 },
            { "IAT", ftFixedChar, 1 },
            { "MVA", ftFloat },
            { "ALIQUOTA_PIS", ftFloat },
            { "ALIQUOTA_COFINS", ftFloat },
            { "SINCRONIZADO", ftFixedChar, 1 },
            { "EXCECAO_NCM", ftInteger },
            { "INDICEA", ftString, 4 },
            { "CST_INTERNO", ftString, 3 },
            { "CFOP_INTERNO", ftString, 4 },
            { "BASE_ST", ftFloat },
            { "SUBSTANCIA", ftString, 255 },
            { "INDICEB", ftString, 4 },
            { "CST_EXTERNO", ftString, 3 },
            { "CFOP_EXTERNO", ftString, 4 },
        });
}

// Binds a provider to its query and names the table its updates go to.
void LigaProvider(TDataSetProvider* dsp, TSQLQuery* qry, const QString& tabela)
{
    dsp->SetDataSet(qry);
    // With no table name the provider keeps its own way of finding the table. Otherwise the
    // handler holds a copy of the name, since it is called long after this function has returned.
    if (!tabela.isEmpty())
        dsp->OnGetTableName
            = [tabela](TDataSetProvider*, TDataSet*, QString& nome) { nome = tabela; };
}

// Binds the query to the main connection as gConexao stands at this moment, so that connection
// must be published before any module using this is built. The lines are appended to the query's
// text, not swapped in; replacing a text is the work of ReescreveSQL. Nothing is opened.
void PreparaQuery(TSQLQuery* qry, std::initializer_list<const char*> linhas)
{
    qry->SetSQLConnection(gConexao);
    for (const char* linha : linhas)
        qry->SQL() << QString::fromUtf8(linha);
}

// Closes the client dataset and its query and puts `linhas` in as the query's text;
// the client dataset's parameters become those of the new text.
void ReescreveSQL(TClientDataSet* cds, TSQLQuery* qry, const QStringList& linhas)
{
    // The client dataset is closed before its query, because it reads through it, and both are
    // closed before the text changes. The old parameters are dropped first so that none of the
    // previous WHERE clause survives next to the new ones.
    cds->Close();
    cds->Params()->Clear();
    qry->Close();
    qry->SQL().clear();
    qry->SQL() << linhas;
    // Only after this call do the parameters of the new text exist. Callers therefore set their
    // values after ReescreveSQL; anything set earlier is gone.
    cds->FetchParams();
}

// Reopens the client dataset; true when it holds a row.
bool Abre(TClientDataSet* cds)
{
    // There is no Close here: each caller has closed the dataset already, directly or through
    // ReescreveSQL, so that the new parameter values are the ones used. An empty result is not an
    // error, it only gives false.
    cds->Open();
    return !cds->IsEmpty();
}

// Gives the fiscal settings (price mask, number of decimals) held by DmTrevolo. DmTrevolo and its
// PAFECF must exist before TDmProdutos is constructed, since the constructor already reads the
// mask through here.
TFuncoesPAF& PAF()
{
    return *DmTrevolo->PAFECF;
}

} // namespace

// Prepares a private reading chain for one product and a separate UPDATE for its stamp. Having its
// own datasets lets it stamp a product without moving, closing or rewriting CdsProdutos, which may
// be open on a screen.
TCarimboProduto::TCarimboProduto()
{
    m_consulta.SetSQLConnection(gConexao);
    m_consulta.SQL() << QStringLiteral("select * from produtos")
                     << QStringLiteral("where produtos.id = :pID");
    LigaProvider(&m_provider, &m_consulta, QStringLiteral("PRODUTOS"));
    m_produto.SetProvider(&m_provider);
    // The fields of the products dataset, in its order: the stamp depends on both.
    DeclaraCamposProdutos(&m_produto, false);
    // The parameter is created by hand under the name used in the query's text; Carimba looks it
    // up by that name, so the two must change together.
    m_produto.Params()->CreateParam(ftInteger, QStringLiteral("pID"));

    m_grava.SetSQLConnection(gConexao);
    // The stamp is written by a direct UPDATE of one column and not by posting the dataset, so
    // none of the save rules of CdsProdutos run and no other column is touched.
    m_grava.SQL() << QStringLiteral("update produtos set")
                  << QStringLiteral("produtos.md5registro = :pMD5")
                  << QStringLiteral("where produtos.id = :pID");
}

TCarimboProduto::~TCarimboProduto() = default;

// Reads the product as it is stored, computes its MD5 and writes it back; false when there is no
// product with that ID. The row must already have been inserted or updated on the same connection,
// because the stamp is taken from what the database returns and not from values in memory.
bool TCarimboProduto::Carimba(int pID)
{
    TTransacaoTrabalho transacao;
    // The object is reused for many products, and an earlier call that threw between Open and
    // Close would have left the dataset open on another product.
    m_produto.Close();
    m_produto.Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    m_produto.Open();
    const bool achou = !m_produto.IsEmpty();
    if (achou) {
        // The whole record is hashed from the dataset just read, so any change the database made
        // to a value on storing it is already included.
        m_grava.ParamByName(QStringLiteral("pMD5"))->SetAsString(GeraMD5Registro(&m_produto));
        m_grava.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
        m_grava.ExecSQL();
    }
    m_produto.Close();
    // The commit is reached also when the product was not found; nothing has been written in that
    // case.
    transacao.Commit();
    return achou;
}

// Convenience for stamping a single product. It builds the queries and the full field list on each
// call, so a loop should keep one TCarimboProduto and call Carimba on it, as the product import
// does.
bool CarimbaProduto(int pID)
{
    TCarimboProduto carimbo;
    return carimbo.Carimba(pID);
}

// Creates one owned component in the initializer list below. The macro is undefined right after
// the constructor so that it does not leak into the rest of the code.
#define PELK_COMPONENTE(Tipo, Nome) Nome(std::make_unique<Tipo>())

// Builds and wires the datasets without opening any of them. In each group the query holds the
// SQL, the provider names the table for updates and the client dataset carries the fields, the
// parameters and the handlers; the Dados_ methods later set parameters and open. The main
// connection and DmTrevolo's fiscal settings must be ready by now, since the queries bind to the
// first and DefineFormatos reads the second.
TDmProdutos::TDmProdutos()
    : PELK_COMPONENTE(TSQLQuery, QryProdutos)
    , PELK_COMPONENTE(TDataSetProvider, DspProdutos)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutos)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutos2)
    , PELK_COMPONENTE(TSQLQuery, QryProdutoAux)
    , PELK_COMPONENTE(TDataSetProvider, DspProdutoAux)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutoAux)
    , PELK_COMPONENTE(TSQLQuery, QryTabela)
    , PELK_COMPONENTE(TDataSetProvider, DspTabela)
    , PELK_COMPONENTE(TClientDataSet, CdsTabela)
    , PELK_COMPONENTE(TSQLQuery, QryEstoque)
    , PELK_COMPONENTE(TDataSetProvider, DspEstoque)
    , PELK_COMPONENTE(TClientDataSet, CdsEstoque)
    , PELK_COMPONENTE(TSQLQuery, QryMovimentoEst)
    , PELK_COMPONENTE(TDataSetProvider, DspMovimentoEst)
    , PELK_COMPONENTE(TClientDataSet, CdsMovimentoEst)
    , PELK_COMPONENTE(TSQLQuery, QryFechamentoEst)
    , PELK_COMPONENTE(TDataSetProvider, DspFechamentoEst)
    , PELK_COMPONENTE(TClientDataSet, CdsFechamentoEst)
    , PELK_COMPONENTE(TSQLQuery, QryGrupo)
    , PELK_COMPONENTE(TDataSetProvider, DspGrupo)
    , PELK_COMPONENTE(TClientDataSet, CdsGrupo)
    , PELK_COMPONENTE(TSQLQuery, QrySubGrupo)
    , PELK_COMPONENTE(TDataSetProvider, DspSubGrupo)
    , PELK_COMPONENTE(TClientDataSet, CdsSubGrupo)
    , PELK_COMPONENTE(TSQLQuery, QryNCM)
    , PELK_COMPONENTE(TDataSetProvider, DspNCM)
    , PELK_COMPONENTE(TClientDataSet, CdsNCM)
    , PELK_COMPONENTE(TSQLQuery, QryCest)
    , PELK_COMPONENTE(TDataSetProvider, DspCest)
    , PELK_COMPONENTE(TClientDataSet, CdsCest)
    , PELK_COMPONENTE(TSQLQuery, QryCSTPisCofins)
    , PELK_COMPONENTE(TDataSetProvider, DspCSTPisCofins)
    , PELK_COMPONENTE(TClientDataSet, CdsCSTPisCofins)
    , PELK_COMPONENTE(TSQLQuery, QryProdutoComposto)
    , PELK_COMPONENTE(TDataSetProvider, DspProdutoComposto)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutoComposto)
    , PELK_COMPONENTE(TSQLQuery, QryProdutoCor)
    , PELK_COMPONENTE(TDataSetProvider, DspProdutoCor)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutoCor)
    , PELK_COMPONENTE(TSQLQuery, QryProdutoTamanho)
    , PELK_COMPONENTE(TDataSetProvider, DspProdutoTamanho)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutoTamanho)
    , PELK_COMPONENTE(TSQLQuery, QryProdutoFornecedor)
    , PELK_COMPONENTE(TDataSetProvider, DspProdutoFornecedor)
    , PELK_COMPONENTE(TClientDataSet, CdsProdutoFornecedor)
    , PELK_COMPONENTE(TSQLQuery, QryProduto_Aliquota)
    , PELK_COMPONENTE(TDataSetProvider, DspProduto_Aliquota)
    , PELK_COMPONENTE(TClientDataSet, CdsProduto_Aliquota)
{
    // Object names as the components are called, for messages and window lookups.
    const std::initializer_list<std::pair<QObject*, const char*>> nomes = {
        { QryProdutos.get(), "QryProdutos" },
        { DspProdutos.get(), "DspProdutos" },
        { CdsProdutos.get(), "CdsProdutos" },
        { CdsProdutos2.get(), "CdsProdutos2" },
        { QryProdutoAux.get(), "QryProdutoAux" },
        { DspProdutoAux.get(), "DspProdutoAux" },
        { CdsProdutoAux.get(), "CdsProdutoAux" },
        { QryTabela.get(), "QryTabela" },
        { DspTabela.get(), "DspTabela" },
        { CdsTabela.get(), "CdsTabela" },
        { QryEstoque.get(), "QryEstoque" },
        { DspEstoque.get(), "DspEstoque" },
        { CdsEstoque.get(), "CdsEstoque" },
        { QryMovimentoEst.get(), "QryMovimentoEst" },
        { DspMovimentoEst.get(), "DspMovimentoEst" },
        { CdsMovimentoEst.get(), "CdsMovimentoEst" },
        { QryFechamentoEst.get(), "QryFechamentoEst" },
        { DspFechamentoEst.get(), "DspFechamentoEst" },
        { CdsFechamentoEst.get(), "CdsFechamentoEst" },
        { QryGrupo.get(), "QryGrupo" },
        { DspGrupo.get(), "DspGrupo" },
        { CdsGrupo.get(), "CdsGrupo" },
        { QrySubGrupo.get(), "QrySubGrupo" },
        { DspSubGrupo.get(), "DspSubGrupo" },
        { CdsSubGrupo.get(), "CdsSubGrupo" },
        { QryNCM.get(), "QryNCM" },
        { DspNCM.get(), "DspNCM" },
        { CdsNCM.get(), "CdsNCM" },
        { QryCest.get(), "QryCest" },
        { DspCest.get(), "DspCest" },
        { CdsCest.get(), "CdsCest" },
        { QryCSTPisCofins.get(), "QryCSTPisCofins" },
        { DspCSTPisCofins.get(), "DspCSTPisCofins" },
        { CdsCSTPisCofins.get(), "CdsCSTPisCofins" },
        { QryProdutoComposto.get(), "QryProdutoComposto" },
        { DspProdutoComposto.get(), "DspProdutoComposto" },
        { CdsProdutoComposto.get(), "CdsProdutoComposto" },
        { QryProdutoCor.get(), "QryProdutoCor" },
        { DspProdutoCor.get(), "DspProdutoCor" },
        { CdsProdutoCor.get(), "CdsProdutoCor" },
        { QryProdutoTamanho.get(), "QryProdutoTamanho" },
        { DspProdutoTamanho.get(), "DspProdutoTamanho" },
        { CdsProdutoTamanho.get(), "CdsProdutoTamanho" },
        { QryProdutoFornecedor.get(), "QryProdutoFornecedor" },
        { DspProdutoFornecedor.get(), "DspProdutoFornecedor" },
        { CdsProdutoFornecedor.get(), "CdsProdutoFornecedor" },
        { QryProduto_Aliquota.get(), "QryProduto_Aliquota" },
        { DspProduto_Aliquota.get(), "DspProduto_Aliquota" },
        { CdsProduto_Aliquota.get(), "CdsProduto_Aliquota" },
    };
    for (const auto& [componente, nome] : nomes)
        componente->setObjectName(QString::fromLatin1(nome));

    // --- products
    PreparaQuery(QryProdutos.get(), { "select * from produtos", "where produtos.id = :pID" });
    LigaProvider(DspProdutos.get(), QryProdutos.get(), QStringLiteral("PRODUTOS"));
    CdsProdutos->SetProvider(DspProdutos.get());
    DeclaraCamposProdutos(CdsProdutos.get(), false);
    // This parameter matches the initial text only. The Dados_Produto overloads and
    // Dados_ProdutoPosto all go through ReescreveSQL, which discards it and takes the parameters
    // of the text they put in.
    CdsProdutos->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    // The handlers capture this. They are held by datasets that the module itself owns, so they do
    // not outlive the object they point to.
    CdsProdutos->OnNewRecord = [this](TDataSet* ds) { CdsProdutosNewRecord(ds); };
    CdsProdutos->BeforePost = [this](TDataSet* ds) { CdsProdutosBeforePost(ds); };
    CdsProdutos->AfterScroll = [this](TDataSet* ds) { CdsProdutosAfterScroll(ds); };

    // CdsProdutos2 shares the provider, and so QryProdutos, with CdsProdutos. Whichever is opened
    // last decides the query's text, which is why each opener of either dataset rewrites the SQL
    // instead of relying on what was there. It gets no handlers: the new-record defaults, the save
    // rules and the stock that follows the cursor belong to CdsProdutos alone.
    CdsProdutos2->SetProvider(DspProdutos.get());
    DeclaraCamposProdutos(CdsProdutos2.get(), true);
    CdsProdutos2->Params()->CreateParam(ftInteger, QStringLiteral("pID"));

    // A light list of products for looking through: a dozen columns instead of the whole row,
    // sorted by description. It has no parameters, so Dados_ProdutoAux only has to close and open
    // it. A column added to the SELECT also needs a row in the field list below.
    PreparaQuery(QryProdutoAux.get(),
        { "select produtos.id,produtos.descricao,produtos.unidade,produtos.grupo,",
            "produtos.aliquota_icms,produtos.preco_venda,produtos.margem_lucro,",
            "produtos.TIPO_PRODUTO,produtos.tipoprod,produtos.preco_compra,",
            "produtos.ippt,produtos.iat", "from produtos", "order by produtos.descricao" });
    LigaProvider(DspProdutoAux.get(), QryProdutoAux.get(), QStringLiteral("PRODUTOS"));
    CdsProdutoAux->SetProvider(DspProdutoAux.get());
    DeclaraCampos(CdsProdutoAux.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 50, true },
            { "UNIDADE", ftString, 3 },
            { "GRUPO", ftInteger },
            { "ALIQUOTA_ICMS", ftFloat },
            { "PRECO_VENDA", ftFloat },
            { "MARGEM_LUCRO", ftFloat },
            { "TIPO_PRODUTO", ftInteger },
            { "TIPOPROD", ftInteger },
            { "PRECO_COMPRA", ftFloat },
            { "IPPT", ftFixedChar, 1 },
            { "IAT", ftFixedChar, 1 },
        });

    PreparaQuery(QryTabela.get(), { "select * from produtos", "where produtos.id = :pID" });
    LigaProvider(DspTabela.get(), QryTabela.get(), QStringLiteral("PRODUTOS"));
    CdsTabela->SetProvider(DspTabela.get());
    DeclaraCamposTabela(CdsTabela.get());
    CdsTabela->Params()->CreateParam(ftInteger, QStringLiteral("pID"));

    // --- stock
    PreparaQuery(QryEstoque.get(),
        { "select * from estoque", "where estoque.idproduto = :pIDProd",
            "and estoque.idempresa = :pIDEmpresa" });
    LigaProvider(DspEstoque.get(), QryEstoque.get(), QStringLiteral("ESTOQUE"));
    CdsEstoque->SetProvider(DspEstoque.get());
    DeclaraCampos(CdsEstoque.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "IDEMPRESA", ftInteger, 0, true },
            { "IDPRODUTO", ftInteger, 0, true },
            { "QUANTIDADE", ftFloat },
            { "MD5REGISTRO", ftString, 32 },
            { "ESTOQUE_DIA", ftFloat, 0, true },
            { "DATA_ESTOQUE", ftTimeStamp },
            { "HORA_ESTOQUE", ftTimeStamp },
        });
    // The text of this query is never rewritten, so these hand-made parameters stay in use. Their
    // names must agree with the SQL above and with the lookups in Dados_Estoque.
    CdsEstoque->Params()->CreateParam(ftInteger, QStringLiteral("pIDProd"));
    CdsEstoque->Params()->CreateParam(ftInteger, QStringLiteral("pIDEmpresa"));
    CdsEstoque->OnNewRecord = [this](TDataSet* ds) { CdsEstoqueNewRecord(ds); };

    PreparaQuery(QryMovimentoEst.get(),
        { "select * from movimento_est", "where movimento_est.idproduto = :pID" });
    LigaProvider(DspMovimentoEst.get(), QryMovimentoEst.get(), QStringLiteral("MOVIMENTO_EST"));
    CdsMovimentoEst->SetProvider(DspMovimentoEst.get());
    DeclaraCampos(CdsMovimentoEst.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "IDPRODUTO", ftInteger, 0, true },
            { "QUANTIDADE", ftFloat },
            { "DATA", ftTimeStamp },
            { "HORA", ftTimeStamp },
            { "IDEMPRESA", ftInteger, 0, true },
        });
    CdsMovimentoEst->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsMovimentoEst->OnNewRecord = [this](TDataSet* ds) { CdsMovimentoEstNewRecord(ds); };

    PreparaQuery(QryFechamentoEst.get(),
        { "select * from fechamento_est", "where fechamento_est.id_produto = :pID" });
    LigaProvider(DspFechamentoEst.get(), QryFechamentoEst.get(), QStringLiteral("FECHAMENTO_EST"));
    CdsFechamentoEst->SetProvider(DspFechamentoEst.get());
    DeclaraCampos(CdsFechamentoEst.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "MES", ftString, 2 },
            { "ANO", ftString, 4 },
            { "ID_PRODUTO", ftInteger, 0, true },
            { "QUANTIDADE", ftFloat },
            { "IDEMPRESA", ftInteger, 0, true },
        });
    CdsFechamentoEst->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsFechamentoEst->OnNewRecord = [this](TDataSet* ds) { CdsFechamentoEstNewRecord(ds); };

    // --- groups, tax tables
    PreparaQuery(QryGrupo.get(), { "select * from grupo", "order by grupo.descricao" });
    LigaProvider(DspGrupo.get(), QryGrupo.get(), QStringLiteral("GRUPO"));
    CdsGrupo->SetProvider(DspGrupo.get());
    DeclaraCampos(CdsGrupo.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "DESCRICAO", ftString, 20 },
            { "ATIVO", ftString, 1, true },
            { "ATIVO_VENDA", ftString, 1, true },
        });
    CdsGrupo->OnNewRecord = [this](TDataSet* ds) { CdsGrupoNewRecord(ds); };
    // Keeps CdsSubGrupo on the subgroups of the current group as the user moves through the list.
    CdsGrupo->AfterScroll = [this](TDataSet* ds) { CdsGrupoAfterScroll(ds); };

    PreparaQuery(QrySubGrupo.get(), { "select * from subgrupo", "where idgrupo = :pID" });
    LigaProvider(DspSubGrupo.get(), QrySubGrupo.get(), QStringLiteral("SUBGRUPO"));
    CdsSubGrupo->SetProvider(DspSubGrupo.get());
    DeclaraCampos(CdsSubGrupo.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "IDGRUPO", ftInteger, 0, true },
            { "DESCRICAO", ftString, 20 },
            { "ATIVO", ftString, 1, true },
            { "TIPO", ftInteger },
        });
    CdsSubGrupo->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsSubGrupo->OnNewRecord = [this](TDataSet* ds) { CdsSubGrupoNewRecord(ds); };

    // A starting text that selects by code alone. Both Dados_NCM overloads replace it, one with
    // the whole table and the other with code and exception.
    PreparaQuery(QryNCM.get(), { "select * from NCM", "where NCM.codigo = :pCodigo" });
    LigaProvider(DspNCM.get(), QryNCM.get(), QStringLiteral("NCM"));
    CdsNCM->SetProvider(DspNCM.get());
    // The key is the pair CODIGO and EXCECAO: one code may appear several times, told apart by its
    // exception number, so a search by code alone can return more than one row.
    DeclaraCampos(CdsNCM.get(),
        {
            { "CODIGO", ftString, 10, true, true },
            { "EXCECAO", ftInteger, 0, true, true },
            { "TABELA", ftInteger },
            { "ALIQ_NACIONAL", ftFloat },
            { "ALIQ_IMPORTACAO", ftFloat },
            { "DESCRICAO", ftString, 2048 },
            { "ALIQ_ESTADUAL", ftFloat },
            { "ALIQ_MUNICIPAL", ftFloat },
        });
    CdsNCM->Params()->CreateParam(ftString, QStringLiteral("pCodigo"));
    CdsNCM->OnNewRecord = [this](TDataSet* ds) { CdsNCMNewRecord(ds); };

    // The pattern '%' is only a starting text that accepts every code; Dados_Cest replaces it with
    // a prefix search.
    PreparaQuery(QryCest.get(), { "select * from tab_cest c", "where c.ncm like '%'" });
    LigaProvider(DspCest.get(), QryCest.get(), QStringLiteral("TAB_CEST"));
    CdsCest->SetProvider(DspCest.get());
    // The key is the pair CEST and NCM, so the same CEST can be listed under several NCM codes and
    // the other way round.
    DeclaraCampos(CdsCest.get(),
        {
            { "CEST", ftString, 7, true, true },
            { "NCM", ftString, 8, true, true },
            { "DESCRICAO", ftString, 200 },
        });

    // Updates go to the table the query reads.
    PreparaQuery(QryCSTPisCofins.get(), { "select * from cst_pis_cofins" });
    LigaProvider(DspCSTPisCofins.get(), QryCSTPisCofins.get(), QString());
    CdsCSTPisCofins->SetProvider(DspCSTPisCofins.get());
    DeclaraCampos(CdsCSTPisCofins.get(),
        {
            { "COD_CST_PIS_COFINS", ftString, 2, true },
            { "DESCRICAO", ftString, 150, true },
        });

    // --- product registers
    PreparaQuery(QryProdutoComposto.get(),
        { "select * from produto_composto", "where produto_composto.id = :pID" });
    LigaProvider(
        DspProdutoComposto.get(), QryProdutoComposto.get(), QStringLiteral("PRODUTO_COMPOSTO"));
    CdsProdutoComposto->SetProvider(DspProdutoComposto.get());
    // ID is not a number of its own here: it holds the ID of the composed product, while
    // ID_PRODUTO completes the key. One composition is therefore the set of rows sharing an ID,
    // and each ID_PRODUTO can appear in it once.
    DeclaraCampos(CdsProdutoComposto.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "ID_PRODUTO", ftInteger, 0, true, true },
            { "QUANTIDADE", ftFloat },
            { "DESCRICAO", ftString, 50 },
            { "UNIDADE", ftString, 3 },
            { "VALOR", ftFloat },
        });
    CdsProdutoComposto->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsProdutoComposto->OnNewRecord = [this](TDataSet* ds) { CdsProdutoCompostoNewRecord(ds); };

    PreparaQuery(QryProdutoCor.get(), { "select * from produto_cores p", "order by p.nome" });
    LigaProvider(DspProdutoCor.get(), QryProdutoCor.get(), QStringLiteral("PRODUTO_CORES"));
    CdsProdutoCor->SetProvider(DspProdutoCor.get());
    DeclaraCampos(CdsProdutoCor.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "NOME", ftString, 30 },
        });
    CdsProdutoCor->OnNewRecord = [this](TDataSet* ds) { CdsProdutoCorNewRecord(ds); };

    PreparaQuery(
        QryProdutoTamanho.get(), { "select * from produto_tamanho p", "order by p.numero" });
    LigaProvider(
        DspProdutoTamanho.get(), QryProdutoTamanho.get(), QStringLiteral("PRODUTO_TAMANHO"));
    CdsProdutoTamanho->SetProvider(DspProdutoTamanho.get());
    DeclaraCampos(CdsProdutoTamanho.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "NUMERO", ftInteger },
            { "METRAGEM", ftFloat },
        });
    CdsProdutoTamanho->OnNewRecord = [this](TDataSet* ds) { CdsProdutoTamanhoNewRecord(ds); };

    PreparaQuery(QryProdutoFornecedor.get(),
        { "Select * from produto_fornecedor", "where produto_fornecedor.idProduto = :pIDProd" });
    LigaProvider(DspProdutoFornecedor.get(), QryProdutoFornecedor.get(),
        QStringLiteral("PRODUTO_FORNECEDOR"));
    CdsProdutoFornecedor->SetProvider(DspProdutoFornecedor.get());
    DeclaraCampos(CdsProdutoFornecedor.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "IDPRODUTO", ftInteger, 0, true },
            { "IDFORNECEDOR", ftInteger, 0, true },
            { "NOME_FORNECEDOR", ftString, 50 },
            { "VALOR_COMPRA", ftFloat },
            { "DATA_ULTCOMPRA", ftTimeStamp },
        });
    CdsProdutoFornecedor->Params()->CreateParam(ftInteger, QStringLiteral("pIDProd"));
    CdsProdutoFornecedor->OnNewRecord = [this](TDataSet* ds) { CdsProdutoFornecedorNewRecord(ds); };
    CdsProdutoFornecedor->BeforePost = [this](TDataSet* ds) { CdsProdutoFornecedorBeforePost(ds); };

    PreparaQuery(QryProduto_Aliquota.get(),
        { "select * from produto_aliquota", "where produto_aliquota.idproduto = :pID" });
    LigaProvider(
        DspProduto_Aliquota.get(), QryProduto_Aliquota.get(), QStringLiteral("PRODUTO_ALIQUOTA"));
    CdsProduto_Aliquota->SetProvider(DspProduto_Aliquota.get());
    DeclaraCampos(CdsProduto_Aliquota.get(),
        {
            { "ID", ftInteger, 0, true, true },
            { "IDPRODUTO", ftInteger, 0, true },
            { "UF", ftString, 2 },
            { "CST", ftString, 3 },
            { "CFOP", ftString, 4 },
            { "ALIQUOTA", ftFloat },
            { "REDUCAO_BASE", ftFloat },
            { "CSOSN", ftString, 3 },
        });
    CdsProduto_Aliquota->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsProduto_Aliquota->OnNewRecord = [this](TDataSet* ds) { CdsProduto_AliquotaNewRecord(ds); };

    // This has to come after all the field lists above, because it looks the fields up by name in
    // datasets that are still closed.
    DefineFormatos();
}

#undef PELK_COMPONENTE

// The datasets, providers and queries are owned by smart pointers and are released with the
// module.
TDmProdutos::~TDmProdutos() = default;

// Sets how prices, percentages, quantities and dates are shown and typed. Prices follow the mask
// of the fiscal settings as it is at the time of the call, so a later change of gMascaraDec
// reaches the fields only if this runs again.
void TDmProdutos::DefineFormatos()
{
    const QString mascara = PAF().gMascaraDec;
    // Sets both formats at once: the first is used while the field is shown, the second while it
    // is being edited.
    const auto formata = [](TClientDataSet* cds, const char* campo, const QString& exibicao,
                             const QString& edicao) {
        TField* f = cds->FieldByName(QString::fromLatin1(campo));
        f->SetDisplayFormat(exibicao);
        f->SetEditFormat(edicao);
    };

    for (const char* campo : { "PRECO_COMPRA", "PRECO_VENDA" })
        formata(CdsProdutos.get(), campo, mascara, mascara);
    formata(CdsProdutoComposto.get(), "VALOR", mascara, mascara);

    // An empty edit format gives these fields no mask of their own while editing, unlike the same
    // prices in CdsProdutos above.
    for (const char* campo : { "PRECO_VENDA", "PRECO_COMPRA" })
        formata(CdsProdutoAux.get(), campo, mascara, QString());
    formata(CdsProdutoFornecedor.get(), "VALOR_COMPRA", mascara, QString());
    for (const char* campo : { "PRECO_COMPRA", "PRECO_VENDA" })
        formata(CdsTabela.get(), campo, mascara, QString());

    for (const char* campo : { "ALIQUOTA_ICMS", "ALIQUOTA_IPI", "MARGEM_LUCRO", "REDUCAO_BASE",
             "FRETE", "OUTRAS_DESP", "CUSTO_OPER", "ALIQ_SSIMPLES" })
        formata(CdsProdutos.get(), campo, kFormatoPercentual, kFormatoPercentual);
    formata(CdsProdutoTamanho.get(), "METRAGEM", kFormatoPercentual, kFormatoPercentual);
    formata(CdsProdutoAux.get(), "MARGEM_LUCRO", kFormatoPercentual, QString());

    // Edited with its three decimals, so that half a unit is not shown as a whole one.
    formata(CdsProdutoComposto.get(), "QUANTIDADE", QStringLiteral("###,###,###0.000"),
        QStringLiteral("0.000"));

    // In the edit mask a 9 is an optional digit and a 0 a required one, so the year must be typed
    // with four digits. The 1 keeps the slashes in the text, and the space after the last
    // semicolon is the character shown for a blank position.
    TField* dataCompra = CdsProdutoFornecedor->FieldByName(QStringLiteral("DATA_ULTCOMPRA"));
    dataCompra->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    dataCompra->SetEditMask(QStringLiteral("!99/99/0000;1; "));
}

// ---------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------

void TDmProdutos::CdsProdutosNewRecord(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QString::fromLatin1(nome)); };
    // The ID is taken as soon as the record is started and not on saving: CdsProdutosBeforePost
    // builds the bar code from it, and the dependent registers read it from CdsProdutos.
    campo("ID")->SetAsInteger(RetornaProximoID(QStringLiteral("PRODUTOS")));
    // ATIVO is marked with "T", while flags such as CONTROLAR_ESTOQUE and COMBUSTIVEL use "S" and
    // "N". Filters must compare with the letter of the column in question.
    campo("ATIVO")->SetAsString(QStringLiteral("T"));
    campo("CONTROLAR_ESTOQUE")->SetAsString(QStringLiteral("S"));
    // PRECO_VENDA left at 0 is what makes CdsProdutosBeforePost calculate the price on saving; a
    // user who types a price switches that off.
    for (const char* nome : { "PERC_DESC", "PERC_COM", "PRECO_COMPRA", "PRECO_VENDA", "ESTOQUE",
             "ALIQUOTA_ICMS", "ALIQUOTA_IPI" })
        campo(nome)->SetAsFloat(0);
    campo("QUANT_CAIXA")->SetAsFloat(1);
    campo("TIPOPROD")->SetAsInteger(0);
    campo("TIPO_PRODUTO")->SetAsInteger(0);
    // The general margin is only a starting value. The price calculation uses whatever the field
    // holds when the record is posted.
    campo("MARGEM_LUCRO")->SetAsFloat(gMargemLucro);
    campo("IPPT")->SetAsString(QStringLiteral("T"));
    campo("IAT")->SetAsString(QStringLiteral("T"));
    campo("EDITA_DESC_PED")->SetAsString(QStringLiteral("N"));
    campo("EXCECAO_NCM")->SetAsInteger(0);
    // Several of these are required fields and could not be posted without a value. DESCRICAO,
    // CODIGO_NCM and ITEM_A_COMPOR are required too and get no default here, so whoever inserts a
    // product has to fill them.
    for (const char* nome :
        { "BENS_CONSUMO", "PROD_COMPONENTE", "FRACIONADO", "PESAVEL", "COMBUSTIVEL", "A_GRANEL" })
        campo(nome)->SetAsString(QStringLiteral("N"));
}

// Completes a product just before it is stored, on insert and on edit alike. The order matters:
// price, bar code and synchronisation mark are settled first, because the MD5 at the end is taken
// over the record as it will be saved.
void TDmProdutos::CdsProdutosBeforePost(TDataSet* DataSet)
{
    TField* precoVenda = DataSet->FieldByName(QStringLiteral("PRECO_VENDA"));
    // Zero stands for "no price yet". A price typed by the user is kept even when the cost or
    // margin changes later; clearing it to 0 has it calculated again. The result stays 0 when
    // PrecoVendaCalculado finds no price, as with a margin of 100 in mode 1.
    if (precoVenda->AsFloat() == 0)
        precoVenda->SetAsFloat(PrecoVendaCalculado(gTipoCalcPerc,
            DataSet->FieldByName(QStringLiteral("PRECO_COMPRA"))->AsFloat(),
            DataSet->FieldByName(QStringLiteral("MARGEM_LUCRO"))->AsFloat(), PAF().gDecimais));

    // A product without a bar code gets its own ID padded with zeros to 13 characters, so ID 57 is
    // stored as 0000000000057. Spaces alone count as empty.
    TField* ean13 = DataSet->FieldByName(QStringLiteral("EAN13"));
    if (ean13->AsString().trimmed().isEmpty())
        ean13->SetAsString(
            CompletaZerosEsquerda(DataSet->FieldByName(QStringLiteral("ID"))->AsString(), 13));

    // Each save marks the product as not synchronised, even when no other value changed.
    DataSet->FieldByName(QStringLiteral("SINCRONIZADO"))->SetAsString(QStringLiteral("N"));
    // This must stay the last assignment: a field changed after it would leave a stamp that does
    // not match the stored record.
    DataSet->FieldByName(QStringLiteral("MD5REGISTRO"))->SetAsString(GeraMD5Registro(DataSet));
}

void TDmProdutos::CdsProdutosAfterScroll(TDataSet* DataSet)
{
    // CdsEstoque follows the current product, for the current company. It is closed and reopened
    // at each move, so whatever was changed in it has to be saved before the product cursor moves.
    Dados_Estoque(DataSet->FieldByName(QStringLiteral("ID"))->AsInteger(), gIDEmpresa);
}

// Fills the ID and the current company. IDPRODUTO and ESTOQUE_DIA are also required by the field
// list, so the code that inserts the row must set them before posting.
void TDmProdutos::CdsEstoqueNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("ESTOQUE")));
    DataSet->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
}

// Dates the movement with the current day and time, kept in two separate columns, and ties it to
// the current company. IDPRODUTO is required and is left to the code that inserts the row.
void TDmProdutos::CdsMovimentoEstNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("MOVIMENTO_EST")));
    DataSet->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(HoraAtual());
}

// Only the ID and the company come from here; the required ID_PRODUTO, and the MES and ANO the
// closing belongs to, are for the caller to fill.
void TDmProdutos::CdsFechamentoEstNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("FECHAMENTO_EST")));
    DataSet->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
}

// A new group starts active, for the registers and for sale. Both marks are required fields, so
// without these defaults the record could not be posted.
void TDmProdutos::CdsGrupoNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("GRUPO")));
    DataSet->FieldByName(QStringLiteral("ATIVO"))->SetAsString(QStringLiteral("T"));
    DataSet->FieldByName(QStringLiteral("ATIVO_VENDA"))->SetAsString(QStringLiteral("T"));
}

void TDmProdutos::CdsGrupoAfterScroll(TDataSet* DataSet)
{
    // Replaces the contents of CdsSubGrupo on each move, so edits to a subgroup must be saved
    // before the group cursor leaves its parent.
    Dados_SubGrupo(DataSet->FieldByName(QStringLiteral("ID"))->AsInteger());
}

void TDmProdutos::CdsSubGrupoNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("SUBGRUPO")));
    // The parent is whichever group CdsGrupo is on at this moment. CdsGrupo must therefore be open
    // and placed on the right group before a subgroup is appended.
    DataSet->FieldByName(QStringLiteral("IDGRUPO"))
        ->SetAsInteger(CdsGrupo->FieldByName(QStringLiteral("ID"))->AsInteger());
    DataSet->FieldByName(QStringLiteral("ATIVO"))->SetAsString(QStringLiteral("T"));
}

// EXCECAO is part of the key and required, so it starts at 0, the number for a code without
// exceptions; the import of the NCM table uses the same value for a blank one.
void TDmProdutos::CdsNCMNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("EXCECAO"))->SetAsInteger(0);
}

// The ID is the one of the product open in CdsProdutos and not a newly generated number, which is
// what groups the rows under that product. ID_PRODUTO, the other half of the key, is filled by the
// code that adds the row.
void TDmProdutos::CdsProdutoCompostoNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(CdsProdutos->FieldByName(QStringLiteral("ID"))->AsInteger());
}

void TDmProdutos::CdsProdutoCorNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("PRODUTO_CORES")));
}

void TDmProdutos::CdsProdutoTamanhoNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("PRODUTO_TAMANHO")));
    // Sizes are numbered in the order they are registered.
    DataSet->FieldByName(QStringLiteral("NUMERO"))->SetAsInteger(RetornaProximoTamanho());
}

void TDmProdutos::CdsProdutoFornecedorNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("PRODUTO_FORNECEDOR")));
    // The row belongs to the product that is current in CdsProdutos. IDFORNECEDOR is required as
    // well and has to come from the caller.
    DataSet->FieldByName(QStringLiteral("IDPRODUTO"))
        ->SetAsInteger(CdsProdutos->FieldByName(QStringLiteral("ID"))->AsInteger());
}

// Copies the supplier's name from the row on which DmTrevolo's lookup dataset stands, without
// comparing it with IDFORNECEDOR. The lookup must be on the chosen supplier whenever a record is
// posted, including when only the price or date of an existing one is edited.
void TDmProdutos::CdsProdutoFornecedorBeforePost(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("NOME_FORNECEDOR"))
        ->SetAsString(DmTrevolo->CdsConsulta->FieldByName(QStringLiteral("NOME"))->AsString());
}

// Ties a new rate row to the product current in CdsProdutos, with rate and base reduction starting
// at 0. The state and the tax codes are left for the caller to fill.
void TDmProdutos::CdsProduto_AliquotaNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("PRODUTO_ALIQUOTA")));
    DataSet->FieldByName(QStringLiteral("IDPRODUTO"))
        ->SetAsInteger(CdsProdutos->FieldByName(QStringLiteral("ID"))->AsInteger());
    DataSet->FieldByName(QStringLiteral("ALIQUOTA"))->SetAsFloat(0);
    DataSet->FieldByName(QStringLiteral("REDUCAO_BASE"))->SetAsFloat(0);
}

// ---------------------------------------------------------------------------------------
// Openers
// ---------------------------------------------------------------------------------------

bool TDmProdutos::Dados_Produto(int fID)
{
    // The text is put back each time, because the other openers leave QryProdutos with a different
    // WHERE clause or with none.
    ReescreveSQL(CdsProdutos.get(), QryProdutos.get(),
        { QStringLiteral("select * from produtos"), QStringLiteral("where produtos.id = :pID") });
    CdsProdutos->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    return Abre(CdsProdutos.get());
}

bool TDmProdutos::Dados_Produto(const QString& fEAN13)
{
    // Whatever the scanner read: a code longer than the column is simply no product.
    ReescreveSQL(CdsProdutos.get(), QryProdutos.get(),
        { QStringLiteral("select * from produtos"),
            QStringLiteral("where produtos.EAN13 = ") + ParametroTexto(QStringLiteral("pEAN13")) });
    // The code is compared as given, without trimming or padding, so a product saved with a
    // filled-up code is found only by its full 13 characters.
    CdsProdutos->Params()->ParamByName(QStringLiteral("pEAN13"))->SetAsString(fEAN13);
    return Abre(CdsProdutos.get());
}

// Opens the whole products table, in no particular order. Meant for work that goes through all the
// products; Dados_ProdutoAux gives the lighter, sorted list.
bool TDmProdutos::Dados_Produto()
{
    ReescreveSQL(
        CdsProdutos.get(), QryProdutos.get(), { QStringLiteral("select * from produtos") });
    return Abre(CdsProdutos.get());
}

// Opens CdsProdutos2 with all products, or with those on confirmed orders of the current company
// delivered in the period. When ApenasProdMovto is false the dates are not looked at. The text
// goes into the query shared with CdsProdutos, while the cursor and rows of CdsProdutos2 are its
// own.
bool TDmProdutos::Dados_Produto2(TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto)
{
    if (!ApenasProdMovto) {
        ReescreveSQL(
            CdsProdutos2.get(), QryProdutos.get(), { QStringLiteral("select * from produtos") });
        return Abre(CdsProdutos2.get());
    }
    // The period is whole days: each end at midnight of its date.
    ReescreveSQL(CdsProdutos2.get(), QryProdutos.get(),
        {
            QStringLiteral("select p.* from pedido n"),
            QStringLiteral("inner join pedido_itens i on n.id = i.idpedido"),
            QStringLiteral("inner join produtos p on i.idproduto = p.id"),
            QStringLiteral("where n.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and n.idempresa = :pIDEmpresa"),
            QStringLiteral("and n.confirmada = 'S'"),
        });
    // Fetched after the rewrite, when pDatai, pDataf and pIDEmpresa exist. A time of day in the
    // arguments is dropped: 10 March 15:30 becomes 10 March 00:00.
    TParams* params = CdsProdutos2->Params();
    params->ParamByName(QStringLiteral("pDatai"))
        ->SetAsDateTime(TDateTime::FromDate(pDatai.ToQDate()));
    params->ParamByName(QStringLiteral("pDataf"))
        ->SetAsDateTime(TDateTime::FromDate(pDataf.ToQDate()));
    params->ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    return Abre(CdsProdutos2.get());
}

bool TDmProdutos::Dados_ProdutoPosto()
{
    // Only products marked with "S" are selected; a product whose COMBUSTIVEL is null is left out,
    // since a comparison with null is not true in SQL.
    ReescreveSQL(CdsProdutos.get(), QryProdutos.get(),
        { QStringLiteral("select * from produtos"),
            QStringLiteral("where produtos.combustivel = 'S'") });
    return Abre(CdsProdutos.get());
}

bool TDmProdutos::Dados_ProdutoAux()
{
    CdsProdutoAux->Close();
    return Abre(CdsProdutoAux.get());
}

// Opens the stock row of one product in one company; false when the product has no row there yet.
// It is also run from CdsProdutosAfterScroll, so the result of a direct call is replaced as soon
// as the product cursor moves.
bool TDmProdutos::Dados_Estoque(int pIDProduto, int pIDEmpresa)
{
    CdsEstoque->Close();
    CdsEstoque->Params()->ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProduto);
    CdsEstoque->Params()->ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(pIDEmpresa);
    return Abre(CdsEstoque.get());
}

// Opens the movements of a product. The filter has no company, so rows of all companies come back,
// unlike Dados_Estoque.
bool TDmProdutos::Dados_MovimentoEst(int fID)
{
    CdsMovimentoEst->Close();
    CdsMovimentoEst->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    return Abre(CdsMovimentoEst.get());
}

// Opens the closings of a product, for all months and all companies; a caller interested in one of
// them has to filter further.
bool TDmProdutos::Dados_FechamentoEst(int fID)
{
    CdsFechamentoEst->Close();
    CdsFechamentoEst->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    return Abre(CdsFechamentoEst.get());
}

bool TDmProdutos::Dados_Grupo()
{
    CdsGrupo->Close();
    return Abre(CdsGrupo.get());
}

// Takes the ID of the group, not of a subgroup. CdsGrupoAfterScroll calls it as well, so a direct
// call holds only until the group cursor moves.
bool TDmProdutos::Dados_SubGrupo(int fIDGrupo)
{
    CdsSubGrupo->Close();
    CdsSubGrupo->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fIDGrupo);
    return Abre(CdsSubGrupo.get());
}

// Opens the whole NCM table. Its result also tells whether the table is empty, which is how
// ImportaDadosTabelaNCM decides if it may run.
bool TDmProdutos::Dados_NCM()
{
    ReescreveSQL(CdsNCM.get(), QryNCM.get(), { QStringLiteral("select * from NCM") });
    return Abre(CdsNCM.get());
}

// Searches by both parts of the key, so at most one row is found. A code without an exception is
// searched with 0, the value stored for a blank one.
bool TDmProdutos::Dados_NCM(const QString& pCodigo, int pExcecao)
{
    ReescreveSQL(CdsNCM.get(), QryNCM.get(),
        { QStringLiteral("select * from NCM"), QStringLiteral("where NCM.codigo = :pCodigo"),
            QStringLiteral("and NCM.excecao = :pExcecao") });
    CdsNCM->Params()->ParamByName(QStringLiteral("pCodigo"))->SetAsString(pCodigo);
    CdsNCM->Params()->ParamByName(QStringLiteral("pExcecao"))->SetAsInteger(pExcecao);
    return Abre(CdsNCM.get());
}

bool TDmProdutos::Dados_Cest(const QString& pNCM)
{
    // The pattern is wider than the column (a full code plus "%"): typed as text of its own.
    ReescreveSQL(CdsCest.get(), QryCest.get(),
        { QStringLiteral("select * from tab_cest c"),
            QStringLiteral("where c.ncm like ") + ParametroTexto(QStringLiteral("pNCM")) });
    // The wildcard makes this a prefix search: "0901" becomes "0901%" and finds every entry whose
    // NCM starts with 0901. With an empty code the pattern is "%" alone and the search is not
    // narrowed.
    CdsCest->Params()->ParamByName(QStringLiteral("pNCM"))->SetAsString(pNCM + u'%');
    return Abre(CdsCest.get());
}

bool TDmProdutos::Dados_CST_Pis_Cofins()
{
    CdsCSTPisCofins->Close();
    return Abre(CdsCSTPisCofins.get());
}

// fID is the ID of the composed product; the result is the list of its components, and false means
// that it has none.
bool TDmProdutos::Dados_ProdComposto(int fID)
{
    CdsProdutoComposto->Close();
    CdsProdutoComposto->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    return Abre(CdsProdutoComposto.get());
}

bool TDmProdutos::Dados_ProdCor()
{
    CdsProdutoCor->Close();
    return Abre(CdsProdutoCor.get());
}

bool TDmProdutos::Dados_ProdTamanho()
{
    CdsProdutoTamanho->Close();
    return Abre(CdsProdutoTamanho.get());
}

// Takes the product's ID and opens the suppliers recorded for it; false when there are none.
bool TDmProdutos::Dados_ProdFornecedor(int fIDProduto)
{
    CdsProdutoFornecedor->Close();
    CdsProdutoFornecedor->Params()
        ->ParamByName(QStringLiteral("pIDProd"))
        ->SetAsInteger(fIDProduto);
    return Abre(CdsProdutoFornecedor.get());
}

// Opens the tax-rate rows of a product, for one state or, when pUF is empty, for all of them.
// False tells the caller that no specific rate is registered.
bool TDmProdutos::Dados_Produto_Aliquota(int pIDProd, const QString& pUF)
{
    // The text is built line by line because the state condition is optional; leaving it out is
    // what returns all states.
    QStringList linhas { QStringLiteral("select * from produto_aliquota"),
        QStringLiteral("where produto_aliquota.idproduto = :pID") };
    if (!pUF.isEmpty())
        linhas << QStringLiteral("and produto_aliquota.uf = :pUF");
    ReescreveSQL(CdsProduto_Aliquota.get(), QryProduto_Aliquota.get(), linhas);
    CdsProduto_Aliquota->Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDProd);
    // The same test as above, and it must stay the same: the pUF parameter exists only when its
    // line went into the text.
    if (!pUF.isEmpty())
        CdsProduto_Aliquota->Params()->ParamByName(QStringLiteral("pUF"))->SetAsString(pUF);
    return Abre(CdsProduto_Aliquota.get());
}

// ---------------------------------------------------------------------------------------
// Imports into an empty database
// ---------------------------------------------------------------------------------------

namespace {

// Gives the message of any caught error. The program's own Exception carries its text as a QString
// and is used directly; for other standard exceptions what() is read as UTF-8. The cast is made on
// a pointer, so a type that does not match gives null and not a second exception.
QString MensagemDe(const std::exception& erro)
{
    if (const auto* e = dynamic_cast<const Exception*>(&erro))
        return e->Message();
    return QString::fromUtf8(erro.what());
}

// The digits of `texto` cut to `tamanho` characters (the older line keeps its codes
// with dots and dashes).
QString DigitosCortados(const QString& texto, int tamanho)
{
    // Punctuation goes before the cut, so that it does not use up places: "5.102" cut to 4 gives
    // 5102. The result is empty when the text holds no digit at all, which the callers test for.
    return Trim(SomenteNumeros(texto).left(tamanho));
}

} // namespace

// Fills the NCM table from an IBPTax file chosen by the user, all records or none. An error from
// the database is passed on to the caller after the dataset has been put back in order; a
// cancelled dialog simply ends the routine.
void TDmProdutos::ImportaDadosTabelaNCM()
{
    // Besides testing for an empty table, this leaves CdsNCM open on the whole table, which is
    // what the Append calls below need.
    if (Dados_NCM())
        return;

    TOpenDialog dialogo;
    dialogo.SetDefaultExt(QStringLiteral(".csv"));
    dialogo.SetFilter(QStringLiteral("Tabela IBPTax|*.csv"));
    dialogo.SetTitle(QStringLiteral("Abrir tabela IBPTax"));
    dialogo.SetInitialDir(ExePath(QStringLiteral("tabela\\")));
    if (!dialogo.Execute())
        return;

    // The whole file is read before anything is written: a table that is only half
    // there would never be completed, since the import runs on an empty table only.
    TACBrIBPTax* tabela = DmAcBr->ACBrIBPTax1.get();
    // When the file cannot be read, the routine leaves with the reader's own message and the table
    // is still empty, so the import can be tried again.
    if (!tabela->AbrirTabela(dialogo.FileName())) {
        MessageDlg(QStringLiteral("Não foi possível ler a tabela IBPTax.\n") + tabela->MsgErro(),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }

    // Tells a refused record, for which GravaDados returns false, from a complete run. Only the
    // complete run is committed.
    bool gravou = true;
    try {
        // Declared inside the try block so that it is destroyed before the catch block or the
        // cleanup at the end reopens the table.
        TTransacaoTrabalho transacao;
        for (const TIBPTaxRegistro& registro : tabela->Itens()) {
            CdsNCM->Append();
            CdsNCM->FieldByName(QStringLiteral("CODIGO"))->SetAsString(registro.NCM);
            // A blank exception becomes 0, the same value CdsNCMNewRecord gives. Text that is not
            // a number also ends as 0, because toInt returns 0 when it fails.
            CdsNCM->FieldByName(QStringLiteral("EXCECAO"))
                ->SetAsInteger(registro.Excecao.isEmpty() ? 0 : registro.Excecao.toInt());
            CdsNCM->FieldByName(QStringLiteral("TABELA"))
                ->SetAsInteger(static_cast<int>(registro.Tabela));
            CdsNCM->FieldByName(QStringLiteral("ALIQ_NACIONAL"))
                ->SetAsFloat(registro.FederalNacional);
            CdsNCM->FieldByName(QStringLiteral("ALIQ_IMPORTACAO"))
                ->SetAsFloat(registro.FederalImportado);
            CdsNCM->FieldByName(QStringLiteral("ALIQ_ESTADUAL"))->SetAsFloat(registro.Estadual);
            CdsNCM->FieldByName(QStringLiteral("ALIQ_MUNICIPAL"))->SetAsFloat(registro.Municipal);
            // The description is cut to 512 characters, well within the 2048 the field declares,
            // so a long text does not make the save fail.
            CdsNCM->FieldByName(QStringLiteral("DESCRICAO"))
                ->SetAsString(registro.Descricao.left(512));
            // A refused record has been shown by the save and has rolled the whole
            // import back; going on would only fill a table that is no longer there.
            if (!GravaDados(CdsNCM.get())) {
                gravou = false;
                break;
            }
        }
        // Reached after the last record or after a refusal; in the second case there is nothing
        // left to commit.
        if (gravou)
            transacao.Commit();
    } catch (...) {
        gravou = false;
        // Cancel drops the record being edited and CancelUpdates the changes not yet applied; the
        // table is then read again so that the dataset shows what the database really holds. The
        // error goes on to the caller afterwards.
        CdsNCM->Cancel();
        CdsNCM->CancelUpdates();
        Dados_NCM();
        throw;
    }
    // The same cleanup for a refused record. Nothing is thrown here, because the save has already
    // shown the reason to the user.
    if (!gravou) {
        CdsNCM->Cancel();
        CdsNCM->CancelUpdates();
        Dados_NCM();
    }
}

// Copies the products of the older database into the main one, each with its stock, its tax-rate
// row and its MD5 stamp. Everything is written in one transaction, so the result is either the
// complete set or nothing. The source is only read.
void TDmProdutos::ProcessaImportacaoProdutosVORNIK()
{
    // ConectaBancoVORNIK has already shown the technical error; this message adds what it means
    // for the import.
    if (!DmConexao->ConectaBancoVORNIK()) {
        MessageDlg(QStringLiteral("Não foi possível estabelecer uma conexão com o Banco de dados "
                                  "Z15. Verifique!!!"),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // Lets the window repaint before the long copy, during which this routine does not process
    // messages again until the end.
    Application->ProcessMessages();

    try {
        TSQLQuery origem;
        origem.SetSQLConnection(DmConexao->ConexaoVORNIK.get());
        // The outer join keeps products without a stock row for this branch; their quantity is
        // null and reads as 0. The branch is part of the join condition and not of a WHERE clause,
        // which would have removed those products.
        origem.SQL() << QStringLiteral("select p.codigo, p.produto, p.unidade,")
                     << QStringLiteral("       p.codbarra, p.qtde_embalagem, p.comissao,")
                     << QStringLiteral("       p.precovenda, p.precocusto, e.estoque_atual,")
                     << QStringLiteral("       p.codgrupo, p.codsubgrupo, p.margem_minima,")
                     << QStringLiteral("       p.referencia, p.ncm, p.iat, p.ippt,")
                     << QStringLiteral("       p.cst,p.aliquota,p.csosn,p.codaliquota,")
                     << QStringLiteral("       p.margem_agregada,p.classificacao_fiscal,p.csosn")
                     << QStringLiteral("from c000025 p")
                     << QStringLiteral("left outer join c000100 e on (p.codigo = e.codproduto and "
                                       "e.codfilial = :pfilial)");
        // Branch codes in the source are text of six characters with leading zeros, so company 1
        // is searched as 000001.
        origem.ParamByName(QStringLiteral("pfilial"))
            ->SetAsString(CompletaZerosEsquerda(QString::number(gIDEmpresa), 6));
        origem.Open();

        // The state of the current company, read once, since the tax-rate row of every imported
        // product is created for it. CdsEmpresa must be open by now.
        const QString uf = DmTrevolo->CdsEmpresa->FieldByName(QStringLiteral("UF"))->AsString();

        TSQLQuery insere;
        insere.SetSQLConnection(gConexao);
        insere.SQL() << QStringLiteral("insert into produtos (");
        // The single list of columns to write. It produces both the column names and the
        // parameters of the INSERT, so the two cannot get out of step; a name added here also
        // needs its param() assignment in the loop below.
        static const char* const kColunas[] = { "id", "descricao", "referencia", "ean13", "grupo",
            "subgrupo", "unidade", "quant_caixa", "aliquota_icms", "aliquota_ipi", "estoque",
            "preco_compra", "preco_venda", "tipoprod", "perc_com", "ativo", "tipo_produto",
            "margem_lucro", "controlar_estoque", "tributacao", "fracionado", "codigo_ncm",
            "edita_desc_ped", "combustivel", "ippt", "iat", "mva", "aliquota_pis",
            "aliquota_cofins", "sincronizado", "excecao_ncm", "cst_interno", "cfop_interno",
            "csosn_interno", "bens_consumo", "cst_pis", "cst_cofins" };
        const int n = static_cast<int>(std::size(kColunas));
        // Ends each item of the list: a comma after every one but the last, and the closing
        // bracket after that. Three names a, b and c would give "a,", "b," and "c)".
        auto fim = [n](int i) { return i + 1 < n ? QStringLiteral(",") : QStringLiteral(")"); };
        for (int i = 0; i < n; ++i)
            insere.SQL() << QString::fromLatin1(kColunas[i]) + fim(i);
        insere.SQL() << QStringLiteral("values (");
        for (int i = 0; i < n; ++i)
            insere.SQL() << u':' + QString::fromLatin1(kColunas[i]) + fim(i);
        // Two short accessors keep the directions apart in the loop: param writes to the INSERT in
        // the main database, campo reads the current row of the source.
        auto param
            = [&insere](const char* nome) { return insere.ParamByName(QString::fromLatin1(nome)); };
        auto campo
            = [&origem](const char* nome) { return origem.FieldByName(QString::fromLatin1(nome)); };

        // One stamper serves the whole loop, which saves building its queries and field list for
        // each product.
        TCarimboProduto carimbo;
        // A single transaction around all products. An exception destroys it without a commit
        // before the catch block shows its message.
        TTransacaoTrabalho transacao;
        for (origem.First(); !origem.Eof(); origem.Next()) {
            // Products get new IDs from this system. The source code, codigo, is used only to join
            // the stock and is not kept in the new record.
            const int id = RetornaProximoID(QStringLiteral("PRODUTOS"));
            // Only a null group or subgroup is replaced by 1; any other number, 0 included, is
            // copied as it is.
            const int grupo = campo("codgrupo")->IsNull() ? 1 : campo("codgrupo")->AsInteger();
            const int subgrupo
                = campo("codsubgrupo")->IsNull() ? 1 : campo("codsubgrupo")->AsInteger();
            // The operation code comes from the source column codaliquota, reduced to at most four
            // digits. When no digit is left, 5102 is used, and the same value goes to the product
            // and to its tax-rate row.
            QString cfop = DigitosCortados(campo("codaliquota")->AsString(), 4);
            if (cfop.isEmpty())
                cfop = QStringLiteral("5102");
            QString csosn = DigitosCortados(campo("csosn")->AsString(), 3);
            if (csosn.isEmpty())
                csosn = QStringLiteral("102");
            // The digits first, then the cut: "0901.21.00" is 09012100, not 090121.
            QString ncm = DigitosCortados(campo("ncm")->AsString(), 8);
            // The second source of the code, used only when the ncm column has no digits. If that
            // one has none either, the product is stored with an empty code.
            if (ncm.isEmpty())
                ncm = DigitosCortados(campo("classificacao_fiscal")->AsString(), 8);
            // Read once because it is written in two places, the product itself and the stock row
            // of the company, which have to start out equal.
            const double estoque = campo("estoque_atual")->AsFloat();

            param("id")->SetAsInteger(id);
            param("descricao")->SetAsString(campo("produto")->AsString());
            param("referencia")->SetAsString(campo("referencia")->AsString());
            // Copied as it is. The INSERT does not pass through CdsProdutos, so a missing bar code
            // is not filled from the ID, and a price of 0 is not calculated from cost and margin.
            param("ean13")->SetAsString(campo("codbarra")->AsString());
            param("grupo")->SetAsInteger(grupo);
            param("subgrupo")->SetAsInteger(subgrupo);
            param("unidade")->SetAsString(campo("unidade")->AsString());
            param("quant_caixa")->SetAsFloat(campo("qtde_embalagem")->AsFloat());
            param("aliquota_icms")->SetAsFloat(campo("aliquota")->AsFloat());
            param("aliquota_ipi")->SetAsFloat(0);
            param("estoque")->SetAsFloat(estoque);
            param("preco_compra")->SetAsFloat(campo("precocusto")->AsFloat());
            param("preco_venda")->SetAsFloat(campo("precovenda")->AsFloat());
            param("tipoprod")->SetAsInteger(0);
            param("perc_com")->SetAsFloat(campo("comissao")->AsFloat());
            param("ativo")->SetAsString(QStringLiteral("T"));
            param("tipo_produto")->SetAsInteger(0);
            // The source has two margins: margem_minima becomes the profit margin here, while
            // margem_agregada goes to mva further down.
            param("margem_lucro")->SetAsFloat(campo("margem_minima")->AsFloat());
            param("controlar_estoque")->SetAsString(QStringLiteral("S"));
            param("tributacao")->SetAsInteger(0);
            param("fracionado")->SetAsString(QStringLiteral("N"));
            param("codigo_ncm")->SetAsString(ncm);
            param("edita_desc_ped")->SetAsString(QStringLiteral("N"));
            param("combustivel")->SetAsString(QStringLiteral("N"));
            param("ippt")->SetAsString(campo("ippt")->AsString());
            param("iat")->SetAsString(campo("iat")->AsString());
            param("mva")->SetAsFloat(campo("margem_agregada")->AsFloat());
            // These two rates, and the "49" codes below, are fixed for all imported products; the
            // source query reads no equivalent column.
            param("aliquota_pis")->SetAsFloat(1.65);
            param("aliquota_cofins")->SetAsFloat(7.6);
            // Set by hand to the value CdsProdutosBeforePost would give, since that handler does
            // not run for this INSERT.
            param("sincronizado")->SetAsString(QStringLiteral("N"));
            param("excecao_ncm")->SetAsInteger(0);
            param("cst_interno")->SetAsString(campo("cst")->AsString());
            param("cfop_interno")->SetAsString(cfop);
            param("csosn_interno")->SetAsString(csosn);
            param("bens_consumo")->SetAsString(QStringLiteral("N"));
            param("cst_pis")->SetAsString(QStringLiteral("49"));
            param("cst_cofins")->SetAsString(QStringLiteral("49"));
            insere.ExecSQL();
            // Must follow the INSERT: Carimba reads the row back from the database by its ID, and
            // before that there would be nothing to stamp.
            carimbo.Carimba(id);

            // The stock of the company is kept in a table of its own, so the quantity in the
            // product row is not enough; CdsEstoque would find no row for the product.
            GeraEstoqueEmpresa(id, gIDEmpresa, estoque);
            // Repeats the tax codes and the rate already stored in the product, this time for the
            // company's state, so the cleaned cfop and csosn are passed and not the raw source
            // values.
            InsereProdutoAliquota(
                id, uf, campo("cst")->AsString(), cfop, campo("aliquota")->AsFloat(), 0, csosn);
        }
        // The only commit for the whole copy, reached after the last product has its stamp, stock
        // and rate row.
        transacao.Commit();
    } catch (const std::exception& erro) {
        // A product the database refuses stops the import and takes back what was
        // copied before it: a product without its stock or tax-rate row, or a half
        // copy that a second run would duplicate, is worse than running it again.
        ShowMessage(MensagemDe(erro) + QStringLiteral("\nNenhum produto foi importado."));
    }
    // Runs after success and after a reported failure alike, so the screen catches up with what
    // was held back during the copy.
    Application->ProcessMessages();
}
