// The open pre-sales on a history of 1,000,000 orders: Dados_DavPrevendaAbertos(2) finds
// the 50 that wait for the cashier, against the same 50 rows read by their primary key
// (the floor).
//
// The history is that of a store printing coupons: most orders have their coupon (COO),
// among them pre-sales already printed and pre-sales cancelled at day end, and fuel
// sales; without a coupon there are orders still being keyed in (not confirmed), NF-e
// sales, open DAVs and the 50 open pre-sales. The list can only narrow the search by its
// equalities (no coupon, confirmed, not cancelled, not fuel): "numpv <> ''" takes no
// index, so what the index leaves is read row by row.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

const int kPedidos = Tamanho(1000000, 1000);
const int kPreVendasAbertas = Tamanho(50, 5);

// A copy of the template database with the order history, made once per run by one
// set-based insert over a table of the numbers 0 to 999. Writes are asynchronous: the
// history is made once and thrown away with the run.
QString Database()
{
    static const QString path = [] {
        ModeloPadrao();
        const QString file = DatabaseFixture::TemplateCopy();
        QProcess::execute(QStringLiteral("gfix"),
            { QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                DatabaseFixture::kUser, QStringLiteral("-password"), DatabaseFixture::kPassword,
                file });
        auto c = DatabaseFixture::Connect(file);
        c->ExecuteDirect(QStringLiteral("create table bench_n (i integer not null)"));
        c->ExecuteDirect(QStringLiteral("execute block as declare i integer = 0; begin"
                                        " while (i < 1000) do begin"
                                        "  insert into bench_n (i) values (:i); i = i + 1;"
                                        " end end"));
        // Kinds: 1 open pre-sale (1 in 20,000; 1 in 200 in the tiny run), 2 open DAV (1 in 50,000),
        // 3 not confirmed (1 in 200), 4 NF-e (1 in 1,000), 5 pre-sale cancelled at day end (1 in
        // 500), 6 pre-sale printed (1 in 10), 7 fuel sale (1 in 10), 0 coupon sale.
        c->ExecuteDirect(QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, data_pedido, hora_pedido,"
            " data_entrega, hora_entrega, id_classificacao, confirmada, entregue, cancelado, valor,"
            " desconto, acrescimo, outras_despesas, valor_total, id_formapag, cliente, tipodoc,"
            " tipo_pedido, coo, ccf, gnf, dav, caixa, idempresa, natop, numpv, numdav,"
            " abastecimento, md5registro, numserieecf, modelo, sincronizado)"
            " select k + 1, lpad(k + 1, 10, '0'), 5, 2, d, time '10:30:00', d, time '10:30:00',"
            " 10, iif(t = 3, 'N', 'S'), 'S', iif(t = 5, 'S', 'N'), 52.5, 0, 0, 0, 52.5, 3,"
            " 'CONSUMIDOR FINAL', 1, iif(t in (1, 5, 6), 2, 1),"
            " iif(t between 1 and 4, 0, k + 1), iif(t between 1 and 4, 0, k + 1), 0,"
            " iif(t = 2, 'S', 'N'), '001', 1, 'VENDA DE MERCADORIAS',"
            " iif(t in (1, 5, 6), lpad(k + 1, 10, '0'), null), iif(t = 2, lpad(k + 1, 10, '0'),"
            " null), iif(t = 7, 'S', 'N'), 'A1B2C3D4E5F60718293A4B5C6D7E8F90',"
            " iif(t between 1 and 4, null, 'BE091010100011234567'), iif(t = 4, '55', '2D'), 'N'"
            " from (select k, dateadd(k / 1640 day to date '2024-01-01') as d,"
            "  case when mod(k, %2) = 7 then 1 when mod(k, 50000) = 11 then 2"
            "  when mod(k, 200) = 3 then 3 when mod(k, 1000) = 5 then 4"
            "  when mod(k, 500) = 9 then 5 when mod(k, 10) = 1 then 6"
            "  when mod(k, 10) = 2 then 7 else 0 end as t"
            "  from (select a.i * 1000 + b.i as k from bench_n a cross join bench_n b"
            "   where a.i < %1) n) x")
                             .arg(kPedidos / 1000)
                             .arg(kPedidos / kPreVendasAbertas));
        c->ExecuteDirect(QStringLiteral("drop table bench_n"));
        c->Close();
        return file;
    }();
    return path;
}

// The shared data module on the benchmark's database.
class TAmbiente {
public:
    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

private:
    TProgramaBench m_programa { DatabaseFixture::Connect(Database()) };
    TModuloGlobal<TDmTrevolo> m_dm { DmTrevolo };
};

// Walks the dataset to its end, touching each column the list shows.
int Percorre(TDataSet* ds)
{
    int linhas = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            benchmark::DoNotOptimize(ds->Fields(i)->AsString());
        ++linhas;
    }
    return linhas;
}

void BM_OpenPreSales_KeySelect(benchmark::State& state)
{
    TAmbiente amb;
    // The keys of the open pre-sales, found once outside the measure.
    QStringList ids;
    amb.Dm().Dados_DavPrevendaAbertos(2);
    TClientDataSet* cds = amb.Dm().CdsDavPV.get();
    for (cds->First(); !cds->Eof(); cds->Next())
        ids << cds->FieldByName(QStringLiteral("ID"))->AsString();
    int linhas = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select p.id,p.data_pedido,p.idcliente,")
                << QStringLiteral("p.cliente,p.valor_total,p.numdav,")
                << QStringLiteral("p.numpv from pedido p")
                << QStringLiteral("where p.id in (") + ids.join(QLatin1Char(','))
                + QLatin1Char(')');
        q.Open();
        linhas = Percorre(&q);
        q.Close();
    }
    state.counters["rows"] = linhas;
    if (linhas != kPreVendasAbertas)
        state.SkipWithError("the floor did not read the open pre-sales");
}

void BM_OpenPreSales_Dados_DavPrevendaAbertos(benchmark::State& state)
{
    TAmbiente amb;
    int linhas = 0;
    for (auto _ : state) {
        amb.Dm().Dados_DavPrevendaAbertos(2);
        linhas = Percorre(amb.Dm().CdsDavPV.get());
    }
    state.counters["rows"] = linhas;
    if (linhas != kPreVendasAbertas)
        state.SkipWithError("the list did not hold the open pre-sales");
}

} // namespace

BENCHMARK(BM_OpenPreSales_KeySelect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_OpenPreSales_Dados_DavPrevendaAbertos)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
