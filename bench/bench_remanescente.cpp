// The leftover volume of the fiscal day on a station with 16 nozzles of 2,000 fuelings
// each, every nozzle with 20 one-litre gaps in its totalizers: the time per gap filled
// against the floor of one read of a nozzle's span of fuelings in totalizer order.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

const int kBicos = Tamanho(16, 2);
const int kPorBico = Tamanho(2000, 200);
const int kLacunas = kPorBico / 100; // per nozzle
const QDate kDia(2025, 6, 10);

// A copy of the template database with the station, made once per run. Fueling k of a
// nozzle ends at k * 10 plus one litre for every gap before it; the gaps come before
// the fuelings 50, 150, ... 1950.
QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare b integer = 1; declare k integer; begin"
            " delete from produtos where id = 1;"
            " delete from registro60m;"
            " insert into produtos (id, descricao, unidade, codigo_ncm, combustivel,"
            "  controlar_estoque, estoque) values (1, 'GASOLINA COMUM', 'LT', '27101259', 'S',"
            "  'S', 1000000);"
            " update or insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia)"
            "  values (1, 1, 1, 1000000, 0) matching (id);"
            " insert into tanques_abastec (id, tanque_numero, id_produto) values (1, 1, 1);"
            " while (b <= %1) do begin"
            "  insert into bombas_abastec (id, descricao, bomba_numero) values (:b, 'BOMBA', :b);"
            "  insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, preco,"
            "   ativo) values (:b, 1, :b, lpad(:b, 2, '0'), 5.79, 'S');"
            "  k = 1;"
            "  while (k <= %2) do begin"
            "   insert into abastecimentos (id, num_bico, data, hora, encerrante, litros,"
            "    preco_unit, valor_total, status_abastec, coo_cupom, idproduto, data_abast,"
            "    hora_abastec, remanecente, automatico)"
            "   values (gen_id(abastecimentos_id, 1), lpad(:b, 2, '0'), '%3',"
            "    time '06:00:00' + :k * 30, :k * 10 + (:k + 50) / 100, 10, 5.79, 57.9, 4, :k,"
            "    1, '%3', time '06:00:00' + :k * 30, 'N', 'N');"
            "   k = k + 1;"
            "  end"
            "  b = b + 1;"
            " end"
            " end")
                             .arg(kBicos)
                             .arg(kPorBico)
                             .arg(kDia.toString(QStringLiteral("yyyy-MM-dd"))));
    });
    return path;
}

class TAmbiente {
public:
    TAmbiente()
        : m_programa(DatabaseFixture::Connect(Database()))
    {
        gIDEmpresa = 1;
        {
            QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
            ini.open(QIODevice::WriteOnly);
            ini.write("[GERAL]\r\nDECIMAIS=2\r\n");
        }
        m_acbr.emplace(DmAcBr);
        DmAcBr->ACBrECF1->SetModelo(TACBrECFModelo::ecfECFVirtual);
        DmAcBr->ACBrECF1->Ativar();
        TECFVirtualDados dados = DmAcBr->ACBrECF1->ECFVirtual()->Dados();
        dados.DataMovimento = TDateTime::FromDateTime(kDia, QTime(0, 0));
        DmAcBr->ACBrECF1->ECFVirtual()->SetDados(dados);
        m_trevolo.emplace(DmTrevolo);
        DmTrevolo->PAFECF->gDecimais = 2;
        m_posto.emplace(DmPosto);
        m_produtos.emplace(DmProdutos);
    }

    TSQLConnection* Conexao() { return m_programa.Conexao(); }

private:
    TProgramaBench m_programa;
    std::optional<TModuloGlobal<TDmAcBr>> m_acbr;
    std::optional<TModuloGlobal<TDmTrevolo>> m_trevolo;
    std::optional<TModuloGlobal<TDmPosto>> m_posto;
    std::optional<TModuloGlobal<TDmProdutos>> m_produtos;
};

// The floor: one nozzle's span read to the end in totalizer order.
void BM_ReadOfANozzleSpan(benchmark::State& state)
{
    TAmbiente amb;
    qint64 linhas = 0;
    int bico = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select x.encerrante, x.litros, x.data_abast")
                << QStringLiteral("from abastecimentos x")
                << QStringLiteral("where x.num_bico = :pBico")
                << QStringLiteral("and x.data_abast >= :pData")
                << QStringLiteral("order by x.encerrante");
        q.ParamByName(QStringLiteral("pBico"))
            ->SetAsString(QStringLiteral("%1").arg(bico % kBicos + 1, 2, 10, QLatin1Char('0')));
        q.ParamByName(QStringLiteral("pData"))
            ->SetAsDate(TDateTime::FromDateTime(kDia, QTime(0, 0)));
        q.Open();
        for (; !q.Eof(); q.Next())
            ++linhas;
        q.Close();
        ++bico;
    }
    state.counters["rows"] = double(linhas) / double(state.iterations());
}

// Every nozzle's gaps filled; the leftover fuelings are taken away again between runs.
// The time per gap is the time over 320 (items_per_second).
void BM_GeraCupomSaldoRemanescentePorLacuna(benchmark::State& state)
{
    TAmbiente amb;
    qint64 gravados = 0;
    for (auto _ : state) {
        DmPosto->GeraCupomSaldoRemanescente(false);
        state.PauseTiming();
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select count(*) from abastecimentos where remanecente = 'S'");
        q.Open();
        gravados += q.Fields(0)->AsInteger();
        q.Close();
        amb.Conexao()->ExecuteDirect(
            QStringLiteral("delete from abastecimentos where remanecente = 'S'"));
        state.ResumeTiming();
    }
    if (gravados == 0)
        state.SkipWithError("no gap was filled");
    state.SetItemsProcessed(state.iterations() * kBicos * kLacunas);
    state.counters["gaps_filled"] = double(gravados) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_ReadOfANozzleSpan)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_GeraCupomSaldoRemanescentePorLacuna)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
