// Stamping every row of a 100,000-row table opened into a client dataset, next to the
// same rows walked through a plain query (the floor: fetching and converting them).
#include "data/uLibrary.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <benchmark/benchmark.h>

namespace {

const int kRows = Tamanho(100000, 100);

// A temporary database with one table of kRows rows of the usual stamped kinds.
QString Database()
{
    static const QString path = [] {
        const QString file = DatabaseFixture::CreateDatabase(QStringLiteral("STAMP.GDB"),
            { QStringLiteral("create table itens ("
                             " id integer not null primary key,"
                             " descricao varchar(50),"
                             " cancelado char(1),"
                             " quant double precision,"
                             " preco numeric(15,2),"
                             " total numeric(15,4),"
                             " data date,"
                             " hora time,"
                             " momento timestamp,"
                             " coo_1 integer,"
                             " md5registro varchar(32))") });
        auto connection = DatabaseFixture::Connect(file);
        connection->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin"
            " while (i <= %1) do begin"
            "  insert into itens (id, descricao, cancelado, quant, preco, total, data, hora,"
            "   momento, coo_1)"
            "  values (:i, 'PRODUTO ' || :i || '  ', 'N', :i / 7.0e0, mod(:i, 1000) + 0.99,"
            "   :i * 1.2345, dateadd(mod(:i, 365) day to date '2024-01-01'),"
            "   dateadd(mod(:i, 86400) second to time '00:00:00'),"
            "   dateadd(:i second to timestamp '2024-01-01 00:00:00'), :i);"
            "  i = i + 1;"
            " end end")
                                      .arg(kRows));
        connection->Close();
        return file;
    }();
    return path;
}

void SelectAll(TSQLQuery& query, TSQLConnection* connection)
{
    query.SetSQLConnection(connection);
    query.SQL() << QStringLiteral("select id, descricao, cancelado, quant, preco, total, data,")
                << QStringLiteral("hora, momento, coo_1, md5registro from itens order by id");
}

// The floor: every row fetched and every field read as text.
void BM_PlainQuery(benchmark::State& state)
{
    auto connection = DatabaseFixture::Connect(Database());
    qint64 rows = 0;
    for (auto _ : state) {
        TSQLQuery query;
        SelectAll(query, connection.get());
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            for (int i = 0; i < query.FieldCount(); ++i)
                benchmark::DoNotOptimize(query.Fields(i)->AsString());
            ++rows;
        }
        query.Close();
    }
    state.SetItemsProcessed(rows);
}

// What the PAF-ECF file writers do: open through the provider into a client dataset
// and recompute the stamp of every row.
void BM_ClientDataSetStamp(benchmark::State& state)
{
    auto connection = DatabaseFixture::Connect(Database());
    gConexao = connection.get();
    qint64 rows = 0;
    for (auto _ : state) {
        TSQLQuery query;
        SelectAll(query, connection.get());
        TDataSetProvider provider;
        provider.SetDataSet(&query);
        TClientDataSet cds;
        cds.SetProvider(&provider);
        cds.Open();
        for (cds.First(); !cds.Eof(); cds.Next()) {
            benchmark::DoNotOptimize(GeraMD5Registro(&cds));
            ++rows;
        }
        cds.Close();
    }
    state.SetItemsProcessed(rows);
    gConexao = nullptr;
}

// The stamps alone, over rows already in memory.
void BM_StampOnly(benchmark::State& state)
{
    auto connection = DatabaseFixture::Connect(Database());
    TSQLQuery query;
    SelectAll(query, connection.get());
    TDataSetProvider provider;
    provider.SetDataSet(&query);
    TClientDataSet cds;
    cds.SetProvider(&provider);
    cds.Open();
    qint64 rows = 0;
    for (auto _ : state) {
        for (cds.First(); !cds.Eof(); cds.Next()) {
            benchmark::DoNotOptimize(GeraMD5Registro(&cds));
            ++rows;
        }
    }
    state.SetItemsProcessed(rows);
}

} // namespace

BENCHMARK(BM_PlainQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_ClientDataSetStamp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_StampOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
