// The sale-order openers on a history of 500,000 orders with 2,500,000 items: both
// by-period openers over one month (about 50,000 orders and 250,000 items) opened and
// read to the end, against the same rows read by a plain query (the floor); and the last
// sale (max of the order IDs) against a key select of one order.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <benchmark/benchmark.h>

namespace {

// Compares the data module's by-period openers and its last-sale lookup with plain queries on the
// same generated history. Database() fills one copy per run, and the benchmarks reach it through a
// TAmbiente made before their loops, so the filling is not timed. Plain queries and openers end in
// the same Percorre, which makes the cost of reading the rows common to both sides. The period
// ones publish their row counts, which should be equal within a pair for the times to be
// comparable.
const int kPedidos = Tamanho(500000, 1000);
constexpr int kItensPorPedido = 5;
// Orders per day: 500,000 orders cover about ten months, one month about 50,000 (the
// tiny run's 1,000 orders about three months).
const int kPorDia = Tamanho(1640, 10);

// A copy of the template database with the order history, made once per run by
// set-based inserts over a table of the numbers 0 to 999.
QString Database()
{
    // Filled on the first call only; the static path then serves the later benchmarks.
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        c->ExecuteDirect(QStringLiteral("create table bench_n (i integer not null)"));
        c->ExecuteDirect(QStringLiteral("execute block as declare i integer = 0; begin"
                                        " while (i < 1000) do begin"
                                        "  insert into bench_n (i) values (:i); i = i + 1;"
                                        " end end"));
        // k runs from 0 to 499999, as a stays below 500. With a limited to the 1000 helper
        // numbers, kPedidos has to be a multiple of 1000 and at most 1,000,000. The integer
        // division gives 1640 orders to a day: k = 499999 falls 304 days after 1 January, on 1
        // November. Every tenth order, IDs 1, 11, 21 and so on, is left unconfirmed.
        c->ExecuteDirect(QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, data_pedido, hora_pedido,"
            " data_entrega, hora_entrega, id_classificacao, confirmada, entregue, cancelado, valor,"
            " desconto, acrescimo, outras_despesas, valor_total, id_formapag, cliente, tipodoc,"
            " tipo_pedido, coo, ccf, gnf, dav, caixa, idempresa, natop, base_icms, valor_icms,"
            " md5registro, numserieecf, modelo, sincronizado)"
            " select k + 1, lpad(k + 1, 10, '0'), 5, 2, d, time '10:30:00', d, time '10:30:00',"
            " 10, iif(mod(k, 10) = 0, 'N', 'S'), 'S', 'N', 52.5, 0, 0, 0, 52.5, 3,"
            " 'CONSUMIDOR FINAL', 1, 1, k + 1, k + 1, 0, 'N', '001', 1, 'VENDA DE MERCADORIAS',"
            " 52.5, 9.45, 'A1B2C3D4E5F60718293A4B5C6D7E8F90', 'BE091010100011234567', '2D', 'N'"
            " from (select a.i * 1000 + b.i as k,"
            "  dateadd((a.i * 1000 + b.i) / %1 day to date '2025-01-01') as d"
            "  from bench_n a cross join bench_n b where a.i < %2) x")
                             .arg(kPorDia)
                             .arg(kPedidos / 1000));
        // Multiplying the order ID by the items per order leaves room for j, so item IDs cannot
        // collide: order 1 takes 5 to 9, order 2 takes 10 to 14. Five items of 10.5 with 1.89 of
        // ICMS add up to the order's 52.5 and 9.45.
        c->ExecuteDirect(QStringLiteral(
            "insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor,"
            " desconto, acrescimo, valor_total, margem, valor_real, tipoprod, cancelado, num_item,"
            " ean13, cst, csosn, cfop, aliq_icms, base_icms, valor_icms, reducao_base, aliq_pis,"
            " base_pis, valor_pis, cst_pis, aliq_cofins, base_cofins, valor_cofins, cst_cofins,"
            " md5registro, id_vendedor, coo, ccf, gnf, numserieecf, unidade)"
            " select p.id * %1 + j.i, p.id, 1 + mod(p.id, 100), 'PRODUTO ' || mod(p.id, 100), 1,"
            " 10.5, 0, 0, 10.5, 30, 10.5, 0, 'N', j.i + 1, '7891234567895', '000', '102', '5102',"
            " 18, 10.5, 1.89, 0, 1.65, 10.5, 0.17, '01', 7.6, 10.5, 0.79, '01',"
            " 'A1B2C3D4E5F60718293A4B5C6D7E8F90', 2, p.coo, p.ccf, 0, p.numserieecf, 'UN'"
            " from pedido p cross join bench_n j where j.i < %1")
                             .arg(kItensPorPedido));
        // Both inserts read the helper table, so it can go only now.
        c->ExecuteDirect(QStringLiteral("drop table bench_n"));
    });
    return path;
}

// The shared data module on the benchmark's database.
class TAmbiente {
public:
    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

private:
    // The connection must exist before the data module is constructed and outlive it, which this
    // order of declaration ensures.
    TProgramaBench m_programa { DatabaseFixture::Connect(Database()) };
    TModuloGlobal<TDmTrevolo> m_dm { DmTrevolo };
};

// Both ends are included. March holds k = 96760 to 147599, or 50,840 orders, of which 45,756 are
// confirmed; the tiny run has 310 and 279. The tiny history also reaches past March, so the period
// is never empty.
const TDateTime kInicio = EncodeDate(2025, 3, 1);
const TDateTime kFim = EncodeDate(2025, 3, 31);

// Walks the dataset to its end, touching one field of each row.
int Percorre(TDataSet* ds)
{
    int linhas = 0;
    // Looked up once by name, so the loop pays only for moving and reading.
    TField* id = ds->FieldByName(QStringLiteral("ID"));
    // Expects an open dataset and rewinds it first, so the count does not depend on where the
    // cursor was left.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        benchmark::DoNotOptimize(id->AsInteger());
        ++linhas;
    }
    return linhas;
}

// The same rows by a plain query with the dates bound.
int PercorreConsulta(TSQLConnection* conexao, const QStringList& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(conexao);
    q.SQL() = sql;
    // The SQL passed in must name both parameters: pDatai comes from the caller's own lines,
    // pDataf from kFiltro.
    q.ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(kInicio);
    q.ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(kFim);
    q.Open();
    const int linhas = Percorre(&q);
    q.Close();
    return linhas;
}

// Starts with "and" and ends with the ordering, so it fits only behind an open where clause and
// nothing can follow it. On this history only the confirmada condition removes orders, since the
// generated coo values are positive and the model is '2D' throughout.
const QStringList kFiltro { QStringLiteral("and pedido.data_entrega <= :pDataf"),
    QStringLiteral("and pedido.confirmada = 'S'"), QStringLiteral("and pedido.coo > 0"),
    QStringLiteral("and pedido.modelo <> '65'"), QStringLiteral("order by pedido.pedido_num") };

void BM_OrdersByPeriod_PlainQuery(benchmark::State& state)
{
    TAmbiente amb;
    const QStringList sql = QStringList { QStringLiteral("select * from pedido"),
        QStringLiteral("where pedido.data_entrega >= :pDatai") }
        + kFiltro;
    int linhas = 0;
    for (auto _ : state)
        linhas = PercorreConsulta(amb.Conexao(), sql);
    state.counters["rows"] = linhas;
}

void BM_OrdersByPeriod_Dados_Pedido(benchmark::State& state)
{
    TAmbiente amb;
    int linhas = 0;
    for (auto _ : state) {
        // Opening and walking are timed together, as in the plain query, so rows fetched late are
        // still paid for inside the round.
        amb.Dm().Dados_Pedido(kInicio, kFim, QString(), 0, true);
        linhas = Percorre(amb.Dm().CdsPedidos.get());
    }
    state.counters["rows"] = linhas;
}

void BM_ItemsByPeriod_PlainQuery(benchmark::State& state)
{
    TAmbiente amb;
    // The order's own ID is not selected, so the "ID" that Percorre reads is that of the item.
    // With five items per order the full run returns 228,780 rows.
    const QStringList sql
        = QStringList { QStringLiteral("select pedido_itens.*,pedido.coo,pedido.ccf"),
              QStringLiteral("from pedido, pedido_itens"),
              QStringLiteral("where pedido.id = pedido_itens.idpedido"),
              QStringLiteral("and pedido.data_entrega >= :pDatai") }
        + kFiltro;
    int linhas = 0;
    for (auto _ : state)
        linhas = PercorreConsulta(amb.Conexao(), sql);
    state.counters["rows"] = linhas;
}

void BM_ItemsByPeriod_Dados_PedidoItens(benchmark::State& state)
{
    TAmbiente amb;
    int linhas = 0;
    for (auto _ : state) {
        // Takes the same arguments as the orders' opener, so the two cover the same month.
        amb.Dm().Dados_PedidoItens(kInicio, kFim, QString(), 0, true);
        linhas = Percorre(amb.Dm().CdsPedidoItens.get());
    }
    state.counters["rows"] = linhas;
}

// The floor of the last sale: one order read by its key.
void BM_LastSale_KeySelect(benchmark::State& state)
{
    TAmbiente amb;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select p.id from pedido p where p.id = :pID");
        // An ID from the middle of the history, 250000 at full size; the IDs have no gaps, so the
        // row exists.
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(kPedidos / 2);
        q.Open();
        benchmark::DoNotOptimize(q.Fields(0)->AsInteger());
        q.Close();
    }
}

void BM_LastSale_RetornaUltimaVenda(benchmark::State& state)
{
    TAmbiente amb;
    int id = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(id = amb.Dm().RetornaUltimaVenda());
    // IDs run from 1 to kPedidos, so the highest one is known beforehand. The initial 0 can never
    // pass for it.
    if (id != kPedidos)
        state.SkipWithError("the last sale is not the highest order");
}

} // namespace

// Milliseconds for the month-long reads, microseconds for the single-order lookups below, both in
// wall time so that waiting for the database is included.
BENCHMARK(BM_OrdersByPeriod_PlainQuery)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_OrdersByPeriod_Dados_Pedido)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_ItemsByPeriod_PlainQuery)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_ItemsByPeriod_Dados_PedidoItens)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_LastSale_KeySelect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_LastSale_RetornaUltimaVenda)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
