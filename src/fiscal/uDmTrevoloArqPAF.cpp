// The PAF-ECF report file of the shared data module: fixed-width records appended to
// sArquivo, one writer per record family, from the company down to the printers' movement.
#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ACBrECF.h"
#include "fiscal/uAliquotaTrib.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "tax/uRegistroFixo.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using T = TTipoCampo;

// Each row gives a field's name, its first column counted from 1, its width and its kind. The
// writer makes one call per row, in the same order and of the same kind, so a row added, moved or
// retyped here needs the same change in the chain of calls in CriaRegistroU1.
constexpr TCampoFixo kRegistroU1[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Texto },
    { "INSCRICAO_MUNICIPAL", 31, 14, T::Texto },
    { "RAZAO_SOCIAL", 45, 50, T::Texto },
};
// The second argument is the last column of the line: RAZAO_SOCIAL starts at 45 and is 50 wide, so
// 45 + 50 - 1 = 94. A changed width moves the start of the fields after it and this total with
// them.
static_assert(CobreLinha(kRegistroU1, 94));

// The document type is written as stored, in as many digits as it has.
constexpr TCampoFixo kRegistroA2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "DATA", 3, 8, T::Data },
    { "MEIO_PAGAMENTO", 11, 25, T::Texto },
    { "TIPO_DOCUMENTO", 36, 0, T::Livre },
    { "VALOR", 36, 12, T::Valor },
};

// A product line, 94 + 12 - 1 = 105 columns. SITUACAO and ALIQUOTA go together: CriaRegistroP2
// gives a rate just to the taxation codes that have one and writes 0 for the others, whatever rate
// the product row holds.
constexpr TCampoFixo kRegistroP2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "CODIGO", 17, 14, T::Texto },
    { "DESCRICAO", 31, 50, T::Texto },
    { "UNIDADE", 81, 6, T::Texto },
    { "ARREDONDAMENTO", 87, 1, T::Codigo },
    { "PRODUCAO", 88, 1, T::Codigo },
    { "SITUACAO", 89, 1, T::Texto },
    { "ALIQUOTA", 90, 4, T::Valor },
    { "PRECO", 94, 12, T::Valor },
};
static_assert(CobreLinha(kRegistroP2, 105));

// The first five fields stand in the same columns as in P2, so a product reads alike in both
// records. The quantity is split into a sign and a magnitude, because QUANTIDADE itself is written
// without a sign.
constexpr TCampoFixo kRegistroE2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "CODIGO", 17, 14, T::Texto },
    { "DESCRICAO", 31, 50, T::Texto },
    { "UNIDADE", 81, 6, T::Texto },
    { "SINAL", 87, 1, T::Codigo },
    { "QUANTIDADE", 88, 9, T::Quantidade },
};
static_assert(CobreLinha(kRegistroE2, 96));

constexpr TCampoFixo kRegistroE3[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "SERIAL", 3, 20, T::Texto },
    { "LETRA", 23, 1, T::Texto },
    { "TIPO_ECF", 24, 7, T::Texto },
    { "MARCA", 31, 20, T::Texto },
    { "MODELO", 51, 20, T::Texto },
    { "DATA_ESTOQUE", 71, 8, T::Data },
    { "HORA_ESTOQUE", 79, 6, T::Hora },
};
static_assert(CobreLinha(kRegistroE3, 84));

// There are two counter fields, COO_DAV at 85 and COO at 153, and a line fills at most one of
// them: the first for an NFC-e, the second for a DAV. EscreveDocumentosDAV writes 0 in the other.
constexpr TCampoFixo kRegistroD2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "SERIAL", 17, 20, T::Texto },
    { "LETRA", 37, 1, T::Texto },
    { "TIPO_ECF", 38, 7, T::Texto },
    { "MARCA", 45, 20, T::Texto },
    { "MODELO", 65, 20, T::Texto },
    { "COO_DAV", 85, 9, T::Inteiro },
    { "NUMERO_DAV", 94, 13, T::Texto },
    { "DATA", 107, 8, T::Data },
    { "TITULO", 115, 30, T::Texto },
    { "VALOR_TOTAL", 145, 8, T::Valor },
    { "COO", 153, 9, T::Inteiro },
    { "SEQUENCIA_ECF", 162, 3, T::Digitos },
    { "CLIENTE", 165, 40, T::Texto },
    { "CNPJCPF", 205, 14, T::Digitos },
};
static_assert(CobreLinha(kRegistroD2, 218));

// NUMERO_DAV and DATA repeat those of the D2 line and are what ties an item to its document.
// DECIMAIS is one field of two columns that takes both decimal codes together, where S3 and R05
// have a field for each.
constexpr TCampoFixo kRegistroD3[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "NUMERO_DAV", 3, 13, T::Digitos },
    { "DATA", 16, 8, T::Data },
    { "ITEM", 24, 3, T::Inteiro },
    { "CODIGO", 27, 14, T::Texto },
    { "DESCRICAO", 41, 100, T::Texto },
    { "QUANTIDADE", 141, 7, T::Quantidade },
    { "UNIDADE", 148, 3, T::Texto },
    { "VALOR_UNITARIO", 151, 8, T::Valor },
    { "DESCONTO", 159, 8, T::Valor },
    { "ACRESCIMO", 167, 8, T::Valor },
    { "VALOR_TOTAL", 175, 14, T::Valor },
    { "SITUACAO", 189, 1, T::Texto },
    { "ALIQUOTA", 190, 4, T::Valor },
    { "CANCELADO", 194, 1, T::Texto },
    { "DECIMAIS", 195, 2, T::Codigo },
};
static_assert(CobreLinha(kRegistroD3, 196));

constexpr TCampoFixo kRegistroB2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "BOMBA", 17, 3, T::Texto },
    { "BICO", 20, 3, T::Texto },
    { "DATA", 23, 8, T::Data },
    { "HORA", 31, 6, T::Hora },
    { "MOTIVO", 37, 50, T::Texto },
    { "CNPJ_EMPRESA_TECNICO", 87, 14, T::Digitos },
    { "CPF_TECNICO", 101, 11, T::Digitos },
    { "LACRE_RETIRADO", 112, 15, T::Texto },
    { "LACRE_APLICADO", 127, 15, T::Texto },
    { "ENCERRANTE_ANTES", 142, 15, T::Quantidade },
    { "ENCERRANTE_DEPOIS", 157, 15, T::Quantidade },
};
static_assert(CobreLinha(kRegistroB2, 171));

// TANQUE, BOMBA and BICO are whole numbers here, while B2 writes pump and nozzle as text. The four
// fields from SERIAL to COO describe a coupon and are filled just for a fuelling with status 4;
// NOTA_FISCAL and LITROS are written for all of them.
constexpr TCampoFixo kRegistroC2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "PRODUTO", 17, 15, T::Texto },
    { "TANQUE", 32, 3, T::InteiroEsquerda },
    { "BOMBA", 35, 3, T::InteiroEsquerda },
    { "BICO", 38, 3, T::InteiroEsquerda },
    { "COMBUSTIVEL", 41, 20, T::Texto },
    { "DATA", 61, 8, T::Data },
    { "HORA", 69, 6, T::Hora },
    { "ENCERRANTE_INICIAL", 75, 15, T::Quantidade },
    { "ENCERRANTE_FINAL", 90, 15, T::Quantidade },
    { "STATUS", 105, 10, T::Texto },
    { "SERIAL", 115, 20, T::Texto },
    { "DATA_CUPOM", 135, 8, T::Data },
    { "HORA_CUPOM", 143, 6, T::Hora },
    { "COO", 149, 9, T::Inteiro },
    { "NOTA_FISCAL", 158, 6, T::Inteiro },
    { "LITROS", 164, 10, T::Quantidade },
};
static_assert(CobreLinha(kRegistroC2, 173));

constexpr TCampoFixo kRegistroS2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "DATA", 17, 8, T::Data },
    { "HORA", 25, 6, T::Hora },
    { "MESA", 31, 13, T::Digitos },
    { "VALOR", 44, 13, T::Valor },
    { "COO", 57, 9, T::Inteiro },
    { "SERIAL", 66, 20, T::Texto },
};
static_assert(CobreLinha(kRegistroS2, 85));

// The first five fields repeat the CNPJ, date, time and table number of the S2 line in the same
// columns, which is how an item is matched to its table.
constexpr TCampoFixo kRegistroS3[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "DATA", 17, 8, T::Data },
    { "HORA", 25, 6, T::Hora },
    { "MESA", 31, 13, T::Digitos },
    { "CODIGO", 44, 14, T::Texto },
    { "DESCRICAO", 58, 100, T::Texto },
    { "QUANTIDADE", 158, 7, T::Quantidade },
    { "UNIDADE", 165, 3, T::Texto },
    { "PRECO", 168, 8, T::Valor },
    { "DECIMAIS_QUANTIDADE", 176, 1, T::Codigo },
    { "DECIMAIS_PRECO", 177, 1, T::Codigo },
};
static_assert(CobreLinha(kRegistroS3, 177));

// The name is looked up on each call, so the loops over many rows fetch their fields once and keep
// the pointers. The pointer refers to a field of the dataset and must not outlive it.
TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// The day alone: the period's ends compare with midnight of each day.
TDateTime Dia(TDateTime data)
{
    // A date-time counts days, with the time of day as the fraction, so the floor drops the time:
    // 45000.75 (18:00) becomes 45000.
    return TDateTime(std::floor(data.Value()));
}

// A work query on the main connection, closed and freed when it goes.
std::unique_ptr<TSQLQuery> Consulta(const QStringList& sql)
{
    // The query comes back with its text set but not run. The caller sets the parameters first and
    // then calls Open or ForEachRow.
    auto q = std::make_unique<TSQLQuery>();
    q->SetSQLConnection(gConexao);
    q->SQL() = sql;
    return q;
}

// Both ends lose their time of day, so the upper end is the midnight at which the last day begins.
// A row of the last day is inside the period when its stored value carries no time. The names must
// match the placeholders of the query, which are not spelled alike in all of them (pDatai,
// pdatai).
void Periodo(TSQLQuery* q, const char* inicio, const char* fim, TDateTime pDatai, TDateTime pDataf)
{
    q->ParamByName(QLatin1String(inicio))->SetAsDateTime(Dia(pDatai));
    q->ParamByName(QLatin1String(fim))->SetAsDateTime(Dia(pDataf));
}

// The stamp check of the current row of a "select *" of its table: the same comparison
// the per-row check makes, done on rows already read, so a file of thousands of rows
// reads each table once.
bool CarimboConfere(TDataSet* dados, TField* md5)
{
    // A row without a stamp counts as not matching, even if nothing in it was changed.
    // GeraMD5Registro works on the current row of the dataset, so the query must bring the table's
    // own columns complete and the call must come before the next row is fetched.
    const QString gravado = Trim(md5->AsString());
    return !gravado.isEmpty() && gravado == Trim(GeraMD5Registro(dados));
}

// What the records read of a product, with the result of its stamp check.
struct TProdutoPAF {
    QString ean13;
    QString descricao;
    QString unidade;
    // The codes as the writers treat them: 0 gives the letter I, 1 gives F, 3 gives N, and 2 and 4
    // are the ones that carry a rate. R05 tells these two apart by the letters T and S, while P2
    // and D3 write T for both.
    int tributacao = 0;
    double aliquota = 0;
    double preco = 0;
    // The stock kept on the product row itself; E2 falls back on it when the company has no stock
    // row for the product.
    double estoque = 0;
    bool confere = false;
};

// Every product in the order the database gives them, read once for the whole writer.
struct TProdutosPAF {
    // The hash serves the lookups by id but has no order of its own, so the ids are also kept in a
    // vector in the order they were read, and P2 and E2 list them from there.
    QHash<int, TProdutoPAF> porId;
    std::vector<int> ordem;

    // Gives nullptr for an id that is not in the table: P2 and E2 then skip the product, while D3
    // and R05 still write the item, with an empty unit. The pointer goes into the hash, so it
    // holds as long as the hash lives and is not changed.
    const TProdutoPAF* Busca(int id) const
    {
        const auto it = porId.constFind(id);
        return it == porId.constEnd() ? nullptr : &it.value();
    }
};

// Reads the whole table without a filter. It needs "select *" because CarimboConfere hashes the
// row it stands on, so a shorter column list would make the stamps fail to match. Each writer that
// needs products calls this for itself and drops the result at its end.
TProdutosPAF LeProdutos()
{
    TProdutosPAF p;
    const auto q = Consulta({ QStringLiteral("select * from produtos") });
    q->Open();
    TField* id = Campo(q.get(), "ID");
    TField* ean = Campo(q.get(), "EAN13");
    TField* descricao = Campo(q.get(), "DESCRICAO");
    TField* unidade = Campo(q.get(), "UNIDADE");
    TField* tributacao = Campo(q.get(), "TRIBUTACAO");
    TField* aliquota = Campo(q.get(), "ALIQUOTA_ICMS");
    TField* preco = Campo(q.get(), "PRECO_VENDA");
    TField* estoque = Campo(q.get(), "ESTOQUE");
    TField* md5 = Campo(q.get(), "MD5REGISTRO");
    p.porId.reserve(q->RecordCount());
    p.ordem.reserve(q->RecordCount());
    for (; !q->Eof(); q->Next()) {
        TProdutoPAF r;
        r.ean13 = ean->AsString();
        r.descricao = descricao->AsString();
        r.unidade = unidade->AsString();
        r.tributacao = tributacao->AsInteger();
        r.aliquota = aliquota->AsFloat();
        r.preco = preco->AsFloat();
        r.estoque = estoque->AsFloat();
        r.confere = CarimboConfere(q.get(), md5);
        p.porId.insert(id->AsInteger(), r);
        p.ordem.push_back(id->AsInteger());
    }
    return p;
}

// The products of P2 and E2: every product, or each product of the items of the
// period's confirmed orders of the company once, in the order it is first met (a
// product sold in several items is still one product of the file).
std::vector<int> ProdutosDoPeriodo(
    const TProdutosPAF& produtos, TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto)
{
    // Without the movement filter the dates play no part: products that were never sold are listed
    // too.
    if (!ApenasProdMovto)
        return produtos.ordem;
    // The inner join with produtos drops the items whose product no longer exists, so the ids
    // found here are ones that the product table had. An order counts by its delivery date and not
    // by its order date.
    const auto q = Consulta({
        QStringLiteral("select i.idproduto from pedido n"),
        QStringLiteral("inner join pedido_itens i on n.id = i.idpedido"),
        QStringLiteral("inner join produtos p on i.idproduto = p.id"),
        QStringLiteral("where n.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and n.idempresa = :pIDEmpresa"),
        QStringLiteral("and n.confirmada = 'S'"),
    });
    Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
    q->ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    q->Open();
    std::vector<int> ids;
    // The set answers whether an id was already met and the vector keeps the order: items of
    // products 7, 3 and 7 give 7 and 3.
    QSet<int> vistos;
    for (TField* id = Campo(q.get(), "IDPRODUTO"); !q->Eof(); q->Next()) {
        const int v = id->AsInteger();
        if (!vistos.contains(v)) {
            vistos.insert(v);
            ids.push_back(v);
        }
    }
    return ids;
}

// The company's day stock of each product that has a stock row (the first the
// database gives when there are several).
QHash<int, double> EstoqueDoDia()
{
    const auto q = Consulta({ QStringLiteral("select e.idproduto, e.estoque_dia from estoque e"),
        QStringLiteral("where e.idempresa = :pIDEmpresa") });
    q->ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    q->Open();
    QHash<int, double> estoque;
    TField* id = Campo(q.get(), "IDPRODUTO");
    TField* dia = Campo(q.get(), "ESTOQUE_DIA");
    // The test comes first because insert would replace the value already there: rows of 10 and
    // then 4 for one product must leave 10.
    for (; !q->Eof(); q->Next())
        if (!estoque.contains(id->AsInteger()))
            estoque.insert(id->AsInteger(), dia->AsFloat());
    return estoque;
}

// The situation letter of a product's taxation as P2 and D3 write it.
QString LetraTributacao(int tributacao)
{
    // The default covers the codes 2 and 4, but also any unknown code. P2 filters the unknown ones
    // out before it calls; D3 does not, and it passes 0 for an item whose product is gone, which
    // gives I.
    switch (tributacao) {
    case 0:
        return QStringLiteral("I");
    case 1:
        return QStringLiteral("F");
    case 3:
        return QStringLiteral("N");
    default:
        return QStringLiteral("T");
    }
}

// One item of an order as D3 writes it.
struct TItemPAF {
    // The members are filled by position in LeItensDocumentos and in ParaCadaItemCupom, so their
    // order is part of the contract. Swapping two of the same type, such as desconto and
    // acrescimo, would still compile and would exchange the columns in D3 and R05.
    int numItem = 0;
    QString ean13;
    QString descricao;
    double quantidade = 0;
    double valor = 0;
    double desconto = 0;
    double acrescimo = 0;
    double valorTotal = 0;
    QString cancelado;
    int idProduto = 0;
    bool confere = false;
};

// One order of the DAV and NFC-e sections.
struct TDocumentoPAF {
    // Filled by position in LeDocumentos, so the order of the members must follow the list there.
    // The number comes from numdav or from numero_doc, depending on the section being written.
    int id = 0;
    TDateTime data;
    double valorTotal = 0;
    int coo = 0;
    QString numero;
    QString cliente;
    QString cnpjcpf;
    bool confere = false;
};

// The filter shared by the documents and their items: the period, confirmed and not
// cancelled orders of the kind (`tipo` compared with :pTipo), with a number that is
// neither null nor empty.
QStringList FiltroDocumentos(const QString& coluna, const QString& tipo)
{
    // The two column names are put into the text of the query and come from the constants of the
    // two callers further down; the values go in as parameters. Every condition names the table
    // pedido, so a query that uses the filter must have pedido in it under that name and not under
    // an alias.
    return { QStringLiteral("where pedido.data_pedido between :pdatai and :pdataf"),
        QStringLiteral("and pedido.confirmada = :pConfirmada"),
        QStringLiteral("and pedido.cancelado = :pCancelado"),
        QStringLiteral("and pedido.%1 = :pTipo").arg(tipo),
        QStringLiteral("and (pedido.%1 is not null and pedido.%1 <> '')").arg(coluna) };
}

// Fills all the placeholders of FiltroDocumentos and must be kept in step with it. Documents and
// items both pass through here, so the two queries cannot end up with different periods or kinds.
void ParametrosDocumentos(
    TSQLQuery* q, const QString& valorTipo, TDateTime pDatai, TDateTime pDataf)
{
    Periodo(q, "pdatai", "pdataf", pDatai, pDataf);
    q->ParamByName(QStringLiteral("pConfirmada"))->SetAsString(QStringLiteral("S"));
    q->ParamByName(QStringLiteral("pCancelado"))->SetAsString(QStringLiteral("N"));
    q->ParamByName(QStringLiteral("pTipo"))->SetAsString(valorTipo);
}

std::vector<TDocumentoPAF> LeDocumentos(const QString& coluna, const QString& tipo,
    const QString& valorTipo, TDateTime pDatai, TDateTime pDataf)
{
    // Every column, so that the same rows give the stamp check.
    QStringList sql { QStringLiteral("select * from pedido") };
    // The list is sorted by the document number, and both the D2 lines and the groups of D3 lines
    // follow this order.
    sql << FiltroDocumentos(coluna, tipo) << QStringLiteral("order by pedido.") + coluna;
    const auto q = Consulta(sql);
    ParametrosDocumentos(q.get(), valorTipo, pDatai, pDataf);
    std::vector<TDocumentoPAF> docs;
    TField *id = nullptr, *data = nullptr, *total = nullptr, *coo = nullptr, *numero = nullptr,
           *cliente = nullptr, *cnpjcpf = nullptr, *md5 = nullptr;
    // The query is not opened before this call, so the fields cannot be fetched ahead of it; they
    // are looked up on the first row and reused for the rest. The null id pointer marks that first
    // row. The other ForEachRow blocks of the module work the same way.
    q->ForEachRow([&] {
        if (!id) {
            id = Campo(q.get(), "ID");
            data = Campo(q.get(), "DATA_PEDIDO");
            total = Campo(q.get(), "VALOR_TOTAL");
            coo = Campo(q.get(), "COO");
            numero = q->FieldByName(coluna);
            cliente = Campo(q.get(), "CLIENTE");
            cnpjcpf = Campo(q.get(), "CNPJCPF");
            md5 = Campo(q.get(), "MD5REGISTRO");
        }
        docs.push_back({ id->AsInteger(), data->AsDateTime(), total->AsFloat(), coo->AsInteger(),
            numero->AsString(), cliente->AsString(), cnpjcpf->AsString(),
            CarimboConfere(q.get(), md5) });
        return true;
    });
    return docs;
}

// The items of the same documents, per order in the order the database gives them.
QHash<int, std::vector<TItemPAF>> LeItensDocumentos(const QString& coluna, const QString& tipo,
    const QString& valorTipo, TDateTime pDatai, TDateTime pDataf)
{
    // Only the columns of pedido_itens are selected although pedido is joined: the stamp is
    // checked over the row as read, and columns of the order would become part of it. The filter
    // has to be the one of LeDocumentos, so that the items found belong to the documents listed.
    QStringList sql { QStringLiteral("select pedido_itens.* from pedido_itens"),
        QStringLiteral("inner join pedido on pedido.id = pedido_itens.idpedido") };
    sql << FiltroDocumentos(coluna, tipo);
    const auto q = Consulta(sql);
    ParametrosDocumentos(q.get(), valorTipo, pDatai, pDataf);
    QHash<int, std::vector<TItemPAF>> itens;
    TField *idPedido = nullptr, *numItem = nullptr, *ean = nullptr, *descricao = nullptr,
           *quantidade = nullptr, *valor = nullptr, *desconto = nullptr, *acrescimo = nullptr,
           *total = nullptr, *cancelado = nullptr, *idProduto = nullptr, *md5 = nullptr;
    q->ForEachRow([&] {
        if (!idPedido) {
            idPedido = Campo(q.get(), "IDPEDIDO");
            numItem = Campo(q.get(), "NUM_ITEM");
            ean = Campo(q.get(), "EAN13");
            descricao = Campo(q.get(), "DESCRICAO");
            quantidade = Campo(q.get(), "QUANTIDADE");
            valor = Campo(q.get(), "VALOR");
            desconto = Campo(q.get(), "DESCONTO");
            acrescimo = Campo(q.get(), "ACRESCIMO");
            total = Campo(q.get(), "VALOR_TOTAL");
            cancelado = Campo(q.get(), "CANCELADO");
            idProduto = Campo(q.get(), "IDPRODUTO");
            md5 = Campo(q.get(), "MD5REGISTRO");
        }
        // The entry of an order is created by its first item, so an order without items has no key
        // at all; the D3 loop relies on that and skips it.
        itens[idPedido->AsInteger()].push_back(
            { numItem->AsInteger(), ean->AsString(), descricao->AsString(), quantidade->AsFloat(),
                valor->AsFloat(), desconto->AsFloat(), acrescimo->AsFloat(), total->AsFloat(),
                cancelado->AsString(), idProduto->AsInteger(), CarimboConfere(q.get(), md5) });
        return true;
    });
    return itens;
}

} // namespace

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------

bool TDmTrevolo::RegistrosECF(
    const QString& fNomeArquivo, TDateTime fDatai, TDateTime fDataf, bool ApenasProdMovto)
{
    // The two calls stand outside the try: when the file cannot be opened there is nothing yet to
    // abandon, and the error goes straight to the caller.
    AssignFile(sArquivo, fNomeArquivo);
    Rewrite(sArquivo);
    try {
        // The order of these calls is the order of the records in the file. CriaRegistroU1 reads
        // the company from CdsEmpresa as it stands, and so do the later writers, so the company
        // must be loaded before RegistrosECF is called; nothing here loads it.
        CriaRegistroU1();
        CriaRegistroA2(fDatai, fDataf);
        CriaRegistroP2(fDatai, fDataf, ApenasProdMovto);
        CriaRegistroE2(fDatai, fDataf, ApenasProdMovto);
        CriaRegistroE3();
        CriaRegistroDAV(fDatai, fDataf);
        CriaRegistroDAVNFCe(fDatai, fDataf);
        // Pump records are written just for a filling station and table records just for a
        // restaurant. CriaRegistroS2 writes the S3 lines as well, which is why there is no
        // separate call for them.
        if (PAFECF->gPosto) {
            CriaRegistroB2(fDatai, fDataf);
            CriaRegistroC2(fDatai, fDataf);
        }
        if (PAFECF->gRestaurante)
            CriaRegistroS2(fDatai, fDataf);
        CriaRegistroR01(fDatai, fDataf);
        CriaRegistroR02R03(fDatai, fDataf);
        CriaRegistroR04R05(fDatai, fDataf);
        CriaRegistroR06(fDatai, fDataf);
        CriaRegistroR07(fDatai, fDataf);
    } catch (...) {
        // A file cut short is never given the name: the previous file stays, and the
        // next file can be named.
        AbandonaArquivo(sArquivo);
        throw;
    }
    // Reached when every writer has finished. The function has no false result: a failure leaves
    // as an exception from the handler above.
    CloseFile(sArquivo);
    return true;
}

// ---------------------------------------------------------------------------
// U1, A2, P2, E2, E3: the company, the day totals, the products and their stock
// ---------------------------------------------------------------------------

void TDmTrevolo::CriaRegistroU1()
{
    TDataSet* e = CdsEmpresa.get();
    TLinhaFixa r(QStringLiteral("U1"), kRegistroU1);
    r.Codigo(QStringLiteral("U1"))
        .Digitos(Campo(e, "CNPJ_CPF")->AsString())
        .Texto(Campo(e, "INSCRICAO_RG")->AsString())
        .Texto(Campo(e, "INSC_MUNIC")->AsString())
        .Texto(Campo(e, "RAZAO_SOCIAL")->AsString());
    Writeln(sArquivo, r.Linha());
}

void TDmTrevolo::CriaRegistroA2(TDateTime pDatai, TDateTime pDataf)
{
    // The rows come as "select *" because the stamp of each is checked, and in the order the
    // database gives them.
    const auto q = Consulta({ QStringLiteral("select * from paf_registro_a2 x "),
        QStringLiteral("where x.data_movimento between :pDatai and :pDataf") });
    Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
    q->Open();
    TField* data = Campo(q.get(), "DATA_MOVIMENTO");
    TField* descricao = Campo(q.get(), "DESCRICAO");
    TField* tipo = Campo(q.get(), "COD_TIPO");
    TField* valor = Campo(q.get(), "VALOR");
    TField* md5 = Campo(q.get(), "MD5REGISTRO");
    for (; !q->Eof(); q->Next()) {
        // TIPO_DOCUMENTO has width 0 in the table, and VALOR is declared at the same column 36.
        // The digits of the code therefore push the amount to the right: with a one-digit code it
        // begins at 37, with two digits at 38. That is why this table has no length check. The
        // result of the stamp check goes with the payment name.
        TLinhaFixa r(QStringLiteral("A2"), kRegistroA2);
        r.Codigo(QStringLiteral("A2"))
            .Data(data->AsDateTime())
            .Texto(descricao->AsString(), CarimboConfere(q.get(), md5))
            .Livre(tipo->AsInteger())
            .Valor(valor->AsFloat());
        Writeln(sArquivo, r.Linha());
    }
}

void TDmTrevolo::CriaRegistroP2(TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto)
{
    const TProdutosPAF produtos = LeProdutos();
    const QString cnpj = Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString();
    // The ids come either from the product list or from the items sold. Both may be looked up in
    // the same set of products, and an id that is not in it is passed over instead of giving a
    // line without a name.
    for (int id : ProdutosDoPeriodo(produtos, pDatai, pDataf, ApenasProdMovto)) {
        const TProdutoPAF* p = produtos.Busca(id);
        if (!p)
            continue;
        // A taxation code the file does not know has no letter and no rate: a blank
        // situation and zeros keep the line whole and say nothing false.
        const bool conhecida = p->tributacao >= 0 && p->tributacao <= 4;
        // A rate left on a product that is not taxed must not reach the file: a product with code
        // 3 and a stored rate of 18 is written with N and 0, one with code 2 and the same rate
        // with T and 18.
        const bool tributada = p->tributacao == 2 || p->tributacao == 4;
        // The line is built field by field in the order of kRegistroP2. The result of the stamp
        // check is handed over with the unit, here and in E2, so an altered product shows up in
        // that one field and the rest stays readable.
        TLinhaFixa r(QStringLiteral("P2"), kRegistroP2);
        r.Codigo(QStringLiteral("P2"))
            .Digitos(cnpj)
            .Texto(p->ean13)
            .Texto(p->descricao)
            .Texto(p->unidade, p->confere)
            .Codigo(QStringLiteral("T"))
            .Codigo(QStringLiteral("T"))
            .Texto(conhecida ? LetraTributacao(p->tributacao) : QString())
            .Valor(tributada ? p->aliquota : 0)
            .Valor(p->preco);
        Writeln(sArquivo, r.Linha());
    }
}

void TDmTrevolo::CriaRegistroE2(TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto)
{
    const TProdutosPAF produtos = LeProdutos();
    std::vector<int> ids;
    // A list of products already open in CdsListaEstoque takes precedence: the period and
    // ApenasProdMovto are then not looked at. A closed or empty list means that no choice was
    // made, and the selection is the one of P2.
    TClientDataSet* lista = DmAuxiliar->CdsListaEstoque.get();
    if (lista->Active() && !lista->IsEmpty()) {
        // The ids are taken as they are listed, without removing repeats, so a product listed
        // twice gives two lines. The loop leaves the shared dataset at its end.
        for (lista->First(); !lista->Eof(); lista->Next())
            ids.push_back(Campo(lista, "IDPRODUTO")->AsInteger());
    } else {
        ids = ProdutosDoPeriodo(produtos, pDatai, pDataf, ApenasProdMovto);
    }
    const QHash<int, double> estoqueDia = EstoqueDoDia();
    const QString cnpj = Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString();
    for (int id : ids) {
        const TProdutoPAF* p = produtos.Busca(id);
        if (!p)
            continue;
        // The fallback applies when the product has no stock row, not when the row says 0. A day
        // stock of 0 with 12 on the product row gives 0; with no stock row the result is 12.
        const double quantidade = estoqueDia.value(id, p->estoque);
        TLinhaFixa r(QStringLiteral("E2"), kRegistroE2);
        // A stock of -3.5 is written as the sign - and the quantity 3.5. Zero is not above zero,
        // so it also takes the minus sign.
        r.Codigo(QStringLiteral("E2"))
            .Digitos(cnpj)
            .Texto(p->ean13)
            .Texto(p->descricao)
            .Texto(p->unidade, p->confere)
            .Codigo(quantidade > 0 ? QStringLiteral("+") : QStringLiteral("-"))
            .Quantidade(std::fabs(quantidade));
        Writeln(sArquivo, r.Linha());
    }
}

void TDmTrevolo::CriaRegistroE3()
{
    // Dados_PDV loads the register into CdsPDV, which is read below. Without such a register there
    // is no printer to name, and the file simply has no E3 line.
    if (!Dados_PDV(PAFECF->gCaixa))
        return;
    Dados_DadosTecnicos();
    TDataSet* pdv = CdsPDV.get();
    TDataSet* t = CdsDadosTecnicos.get();
    // The stored letter may be longer than the single column of LETRA, so its first character is
    // taken; a blank one becomes a space so that the field is still passed a character.
    const QString letra = Campo(pdv, "LETRA_ADD")->AsString();
    TLinhaFixa r(QStringLiteral("E3"), kRegistroE3);
    r.Codigo(QStringLiteral("E3"))
        .Texto(Campo(pdv, "SERIAL_ECF")->AsString())
        .Texto(letra.trimmed().isEmpty() ? QStringLiteral(" ") : letra.left(1))
        .Texto(Campo(pdv, "TIPO_ECF")->AsString())
        .Texto(Campo(pdv, "MARCA_ECF")->AsString())
        .Texto(Campo(pdv, "MODELO_ECF")->AsString())
        .Data(Campo(t, "DATA_ESTOQUE")->AsDateTime())
        .Hora(Campo(t, "HORA_ESTOQUE")->AsDateTime());
    Writeln(sArquivo, r.Linha());
}

// ---------------------------------------------------------------------------
// D2, D3: the pre-sale documents and the NFC-e reported as such
// ---------------------------------------------------------------------------

namespace {

// What differs between the DAV and the NFC-e sections of D2/D3.
struct TSecaoDAV {
    // Beyond the query, this flag decides which printer serial is written, which of the two COO
    // fields is filled, how far the number is padded and whether the item stamps are used.
    bool nfce;
    QString coluna; // the document number
    QString tipo; // the column that tells the kind
    QString valorTipo;
};

} // namespace

// Writes both record families in two passes: first the D2 line of every document, then the D3
// lines of their items in the same order of documents. Both kinds of document share the code, and
// the differences between them hang on secao.
static void EscreveDocumentosDAV(TDmTrevolo& dm, const TSecaoDAV& secao, TDateTime pDatai,
    TDateTime pDataf, const QString& cnpjEmpresa)
{
    TFuncoesPAF& paf = *dm.PAFECF;
    // The printer identity is read into the fields of paf, which the lines below use. The NFC-e
    // section loads it before it knows whether there are documents; the DAV section does so after
    // the check for an empty list, so without a DAV the loaded identity stays as it was.
    if (secao.nfce)
        dm.RetornaDadosImpressora(paf.gCaixa);
    const std::vector<TDocumentoPAF> docs
        = LeDocumentos(secao.coluna, secao.tipo, secao.valorTipo, pDatai, pDataf);
    if (docs.empty())
        return;
    if (!secao.nfce)
        dm.RetornaDadosImpressora(paf.gCaixa);

    for (const TDocumentoPAF& d : docs) {
        // An order with COO 0 never had a coupon, so the five printer fields of its D2 line are
        // left empty. The five Vazio calls are needed all the same: each one takes the place of a
        // field, and the next value would otherwise land in the wrong column.
        const bool comCupom = d.coo >= 1;
        TLinhaFixa r(QStringLiteral("D2"), kRegistroD2);
        r.Codigo(QStringLiteral("D2")).Digitos(cnpjEmpresa);
        if (!comCupom) {
            r.Vazio().Vazio().Vazio().Vazio().Vazio();
        } else if (secao.nfce) {
            r.Texto(paf.pSerial)
                .Texto(paf.pLetraMFAds.trimmed().isEmpty() ? QStringLiteral(" ") : paf.pLetraMFAds)
                .Texto(paf.pTipoECF)
                .Texto(paf.pMarcaECF)
                .Texto(paf.pModeloECF, d.confere);
        } else {
            // A DAV names the serial in gSerial and a fixed blank letter, while an NFC-e takes
            // both from the identity that was loaded. Type, brand and model come from the same
            // place in both cases.
            r.Texto(paf.gSerial)
                .Texto(QStringLiteral(" "))
                .Texto(paf.pTipoECF)
                .Texto(paf.pMarcaECF)
                .Texto(paf.pModeloECF, d.confere);
        }
        // With COO 123, an NFC-e writes 123 in COO_DAV, then 0 in COO and "0" as the register; a
        // DAV writes 0 in COO_DAV, then 123 and the register's code. The number is padded to 6 or
        // to 10 digits: 42 becomes 000042 for an NFC-e and 0000000042 for a DAV.
        r.Inteiro(secao.nfce && comCupom ? d.coo : 0)
            .Texto(CompletaZerosEsquerda(d.numero, secao.nfce ? 6 : 10))
            .Data(d.data)
            .Texto(secao.nfce ? QStringLiteral("DANFE NFC-e") : QStringLiteral("PEDIDO"))
            .Valor(d.valorTotal)
            .Inteiro(!secao.nfce && comCupom ? d.coo : 0)
            .Digitos(!secao.nfce && comCupom ? paf.gCaixa : QStringLiteral("0"))
            .Texto(d.cliente)
            .Digitos(d.cnpjcpf);
        Writeln(dm.sArquivo, r.Linha());
    }

    // The items, read once for every document; each product once for every item.
    const QHash<int, std::vector<TItemPAF>> itens
        = LeItensDocumentos(secao.coluna, secao.tipo, secao.valorTipo, pDatai, pDataf);
    const TProdutosPAF produtos = LeProdutos();
    for (const TDocumentoPAF& d : docs) {
        // A document without items keeps its D2 line and has no D3 line.
        const auto it = itens.constFind(d.id);
        if (it == itens.constEnd())
            continue;
        for (const TItemPAF& i : it.value()) {
            const TProdutoPAF* p = produtos.Busca(i.idProduto);
            // An item whose product is gone is treated as code 0, so it is written with I, no rate
            // and an empty unit. This also keeps p from being read when it is null, because code 0
            // already rules the rate out.
            const int tributacao = p ? p->tributacao : 0;
            const bool aliquota = tributacao != 0 && tributacao != 1 && tributacao != 3;
            // Unit and taxation come from the product as it is today, while the code, description
            // and values are those stored with the item. For an NFC-e the stamp of the item is not
            // consulted. The final "32" joins the two decimal codes that S3 and R05 write apart, 3
            // for the quantity and 2 for the price.
            TLinhaFixa r(QStringLiteral("D3"), kRegistroD3);
            r.Codigo(QStringLiteral("D3"))
                .Digitos(d.numero)
                .Data(d.data)
                .Inteiro(i.numItem)
                .Texto(CompletaZerosEsquerda(i.ean13, 6))
                .Texto(i.descricao, secao.nfce || i.confere)
                .Quantidade(i.quantidade)
                .Texto(p ? p->unidade : QString())
                .Valor(i.valor)
                .Valor(i.desconto)
                .Valor(i.acrescimo)
                .Valor(i.valorTotal)
                .Texto(LetraTributacao(tributacao))
                .Valor(aliquota && p ? p->aliquota : 0)
                .Texto(i.cancelado)
                .Codigo(QStringLiteral("32"));
            Writeln(dm.sArquivo, r.Linha());
        }
    }
}

// A DAV is an order with 'S' in the column dav and a number in numdav. The braces fill TSecaoDAV
// by position: the flag, the number column, the kind column and its value.
void TDmTrevolo::CriaRegistroDAV(TDateTime pDatai, TDateTime pDataf)
{
    EscreveDocumentosDAV(*this,
        { false, QStringLiteral("numdav"), QStringLiteral("dav"), QStringLiteral("S") }, pDatai,
        pDataf, Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString());
}

// An NFC-e is an order with modelo 65 and a number in numero_doc. The two filters do not exclude
// each other, so an order that meets both is listed in both sections.
void TDmTrevolo::CriaRegistroDAVNFCe(TDateTime pDatai, TDateTime pDataf)
{
    EscreveDocumentosDAV(*this,
        { true, QStringLiteral("numero_doc"), QStringLiteral("modelo"), QStringLiteral("65") },
        pDatai, pDataf, Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString());
}

// ---------------------------------------------------------------------------
// B2, C2: pump interventions and fuelings
// ---------------------------------------------------------------------------

namespace {

// A code kept as text that must be a whole number (a nozzle, an invoice number); an
// empty one counts as 0, anything else that is not a number raises.
int NumeroDeTexto(TField* campo)
{
    // " 07 " gives 7 and an empty text gives 0. A text such as "A1" raises, and in C2 that error
    // passes through RegistrosECF, which abandons the whole file.
    const QString texto = Trim(campo->AsString());
    return texto.isEmpty() ? 0 : StrToInt(texto);
}

// A status outside 1 to 4 gives an empty text instead of an error, so the fuelling is still
// listed. Status 4 is also the one for which CriaRegistroC2 writes the coupon fields.
QString SituacaoAbastecimento(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("PENDENTE");
    case 2:
        return QStringLiteral("AFERICAO");
    case 3:
        return QStringLiteral("EMITIDO NF");
    case 4:
        return QStringLiteral("EMITIDO CF");
    default:
        return QString();
    }
}

} // namespace

void TDmTrevolo::CriaRegistroB2(TDateTime pDatai, TDateTime pDataf)
{
    // The conditions tie each intervention to its nozzle and the nozzle to its pump, so an
    // intervention whose nozzle or pump is no longer registered is left out. C2 uses outer joins
    // and keeps such rows.
    const auto q
        = Consulta({ QStringLiteral("select bo.bomba_numero,bi.bico_concentrador, p.data,"),
            QStringLiteral("p.hora,p.motivo,p.cnpj,p.cpf,p.num_lacre_out,"),
            QStringLiteral("p.num_lacre_in,p.encerrante_out,p.encerrante_in"),
            QStringLiteral("from placas_abastec p, bombas_abastec bo, bicos_abastec bi"),
            QStringLiteral("where p.id_bico = bi.id"), QStringLiteral("and bi.id_bomba = bo.id"),
            QStringLiteral("and p.data between :pDatai and :pDataf") });
    Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
    q->Open();
    const QString cnpj = Trim(Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString());
    for (; !q->Eof(); q->Next()) {
        TDataSet* d = q.get();
        // The reason is cut to 49 characters, one less than the width of its field. The meter
        // reading noted with the removed seal goes before the one noted with the applied seal, in
        // the order of kRegistroB2.
        TLinhaFixa r(QStringLiteral("B2"), kRegistroB2);
        r.Codigo(QStringLiteral("B2"))
            .Digitos(cnpj)
            .Texto(Campo(d, "BOMBA_NUMERO")->AsString())
            .Texto(Campo(d, "BICO_CONCENTRADOR")->AsString())
            .Data(Campo(d, "DATA")->AsDateTime())
            .Hora(Campo(d, "HORA")->AsDateTime())
            .Texto(Campo(d, "MOTIVO")->AsString().left(49))
            .Digitos(Trim(Campo(d, "CNPJ")->AsString()))
            .Digitos(Trim(Campo(d, "CPF")->AsString()))
            .Texto(Campo(d, "NUM_LACRE_OUT")->AsString())
            .Texto(Campo(d, "NUM_LACRE_IN")->AsString())
            .Quantidade(Campo(d, "ENCERRANTE_OUT")->AsFloat())
            .Quantidade(Campo(d, "ENCERRANTE_IN")->AsFloat());
        Writeln(sArquivo, r.Linha());
    }
}

void TDmTrevolo::CriaRegistroC2(TDateTime pDatai, TDateTime pDataf)
{
    // The stamp checks of the period's fuelings, from one read of their rows.
    QSet<int> conferem;
    {
        // The check needs complete rows of abastecimentos, and the main query below selects chosen
        // columns from four tables, so the rows are read apart and just the ids that match are
        // kept. The period must be the same in both queries: a fuelling missing from this one
        // would count as altered.
        const auto s = Consulta({ QStringLiteral("select * from abastecimentos a"),
            QStringLiteral("where a.data_abast >= :pDatai"),
            QStringLiteral("and a.data_abast <= :pDataf") });
        Periodo(s.get(), "pDatai", "pDataf", pDatai, pDataf);
        s->Open();
        TField* id = Campo(s.get(), "ID");
        TField* md5 = Campo(s.get(), "MD5REGISTRO");
        for (; !s->Eof(); s->Next())
            if (CarimboConfere(s.get(), md5))
                conferem.insert(id->AsInteger());
    }

    // The outer joins keep a fuelling whose nozzle, tank or pump is not registered. The nozzle is
    // matched by its code and not by an id, so the code must be unique among the nozzles; a code
    // held by two of them would list the fuelling twice.
    const auto q
        = Consulta({ QStringLiteral("select a.id,a.idproduto,t.tanque_numero,bo.bomba_numero,"),
            QStringLiteral("bi.bico_concentrador,a.descricao,a.data,a.notafiscal_num,"),
            QStringLiteral("a.hora,a.encerrante,a.litros,a.status_abastec,a.numserieecf,"),
            QStringLiteral("a.data_emissao,a.hora_emissao,a.coo_cupom,a.data_abast,a.hora_abastec"),
            QStringLiteral("from abastecimentos a"),
            QStringLiteral("left outer join bicos_abastec bi on bi.bico_concentrador = a.num_bico"),
            QStringLiteral("left outer join tanques_abastec t on bi.id_tanque = t.id"),
            QStringLiteral("left outer join bombas_abastec bo on bi.id_bomba = bo.id"),
            QStringLiteral("where a.data_abast >= :pDatai"),
            QStringLiteral("and a.data_abast <= :pDataf") });
    Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
    q->Open();
    const QString cnpj = Trim(Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString());
    for (; !q->Eof(); q->Next()) {
        TDataSet* d = q.get();
        const int status = Campo(d, "STATUS_ABASTEC")->AsInteger();
        const double encerrante = Campo(d, "ENCERRANTE")->AsFloat();
        const double litros = Campo(d, "LITROS")->AsFloat();
        const QString descricao = Campo(d, "DESCRICAO")->AsString();
        const bool confere = conferem.contains(Campo(d, "ID")->AsInteger());
        // The table stores the meter after the fuelling, and the reading before it is derived:
        // 1500.250 with 20.250 litres gives an initial reading of 1480.000. An altered row is
        // marked in the fuel name through CompletaInterrogacao, and either form is cut to 19
        // characters.
        TLinhaFixa r(QStringLiteral("C2"), kRegistroC2);
        r.Codigo(QStringLiteral("C2"))
            .Digitos(cnpj)
            .Texto(Campo(d, "IDPRODUTO")->AsString())
            .InteiroEsquerda(Campo(d, "TANQUE_NUMERO")->AsInteger(), 2)
            .InteiroEsquerda(Campo(d, "BOMBA_NUMERO")->AsInteger(), 2)
            .InteiroEsquerda(NumeroDeTexto(Campo(d, "BICO_CONCENTRADOR")), 2)
            .Texto((confere ? descricao : CompletaInterrogacao(descricao, 20)).left(19))
            .Data(Campo(d, "DATA_ABAST")->AsDateTime())
            .Hora(Campo(d, "HORA_ABASTEC")->AsDateTime())
            .Quantidade(encerrante - litros)
            .Quantidade(encerrante)
            .Texto(SituacaoAbastecimento(status));
        // Both branches pass four fields, from SERIAL to COO, so that the invoice number and the
        // litres that follow stay in their columns. A fuelling with no coupon has the first three
        // empty and a COO of 0.
        if (status == 4) {
            r.Texto(Campo(d, "NUMSERIEECF")->AsString())
                .Data(Campo(d, "DATA_EMISSAO")->AsDateTime())
                .Hora(Campo(d, "HORA_EMISSAO")->AsDateTime())
                .Inteiro(Campo(d, "COO_CUPOM")->AsInteger());
        } else {
            r.Vazio().Vazio().Vazio().Inteiro(0);
        }
        r.Inteiro(NumeroDeTexto(Campo(d, "NOTAFISCAL_NUM"))).Quantidade(litros);
        Writeln(sArquivo, r.Linha());
    }
}

// ---------------------------------------------------------------------------
// S2, S3: the restaurant tables still open and their items
// ---------------------------------------------------------------------------

void TDmTrevolo::CriaRegistroS2(TDateTime pDatai, TDateTime pDataf)
{
    // Status 0 selects the tables that are still open. A table that was closed within the period
    // is not listed, nor are its items.
    const auto q
        = Consulta({ QStringLiteral("select distinct m.id,m.data,m.hora,m.status,m.valor,"),
            QStringLiteral("       m.cer_conferencia,m.numero_mesa,m.coo"),
            QStringLiteral("from mesas_abertas m"), QStringLiteral("where m.data >= :pDatai"),
            QStringLiteral("and m.data <= :pDataf"), QStringLiteral("and m.status = 0") });
    Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
    q->Open();

    struct TMesaPAF {
        int id;
        TDateTime data;
        TDateTime hora;
        QString numero;
    };
    // The tables are kept because the S3 lines come after all the S2 lines and repeat the date,
    // time and number of their table.
    std::vector<TMesaPAF> mesas;
    const QString cnpj = Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString();
    // The serial the connected printer reports, asked once, when a table has a check.
    QString serial;
    // The flag is kept apart from the text because the printer may answer with an empty serial,
    // and testing the text would then ask it again for every table.
    bool serialLido = false;
    for (; !q->Eof(); q->Next()) {
        TDataSet* d = q.get();
        const int coo = Campo(d, "COO")->AsInteger();
        mesas.push_back({ Campo(d, "ID")->AsInteger(), Campo(d, "DATA")->AsDateTime(),
            Campo(d, "HORA")->AsDateTime(), Campo(d, "NUMERO_MESA")->AsString() });
        // The reference points into the vector and could be left dangling by the next push_back,
        // so it must not be used beyond this turn of the loop.
        const TMesaPAF& m = mesas.back();
        TLinhaFixa r(QStringLiteral("S2"), kRegistroS2);
        r.Codigo(QStringLiteral("S2"))
            .Digitos(cnpj)
            .Data(m.data)
            .Hora(m.hora)
            .Digitos(m.numero)
            .Valor(Campo(d, "VALOR")->AsFloat());
        // The printer is contacted just when a table has a check number. A period without such
        // tables can be written with no printer connected; otherwise a printer error reaches
        // RegistrosECF and the file is abandoned.
        if (coo >= 1) {
            if (!serialLido) {
                serial = DmAcBr->ACBrECF1->NumSerie();
                serialLido = true;
            }
            r.Inteiro(coo).Texto(serial);
        } else {
            r.Vazio().Vazio();
        }
        Writeln(sArquivo, r.Linha());
    }

    // One query serves all the tables, with the table id as its parameter. The condition on p.id
    // leaves out an item whose product no longer exists.
    const auto itens = Consulta({ QStringLiteral("select p.ean13,p.descricao,i.quant,"),
        QStringLiteral("       p.unidade,i.preco_unit"),
        QStringLiteral("from mesas_itens i, produtos p"),
        QStringLiteral("where p.id = i.id_produto"), QStringLiteral("and i.id_mesa = :pID") });
    for (const TMesaPAF& m : mesas) {
        // The query still holds the rows of the table before, so it is closed before it gets the
        // next id and is run again.
        itens->Close();
        itens->ParamByName(QStringLiteral("pID"))->SetAsInteger(m.id);
        itens->Open();
        TDataSet* d = itens.get();
        for (; !itens->Eof(); itens->Next()) {
            TLinhaFixa r(QStringLiteral("S3"), kRegistroS3);
            r.Codigo(QStringLiteral("S3"))
                .Digitos(cnpj)
                .Data(m.data)
                .Hora(m.hora)
                .Digitos(m.numero)
                .Texto(Campo(d, "EAN13")->AsString())
                .Texto(Campo(d, "DESCRICAO")->AsString())
                .Quantidade(Campo(d, "QUANT")->AsFloat())
                .Texto(Campo(d, "UNIDADE")->AsString())
                .Valor(Campo(d, "PRECO_UNIT")->AsFloat())
                .Codigo(QStringLiteral("3"))
                .Codigo(QStringLiteral("2"));
            Writeln(sArquivo, r.Linha());
        }
    }
}

// ---------------------------------------------------------------------------
// R01-R07: the fiscal printers' movement
// ---------------------------------------------------------------------------

namespace {

// From here on the record type takes three columns instead of two, so the serial starts at 4. The
// line describes one register's printer, then the company, the developer and the program, and ends
// at 307 + 4 - 1 = 310.
constexpr TCampoFixo kRegistroR01[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "TIPO_ECF", 25, 7, T::Texto },
    { "MARCA", 32, 20, T::Texto },
    { "MODELO", 52, 20, T::Texto },
    { "VERSAO_SB", 72, 10, T::Texto },
    { "DATA_SB", 82, 8, T::Data },
    { "HORA_SB", 90, 6, T::Hora },
    { "CAIXA", 96, 3, T::Texto },
    { "CNPJ", 99, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 113, 14, T::Texto },
    { "CNPJ_DESENVOLVEDOR", 127, 14, T::Digitos },
    { "IE_DESENVOLVEDOR", 141, 14, T::Digitos },
    { "IM_DESENVOLVEDOR", 155, 14, T::Digitos },
    { "DESENVOLVEDOR", 169, 40, T::Texto },
    { "PROGRAMA", 209, 40, T::Texto },
    { "VERSAO", 249, 10, T::Texto },
    { "MD5", 259, 32, T::Texto },
    { "DATA_INICIAL", 291, 8, T::Data },
    { "DATA_FINAL", 299, 8, T::Data },
    { "VERSAO_ER", 307, 4, T::Texto },
};
static_assert(CobreLinha(kRegistroR01, 310));

constexpr TCampoFixo kRegistroR02[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "MODELO", 25, 20, T::Texto },
    { "USUARIO", 45, 2, T::Codigo },
    { "CRZ", 47, 6, T::Inteiro },
    { "COO", 53, 9, T::Inteiro },
    { "CRO", 62, 6, T::Inteiro },
    { "DATA_MOVIMENTO", 68, 8, T::Data },
    { "DATA_EMISSAO", 76, 8, T::Data },
    { "HORA_EMISSAO", 84, 6, T::Hora },
    { "VENDA_BRUTA", 90, 14, T::Valor },
    { "DESCONTO_ISSQN", 104, 1, T::Codigo },
};
static_assert(CobreLinha(kRegistroR02, 104));

constexpr TCampoFixo kRegistroR03[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "MODELO", 25, 20, T::Texto },
    { "USUARIO", 45, 2, T::Codigo },
    { "CRZ", 47, 6, T::Inteiro },
    { "TOTALIZADOR", 53, 7, T::Texto },
    { "VALOR", 60, 13, T::Valor },
};
static_assert(CobreLinha(kRegistroR03, 72));

// CCF comes before COO here, and R05 has them the other way round, COO at 47 and CCF at 56. Both
// are numbers nine columns wide, so neither the compiler nor the length check would notice an
// exchange in the chain of calls.
constexpr TCampoFixo kRegistroR04[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "MODELO", 25, 20, T::Texto },
    { "USUARIO", 45, 2, T::Codigo },
    { "CCF", 47, 9, T::Inteiro },
    { "COO", 56, 9, T::Inteiro },
    { "DATA", 65, 8, T::Data },
    { "SUBTOTAL", 73, 14, T::Valor },
    { "DESCONTO", 87, 13, T::Valor },
    { "TIPO_DESCONTO", 100, 1, T::Texto },
    { "ACRESCIMO", 101, 13, T::Valor },
    { "TIPO_ACRESCIMO", 114, 1, T::Texto },
    { "TOTAL", 115, 14, T::Valor },
    { "CANCELADO", 129, 1, T::Texto },
    { "ACRESCIMO_CANCELADO", 130, 13, T::Valor },
    { "ORDEM", 143, 1, T::Texto },
    { "CLIENTE", 144, 40, T::Texto },
    { "CNPJCPF", 184, 14, T::Digitos },
};
static_assert(CobreLinha(kRegistroR04, 197));

// A model-2 sale note in R04: its number in the CCF place.
constexpr TCampoFixo kRegistroR04Nota[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Brancos },
    { "LETRA", 24, 1, T::Brancos },
    { "MODELO", 25, 20, T::Brancos },
    { "USUARIO", 45, 2, T::Codigo },
    { "CCF", 47, 9, T::Digitos },
    { "COO", 56, 9, T::Inteiro },
    { "DATA", 65, 8, T::Data },
    { "SUBTOTAL", 73, 14, T::Valor },
    { "DESCONTO", 87, 13, T::Valor },
    { "TIPO_DESCONTO", 100, 1, T::Brancos },
    { "ACRESCIMO", 101, 13, T::Valor },
    { "TIPO_ACRESCIMO", 114, 1, T::Brancos },
    { "TOTAL", 115, 14, T::Valor },
    { "CANCELADO", 129, 1, T::Codigo },
    { "ACRESCIMO_CANCELADO", 130, 13, T::Valor },
    { "ORDEM", 143, 1, T::Brancos },
    { "CLIENTE", 144, 40, T::Texto },
    { "CNPJCPF", 184, 14, T::Digitos },
};
// The layout for notes must keep the columns of kRegistroR04, because both produce lines of the
// same type R04. What differs is the kind of some fields: a note has no printer, so the serial,
// letter and model are blanks.
static_assert(CobreLinha(kRegistroR04Nota, 197));

// The longest chain of calls in the module: 25 fields, written in two places, once for coupon
// items and once for note items. A change here has to be made in both, in CriaRegistroR04R05.
constexpr TCampoFixo kRegistroR05[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "MODELO", 25, 20, T::Texto },
    { "USUARIO", 45, 2, T::Codigo },
    { "COO", 47, 9, T::Inteiro },
    { "CCF", 56, 9, T::Digitos },
    { "ITEM", 65, 3, T::Inteiro },
    { "CODIGO", 68, 14, T::Texto },
    { "DESCRICAO", 82, 100, T::Texto },
    { "QUANTIDADE", 182, 7, T::Quantidade },
    { "UNIDADE", 189, 3, T::Texto },
    { "VALOR_UNITARIO", 192, 8, T::Valor },
    { "DESCONTO", 200, 8, T::Valor },
    { "ACRESCIMO", 208, 8, T::Valor },
    { "TOTAL", 216, 14, T::Valor },
    { "TOTALIZADOR", 230, 7, T::Texto },
    { "CANCELADO", 237, 1, T::Texto },
    { "QUANTIDADE_CANCELADA", 238, 7, T::Quantidade },
    { "VALOR_CANCELADO", 245, 13, T::Valor },
    { "ACRESCIMO_CANCELADO", 258, 13, T::Valor },
    { "ARREDONDAMENTO", 271, 1, T::Codigo },
    { "PRODUCAO", 272, 1, T::Codigo },
    { "DECIMAIS_QUANTIDADE", 273, 1, T::Codigo },
    { "DECIMAIS_VALOR", 274, 1, T::Codigo },
};
static_assert(CobreLinha(kRegistroR05, 274));

constexpr TCampoFixo kRegistroR06[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "MODELO", 25, 20, T::Texto },
    { "USUARIO", 45, 2, T::Codigo },
    { "COO", 47, 9, T::Inteiro },
    { "GNF", 56, 6, T::Inteiro },
    { "GRG", 62, 6, T::Inteiro },
    { "CDC", 68, 4, T::Inteiro },
    { "DENOMINACAO", 72, 2, T::Texto },
    { "DATA", 74, 8, T::Data },
    { "HORA", 82, 6, T::Hora },
};
static_assert(CobreLinha(kRegistroR06, 87));

constexpr TCampoFixo kRegistroR07[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "SERIAL", 4, 20, T::Texto },
    { "LETRA", 24, 1, T::Texto },
    { "MODELO", 25, 20, T::Texto },
    { "USUARIO", 45, 2, T::Codigo },
    { "COO", 47, 9, T::Inteiro },
    { "CCF", 56, 9, T::Inteiro },
    { "GNF", 65, 6, T::Inteiro },
    { "MEIO_PAGAMENTO", 71, 15, T::Texto },
    { "VALOR", 86, 13, T::Valor },
    { "ESTORNO", 99, 1, T::Texto },
    { "VALOR_ESTORNADO", 100, 13, T::Valor },
};
static_assert(CobreLinha(kRegistroR07, 112));

// The additional-memory letter: as stored when it is not blank, else a space.
QString Letra(const QString& letra)
{
    // A letter that is not blank passes through uncut, unlike in CriaRegistroE3, which keeps the
    // first character.
    return letra.trimmed().isEmpty() ? QStringLiteral(" ") : letra;
}

// The cash registers in the order the database gives them, read before any printer
// identity is loaded (which reopens the registers' dataset).
QStringList Caixas(TDmTrevolo& dm)
{
    // The codes are copied into a list, so the callers can go through the registers several times
    // and load identities in between without depending on the position of CdsPDVaux.
    QStringList caixas;
    dm.Dados_PDVaux();
    TClientDataSet* pdv = dm.CdsPDVaux.get();
    for (pdv->First(); !pdv->Eof(); pdv->Next())
        caixas << Campo(pdv, "CAIXA")->AsString();
    return caixas;
}

// The model of each printer serial as dados_pdv holds it, asked once per serial; an
// unknown one falls back to the model of the identity loaded at the time of use.
class TModelosECF {
public:
    // An empty answer is remembered too, so an unknown serial costs one query. The fallback itself
    // is not stored: it is read from paf on each call, because the loaded identity changes from
    // one register to the next and the same unknown serial may give another model.
    QString Modelo(const QString& serial, const TFuncoesPAF& paf)
    {
        auto it = m_modelos.constFind(serial);
        if (it == m_modelos.constEnd()) {
            const auto q = Consulta({ QStringLiteral("select d.modelo_ecf from dados_pdv d"),
                QStringLiteral("where d.serial_ecf = ")
                    + ParametroTexto(QStringLiteral("pSerial")) });
            q->ParamByName(QStringLiteral("pSerial"))->SetAsString(serial);
            q->Open();
            // When several registers hold the same serial, the first row the database gives
            // decides the model for all of them.
            it = m_modelos.insert(serial, q->IsEmpty() ? QString() : q->Fields(0)->AsString());
        }
        return it.value().isEmpty() ? paf.pModeloECF : it.value();
    }

private:
    QHash<QString, QString> m_modelos;
};

// A coupon order of R04, R05 and R07.
struct TCupomPAF {
    // Filled by position in ParaCadaCupom; valor, desconto, acrescimo and valorTotal are all
    // double, so a changed order would compile and put the amounts in the wrong columns of R04.
    int id = 0;
    int coo = 0;
    int ccf = 0;
    TDateTime dataEntrega;
    double valor = 0;
    double desconto = 0;
    double acrescimo = 0;
    double valorTotal = 0;
    QString cancelado;
    QString cliente;
    QString cnpjcpf;
    bool confere = false;
};

// Each coupon of the query, as the engine hands it over.
void ParaCadaCupom(TSQLQuery* q, const std::function<void(const TCupomPAF&)>& cupom)
{
    TField *id = nullptr, *coo = nullptr, *ccf = nullptr, *data = nullptr, *valor = nullptr,
           *desconto = nullptr, *acrescimo = nullptr, *total = nullptr, *cancelado = nullptr,
           *cliente = nullptr, *cnpjcpf = nullptr, *md5 = nullptr;
    q->ForEachRow([&] {
        if (!id) {
            id = Campo(q, "ID");
            coo = Campo(q, "COO");
            ccf = Campo(q, "CCF");
            data = Campo(q, "DATA_ENTREGA");
            valor = Campo(q, "VALOR");
            desconto = Campo(q, "DESCONTO");
            acrescimo = Campo(q, "ACRESCIMO");
            total = Campo(q, "VALOR_TOTAL");
            cancelado = Campo(q, "CANCELADO");
            cliente = Campo(q, "CLIENTE");
            cnpjcpf = Campo(q, "CNPJCPF");
            md5 = Campo(q, "MD5REGISTRO");
        }
        // The coupon is a temporary that lives for the length of the call. The callback must write
        // it or copy what it needs, and must not keep the reference.
        cupom({ id->AsInteger(), coo->AsInteger(), ccf->AsInteger(), data->AsDateTime(),
            valor->AsFloat(), desconto->AsFloat(), acrescimo->AsFloat(), total->AsFloat(),
            cancelado->AsString(), cliente->AsString(), cnpjcpf->AsString(),
            CarimboConfere(q, md5) });
        return true;
    });
}

// Each item of the query, as the engine hands it over, with its coupon's COO and CCF
// (the query's COO_1 and CCF_1, which the stamp leaves out).
void ParaCadaItemCupom(TSQLQuery* q, const std::function<void(int, int, const TItemPAF&)>& item)
{
    TField *coo = nullptr, *ccf = nullptr, *numItem = nullptr, *ean = nullptr, *descricao = nullptr,
           *quantidade = nullptr, *valor = nullptr, *desconto = nullptr, *acrescimo = nullptr,
           *total = nullptr, *cancelado = nullptr, *idProduto = nullptr, *md5 = nullptr;
    q->ForEachRow([&] {
        if (!coo) {
            // The items table is selected complete, and the counters of the order are added under
            // names of their own, so that they are not confused with columns of the item. A query
            // passed to this function must supply both aliases.
            coo = Campo(q, "COO_1");
            ccf = Campo(q, "CCF_1");
            numItem = Campo(q, "NUM_ITEM");
            ean = Campo(q, "EAN13");
            descricao = Campo(q, "DESCRICAO");
            quantidade = Campo(q, "QUANTIDADE");
            valor = Campo(q, "VALOR");
            desconto = Campo(q, "DESCONTO");
            acrescimo = Campo(q, "ACRESCIMO");
            total = Campo(q, "VALOR_TOTAL");
            cancelado = Campo(q, "CANCELADO");
            idProduto = Campo(q, "IDPRODUTO");
            md5 = Campo(q, "MD5REGISTRO");
        }
        item(coo->AsInteger(), ccf->AsInteger(),
            TItemPAF { numItem->AsInteger(), ean->AsString(), descricao->AsString(),
                quantidade->AsFloat(), valor->AsFloat(), desconto->AsFloat(), acrescimo->AsFloat(),
                total->AsFloat(), cancelado->AsString(), idProduto->AsInteger(),
                CarimboConfere(q, md5) });
        return true;
    });
}

// The printer's programmed rates: rate in hundredths -> its two-digit totalizer.
using TAliquotasECF = QHash<qint64, QString>;

// Rates are compared as whole hundredths because two doubles for the same rate may differ in their
// last bits: 17 and 16.9999999 both give 1700 and find the same totalizer.
qint64 Centesimos(double aliquota)
{
    return std::llround(aliquota * 100);
}

// The four digits of a rate ("0.00" without the separator): 17 -> "1700".
QString DigitosAliquota(double aliquota)
{
    // Removing all but the digits makes the decimal separator irrelevant, and the padding restores
    // the leading zero: 7 becomes "7.00", then "700", then "0700"; 17.5 becomes "1750".
    return CompletaZerosEsquerda(SomenteNumeros(FormatFloat(QStringLiteral("0.00"), aliquota)), 4);
}

// The totalizer code of a taxed item: the printer's totalizer of its rate ("00" when
// the printer has no such rate), the kind letter and the rate's digits.
QString CodigoAliquota(const TAliquotasECF& aliquotas, double aliquota, const QString& letra)
{
    // The result has the seven characters of the TOTALIZADOR field. A rate of 18 on totalizer 01
    // with letter T gives "01T1800"; if the printer has no 18% rate, it gives "00T1800".
    return aliquotas.value(Centesimos(aliquota), QStringLiteral("00")) + letra
        + DigitosAliquota(aliquota);
}

// The printer keeps one totalizer each for exempt, substituted and non-taxed sales:
// their items all go to number 01.
const QString kTotalizadorI = QStringLiteral("I01    ");
// These texts have three characters and four spaces, seven in all, the width of the TOTALIZADOR
// field in R03 and R05.
const QString kTotalizadorF = QStringLiteral("F01    ");
const QString kTotalizadorN = QStringLiteral("N01    ");

// The totalizer code of a Z-reduction line at position n, from its stored code.
QString CodigoTotalizadorR03(const QString& aliquotaTrib, int n)
{
    // The code goes through AliquotaTribArmazenada first, and its result is compared. The three
    // single letters are matched exactly as written, while the longer marks below are matched in
    // any case.
    const QString codigo = AliquotaTribArmazenada(aliquotaTrib);
    const QString pos = QString::number(n).rightJustified(2, u'0');
    // These totalizers carry their place in the reduction: F on the third line gives "F03" and
    // four spaces. R05 always writes 01 for them instead.
    if (codigo == QLatin1String("N") || codigo == QLatin1String("F")
        || codigo == QLatin1String("I"))
        return codigo + pos + QStringLiteral("    ");
    const QString maiusculo = codigo.toUpper();
    // Discounts, surcharges, cancellations and non-fiscal operations have fixed codes without a
    // place number, but they still count as a line for the position of the totalizers after them.
    if (maiusculo == QLatin1String("DESC"))
        return QStringLiteral("DT     ");
    if (maiusculo == QLatin1String("ACRE") || maiusculo == QLatin1String("AT"))
        return QStringLiteral("AT     ");
    if (maiusculo == QLatin1String("CANC"))
        return QStringLiteral("Can-T  ");
    if (maiusculo == QLatin1String("OPNF"))
        return QStringLiteral("OPNF   ");
    // Whatever is left is taken as a rate: code 1800 on the second line gives "02T1800", and 700
    // gives "02T0700".
    return pos + QStringLiteral("T") + CompletaZerosEsquerda(codigo, 4);
}

} // namespace

void TDmTrevolo::CriaRegistroR01(TDateTime pDatai, TDateTime pDataf)
{
    Dados_DadosTecnicos();
    // A single check covers the technical data, and its result goes with the model of every
    // register's line, so one altered row marks them all. The data are loaded again after the
    // check, so what is read below does not depend on how the check left the dataset.
    const bool tecnicosConferem = VerificaMD5Registro(4, 0, 0);
    Dados_DadosTecnicos();
    TDataSet* t = CdsDadosTecnicos.get();
    TDataSet* e = CdsEmpresa.get();
    Dados_PDVaux();
    TClientDataSet* pdv = CdsPDVaux.get();
    for (pdv->First(); !pdv->Eof(); pdv->Next()) {
        TField* dataSB = Campo(pdv, "DATA_SB");
        TField* horaSB = Campo(pdv, "HORA_SB");
        TLinhaFixa r(QStringLiteral("R01"), kRegistroR01);
        r.Codigo(QStringLiteral("R01"))
            .Texto(Campo(pdv, "SERIAL_ECF")->AsString())
            .Texto(Letra(Campo(pdv, "LETRA_ADD")->AsString()))
            .Texto(Campo(pdv, "TIPO_ECF")->AsString())
            .Texto(Campo(pdv, "MARCA_ECF")->AsString())
            .Texto(Campo(pdv, "MODELO_ECF")->AsString(), tecnicosConferem)
            .Texto(Campo(pdv, "VERSAO_ECF")->AsString());
        // A date-time of 0 is the zero of the day count and stands for a date that was not filled
        // in. It is left empty like a null one, because writing it would print a date from 1899.
        if (dataSB->IsNull() || dataSB->AsDateTime().Value() <= 0)
            r.Vazio();
        else
            r.Data(dataSB->AsDateTime());
        // The same rule is applied to the time, where 0 is also the value of midnight, so a stored
        // 00:00:00 is left empty too.
        if (horaSB->IsNull() || horaSB->AsDateTime().Value() <= 0)
            r.Vazio();
        else
            r.Hora(horaSB->AsDateTime());
        // The period is the one asked for, not the days that have movement. The requirements
        // version is reduced to its digits to fit four columns: 02.01 becomes 0201.
        r.Texto(Campo(pdv, "CAIXA")->AsString())
            .Digitos(Campo(e, "CNPJ_CPF")->AsString())
            .Texto(Campo(e, "INSCRICAO_RG")->AsString())
            .Digitos(Campo(t, "CNPJ")->AsString())
            .Digitos(Campo(t, "INSCEST")->AsString())
            .Digitos(Campo(t, "INSCMUN")->AsString())
            .Texto(Campo(t, "EMPRESA")->AsString())
            .Texto(Campo(t, "DENOMINACAO")->AsString())
            .Texto(Campo(t, "VERSAO")->AsString())
            .Texto(Campo(t, "MD5")->AsString())
            .Data(pDatai)
            .Data(pDataf)
            .Texto(SomenteNumeros(Campo(t, "VERSAO_ERPAFECF")->AsString()));
        Writeln(sArquivo, r.Linha());
    }
}

void TDmTrevolo::CriaRegistroR02R03(TDateTime pDatai, TDateTime pDataf)
{
    const QStringList caixas = Caixas(*this);
    TFuncoesPAF& paf = *PAFECF;
    TModelosECF modelos;
    // Both passes build their query here, so the totalizers read later belong to exactly the
    // reductions listed before: same period, same register. The text passed as colunas includes
    // the FROM, and together with junta it must bring in registro60m, which the conditions name.
    // The query is returned open.
    const auto reducoes = [&](const QString& caixa, const QString& colunas, const QString& junta,
                              const QString& ordem) {
        auto q = Consulta({ colunas, junta,
            QStringLiteral("where registro60m.data_movimento >= :pDatai"),
            QStringLiteral("and registro60m.data_movimento <= :pDataf"),
            QStringLiteral("and registro60m.caixa = ") + ParametroTexto(QStringLiteral("pCaixa")),
            ordem });
        Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
        q->ParamByName(QStringLiteral("pCaixa"))->SetAsString(caixa);
        q->Open();
        return q;
    };

    // The reductions of each register, kept for the totalizer pass.
    struct TReducao {
        int id;
        QString serial;
        int crz;
    };
    // Runs parallel to caixas: entry c holds the reductions of register c, and the second pass
    // pairs them by this index.
    std::vector<std::vector<TReducao>> porCaixa;
    for (const QString& caixa : caixas) {
        // The letter and the fallback model of the lines come from the loaded identity, so it has
        // to be loaded before the first line of the register is written.
        RetornaDadosImpressora(caixa);
        // Added even if the register turns out to have no reduction; skipping it would shift the
        // later registers and give their totalizers to the wrong one.
        porCaixa.emplace_back();
        const auto q
            = reducoes(caixa, QStringLiteral("select * from registro60m"), QString(), QString());
        TField* md5 = Campo(q.get(), "MD5REGISTRO");
        for (TDataSet* d = q.get(); !q->Eof(); q->Next()) {
            // The serial is the one stored with the reduction, so a reduction made on a printer
            // that has since been replaced keeps its own serial, and the model is looked up by it.
            const QString serial = Campo(d, "SERIAECF")->AsString();
            const int crz = Campo(d, "CONTADOR_REDUCAO")->AsInteger();
            porCaixa.back().push_back({ Campo(d, "ID")->AsInteger(), serial, crz });
            TLinhaFixa r(QStringLiteral("R02"), kRegistroR02);
            r.Codigo(QStringLiteral("R02"))
                .Texto(serial)
                .Texto(Letra(paf.pLetraMFAds))
                .Texto(modelos.Modelo(serial, paf), CarimboConfere(d, md5))
                .Codigo(QStringLiteral("01"))
                .Inteiro(crz)
                .Inteiro(Campo(d, "COO_FINAL")->AsInteger())
                .Inteiro(Campo(d, "CONTADOR_REINICIO")->AsInteger())
                .Data(Campo(d, "DATA_MOVIMENTO")->AsDateTime())
                .Data(Campo(d, "DATA_EMISSAO")->AsDateTime())
                .Hora(Campo(d, "HORA_EMISSAO")->AsDateTime())
                .Valor(Campo(d, "VENDA_BRUTA")->AsFloat())
                .Codigo(QStringLiteral("N"));
            Writeln(sArquivo, r.Linha());
        }
    }

    // Each register's totalizer lines carry that register's own printer identity.
    for (int c = 0; c < caixas.size(); ++c) {
        RetornaDadosImpressora(caixas[c]);
        struct TLinha60A {
            QString aliquota;
            double valor;
            bool confere;
        };
        // The rows arrive in the order of their own ids, which may mix reductions, so they are
        // grouped by reduction while their order inside each group is kept.
        QHash<int, std::vector<TLinha60A>> linhas;
        {
            // Only the columns of registro60a are selected, because the stamp is checked over the
            // row as read and the joined columns would change it.
            const auto q = reducoes(caixas[c],
                QStringLiteral("select registro60a.* from registro60a"),
                QStringLiteral("inner join registro60m on registro60m.id = registro60a.id_reg60m"),
                // In the order the reduction wrote them: a totalizer's place numbers its code.
                QStringLiteral("order by registro60a.id"));
            TField* id60m = Campo(q.get(), "ID_REG60M");
            TField* aliquota = Campo(q.get(), "ALIQUOTA_TRIB");
            TField* valor = Campo(q.get(), "TOTALIZADOR");
            TField* md5 = Campo(q.get(), "MD5REGISTRO");
            for (; !q->Eof(); q->Next())
                linhas[id60m->AsInteger()].push_back(
                    { aliquota->AsString(), valor->AsFloat(), CarimboConfere(q.get(), md5) });
        }
        for (const TReducao& z : porCaixa[static_cast<std::size_t>(c)]) {
            // The count restarts with each reduction and includes every line. Codes 1800, F and
            // DESC give "01T1800", "F02" with its spaces and "DT" with its spaces. A reduction
            // without totalizers has an empty list here and gives no R03 line.
            int n = 0;
            for (const TLinha60A& l : linhas.value(z.id)) {
                ++n;
                TLinhaFixa r(QStringLiteral("R03"), kRegistroR03);
                r.Codigo(QStringLiteral("R03"))
                    .Texto(z.serial)
                    .Texto(Letra(paf.pLetraMFAds))
                    .Texto(modelos.Modelo(z.serial, paf), l.confere)
                    .Codigo(QStringLiteral("01"))
                    .Inteiro(z.crz)
                    .Texto(CodigoTotalizadorR03(l.aliquota, n))
                    .Valor(l.valor);
                Writeln(sArquivo, r.Linha());
            }
        }
    }
}

void TDmTrevolo::CriaRegistroR04R05(TDateTime pDatai, TDateTime pDataf)
{
    const QStringList caixas = Caixas(*this);
    TFuncoesPAF& paf = *PAFECF;
    // A register's coupons by order number and, where that ties (a coupon has none),
    // by the order's id, as R05 and R07 read their items and payments: the three list
    // them alike whatever the engine's sort does with ties.
    // Each is written as it is read, so a year of coupons is never held.
    for (const QString& caixa : caixas) {
        RetornaDadosImpressora(caixa);
        QStringList sqlCupons { QStringLiteral("select * from pedido"),
            QStringLiteral("where pedido.data_entrega >= :pDatai") };
        FiltraPedidosPeriodo(sqlCupons, caixa, 0, false);
        // FiltraPedidosPeriodo leaves the ORDER BY as the last entry of the list, and this adds a
        // second key to it. If that function ever put something after the ORDER BY, this text
        // would land in the wrong clause; the queries for R05 and R07 depend on it as well.
        sqlCupons.last() += QStringLiteral(", pedido.id");
        const auto qc = Consulta(sqlCupons);
        ParametrosPedidosPeriodo(qc->Params(), pDatai, pDataf, caixa);
        ParaCadaCupom(qc.get(), [&](const TCupomPAF& p) {
            // The document of eleven ones is what a coupon stores for a customer who gave none.
            // Name and document are then both left out, so the file does not list a made-up
            // customer.
            const bool identificado = Trim(p.cnpjcpf) != QLatin1String("11111111111");
            // The V marks an amount given as a value and is written just when there is one. ORDEM
            // looks at the discount first, so a coupon that has both a discount and a surcharge is
            // written with D.
            TLinhaFixa r(QStringLiteral("R04"), kRegistroR04);
            r.Codigo(QStringLiteral("R04"))
                .Texto(paf.pSerial)
                .Texto(Letra(paf.pLetraMFAds))
                .Texto(paf.pModeloECF, p.confere)
                .Codigo(QStringLiteral("01"))
                .Inteiro(p.ccf)
                .Inteiro(p.coo)
                .Data(p.dataEntrega)
                .Valor(p.valor)
                .Valor(p.desconto)
                .Texto(p.desconto > 0 ? QStringLiteral("V") : QString())
                .Valor(p.acrescimo)
                .Texto(p.acrescimo > 0 ? QStringLiteral("V") : QString())
                .Valor(p.valorTotal)
                .Texto(p.cancelado)
                .Valor(0)
                .Texto(p.desconto > 0     ? QStringLiteral("D")
                        : p.acrescimo > 0 ? QStringLiteral("A")
                                          : QString())
                .Texto(identificado ? p.cliente : QString())
                .Digitos(identificado ? p.cnpjcpf : QString());
            Writeln(sArquivo, r.Linha());
        });
    }
    // This dataset is shared: AbreDadosReg61R4 fills it with the notes, and AbreDadosReg61R5 fills
    // it again further down with their items. The notes must therefore be written completely
    // before the second call.
    TClientDataSet* geral = DmAuxiliar->CdsGeral.get();
    DmAuxiliar->AbreDadosReg61R4(pDatai, pDataf);
    for (geral->First(); !geral->Eof(); geral->Next()) {
        const double valor = Campo(geral, "VALOR")->AsFloat();
        // A note is written with user 00 where a coupon has 01, and with COO 0, its own number
        // standing in the CCF place. It has no discount or surcharge, so the same value serves as
        // subtotal and as total.
        TLinhaFixa r(QStringLiteral("R04"), kRegistroR04Nota);
        r.Codigo(QStringLiteral("R04"))
            .Brancos()
            .Brancos()
            .Brancos()
            .Codigo(QStringLiteral("00"))
            .Digitos(Campo(geral, "NUM_ORDEM")->AsString())
            .Inteiro(0)
            .Data(Campo(geral, "DATA_EMISSAO")->AsDateTime())
            .Valor(valor)
            .Valor(0)
            .Brancos()
            .Valor(0)
            .Brancos()
            .Valor(valor)
            .Codigo(QStringLiteral("N"))
            .Valor(0)
            .Brancos()
            .Texto(Campo(geral, "NOME")->AsString())
            .Digitos(Campo(geral, "CNPJ_CPF")->AsString());
        Writeln(sArquivo, r.Linha());
    }

    // The printer's rates and their totalizers, one row per rate.
    TClientDataSet totalizador;
    totalizador.AddField(QStringLiteral("TOTALIZADOR"), ftString, 2);
    totalizador.AddField(QStringLiteral("ALIQUOTA"), ftFloat);
    totalizador.AddIndex(QStringLiteral("IDX01"), QStringLiteral("ALIQUOTA"), ixUnique);
    totalizador.CreateDataSet();
    // The dataset needs its fields, its index and its creation before it is passed on to be
    // filled. Its rows then go into a hash keyed by hundredths, so each taxed item finds its
    // totalizer without searching the dataset.
    paf.RetornaIndiceAliquota(&totalizador);
    TAliquotasECF aliquotas;
    for (totalizador.First(); !totalizador.Eof(); totalizador.Next())
        aliquotas.insert(Centesimos(Campo(&totalizador, "ALIQUOTA")->AsFloat()),
            Campo(&totalizador, "TOTALIZADOR")->AsString());

    const TProdutosPAF produtos = LeProdutos();
    for (const QString& caixa : caixas) {
        RetornaDadosImpressora(caixa);
        // The items come in their coupons' order (the order number, then the order and
        // the item as they were recorded), one at a time and with their coupon's counters,
        // so neither a year of items nor one of coupons is held.
        QStringList sql { QStringLiteral("select pedido_itens.*, pedido.coo as coo_1, "
                                         "pedido.ccf as ccf_1 from pedido_itens"),
            QStringLiteral("inner join pedido on pedido.id = pedido_itens.idpedido"),
            QStringLiteral("where pedido.data_entrega >= :pDatai") };
        FiltraPedidosPeriodo(sql, caixa, 0, false);
        // The tie between equal order numbers is broken by the order's id, as in R04, so the items
        // follow the sequence of the coupons already written; the item's own id then keeps the
        // items of a coupon as they were recorded.
        sql.last() += QStringLiteral(", pedido.id, pedido_itens.id");
        const auto q = Consulta(sql);
        ParametrosPedidosPeriodo(q->Params(), pDatai, pDataf, caixa);
        ParaCadaItemCupom(q.get(), [&](int coo, int ccf, const TItemPAF& i) {
            const TProdutoPAF* prod = produtos.Busca(i.idProduto);
            QString codigo;
            // Cancellation is tested before taxation, because a cancelled item belongs to the
            // cancellation totalizer whatever its product's rate. Any mark other than N counts as
            // cancelled, an empty one included.
            if (i.cancelado != QLatin1String("N")) {
                codigo = QStringLiteral("Can-T  ");
            } else if (prod) {
                switch (prod->tributacao) {
                case 0:
                    codigo = kTotalizadorI;
                    break;
                case 1:
                    codigo = kTotalizadorF;
                    break;
                case 3:
                    codigo = kTotalizadorN;
                    break;
                case 2:
                    codigo = CodigoAliquota(aliquotas, prod->aliquota, QStringLiteral("T"));
                    break;
                case 4:
                    codigo = CodigoAliquota(aliquotas, prod->aliquota, QStringLiteral("S"));
                    break;
                // An unknown taxation code leaves the totalizer empty, and so does an item that
                // was not cancelled and whose product is gone.
                default:
                    break;
                }
            }
            // The cancelled item is told by its mark and its totalizer code; the cancelled
            // quantity, value and surcharge are fixed at 0, and the item keeps its full quantity
            // and total.
            TLinhaFixa r(QStringLiteral("R05"), kRegistroR05);
            r.Codigo(QStringLiteral("R05"))
                .Texto(paf.pSerial)
                .Texto(Letra(paf.pLetraMFAds))
                .Texto(paf.pModeloECF, i.confere)
                .Codigo(QStringLiteral("01"))
                .Inteiro(coo)
                .Digitos(QString::number(ccf))
                .Inteiro(i.numItem)
                .Texto(i.ean13)
                .Texto(i.descricao)
                .Quantidade(i.quantidade)
                .Texto(prod ? prod->unidade : QString())
                .Valor(i.valor)
                .Valor(i.desconto)
                .Valor(i.acrescimo)
                .Valor(i.valorTotal)
                .Texto(codigo)
                .Texto(i.cancelado)
                .Quantidade(0)
                .Valor(0)
                .Valor(0)
                .Codigo(QStringLiteral("T"))
                .Codigo(QStringLiteral("T"))
                .Codigo(QStringLiteral("3"))
                .Codigo(QStringLiteral("2"));
            Writeln(sArquivo, r.Linha());
        });
    }

    DmAuxiliar->AbreDadosReg61R5(pDatai, pDataf);
    QString ordemAnterior;
    int k = 0;
    for (geral->First(); !geral->Eof(); geral->Next()) {
        const QString ordem = Campo(geral, "NUM_ORDEM")->AsString();
        // Numbers the items within each note: notes 10, 10 and 11 give 1, 2 and 1. This works
        // because the rows of a note come together; a note whose rows were split by another would
        // start again at 1.
        k = ordem == ordemAnterior ? k + 1 : 1;
        ordemAnterior = ordem;
        const QString cst = Campo(geral, "CST")->AsString();
        // Notes are classified by their CST and not by the product's taxation code: 40 goes with
        // the exempt sales, 60 with the substituted and 41 with the non-taxed. Any other value is
        // taken as taxed at the item's rate, with the letter T.
        const QString codigo = cst == QLatin1String("40") ? kTotalizadorI
            : cst == QLatin1String("60")                  ? kTotalizadorF
            : cst == QLatin1String("41")
            ? kTotalizadorN
            : CodigoAliquota(aliquotas, Campo(geral, "ALIQ_ICMS")->AsFloat(), QStringLiteral("T"));
        // As in the R04 line of the note, the user is 00 and the number stands in the CCF place,
        // which is what links the two. The product's id is written as the code, where a coupon
        // item has its EAN13.
        TLinhaFixa r(QStringLiteral("R05"), kRegistroR05);
        r.Codigo(QStringLiteral("R05"))
            .Texto(QString())
            .Texto(QString())
            .Texto(QString())
            .Codigo(QStringLiteral("00"))
            .Inteiro(0)
            .Digitos(ordem)
            .Inteiro(k)
            .Texto(Campo(geral, "IDPRODUTO")->AsString())
            .Texto(Campo(geral, "DESCRICAO")->AsString())
            .Quantidade(Campo(geral, "QUANTIDADE")->AsFloat())
            .Texto(Trim(Campo(geral, "UNIDADE")->AsString()))
            .Valor(Campo(geral, "VALOR")->AsFloat())
            .Valor(0)
            .Valor(0)
            .Valor(Campo(geral, "TOTAL")->AsFloat())
            .Texto(codigo)
            .Texto(QStringLiteral("N"))
            .Quantidade(0)
            .Valor(0)
            .Valor(0)
            .Codigo(QStringLiteral("T"))
            .Codigo(QStringLiteral("T"))
            .Codigo(QStringLiteral("3"))
            .Codigo(QStringLiteral("2"));
        Writeln(sArquivo, r.Linha());
    }
}

void TDmTrevolo::CriaRegistroR06(TDateTime pDatai, TDateTime pDataf)
{
    const QStringList caixas = Caixas(*this);
    TFuncoesPAF& paf = *PAFECF;
    TModelosECF modelos;

    // The serial of each coupon of the period by its register, counter and day, read
    // once: the printer that issued a document is the one of the register's coupon with
    // its counter that day (the first such coupon read). Two printers count alike, so a
    // counter names a coupon only within its register. Kept as 24 bytes a coupon, the
    // few serials and registers apart.
    struct TSerialCupom {
        qint64 segundos;
        int coo;
        int caixa;
        int serial;
    };
    // Sorting, removal of repeats and search all have to use this one order. The serial is left
    // out of it on purpose: coupons that differ in nothing else then count as equal, and the
    // stable sort keeps the one read first in front.
    const auto antes = [](const TSerialCupom& a, const TSerialCupom& b) {
        if (a.caixa != b.caixa)
            return a.caixa < b.caixa;
        return a.coo != b.coo ? a.coo < b.coo : a.segundos < b.segundos;
    };
    std::vector<TSerialCupom> porCupom;
    QStringList seriais;
    QHash<QString, int> idCaixa;
    {
        QHash<QString, int> idSerial;
        const auto q = Consulta({ QStringLiteral("select p.coo, p.data_entrega, p.numserieecf,"),
            QStringLiteral("p.caixa from pedido p"),
            QStringLiteral("where p.data_entrega >= :pDatai"),
            QStringLiteral("and p.data_entrega <= :pDataf") });
        Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
        TField *coo = nullptr, *data = nullptr, *serial = nullptr, *caixa = nullptr;
        q->ForEachRow([&] {
            if (!coo) {
                coo = Campo(q.get(), "COO");
                data = Campo(q.get(), "DATA_ENTREGA");
                serial = Campo(q.get(), "NUMSERIEECF");
                caixa = Campo(q.get(), "CAIXA");
            }
            const QString texto = serial->AsString();
            auto id = idSerial.constFind(texto);
            if (id == idSerial.constEnd()) {
                // The new id is the size of the list before the text is added, so it is the index
                // at which the text will stand.
                id = idSerial.insert(texto, int(seriais.size()));
                seriais << texto;
            }
            const QString registro = caixa->AsString();
            auto c = idCaixa.constFind(registro);
            if (c == idCaixa.constEnd())
                c = idCaixa.insert(registro, int(idCaixa.size()));
            // The day is turned into whole seconds, so that equal dates compare as equal integers.
            // Day 45000 gives 3,888,000,000, which is beyond 32 bits; hence the 64-bit field.
            porCupom.push_back({ std::llround(data->AsDateTime().Value() * 86400), coo->AsInteger(),
                c.value(), id.value() });
            return true;
        });
        // The first coupon read of each register, counter and day stays, the others go.
        std::stable_sort(porCupom.begin(), porCupom.end(), antes);
        // Two neighbours are the same when neither comes before the other. After the sort, equal
        // keys stand together, and unique keeps the first of each run: of two coupons of register
        // 1 with COO 50 on one day, the serial read first remains.
        porCupom.erase(std::unique(porCupom.begin(), porCupom.end(),
                           [&](const TSerialCupom& a, const TSerialCupom& b) {
                               return !antes(a, b) && !antes(b, a);
                           }),
            porCupom.end());
        porCupom.shrink_to_fit();
    }
    // Gives an empty text when the register or the coupon is unknown. It reads porCupom, seriais
    // and idCaixa by reference, so none of them may be changed while it is in use.
    const auto serialDoCupom = [&](const QString& caixa, int coo, qint64 segundos) {
        const auto c = idCaixa.constFind(caixa);
        if (c == idCaixa.constEnd())
            return QString();
        const TSerialCupom chave { segundos, coo, c.value(), 0 };
        // lower_bound stops at the first entry that is not before the key, which may be a later
        // coupon; the second test makes sure that it is the one looked for. The 0 given as serial
        // in the key has no effect, as the order ignores it.
        const auto it = std::lower_bound(porCupom.begin(), porCupom.end(), chave, antes);
        return it != porCupom.end() && !antes(chave, *it) ? seriais.at(it->serial) : QString();
    };

    for (const QString& caixa : caixas) {
        RetornaDadosImpressora(caixa);
        const auto q = Consulta({ QStringLiteral("select * from controledocecf"),
            QStringLiteral("where controledocecf.data >= :pDatai"),
            QStringLiteral("and controledocecf.data <= :pDataf"),
            QStringLiteral("and controledocecf.caixa = ")
                + ParametroTexto(QStringLiteral("pCaixa")) });
        Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
        q->ParamByName(QStringLiteral("pCaixa"))->SetAsString(caixa);
        TField* md5 = nullptr;
        q->ForEachRow([&] {
            TDataSet* d = q.get();
            if (!md5)
                md5 = Campo(d, "MD5REGISTRO");
            // Documents marked RV are left out of the record. Returning true passes on to the next
            // row, as it does after a line has been written.
            const QString sigla = Campo(d, "SIGLA")->AsString();
            if (sigla == QLatin1String("RV"))
                return true;
            const int coo = Campo(d, "COO")->AsInteger();
            const TDateTime data = Campo(d, "DATA")->AsDateTime();
            // Without a coupon of its own, a document is the register's printer's; the
            // connected printer's only when the register names none.
            QString serial = serialDoCupom(caixa, coo, std::llround(Dia(data).Value() * 86400));
            // The order of preference is the serial of the matching coupon, then that of the
            // register's identity, then gSerial. The model below is looked up with whichever
            // serial was chosen, so the two agree.
            if (serial.isEmpty())
                serial = paf.pSerial.isEmpty() ? paf.gSerial : paf.pSerial;
            // For the marks CN and CC the GRG is written as 0, whatever counter the row holds.
            const bool semGRG = sigla == QLatin1String("CN") || sigla == QLatin1String("CC");
            TLinhaFixa r(QStringLiteral("R06"), kRegistroR06);
            r.Codigo(QStringLiteral("R06"))
                .Texto(serial)
                .Texto(Letra(paf.pLetraMFAds))
                .Texto(modelos.Modelo(serial, paf), CarimboConfere(d, md5))
                .Codigo(QStringLiteral("01"))
                .Inteiro(coo)
                .Inteiro(Campo(d, "GNF")->AsInteger())
                .Inteiro(semGRG ? 0 : Campo(d, "GRG")->AsInteger())
                .Inteiro(Campo(d, "CDC")->AsInteger())
                .Texto(sigla)
                .Data(data)
                .Hora(Campo(d, "HORA")->AsDateTime());
            Writeln(sArquivo, r.Linha());
            return true;
        });
    }
}

void TDmTrevolo::CriaRegistroR07(TDateTime pDatai, TDateTime pDataf)
{
    const QStringList caixas = Caixas(*this);
    TFuncoesPAF& paf = *PAFECF;
    // Payment lines come by document type, as the order's payments are listed.
    const bool decrescente = paf.sTipoTef != 0 && paf.sTipoTef != 2;
    // One payment held back until its coupon is complete; liquido is what was paid less the
    // change.
    struct TPagamento {
        int tipo;
        QString descricao;
        double liquido;
        bool confere;
    };
    for (const QString& caixa : caixas) {
        RetornaDadosImpressora(caixa);
        // What a payment line reads of its coupon, by the order's id: 12 bytes a coupon,
        // its few cancellation marks apart.
        struct TCupomR07 {
            int coo;
            int ccf;
            // An index into marcas and not the mark itself: the same few texts repeat over all the
            // coupons, so each is stored once.
            int cancelado;
        };
        QHash<int, TCupomR07> cupons;
        QStringList marcas;
        {
            // No stamp is checked for the coupon here, so four columns are enough instead of the
            // whole row; the stamp in R07 is that of the payment.
            QStringList sql { QStringLiteral("select pedido.id, pedido.coo, pedido.ccf, "
                                             "pedido.cancelado from pedido"),
                QStringLiteral("where pedido.data_entrega >= :pDatai") };
            FiltraPedidosPeriodo(sql, caixa, 0, false);
            // Looked up by id: their order is of no use here.
            if (sql.last().startsWith(QLatin1String("order by")))
                sql.removeLast();
            const auto qp = Consulta(sql);
            ParametrosPedidosPeriodo(qp->Params(), pDatai, pDataf, caixa);
            TField *id = nullptr, *coo = nullptr, *ccf = nullptr, *cancelado = nullptr;
            qp->ForEachRow([&] {
                if (!id) {
                    id = Campo(qp.get(), "ID");
                    coo = Campo(qp.get(), "COO");
                    ccf = Campo(qp.get(), "CCF");
                    cancelado = Campo(qp.get(), "CANCELADO");
                }
                const QString marca = cancelado->AsString();
                // A linear search is enough because the list grows just by marks that differ, of
                // which there are few.
                int k = int(marcas.indexOf(marca));
                if (k < 0) {
                    k = int(marcas.size());
                    marcas << marca;
                }
                cupons.insert(id->AsInteger(), { coo->AsInteger(), ccf->AsInteger(), k });
                return true;
            });
        }

        // The payments come in their coupons' order as R04 lists them (the order number,
        // then the order; see CriaRegistroR04R05), each coupon's together: they are
        // written a coupon at a time.
        QStringList sqlFP { QStringLiteral("select pedido_formapag.* from pedido_formapag"),
            QStringLiteral("inner join pedido on pedido.id = pedido_formapag.idpedido"),
            QStringLiteral("where pedido.data_entrega >= :pDatai") };
        FiltraPedidosPeriodo(sqlFP, caixa, 0, false);
        // Sorting by the order's id after its number keeps the payments of a coupon together, even
        // among coupons that share a number. The code below needs this, since it takes a new id to
        // mean that the coupon before is finished.
        sqlFP.last() += QStringLiteral(", pedido.id, pedido_formapag.id");
        const auto q = Consulta(sqlFP);
        ParametrosPedidosPeriodo(q->Params(), pDatai, pDataf, caixa);
        int idAtual = 0;
        std::vector<TPagamento> doCupom;
        // Writes the payments collected for idAtual. It does nothing on the first change of id,
        // when none have been collected yet, or when the coupon is not among those read above.
        const auto gravaCupom = [&] {
            const auto it = cupons.constFind(idAtual);
            if (doCupom.empty() || it == cupons.constEnd())
                return;
            // The sort is stable, so payments of the same type stay in the order of their ids.
            // Types 1, 2 and 1 come out as 1, 1, 2, or as 2, 1, 1 when sTipoTef is neither 0 nor
            // 2.
            std::stable_sort(doCupom.begin(), doCupom.end(),
                [decrescente](const TPagamento& a, const TPagamento& b) {
                    return decrescente ? a.tipo > b.tipo : a.tipo < b.tipo;
                });
            const TCupomR07& p = it.value();
            const QString& cancelado = marcas.at(p.cancelado);
            // Any mark other than N counts as a reversal, and the whole net value is then repeated
            // as reversed: a payment of 37.50 on a cancelled coupon shows 37.50 in both fields.
            const bool estornado = cancelado != QLatin1String("N");
            for (const TPagamento& f : doCupom) {
                TLinhaFixa r(QStringLiteral("R07"), kRegistroR07);
                r.Codigo(QStringLiteral("R07"))
                    .Texto(paf.pSerial)
                    .Texto(Letra(paf.pLetraMFAds))
                    .Texto(paf.pModeloECF, f.confere)
                    .Codigo(QStringLiteral("01"))
                    .Inteiro(p.coo)
                    .Inteiro(p.ccf)
                    .Inteiro(0)
                    .Texto(f.descricao)
                    .Valor(f.liquido)
                    .Texto(cancelado)
                    .Valor(estornado ? f.liquido : 0);
                Writeln(sArquivo, r.Linha());
            }
        };
        TField *idPedido = nullptr, *tipo = nullptr, *descricao = nullptr, *valor = nullptr,
               *troco = nullptr, *md5 = nullptr;
        q->ForEachRow([&] {
            if (!idPedido) {
                idPedido = Campo(q.get(), "IDPEDIDO");
                tipo = Campo(q.get(), "TIPO_DOCUMENTO");
                descricao = Campo(q.get(), "DESCRICAO");
                valor = Campo(q.get(), "VALOR");
                troco = Campo(q.get(), "TROCO");
                md5 = Campo(q.get(), "MD5REGISTRO");
            }
            const int id = idPedido->AsInteger();
            // The sequence matters: gravaCupom looks the coupon up by idAtual, so the old payments
            // are written and cleared before the id moves on.
            if (id != idAtual) {
                gravaCupom();
                doCupom.clear();
                idAtual = id;
            }
            // The change is taken off the payment that holds it: 50.00 paid with 12.50 of change
            // is written as 37.50.
            doCupom.push_back({ tipo->AsInteger(), descricao->AsString(),
                valor->AsFloat() - troco->AsFloat(), CarimboConfere(q.get(), md5) });
            return true;
        });
        // The last coupon has no following row to trigger its writing, so without this call its
        // payments would be missing from the file.
        gravaCupom();
    }
}

// ---------------------------------------------------------------------------
// The identified-sales file: Z1-Z4 and Z9
// ---------------------------------------------------------------------------

namespace {

// The same columns as U1, kept as a table of its own because it belongs to another file and may
// change without it.
constexpr TCampoFixo kRegistroZ1[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Texto },
    { "INSCRICAO_MUNICIPAL", 31, 14, T::Texto },
    { "RAZAO_SOCIAL", 45, 50, T::Texto },
};
static_assert(CobreLinha(kRegistroZ1, 94));

// The same columns as Z1, but the two registrations are written as digits here and as text there.
constexpr TCampoFixo kRegistroZ2[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Digitos },
    { "INSCRICAO_MUNICIPAL", 31, 14, T::Digitos },
    { "NOME", 45, 50, T::Texto },
};
static_assert(CobreLinha(kRegistroZ2, 94));

constexpr TCampoFixo kRegistroZ3[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "LAUDO", 3, 10, T::Texto },
    { "PROGRAMA", 13, 50, T::Texto },
    { "VERSAO", 63, 10, T::Texto },
};
static_assert(CobreLinha(kRegistroZ3, 72));

constexpr TCampoFixo kRegistroZ4[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJCPF", 3, 14, T::Digitos },
    { "TOTAL", 17, 14, T::Valor },
    { "DATA_INICIAL", 31, 8, T::Data },
    { "DATA_FINAL", 39, 8, T::Data },
    { "DATA_GERACAO", 47, 8, T::Data },
    { "HORA_GERACAO", 55, 6, T::Hora },
};
static_assert(CobreLinha(kRegistroZ4, 60));

// The closing line. TOTAL is the number of Z4 lines, not of all the lines in the file.
constexpr TCampoFixo kRegistroZ9[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Digitos },
    { "TOTAL", 31, 6, T::Inteiro },
};
static_assert(CobreLinha(kRegistroZ9, 36));

// An error of the program's own class carries its message as a QString. Any other one has just the
// bytes of what(), which are read in the local encoding so that accented letters come out right.
QString TextoDoErro(const std::exception& erro)
{
    const auto* e = dynamic_cast<const Exception*>(&erro);
    return e ? e->Message() : QString::fromLocal8Bit(erro.what());
}

// The developer's state registration as stored, or nothing when it has no digit.
QString InscricaoDesenvolvedor(TDataSet* tecnicos)
{
    // A word such as "ISENTO" has no digit and gives an empty text; a registration that has digits
    // is returned untouched, punctuation included.
    const QString inscricao = Campo(tecnicos, "INSCEST")->AsString();
    return SomenteNumeros(inscricao).isEmpty() ? QString() : inscricao;
}

// A sale names its customer when its document has a digit other than 0 and is not the
// CPF the coupons store for a customer who gave none.
bool VendaIdentificada(const QString& cnpjcpf)
{
    // Works on the digits, so punctuation makes no difference: "000.000.000-00", "111.111.111-11"
    // and an empty text are all taken as not identified.
    const QString digitos = SomenteNumeros(cnpjcpf);
    return std::any_of(digitos.begin(), digitos.end(), [](QChar c) { return c != u'0'; })
        && digitos != QLatin1String("11111111111");
}

} // namespace

// Returns true just when the file was written and its sales were read. Errors derived from
// std::exception do not leave this function: they are shown to the user and turned into false.
bool TDmTrevolo::VendasIdentificadas(
    const QString& fNomeArquivo, const QString& CNPJCPF, int Mes, int Ano)
{
    try {
        // Built from the first day of the month, so that a month such as 13 or 0 is refused before
        // the file is touched. The error goes to the handler at the end and is shown like the
        // others.
        const QDate dia(Ano, Mes, 1);
        if (!dia.isValid())
            throw EConvertError(
                QStringLiteral("Mês %1 de %2 não é uma data válida.").arg(Mes).arg(Ano));
        const TDateTime datai = PrimeiroDiaMes(TDateTime::FromDate(dia));
        const TDateTime dataf = UltimoDiaMes(TDateTime::FromDate(dia));
        AssignFile(sArquivo, fNomeArquivo);
        Rewrite(sArquivo);
        // Declared outside the inner try because it is returned after the file has been closed.
        bool vendasLidas = false;
        try {
            // The order is needed by more than the layout: Z1 loads the company, Z2 loads the
            // technical data that Z3 and Z9 then read without loading them again, and Z4 counts
            // the lines that Z9 reports.
            CriaRegistroZ1();
            CriaRegistroZ2();
            CriaRegistroZ3();
            int total = 0;
            vendasLidas = CriaRegistroZ4(total, datai, dataf, CNPJCPF);
            CriaRegistroZ9(total);
        } catch (...) {
            // The file is abandoned first and the error passed on, so the outer handler shows it
            // once and returns false.
            AbandonaArquivo(sArquivo);
            throw;
        }
        CloseFile(sArquivo);
        // A file whose sales could not be read is complete in form but not in content.
        return vendasLidas;
    } catch (const std::exception& erro) {
        ShowMessage(TextoDoErro(erro));
        return false;
    }
}

void TDmTrevolo::CriaRegistroZ1()
{
    // Unlike U1, this record loads the company itself, so the sales file can be made without any
    // step before it.
    Dados_Empresa(gIDEmpresa);
    TDataSet* e = CdsEmpresa.get();
    TLinhaFixa r(QStringLiteral("Z1"), kRegistroZ1);
    r.Codigo(QStringLiteral("Z1"))
        .Digitos(Campo(e, "CNPJ_CPF")->AsString())
        .Texto(Campo(e, "INSCRICAO_RG")->AsString())
        .Texto(Campo(e, "INSC_MUNIC")->AsString())
        .Texto(Campo(e, "RAZAO_SOCIAL")->AsString());
    Writeln(sArquivo, r.Linha());
}

void TDmTrevolo::CriaRegistroZ2()
{
    Dados_DadosTecnicos();
    TDataSet* t = CdsDadosTecnicos.get();
    TLinhaFixa r(QStringLiteral("Z2"), kRegistroZ2);
    r.Codigo(QStringLiteral("Z2"))
        .Digitos(Campo(t, "CNPJ")->AsString())
        .Digitos(InscricaoDesenvolvedor(t))
        .Digitos(Campo(t, "INSCMUN")->AsString())
        .Texto(Campo(t, "EMPRESA")->AsString());
    Writeln(sArquivo, r.Linha());
}

void TDmTrevolo::CriaRegistroZ3()
{
    // Reads the technical data that CriaRegistroZ2 loaded, so it has to run after it.
    TDataSet* t = CdsDadosTecnicos.get();
    TLinhaFixa r(QStringLiteral("Z3"), kRegistroZ3);
    r.Codigo(QStringLiteral("Z3"))
        .Texto(Campo(t, "NR_LAUDO_TECNICO")->AsString())
        .Texto(Campo(t, "DENOMINACAO")->AsString())
        .Texto(Campo(t, "VERSAO")->AsString());
    Writeln(sArquivo, r.Linha());
}

bool TDmTrevolo::CriaRegistroZ4(
    int& TotalReg, TDateTime pDatai, TDateTime pDataf, const QString& pCNPJCPF)
{
    // Reset before anything can fail, so that Z9 has a valid count even if the query raises.
    TotalReg = 0;
    try {
        // The sales are summed by the database, one row per document as it is stored, so a
        // document kept in two different spellings gives two lines. Cancelled orders and orders
        // without a coupon number are left out.
        QStringList sql { QStringLiteral("select x.cnpjcpf,sum(x.valor_total) as total"),
            QStringLiteral("from pedido x"), QStringLiteral("where x.data_entrega >= :pDatai"),
            QStringLiteral("and x.data_entrega <= :pDataf"),
            QStringLiteral("and x.cancelado = :pCancelado"), QStringLiteral("and x.coo > 0"),
            QStringLiteral("and x.idempresa = :pEmpresa") };
        // The document as the caller typed it, compared with the stored text.
        const bool filtra = !SomenteNumeros(pCNPJCPF).isEmpty();
        if (filtra)
            sql << QStringLiteral("and x.cnpjcpf = ") + ParametroTexto(QStringLiteral("pCNPJCPF"));
        // Added after the optional condition, since GROUP BY has to follow the last part of the
        // WHERE.
        sql << QStringLiteral("group by x.cnpjcpf");
        const auto q = Consulta(sql);
        Periodo(q.get(), "pDatai", "pDataf", pDatai, pDataf);
        q->ParamByName(QStringLiteral("pCancelado"))->SetAsString(QStringLiteral("N"));
        q->ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
        if (filtra)
            q->ParamByName(QStringLiteral("pCNPJCPF"))->SetAsString(pCNPJCPF);
        q->Open();
        // Taken once, so all the lines carry the same date and time of generation, however long
        // the loop takes.
        const TDateTime agora = Now();
        for (; !q->Eof(); q->Next()) {
            // The file lists identified sales only: a coupon without a document is
            // nobody's, not the sale of a customer numbered 0.
            if (!VendaIdentificada(Campo(q.get(), "CNPJCPF")->AsString()))
                continue;
            TLinhaFixa r(QStringLiteral("Z4"), kRegistroZ4);
            r.Codigo(QStringLiteral("Z4"))
                .Digitos(Campo(q.get(), "CNPJCPF")->AsString())
                .Valor(Campo(q.get(), "TOTAL")->AsFloat())
                .Data(pDatai)
                .Data(pDataf)
                .Data(agora)
                .Hora(agora);
            Writeln(sArquivo, r.Linha());
            // Counts a line after it was written, so customers passed over above are not included.
            // If the loop fails halfway, the count still equals the Z4 lines in the file.
            ++TotalReg;
        }
        return true;
    } catch (const std::exception& erro) {
        // The error is shown here and not passed on, so the caller goes on to write Z9 and close
        // the file; the false result is what tells that the sales are incomplete.
        MessageDlg(TextoDoErro(erro), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

void TDmTrevolo::CriaRegistroZ9(int TotalReg)
{
    // Uses the technical data loaded by CriaRegistroZ2, and names the developer with the same CNPJ
    // and registration as that line.
    TDataSet* t = CdsDadosTecnicos.get();
    TLinhaFixa r(QStringLiteral("Z9"), kRegistroZ9);
    r.Codigo(QStringLiteral("Z9"))
        .Digitos(Campo(t, "CNPJ")->AsString())
        .Digitos(InscricaoDesenvolvedor(t))
        .Inteiro(TotalReg);
    Writeln(sArquivo, r.Linha());
}
