// Payment lines of an order, payment forms and classifications of the shared data
// module: their datasets, openers and handlers.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"

#include <memory>

namespace {

// Text columns carry a size while integer columns carry 0. DeclaraCampos builds the fields of
// CdsPedidoClass from this table, so a column that code reaches through FieldByName has to be
// listed here.
constexpr TColunaCampo kColunasClassificacao[] = {
    { "ID", ftInteger, 0, true },
    { "DESCRICAO", ftString, 50, false },
    { "TIPO", ftInteger, 0, false },
    { "TIPO_MOVIMENTO", ftInteger, 0, false },
    { "BAIXAR_ESTOQUE", ftFixedChar, 1, false },
    { "GERAR_MOVIMENTO", ftFixedChar, 1, false },
    { "MODELO", ftString, 2, false },
    { "SERIE", ftFixedChar, 1, false },
    { "DEVOLUCAO", ftFixedChar, 1, false },
    { "APROPRIAR_ICMS_AP", ftFixedChar, 1, true },
    { "NATOP", ftString, 250, false },
    { "CFOP", ftString, 5, false },
    { "EXIBE_LISTA", ftFixedChar, 1, false },
};

// ATIVO is a one-character text field that CdsFormaPagNewRecord fills with 'T', not with the 'S'
// used by flags such as EXIBE_LISTA.
constexpr TColunaCampo kColunasFormaPagto[] = {
    { "ID", ftInteger, 0, true },
    { "DESCRICAO", ftString, 50, false },
    { "TIPO_PAGTO", ftInteger, 0, false },
    { "TIPO_DOCUMENTO", ftInteger, 0, false },
    { "GERAR_CONTA", ftFixedChar, 1, false },
    { "MOVIMENO_CAIXA", ftFixedChar, 1, false },
    { "ATIVO", ftString, 1, true },
    { "FORMA_PAGTO", ftString, 200, true },
    { "QUANT_PAGTOS", ftInteger, 0, false },
    { "CNPJ_OPERADORA", ftString, 14, false },
};

// COO, CCF, GNF, NUMSERIEECF and MD5REGISTRO are overwritten by CdsPedidoFPBeforePost at each
// post, so values a caller puts there do not last. MD5REGISTRO has 32 characters, the length of an
// MD5 digest in hexadecimal.
constexpr TColunaCampo kColunasPedidoFP[] = {
    { "ID", ftInteger, 0, true },
    { "IDPEDIDO", ftInteger, 0, true },
    { "ID_FORMAPAG_CUPOM", ftInteger, 0, true },
    { "VALOR", ftFloat, 0, false },
    { "TROCO", ftFloat, 0, false },
    { "DESCONTO", ftFloat, 0, false },
    { "TIPO_DOCUMENTO", ftInteger, 0, false },
    { "DESCRICAO", ftString, 20, false },
    { "CONFIRMADO", ftFixedChar, 1, false },
    { "MD5REGISTRO", ftString, 32, false },
    { "COO", ftInteger, 0, false },
    { "CCF", ftInteger, 0, false },
    { "GNF", ftInteger, 0, false },
    { "NUMSERIEECF", ftString, 30, false },
    { "VINCULAR", ftFixedChar, 1, true },
    { "TIPO_TEF", ftString, 10, false },
    { "NOME_REDE", ftString, 20, false },
    { "NSU_DOC", ftString, 10, false },
    { "PARCELAS_TEF", ftInteger, 0, false },
    { "CNPJ_OPERADORA", ftString, 14, false },
};

// Kept without a "where" so that Dados_PedidoClassificacao can add its own conditions, or none.
const QString kSelectClass = QStringLiteral("select * from classificacao");
// Kept apart from the select because the conditions have to go between the two.
const QString kClassPorDescricao = QStringLiteral("order by classificacao.descricao");
const QStringList kFormasPagto { QStringLiteral("select * from forma_pagto"),
    QStringLiteral("order by forma_pagto.descricao") };
// The alias f is part of the contract: each condition or ordering added after this text refers to
// the table as f.
const QString kSelectFP = QStringLiteral("select * from pedido_formapag f");
// Supplies the "where", so further conditions on an order's payments must start with "and".
const QString kFPDoPedido = QStringLiteral("where f.idpedido = :pIDPedido");

} // namespace

// Each of the three blocks links query, provider and client dataset, declares the fields, then
// adds parameters and handlers. The handlers capture this, so they are valid only while the module
// lives.
void TDmTrevolo::MontaPagamentos()
{
    // This filter by type is just the starting text; Dados_PedidoClassificacao passes Reabre a
    // newly built one.
    LigaTriplo(QryPedidoClass.get(), DspPedidoClass.get(), CdsPedidoClass.get(),
        QStringLiteral("CLASSIFICACAO"),
        { kSelectClass, QStringLiteral("where classificacao.tipo_movimento = :pTipo"),
            kClassPorDescricao });
    DspPedidoClass->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspPedidoClassGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsPedidoClass.get(), kColunasClassificacao);
    CdsPedidoClass->Params()->CreateParam(ftInteger, QStringLiteral("pTipo"));
    CdsPedidoClass->OnNewRecord = [this](TDataSet* ds) { CdsPedidoClassNewRecord(ds); };

    LigaTriplo(QryFormaPag.get(), DspFormaPag.get(), CdsFormaPag.get(),
        QStringLiteral("FORMA_PAGTO"), kFormasPagto);
    DeclaraCampos(CdsFormaPag.get(), kColunasFormaPagto);
    CdsFormaPag->OnNewRecord = [this](TDataSet* ds) { CdsFormaPagNewRecord(ds); };

    // The starting order matches the last branch of Dados_PedidoFP.
    LigaTriplo(QryPedidoFP.get(), DspPedidoFP.get(), CdsPedidoFP.get(),
        QStringLiteral("PEDIDO_FORMAPAG"),
        { kSelectFP, kFPDoPedido, QStringLiteral("order by f.tipo_documento") });
    DeclaraCampos(CdsPedidoFP.get(), kColunasPedidoFP);
    // The name must stay equal to the marker in kFPDoPedido, since Dados_PedidoFP looks the
    // parameter up by it.
    CdsPedidoFP->Params()->CreateParam(ftInteger, QStringLiteral("pIDPedido"));
    CdsPedidoFP->OnNewRecord = [this](TDataSet* ds) { CdsPedidoFPNewRecord(ds); };
    CdsPedidoFP->BeforePost = [this](TDataSet* ds) { CdsPedidoFPBeforePost(ds); };
}

void TDmTrevolo::DspPedidoClassGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("CLASSIFICACAO");
}

// A nonzero fID wins and the other two arguments are then ignored. With fID 0, a negative fTipo
// means every type, and Lista narrows the result to rows flagged for listing.
bool TDmTrevolo::Dados_PedidoClassificacao(int fTipo, int fID, bool Lista)
{
    // The filter is a list of conditions joined under one "where", so any mix of
    // arguments gives valid SQL.
    QStringList condicoes;
    if (fID != 0) {
        condicoes << QStringLiteral("classificacao.id = :pID");
    } else {
        // Zero is a real type, the one CdsPedidoClassNewRecord assigns, so only negative values
        // switch this condition off.
        if (fTipo >= 0)
            condicoes << QStringLiteral("classificacao.tipo_movimento = :pTipo");
        if (Lista)
            condicoes << QStringLiteral("classificacao.exibe_lista = 'S'");
    }
    QStringList sql { kSelectClass };
    // With fTipo 2, fID 0 and Lista true this adds "where classificacao.tipo_movimento = :pTipo"
    // and then "and classificacao.exibe_lista = 'S'". With fTipo -1 and Lista false nothing is
    // added and all rows are read.
    for (qsizetype i = 0; i < condicoes.size(); ++i)
        sql << (i == 0 ? QStringLiteral("where ") : QStringLiteral("and ")) + condicoes[i];
    sql << kClassPorDescricao;
    // The tests repeat those that built the SQL, so only a parameter present in the text is looked
    // up. Change both places together.
    return Reabre(CdsPedidoClass.get(), QryPedidoClass.get(), sql, [fTipo, fID](TParams* p) {
        if (fID != 0)
            p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
        else if (fTipo >= 0)
            p->ParamByName(QStringLiteral("pTipo"))->SetAsInteger(fTipo);
    });
}

void TDmTrevolo::CdsPedidoClassNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("CLASSIFICACAO")));
    // Until the type is changed, the row is found by a search for type 0 and not by one for
    // another type.
    DataSet->FieldByName(QStringLiteral("TIPO_MOVIMENTO"))->SetAsInteger(0);
}

// The statement is fixed and has no parameters, so nothing needs binding before the reopen.
bool TDmTrevolo::Dados_FormaPagto()
{
    return ReabreSimples(CdsFormaPag.get());
}

void TDmTrevolo::CdsFormaPagNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("FORMA_PAGTO")));
    DataSet->FieldByName(QStringLiteral("ATIVO"))->SetAsString(QStringLiteral("T"));
}

// pOrdemConf takes precedence over the TEF setting. The other two branches return all payments of
// the order and differ only in direction.
bool TDmTrevolo::Dados_PedidoFP(int fID, bool pOrdemConf)
{
    QStringList sql { kSelectFP, kFPDoPedido };
    if (pOrdemConf) {
        // The parentheses matter: "and" binds tighter than "or", so without them linked payments
        // of type 2 from other orders would be returned too.
        sql << QStringLiteral("and (f.tipo_documento = 1 or f.tipo_documento = 2)")
            << QStringLiteral("and f.VINCULAR = 'S'") << QStringLiteral("order by f.confirmado");
    } else if (PAFECF->sTipoTef != 0 && PAFECF->sTipoTef != 2) {
        // For example, with sTipoTef 1 a payment of document type 3 comes before one of type 2;
        // with 0 or 2 it comes after.
        sql << QStringLiteral("order by f.tipo_documento desc");
    } else {
        sql << QStringLiteral("order by f.tipo_documento");
    }
    return Reabre(CdsPedidoFP.get(), QryPedidoFP.get(), sql,
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pIDPedido"))->SetAsInteger(fID); });
}

// The payment is tied to the order that is current in CdsPedidos, so that dataset must stand on
// the right order before a payment is inserted. The payment form, document type and description
// are left to the caller.
void TDmTrevolo::CdsPedidoFPNewRecord(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    campo("ID")->SetAsInteger(RetornaProximoID(QStringLiteral("PEDIDO_FORMAPAG")));
    campo("IDPEDIDO")->SetAsInteger(CdsPedidos->FieldByName(QStringLiteral("ID"))->AsInteger());
    for (const char* nome : { "VALOR", "TROCO", "DESCONTO" })
        campo(nome)->SetAsFloat(0);
    campo("CONFIRMADO")->SetAsString(QStringLiteral("N"));
    // A new payment stays out of the pOrdemConf list of Dados_PedidoFP until this becomes 'S'.
    campo("VINCULAR")->SetAsString(QStringLiteral("N"));
}

void TDmTrevolo::CdsPedidoFPBeforePost(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    // The counters of the payment's own order: the orders dataset stands on it while
    // the order is worked on (and may hold them unsaved); otherwise they are read from
    // the order's row, never taken from whichever order happens to be current.
    const int idPedido = campo("IDPEDIDO")->AsInteger();
    TDataSet* pedidos = CdsPedidos.get();
    // Declared outside the block because pedidos may point into it until the last field is copied;
    // it frees the query on return or on an exception.
    std::unique_ptr<TSQLQuery> lido;
    // The tests run left to right, so the ID is read only from an open dataset that has a row. If
    // a payment of order 7 is posted while CdsPedidos stands on order 9, the counters are read
    // from the row of order 7.
    if (!pedidos->Active() || pedidos->IsEmpty()
        || pedidos->FieldByName(QStringLiteral("ID"))->AsInteger() != idPedido) {
        lido = std::make_unique<TSQLQuery>();
        lido->SetSQLConnection(gConexao);
        lido->SQL() << QStringLiteral("select p.coo, p.ccf, p.gnf, p.numserieecf from pedido p")
                    << QStringLiteral("where p.id = :pID");
        lido->ParamByName(QStringLiteral("pID"))->SetAsInteger(idPedido);
        lido->Open();
        // The exception leaves the payment unposted, so none is stored with counters of an order
        // that does not exist.
        if (lido->IsEmpty())
            throw EDatabaseError(
                QStringLiteral("O pedido %1 deste pagamento não existe.").arg(idPedido));
        pedidos = lido.get();
    }
    for (const char* nome : { "COO", "CCF", "GNF" })
        campo(nome)->SetAsInteger(pedidos->FieldByName(QLatin1String(nome))->AsInteger());
    campo("NUMSERIEECF")
        ->SetAsString(pedidos->FieldByName(QStringLiteral("NUMSERIEECF"))->AsString());
    // Must come last: the hash is generated from this record, and a field changed afterwards would
    // no longer agree with it.
    campo("MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}
