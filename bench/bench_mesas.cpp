// The table board's refresh ("Atualiza Mesas") with 150 open tables of 40 items each on
// a history of 1,000,000 closed openings: the board as built, the plain walk that loads,
// sums and saves each opening in turn, and one grouped query computing the same totals
// (the floor). Counters: transactions (each query outside a save is one, each save is
// one) and records read, per open table.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "restaurant/uFrmMovMesas.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"
#include "ui/ActnList.h"
#include "ui/TQtApplication.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// The open tables: 150, or as many as PELK_BENCH_MESAS_ABERTAS asks (a large hall, 1500).
const int kAbertas = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PELK_BENCH_MESAS_ABERTAS", &ok);
    return ok && n > 0 ? n : Tamanho(150, 3);
}();
const int kItensPorMesa = Tamanho(40, 4);
const int kHistorico = Tamanho(1000000, 20);
constexpr int kItensHistorico = 2;

// A copy of the template database with the tables, the closed history and the open
// tables, made once per run.
QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        // Closed openings first, then the open ones: their rows sit after the history,
        // as in a database in use. Prices with cents so the sums carry rounding.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; declare j integer; begin"
            " while (i <= %1) do begin"
            "  insert into mesas (id, numero_mesa, descricao) values (:i, :i, 'MESA ' || :i);"
            "  i = i + 1;"
            " end"
            " i = 1;"
            " while (i <= %2) do begin"
            "  insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa)"
            "  values (:i, mod(:i, %1) + 1, dateadd(-mod(:i, 2000) day to date '2024-05-10'),"
            "   time '12:00:00', 10, 3, mod(:i, %1) + 1);"
            "  j = 0;"
            "  while (j < %3) do begin"
            "   insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total,"
            "    cancelado, descricao) values (:i * %3 + :j, :i, 1, 1, 5, 5, 'N', 'HISTORICO');"
            "   j = j + 1;"
            "  end"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kAbertas)
                             .arg(kHistorico)
                             .arg(kItensHistorico));
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; declare j integer; begin"
            " while (i <= %1) do begin"
            "  insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa)"
            "  values (%2 + :i, :i, date '2024-05-10', time '20:00:00', 0, 0, :i);"
            "  j = 0;"
            "  while (j < %3) do begin"
            "   insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total,"
            "    cancelado, descricao) values (%4 + :i * %3 + :j, %2 + :i, 1, 1, 0.1,"
            "    mod(:i * 7 + :j * 13, 997) * 0.37 + 0.1,"
            "    iif(mod(:j, 9) = 0, 'S', 'N'), 'ITEM');"
            "   j = j + 1;"
            "  end"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kAbertas)
                             .arg(kHistorico)
                             .arg(kItensPorMesa)
                             .arg((kHistorico + 1) * kItensHistorico + 10));
    });
    return path;
}

// The program's pieces around the shared data module, on the benchmark's database.
class TAmbiente {
public:
    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

    // Puts every open opening back to VALOR 0, so each refresh has the same writing to do.
    void ZeraValores()
    {
        Conexao()->ExecuteDirect(
            QStringLiteral("update mesas_abertas set valor = 0 where status = 0"));
    }

    // The transaction counter of the database and the records this connection has read.
    qint64 Transacoes()
    {
        TSQLQuery q;
        q.SetSQLConnection(Conexao());
        q.SQL() << QStringLiteral("select current_transaction from rdb$database");
        q.Open();
        return q.Fields(0)->AsLargeInt();
    }
    qint64 Leituras()
    {
        TSQLQuery q;
        q.SetSQLConnection(Conexao());
        q.SQL() << QStringLiteral("select r.mon$record_seq_reads + r.mon$record_idx_reads")
                << QStringLiteral("from mon$attachments a")
                << QStringLiteral("join mon$record_stats r on r.mon$stat_id = a.mon$stat_id")
                << QStringLiteral("where a.mon$attachment_id = current_connection");
        q.Open();
        return q.Fields(0)->AsLargeInt();
    }

    // VALOR of every open opening, by id, as the database holds it.
    QMap<int, double> Valores()
    {
        TSQLQuery q;
        q.SetSQLConnection(Conexao());
        q.SQL() << QStringLiteral("select id, valor from mesas_abertas where status = 0");
        q.Open();
        QMap<int, double> v;
        for (; !q.Eof(); q.Next())
            v.insert(q.Fields(0)->AsInteger(), q.Fields(1)->AsFloat());
        return v;
    }

private:
    TProgramaBench m_programa { DatabaseFixture::Connect(Database()) };
    TModuloGlobal<TDmAcBr> m_acbr { DmAcBr };
    TModuloGlobal<TDmTrevolo> m_dm { DmTrevolo };
};

// The plain walk: each opening's items loaded as the dataset moves to it, its total
// read with RetornaTotalMesa and the row saved on its own.
void RefrescaUmaAUma(TDmTrevolo& dm)
{
    dm.Dados_MesasAbertas(TDateTime());
    TClientDataSet* abertas = dm.CdsMesasAbertas.get();
    for (abertas->First(); !abertas->Eof(); abertas->Next()) {
        abertas->Edit();
        if (!dm.CdsMesasItens->IsEmpty())
            abertas->FieldByName(QStringLiteral("VALOR"))
                ->SetAsFloat(
                    RetornaTotalMesa(abertas->FieldByName(QStringLiteral("ID"))->AsInteger()));
        else
            abertas->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(2);
        GravaDados(abertas);
    }
}

// Runs `refresca` once per iteration on the same starting state and reports the
// counters per open table.
template <class F> void Mede(benchmark::State& state, TAmbiente& amb, F&& refresca)
{
    qint64 transacoes = 0;
    qint64 leituras = 0;
    for (auto _ : state) {
        state.PauseTiming();
        amb.ZeraValores();
        const qint64 t0 = amb.Transacoes();
        const qint64 l0 = amb.Leituras();
        state.ResumeTiming();
        refresca();
        state.PauseTiming();
        // The counter queries are transactions of their own: one is left out.
        transacoes += amb.Transacoes() - t0 - 1;
        leituras += amb.Leituras() - l0;
        state.ResumeTiming();
    }
    const double n = double(state.iterations()) * kAbertas;
    state.counters["transactions_per_table"] = double(transacoes) / n;
    state.counters["records_read_per_table"] = double(leituras) / n;
}

// The floor: one grouped query giving every open opening's item count and total.
void BM_GroupedQuery(benchmark::State& state)
{
    TAmbiente amb;
    Mede(state, amb, [&] {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select i.id_mesa, count(*),")
                << QStringLiteral("sum(iif(i.cancelado = 'N', i.preco_total, 0))")
                << QStringLiteral("from mesas_abertas a join mesas_itens i on i.id_mesa = a.id")
                << QStringLiteral("where a.status = 0 group by i.id_mesa")
                << QStringLiteral("plan sort (join (a index (ix_mesas_abertas_status),")
                << QStringLiteral("i index (ix_mesas_itens_id_mesa)))");
        q.Open();
        int linhas = 0;
        for (; !q.Eof(); q.Next())
            ++linhas;
        benchmark::DoNotOptimize(linhas);
    });
}

void BM_RefreshOneByOne(benchmark::State& state)
{
    TAmbiente amb;
    ScriptedDialogs dialogos;
    Mede(state, amb, [&] { RefrescaUmaAUma(amb.Dm()); });
}

// The board's own refresh, through its "Atualiza Mesas" action. Checked first against
// the one-by-one walk: both must write the very same values.
void BM_BoardRefresh(benchmark::State& state)
{
    TAmbiente amb;
    ScriptedDialogs dialogos;
    TFrmMovMesas frm(&amb.Dm());
    frm.show();
    amb.ZeraValores();
    RefrescaUmaAUma(amb.Dm());
    const QMap<int, double> esperado = amb.Valores();
    amb.ZeraValores();
    frm.ActAtualizaMesas->Execute();
    const QMap<int, double> obtido = amb.Valores();
    if (esperado.size() != kAbertas || obtido.size() != kAbertas) {
        state.SkipWithError("the open tables are not all there");
        return;
    }
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        const double o = obtido.value(it.key(), -1);
        if (std::memcmp(&o, &it.value(), sizeof o) != 0) {
            state.SkipWithError("the board wrote another total than the one-by-one walk");
            return;
        }
    }
    Mede(state, amb, [&] { frm.ActAtualizaMesas->Execute(); });
}

} // namespace

BENCHMARK(BM_GroupedQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_RefreshOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_BoardRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtApplication app(argc, argv);
    return RodaBenchmarksNaAplicacao(argc, argv);
}
