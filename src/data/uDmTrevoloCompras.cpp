// Purchases and service orders of the shared data module: the purchase with its items,
// the price and supplier updates an item brings, the service order with its work periods.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <cstdlib>

namespace {

// Columns of compras, in table order.
constexpr TColunaCampo kColunasCompras[] = {
    { "ID", ftInteger, 0, true },
    { "NOTA", ftString, 10, false },
    { "IDFORNECEDOR", ftInteger, 0, true },
    { "DATA_COMPRA", ftTimeStamp, 0, false },
    { "HORA_COMPRA", ftTimeStamp, 0, false },
    { "DATA_EMISSAO", ftTimeStamp, 0, false },
    { "HORA_EMISSAO", ftTimeStamp, 0, false },
    { "ID_CLASSIFICACAO", ftInteger, 0, true },
    { "VALOR", ftFloat, 0, false },
    { "DESCONTO", ftFloat, 0, false },
    { "ACRESCIMO", ftFloat, 0, false },
    { "OUTRAS_DESPESAS", ftFloat, 0, false },
    { "VALOR_TOTAL", ftFloat, 0, false },
    { "CANCELADO", ftString, 1, false },
    { "ID_FORMAPAG", ftInteger, 0, false },
    { "FORNECEDOR", ftString, 50, false },
    { "TIPODOC", ftInteger, 0, false },
    { "CONFIRMADA", ftString, 1, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "ALIQ_ICMS", ftFloat, 0, false },
    { "BASE_ICMS", ftFloat, 0, false },
    { "VALOR_ICMS", ftFloat, 0, false },
    { "ALIQ_ICMS_ST", ftFloat, 0, false },
    { "BASE_ICMS_ST", ftFloat, 0, false },
    { "VALOR_ICMS_ST", ftFloat, 0, false },
    { "VALOR_PIS", ftFloat, 0, false },
    { "VALOR_COFINS", ftFloat, 0, false },
    { "VALOR_IPI", ftFloat, 0, false },
    { "CHAVE_NFE", ftString, 100, false },
    { "STATUS_NFE", ftFixedChar, 3, false },
    { "PROTOCOLO_NFE", ftString, 100, false },
    { "RECIBO_NFE", ftString, 100, false },
    { "DEVOLUCAO", ftString, 1, false },
    { "VALOR_FRETE", ftFloat, 0, false },
    { "VALOR_OUTROS", ftFloat, 0, false },
    { "IDPLANOCONTA", ftInteger, 0, false },
    { "IDCENTROCUSTO", ftInteger, 0, false },
    { "TIPO_FRETE", ftInteger, 0, false },
    { "VALOR_SEGURO", ftFloat, 0, false },
    { "NATOP", ftString, 250, false },
    { "TRANSP_CNPJ_CPF", ftString, 20, false },
    { "TRANSP_INSC_RG", ftString, 20, false },
    { "TRANSP_NOME", ftString, 50, false },
    { "TRANSP_ENDERECO", ftString, 30, false },
    { "TRANSP_NUM_END", ftString, 10, false },
    { "TRANSP_BAIRRO_END", ftString, 20, false },
    { "TRANSP_COMPLEMENTO", ftString, 20, false },
    { "TRANSP_CODCIDADE", ftString, 7, false },
    { "TRANSP_CIDADE_END", ftString, 20, false },
    { "TRANSP_UF_END", ftString, 2, false },
    { "TRANSP_CEP_END", ftString, 10, false },
    { "TRANSP_TELEFONE", ftString, 12, false },
};

// Columns of compras_itens, in table order.
constexpr TColunaCampo kColunasComprasItens[] = {
    { "ID", ftInteger, 0, true },
    { "IDCOMPRA", ftInteger, 0, true },
    { "IDPRODUTO", ftInteger, 0, true },
    { "DESCRICAO", ftString, 50, false },
    { "QUANTIDADE", ftFloat, 0, false },
    { "VALOR", ftFloat, 0, false },
    { "DESCONTO", ftFloat, 0, false },
    { "ACRESCIMO", ftFloat, 0, false },
    { "VALOR_TOTAL", ftFloat, 0, false },
    { "CST", ftString, 3, false },
    { "CFOP", ftString, 4, false },
    { "ALIQ_ICMS", ftFloat, 0, false },
    { "BASE_ICMS", ftFloat, 0, false },
    { "VALOR_ICMS", ftFloat, 0, false },
    { "REDUCAO_BASE", ftFloat, 0, false },
    { "ALIQ_ICMS_ST", ftFloat, 0, false },
    { "BASE_ICMS_ST", ftFloat, 0, false },
    { "VALOR_ICMS_ST", ftFloat, 0, false },
    { "VALOR_PIS", ftFloat, 0, false },
    { "VALOR_COFINS", ftFloat, 0, false },
    { "VALOR_IPI", ftFloat, 0, false },
    { "UNIDADE", ftString, 3, false },
    { "CANCELADO", ftString, 1, false },
    { "ALIQ_IPI", ftFloat, 0, false },
    { "ALIQ_PIS", ftFloat, 0, false },
    { "ALIQ_COFINS", ftFloat, 0, false },
    { "CST_IPI", ftString, 2, false },
    { "CST_PIS", ftString, 2, false },
    { "CST_COFINS", ftString, 2, false },
    { "BASE_IPI", ftFloat, 0, false },
    { "BASE_PIS", ftFloat, 0, false },
    { "BASE_COFINS", ftFloat, 0, false },
    { "MVA", ftFloat, 0, false },
};

// Columns of ord_servico, in table order.
constexpr TColunaCampo kColunasOS[] = {
    { "ID", ftInteger, 0, true },
    { "N_CONTROLE", ftString, 20, false },
    { "ID_CONTATO", ftInteger, 0, true },
    { "CONTATO", ftString, 50, false },
    { "DATA_OS", ftTimeStamp, 0, false },
    { "HORA_OS", ftTimeStamp, 0, false },
    { "RECLAMADO", ftMemo, 0, false },
    { "CONSTATADO", ftMemo, 0, false },
    { "REALIZADO", ftMemo, 0, false },
    { "DATA_INICIO", ftTimeStamp, 0, false },
    { "HORA_INICIO", ftTimeStamp, 0, false },
    { "DATA_FIM", ftTimeStamp, 0, false },
    { "HORA_FIM", ftTimeStamp, 0, false },
    { "TEMPO_GASTO", ftTimeStamp, 0, false },
    { "VALOR_COBRADO", ftFloat, 0, false },
    { "DESCONTO", ftFloat, 0, false },
    { "ACRESCIMO", ftFloat, 0, false },
    { "OUTROS", ftFloat, 0, false },
    { "VALOR_PAGO", ftFloat, 0, false },
    { "FORMAPAGTO", ftInteger, 0, false },
    { "DOCUMENTO", ftInteger, 0, false },
    { "ENDERECO", ftString, 30, false },
    { "NUMERO", ftString, 10, false },
    { "COMPLEMENTO", ftString, 20, false },
    { "BAIRRO", ftString, 20, false },
    { "CIDADE", ftString, 20, false },
    { "UF", ftString, 2, false },
    { "CEP", ftString, 10, false },
    { "TELEFONE", ftString, 12, false },
    { "CELULAR", ftString, 12, false },
    { "CNPJCPF", ftString, 20, false },
    { "INSCRICAORG", ftString, 20, false },
    { "STATUS", ftInteger, 0, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "CHAVE_NFSE", ftString, 50, false },
};

// Columns of os_horas, in table order.
constexpr TColunaCampo kColunasOSHoras[] = {
    { "ID", ftInteger, 0, true },
    { "ID_OS", ftInteger, 0, true },
    { "ID_FUNCIONARIO", ftInteger, 0, true },
    { "DATA_OS", ftTimeStamp, 0, false },
    { "DATA_TRAB", ftTimeStamp, 0, false },
    { "HORA_INICIO", ftTimeStamp, 0, false },
    { "HORA_FIM", ftTimeStamp, 0, false },
    { "TEMPO_GASTO", ftTimeStamp, 0, false },
    { "REALIZADO", ftMemo, 0, false },
};

// Gives the named columns of the record being filled a 0 instead of null, so a new row starts with
// real numbers. Called from the OnNewRecord handlers of purchases, items and orders, while the row
// is in insert state. The names are plain strings, so the compiler can't catch a misspelt column.
void ZeraCampos(TDataSet* ds, std::initializer_list<const char*> nomes)
{
    for (const char* nome : nomes)
        ds->FieldByName(QLatin1String(nome))->SetAsFloat(0);
}

// Sets how a date column is shown and typed. It looks the field up by name, so the columns must be
// declared first; that is why the formats are applied apart from MontaCompras.
void FormataData(TClientDataSet* cds, const char* campo)
{
    TField* f = cds->FieldByName(QLatin1String(campo));
    f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // In an edit mask 9 is an optional digit and 0 a required one: day and month may be typed with
    // one digit, the year needs all four. The 1 keeps the slashes in the text, and the last part
    // marks open places with a space.
    f->SetEditMask(QStringLiteral("!99/99/0000;1; "));
}

void FormataHora(TClientDataSet* cds, const char* campo)
{
    TField* f = cds->FieldByName(QLatin1String(campo));
    // After hh the letters mm mean minutes, while in the date format above they mean the month.
    // TEMPO_GASTO passes through here as well, so a duration is shown as a time of day: 0.0625 of
    // a day appears as 01:30.
    f->SetDisplayFormat(QStringLiteral("hh:mm"));
    f->SetEditMask(QStringLiteral("!90:00;1;"));
}

// A day as a midnight value, the way the order and purchase dates are stored.
TDateTime Dia(TDateTime data)
{
    // The trip through QDate drops the time of day: 14:30 on the 5th becomes midnight of the 5th.
    // Dados_OS needs this for its bounds, because a start bound with a time in it would miss
    // orders stored at midnight of that day.
    return TDateTime::FromDate(data.ToQDate());
}

// The texts below are shared by MontaCompras and the Dados_ methods, so the first wiring and the
// later reopening ask for the same columns. With "select *" the table decides which columns
// arrive, so a change to a table has to be carried into its column list above.
const QString kSelectCompras = QStringLiteral("select * from compras");
const QString kSelectComprasItens = QStringLiteral("select * from compras_itens");
// The parameter name pID is a contract between this text, the CreateParam calls in MontaCompras
// and the binding lambdas of the Dados_ methods. Rename it in one place and the others no longer
// find it.
const QString kItensDaCompra = QStringLiteral("where compras_itens.idcompra = :pID");
const QString kSelectOS = QStringLiteral("select * from ord_servico");
const QString kSelectOSHoras = QStringLiteral("select * from os_horas");
const QString kHorasDaOS = QStringLiteral("where os_horas.id_os = :pID");
// Ordering by id gives the work periods a fixed sequence on each reopening; without it the
// database may return them in any order.
const QString kHorasPorID = QStringLiteral("order by os_horas.id");

} // namespace

// Wires four query, provider and client dataset chains: purchases, their items, service orders and
// their work periods. It has to run before AplicaFormatosCompras and the Dados_ methods, which
// rely on the fields and parameters made here. The handlers capture a bare this, so the datasets
// must not raise events once the module is gone.
void TDmTrevolo::MontaCompras()
{
    LigaTriplo(QryCompras.get(), DspCompras.get(), CdsCompras.get(), QStringLiteral("COMPRAS"),
        { kSelectCompras, QStringLiteral("where compras.id = :pID") });
    DeclaraCampos(CdsCompras.get(), kColunasCompras);
    // Typed as integer to match what Dados_Compras binds with SetAsInteger.
    CdsCompras->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsCompras->OnNewRecord = [this](TDataSet* ds) { CdsComprasNewRecord(ds); };

    LigaTriplo(QryComprasItens.get(), DspComprasItens.get(), CdsComprasItens.get(),
        QStringLiteral("COMPRAS_ITENS"), { kSelectComprasItens, kItensDaCompra });
    DeclaraCampos(CdsComprasItens.get(), kColunasComprasItens);
    CdsComprasItens->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsComprasItens->OnNewRecord = [this](TDataSet* ds) { CdsComprasItensNewRecord(ds); };
    // The purchase gets no BeforePost here, only its items do. Price and supplier updates
    // therefore happen item by item as each is posted, not when the purchase header is saved.
    CdsComprasItens->BeforePost = [this](TDataSet* ds) { CdsComprasItensBeforePost(ds); };

    // Unlike the other three, this chain starts without a where clause and without pID: the two
    // Dados_OS overloads put in either a date range or an id. The bare text selects the whole
    // table.
    LigaTriplo(QryOS.get(), DspOS.get(), CdsOS.get(), QStringLiteral("ORD_SERVICO"), { kSelectOS });
    DeclaraCampos(CdsOS.get(), kColunasOS);
    CdsOS->OnNewRecord = [this](TDataSet* ds) { CdsOSNewRecord(ds); };
    CdsOS->BeforePost = [this](TDataSet* ds) { CdsOSBeforePost(ds); };

    LigaTriplo(QryOSHoras.get(), DspOSHoras.get(), CdsOSHoras.get(), QStringLiteral("OS_HORAS"),
        { kSelectOSHoras, kHorasDaOS, kHorasPorID });
    DeclaraCampos(CdsOSHoras.get(), kColunasOSHoras);
    CdsOSHoras->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsOSHoras->OnNewRecord = [this](TDataSet* ds) { CdsOSHorasNewRecord(ds); };
    CdsOSHoras->BeforePost = [this](TDataSet* ds) { CdsOSHorasBeforePost(ds); };
}

// Needs the fields declared by MontaCompras. Formats touch only display and typing, so calling it
// again does no harm to the data.
void TDmTrevolo::AplicaFormatosCompras()
{
    FormataData(CdsCompras.get(), "DATA_COMPRA");
    FormataData(CdsCompras.get(), "DATA_EMISSAO");
    FormataHora(CdsCompras.get(), "HORA_COMPRA");
    FormataHora(CdsCompras.get(), "HORA_EMISSAO");
    for (const char* campo : { "DATA_OS", "DATA_INICIO", "DATA_FIM" })
        FormataData(CdsOS.get(), campo);
    for (const char* campo : { "HORA_OS", "HORA_INICIO", "HORA_FIM", "TEMPO_GASTO" })
        FormataHora(CdsOS.get(), campo);
    for (const char* campo : { "DATA_OS", "DATA_TRAB" })
        FormataData(CdsOSHoras.get(), campo);
    for (const char* campo : { "HORA_INICIO", "HORA_FIM", "TEMPO_GASTO" })
        FormataHora(CdsOSHoras.get(), campo);

    // PAFECF must exist and hold its mask by now. The mask is copied into the fields, so a later
    // change of gMascaraDec shows only after this method has run again.
    const QString dinheiro = PAFECF->gMascaraDec;
    const auto formata = [&dinheiro](TClientDataSet* cds, const char* campo) {
        TField* f = cds->FieldByName(QLatin1String(campo));
        f->SetDisplayFormat(dinheiro);
        f->SetEditFormat(dinheiro);
    };
    for (const char* campo : { "VALOR", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL" })
        formata(CdsCompras.get(), campo);
    // QUANTIDADE shares the money mask, so quantities are shown with the same number of decimals
    // as amounts. The tax columns get no format here.
    for (const char* campo : { "QUANTIDADE", "VALOR", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL" })
        formata(CdsComprasItens.get(), campo);
}

// ---------------------------------------------------------------------------
// Purchases
// ---------------------------------------------------------------------------

void TDmTrevolo::CdsComprasNewRecord(TDataSet* DataSet)
{
    // Comes first so that a refused purchase draws no number from RetornaProximoID. The date
    // tested is the one that goes into DATA_COMPRA below.
    if (VerificaFechamentoMes(DataAtual())) {
        MessageDlg(QStringLiteral("Não é permitido movimentação de pedidos para o mes fechado!!!"),
            TMsgDlgType::mtWarning, mbOK);
        // Abort leaves by a silent exception: the lines below don't run and the insert is given
        // up, with the warning above as the only message the user sees.
        Abort();
    }
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("COMPRAS")));
    DataSet->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
    DataSet->FieldByName(QStringLiteral("DATA_COMPRA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA_COMPRA"))->SetAsDateTime(HoraAtual());
    // Only these five amounts start at 0. Tax, freight and insurance columns of the purchase stay
    // null until something fills them.
    ZeraCampos(DataSet, { "VALOR", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL" });
    DataSet->FieldByName(QStringLiteral("CONFIRMADA"))->SetAsString(QStringLiteral("N"));
    DataSet->FieldByName(QStringLiteral("CANCELADO"))->SetAsString(QStringLiteral("N"));
    // Both defaults come from the company settings, so CarregaDadosEmpresa must have run before
    // the first purchase is created.
    DataSet->FieldByName(QStringLiteral("ID_CLASSIFICACAO"))->SetAsInteger(sIDClassCompra);
    DataSet->FieldByName(QStringLiteral("ID_FORMAPAG"))->SetAsInteger(sIDFPCompra);
}

void TDmTrevolo::CdsComprasItensNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("COMPRAS_ITENS")));
    // Ties the item to the purchase CdsCompras stands on at this moment. The purchase must already
    // have its ID, which CdsComprasNewRecord assigns as soon as the record is begun.
    DataSet->FieldByName(QStringLiteral("IDCOMPRA"))
        ->SetAsInteger(CdsCompras->FieldByName(QStringLiteral("ID"))->AsInteger());
    // QUANTIDADE is left out on purpose of this list's effect: it stays null until it is entered,
    // while amounts, rates and tax bases start at 0.
    ZeraCampos(DataSet,
        { "VALOR", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL", "ALIQ_ICMS", "BASE_ICMS", "VALOR_ICMS",
            "REDUCAO_BASE", "ALIQ_ICMS_ST", "BASE_ICMS_ST", "VALOR_ICMS_ST", "VALOR_PIS",
            "VALOR_COFINS", "VALOR_IPI", "ALIQ_IPI", "BASE_IPI", "BASE_PIS", "BASE_COFINS",
            "ALIQ_PIS", "ALIQ_COFINS", "MVA" });
    DataSet->FieldByName(QStringLiteral("CANCELADO"))->SetAsString(QStringLiteral("N"));
}

// Carries an item's price over to the product and to the product's supplier record before the item
// itself is stored. It runs on each post, so editing an old item repeats both updates. An
// exception raised in here stops the post.
void TDmTrevolo::CdsComprasItensBeforePost(TDataSet* DataSet)
{
    const int idProduto = DataSet->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger();
    const double valor = DataSet->FieldByName(QStringLiteral("VALOR"))->AsFloat();

    // gAtualizarPreco is the ATUALIZAR_PRECO setting. Anything but "S", an empty setting included,
    // skips the price comparison; the supplier update at the end runs either way.
    if (gAtualizarPreco == QLatin1String("S")) {
        // The item's product is normally the one the products dataset stands on; any
        // other product is compared with its stored price, never with another's.
        double precoCompra = 0;
        TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
        // The order of the tests matters: the ID is read only once the dataset is known to be open
        // and to have a row. Only a match on idProduto lets its price be used.
        if (produtos->Active() && !produtos->IsEmpty()
            && produtos->FieldByName(QStringLiteral("ID"))->AsInteger() == idProduto) {
            precoCompra = produtos->FieldByName(QStringLiteral("PRECO_COMPRA"))->AsFloat();
        } else {
            // Reached when the products dataset is closed, empty or on another product. The price
            // is fetched by id and the dataset isn't moved, so whatever the user has open there
            // stays where it is.
            TSQLQuery query;
            query.SetSQLConnection(gConexao);
            query.SQL() << QStringLiteral("select produtos.preco_compra from produtos")
                        << QStringLiteral("where produtos.id = :pID");
            query.ParamByName(QStringLiteral("pID"))->SetAsInteger(idProduto);
            query.Open();
            // A product that isn't found counts as having a price of 0, so an item priced above
            // 0.01 then goes on to AtualizaPrecoProduto.
            precoCompra = query.IsEmpty() ? 0.0 : query.Fields(0)->AsFloat();
            query.Close();
        }
        // Fixed-point Currency keeps binary noise out of the comparison. As doubles, 0.30 - 0.29
        // comes out slightly above 0.01 and would trigger an update; as Currency it is exactly
        // 0.01 and doesn't.
        const Currency novo = Currency::FromDouble(valor);
        const Currency atual = Currency::FromDouble(precoCompra);
        // The absolute difference, so a price cut counts like a rise. With a stored price of
        // 10.00, an item at 10.01 changes nothing, while 10.02 or 9.98 updates the product.
        const Currency diferenca = novo > atual ? novo - atual : atual - novo;
        if (diferenca > Currency::FromDouble(0.01))
            AtualizaPrecoProduto(idProduto, 0, novo);
    }

    // Supplier and issue date come from the purchase, not from the item. CdsCompras must therefore
    // stand on the item's purchase with both filled in before its items are posted.
    AtualizaProdutoFornecedor(idProduto,
        CdsCompras->FieldByName(QStringLiteral("IDFORNECEDOR"))->AsInteger(),
        CdsCompras->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime(), valor);
}

// Loads one purchase by id. MontaCompras gives CdsCompras no scroll handler, so the items don't
// follow: call Dados_ComprasItens with the same id.
bool TDmTrevolo::Dados_Compras(int fID)
{
    return Reabre(CdsCompras.get(), QryCompras.get(),
        { kSelectCompras, QStringLiteral("where compras.id = :pID") },
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// fID is the id of the purchase, not of an item. Keep it equal to the ID in CdsCompras, because
// new items take their IDCOMPRA from there.
bool TDmTrevolo::Dados_ComprasItens(int fID)
{
    return Reabre(CdsComprasItens.get(), QryComprasItens.get(),
        { kSelectComprasItens, kItensDaCompra },
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// Either returns true or doesn't return: on a missing field it warns and leaves through Abort.
// Callers need no branch for false, but the steps after the call are skipped.
bool TDmTrevolo::VerificaCamposCompra()
{
    const auto campo
        = [this](const char* nome) { return CdsCompras->FieldByName(QLatin1String(nome)); };
    // An id of 0 counts as not filled in, just like null.
    const auto preenchido = [](TField* f) { return !f->IsNull() && f->AsInteger() != 0; };
    // TIPODOC is tested apart because 0 is a valid choice there; only null and negative values are
    // refused.
    TField* tipoDoc = campo("TIPODOC");
    if (preenchido(campo("IDFORNECEDOR")) && preenchido(campo("ID_CLASSIFICACAO"))
        && !tipoDoc->IsNull() && tipoDoc->AsInteger() >= 0 && preenchido(campo("ID_FORMAPAG")))
        return true;
    MessageDlg(QStringLiteral("Os campos indicados com * são de preenchimento obrigatórios."),
        TMsgDlgType::mtWarning, mbOK);
    Abort();
}

// Looks up the tax data of a product for one state and returns it through the four reference
// arguments. If several rows match, only the first one is read.
void TDmTrevolo::RetornaCSTCFOPItemCompra(QString& CST, QString& CFOP, double& Aliquota,
    double& REDUCAOBASE, const QString& UF, int IDProd)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // The + binds tighter than <<, so the parameter expression joins the "where" text into one
    // line before it is added to the SQL.
    query.SQL() << QStringLiteral("select a.cst, a.cfop,a.aliquota,a.reducao_base")
                << QStringLiteral("from produto_aliquota a")
                << QStringLiteral("where a.uf = ") + ParametroTexto(QStringLiteral("pUF"))
                << QStringLiteral("and a.idproduto = :pIDProd");
    query.ParamByName(QStringLiteral("pUF"))->SetAsString(UF);
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(IDProd);
    query.Open();
    // All four outputs are reset when there is no row, so a caller reusing its variables from one
    // item to the next doesn't carry over the previous product's values.
    if (query.IsEmpty()) {
        CST.clear();
        CFOP.clear();
        Aliquota = 0;
        REDUCAOBASE = 0;
    } else {
        CST = query.FieldByName(QStringLiteral("CST"))->AsString();
        CFOP = query.FieldByName(QStringLiteral("CFOP"))->AsString();
        Aliquota = query.FieldByName(QStringLiteral("ALIQUOTA"))->AsFloat();
        REDUCAOBASE = query.FieldByName(QStringLiteral("REDUCAO_BASE"))->AsFloat();
    }
    query.Close();
}

// Searches all stored purchases for the key, without regard to company or CANCELADO. A purchase
// already saved with this key finds itself.
bool TDmTrevolo::VerificaExisteNFeChave(const QString& ChaveNFe)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select x.nota from compras x")
                << QStringLiteral("where x.chave_nfe = ")
            + ParametroTexto(QStringLiteral("pChave"));
    query.ParamByName(QStringLiteral("pChave"))->SetAsString(ChaveNFe);
    query.Open();
    // Taken before Close, since the answer depends on the open result.
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

// ---------------------------------------------------------------------------
// Service orders
// ---------------------------------------------------------------------------

void TDmTrevolo::CdsOSNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("ORD_SERVICO")));
    DataSet->FieldByName(QStringLiteral("IDEMPRESA"))->SetAsInteger(gIDEmpresa);
    DataSet->FieldByName(QStringLiteral("DATA_OS"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA_OS"))->SetAsDateTime(HoraAtual());
    ZeraCampos(DataSet, { "VALOR_COBRADO", "DESCONTO", "ACRESCIMO", "OUTROS", "VALOR_PAGO" });
    // Status 0 keeps CdsOSBeforePost from filling TEMPO_GASTO; that happens only at status 5.
    DataSet->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(0);
}

void TDmTrevolo::CdsOSHorasNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("OS_HORAS")));
    // Takes the order from the row CdsOS stands on, so the order must be loaded or begun before a
    // work period is added.
    DataSet->FieldByName(QStringLiteral("ID_OS"))
        ->SetAsInteger(CdsOS->FieldByName(QStringLiteral("ID"))->AsInteger());
    DataSet->FieldByName(QStringLiteral("DATA_OS"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("DATA_TRAB"))->SetAsDateTime(DataAtual());
}

void TDmTrevolo::CdsOSHorasBeforePost(TDataSet* DataSet)
{
    // Start minus end: within a day the value keeps the length of the period as its time
    // of day (a negative value's fraction counts as positive), which is what is stored.
    const double inicio = DataSet->FieldByName(QStringLiteral("HORA_INICIO"))->AsDateTime().Value();
    const double fim = DataSet->FieldByName(QStringLiteral("HORA_FIM"))->AsDateTime().Value();
    // From 08:00 to 09:30 the difference is 0.3333 - 0.3958 = -0.0625, which reads as 01:30.
    // Whatever was typed into TEMPO_GASTO is overwritten on each post.
    DataSet->FieldByName(QStringLiteral("TEMPO_GASTO"))->SetAsDateTime(TDateTime(inicio - fim));
}

void TDmTrevolo::CdsOSBeforePost(TDataSet* DataSet)
{
    const int id = DataSet->FieldByName(QStringLiteral("ID"))->AsInteger();
    // Only status 5 takes the total from RetornaTempoGastoOS; under other statuses the field keeps
    // what it had.
    if (DataSet->FieldByName(QStringLiteral("STATUS"))->AsInteger() == 5)
        DataSet->FieldByName(QStringLiteral("TEMPO_GASTO"))
            ->SetAsDateTime(TDateTime(RetornaTempoGastoOS(id)));
    // With work periods loaded, their combined text replaces REALIZADO. With CdsOSHoras closed or
    // empty, text typed into the order itself is kept. Load the periods of this same order first,
    // as the test looks only at whether rows are there.
    if (CdsOSHoras->Active() && !CdsOSHoras->IsEmpty())
        DataSet->FieldByName(QStringLiteral("REALIZADO"))->SetAsString(RetornaRealizadoOS(id));
}

// Loads the orders of a span of days, both ends included: passing the same day twice gives the
// orders of that day.
bool TDmTrevolo::Dados_OS(TDateTime pDatai, TDateTime pDataf, int pStatus)
{
    QStringList sql { QStringLiteral("select * from ord_servico os"),
        QStringLiteral("where os.data_os >= :pDatai"),
        QStringLiteral("and os.data_os <= :pDataf") };
    // Values below 6 select a single status, 6 and above mean no status filter. The same condition
    // guards the binding below, because pStatus exists as a parameter only when this line was
    // added.
    if (pStatus < 6)
        sql << QStringLiteral("and os.status = :pStatus");
    // The lambda captures the arguments by reference, so it may be used only while this call is
    // running.
    return Reabre(CdsOS.get(), QryOS.get(), sql, [&](TParams* p) {
        p->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(Dia(pDatai));
        p->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(Dia(pDataf));
        if (pStatus < 6)
            p->ParamByName(QStringLiteral("pStatus"))->SetAsInteger(pStatus);
    });
}

bool TDmTrevolo::Dados_OS(int pID)
{
    return Reabre(CdsOS.get(), QryOS.get(),
        { kSelectOS, QStringLiteral("where ord_servico.id = :pID") },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

// pID is the order's id. CdsOSBeforePost looks at the rows loaded here, so call this whenever
// another order is opened for editing.
bool TDmTrevolo::Dados_OSHoras(int pID)
{
    return Reabre(CdsOSHoras.get(), QryOSHoras.get(), { kSelectOSHoras, kHorasDaOS, kHorasPorID },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}
