// The recorded totalizer readers of the Z report on a station with 1,000,000 fuelings
// of 16 nozzles over 2,000 days: the last totalizer up to the day before the last one
// and the volume sold after that day, against the floor: one fueling read by its key.
#include "data/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"

#include <benchmark/benchmark.h>

namespace {

const int kAbastecimentos = Tamanho(1000000, 2000);
constexpr int kPorDia = 500;

QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        // Every tenth fueling documented by NF without a coupon, the others by coupon
        // on the day they were made; every hundredth a leftover-volume fueling.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; declare d date; begin"
            " while (i <= %1) do begin"
            "  d = date '2020-01-01' + :i / %2;"
            "  insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec,"
            "   coo_cupom, data_abast, hora_abastec, data_emissao, hora_emissao, remanecente)"
            "  values (:i, lpad(mod(:i, 16) + 1, 2, '0'), :i * 10.5, 10.5,"
            "   iif(mod(:i, 10) = 0, 3, 4), iif(mod(:i, 10) = 0, null, :i), :d,"
            "   time '08:00:00' + mod(:i, 500) * 60, iif(mod(:i, 10) = 0, null, :d),"
            "   time '08:00:00' + mod(:i, 500) * 60, iif(mod(:i, 100) = 1, 'S', 'N'));"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kAbastecimentos)
                             .arg(kPorDia));
    });
    return path;
}

// The day before the last day of fuelings.
TDateTime Vespera()
{
    return TDateTime::FromDateTime(
        QDate(2020, 1, 1).addDays(kAbastecimentos / kPorDia - 1), QTime(0, 0));
}

class TAmbiente : public TPostoBench {
public:
    TAmbiente()
        : TPostoBench(Database())
    {
    }
};

// The floor: one fueling by its primary key.
void BM_PrimaryKeySelect(benchmark::State& state)
{
    TAmbiente amb;
    double soma = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select a.encerrante from abastecimentos a where a.id = :pID");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(kAbastecimentos / 2);
        q.Open();
        soma += q.Fields(0)->AsFloat();
        q.Close();
    }
    benchmark::DoNotOptimize(soma);
}

void BM_RetornaEncerranteUltZ(benchmark::State& state)
{
    TAmbiente amb;
    double soma = 0;
    for (auto _ : state)
        soma += amb.Posto().RetornaEncerranteUltZ(Vespera(), QStringLiteral("07"));
    benchmark::DoNotOptimize(soma);
}

void BM_RetornaQuantVendida(benchmark::State& state)
{
    TAmbiente amb;
    double soma = 0;
    for (auto _ : state)
        soma += amb.Posto().RetornaQuantVendida(Vespera(), QStringLiteral("07"));
    benchmark::DoNotOptimize(soma);
}

// As the Z control report runs it: its statement kept prepared for the run.
void BM_RetornaQuantVendidaInTheReport(benchmark::State& state)
{
    TAmbiente amb;
    const TSQLConnection::TKeepPrepared preparados(amb.Conexao());
    double soma = 0;
    for (auto _ : state)
        soma += amb.Posto().RetornaQuantVendida(Vespera(), QStringLiteral("07"));
    benchmark::DoNotOptimize(soma);
}

} // namespace

BENCHMARK(BM_PrimaryKeySelect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_RetornaEncerranteUltZ)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_RetornaQuantVendida)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_RetornaQuantVendidaInTheReport)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
