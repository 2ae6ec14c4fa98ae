// The list of fuelings that can still go on a coupon (Dados_Abastecimentos1(0, 0)) on a
// station with 1,000,000 fuelings - 50,000 of them pending or NF-documented without a
// coupon - and 3,000,000 order items, opened and read to the end, against the floor: a
// plain query reading the fuelings by status and coupon alone.
#include "data/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"

#include <benchmark/benchmark.h>

namespace {

const int kAbastecimentos = Tamanho(1000000, 1000);
const int kSemCupom = Tamanho(50000, 50); // the last ones: status 1 or 3, no coupon
const int kItens = Tamanho(3000000, 3000);
constexpr int kItensPorPedido = 3;

// A copy of the template database with the station and its history, made once per run
// inside the engine.
QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin"
            " while (i <= 3) do begin"
            "  insert into bombas_abastec (id, descricao, bomba_numero) values (:i, 'BOMBA', :i);"
            "  i = i + 1;"
            " end"
            " insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo)"
            "  values (1, 1, 1, '01', 'S');"
            " insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo)"
            "  values (2, 2, 1, '02', 'S');"
            " insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo)"
            "  values (3, 1, 2, '03', 'S');"
            " insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo)"
            "  values (4, 2, 3, '04', 'S');"
            " end"));
        // Documented fuelings first, then the ones still open, as a station's history
        // grows. Each has an order item; every third order item names no fueling.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; declare aberto integer; begin"
            " while (i <= %1) do begin"
            "  aberto = iif(:i > %1 - %2, 1, 0);"
            "  insert into abastecimentos (id, num_bico, data, hora, encerrante, litros,"
            "   preco_unit, valor_total, status_abastec, coo_cupom, descricao, idproduto,"
            "   data_abast, hora_abastec, remanecente, automatico)"
            "  values (:i, '0' || (mod(:i, 4) + 1), date '2020-01-01' + :i / 500,"
            "   time '08:00:00', :i * 10.5, 10.5, 5.79, 60.795,"
            "   iif(:aberto = 1, iif(mod(:i, 2) = 0, 1, 3), iif(mod(:i, 50) = 0, 2, 4)),"
            "   iif(:aberto = 1, iif(mod(:i, 3) = 0, null, 0), :i),"
            "   'GASOLINA COMUM', 1, date '2020-01-01' + :i / 500, time '08:00:00', 'N', 'N');"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kAbastecimentos)
                             .arg(kSemCupom));
        // Orders of three items, every tenth order cancelled. The first items name the
        // fuelings one by one (two items of each order); the rest name none. Of the open
        // fuelings only every tenth keeps a live-CFOP item, every tenth a CFOP 5929 one,
        // and every tenth one on any order.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; declare p integer; declare a integer;"
            " declare cfop varchar(4); begin"
            " while (i <= %1) do begin"
            "  p = (i - 1) / %2 + 1;"
            "  a = null; cfop = '5656';"
            "  if (mod(i, 3) <> 0) then a = (i / 3) * 2 + mod(i, 3);"
            "  if (a > %3) then a = null;"
            "  if (a > %3 - %4) then begin"
            "   if (mod(a, 10) = 3) then cfop = '5929';"
            "   else if (mod(a, 10) <> 1 and mod(a, 10) <> 2) then a = null;"
            "  end"
            "  if (mod(i, %2) = 1) then"
            "   insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa,"
            "    cancelado) values (:p, 1, 1, 1, 1, iif(mod(:p, 10) = 7, 'S', 'N'));"
            "  insert into pedido_itens (id, idpedido, idproduto, cfop, id_bico,"
            "   id_abastecimento) values (:i, :p, 1, :cfop, iif(:a is null, null, 1), :a);"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kItens)
                             .arg(kItensPorPedido)
                             .arg(kAbastecimentos)
                             .arg(kSemCupom));
    });
    return path;
}

class TAmbiente : public TPostoBench {
public:
    TAmbiente()
        : TPostoBench(Database())
    {
    }
};

// The floor: the fuelings by status and coupon alone, without the order check.
void BM_PlainQueryByStatusAndCoupon(benchmark::State& state)
{
    TAmbiente amb;
    qint64 linhas = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select a.* from abastecimentos a")
                << QStringLiteral("where (a.status_abastec = 1 or a.status_abastec = 3)")
                << QStringLiteral("and (a.coo_cupom is null or a.coo_cupom = 0)");
        q.Open();
        for (; !q.Eof(); q.Next())
            ++linhas;
        q.Close();
    }
    state.counters["rows"] = double(linhas) / double(state.iterations());
}

void BM_Dados_Abastecimentos1(benchmark::State& state)
{
    TAmbiente amb;
    TClientDataSet* cds = amb.Posto().CdsAbastecimentos1.get();
    qint64 linhas = 0;
    for (auto _ : state) {
        amb.Posto().Dados_Abastecimentos1(0, 0);
        for (cds->First(); !cds->Eof(); cds->Next())
            ++linhas;
        cds->Close();
    }
    state.counters["rows"] = double(linhas) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_PlainQueryByStatusAndCoupon)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_Dados_Abastecimentos1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
