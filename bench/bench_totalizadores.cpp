// The totalizer file and the totalizer control report on a station with 1,000,000
// fuelings of 24 nozzles, 3,000 a day: the file of one month (about 90,000 fuelings)
// against the floor of the same rows read by a plain query, and the control report per
// nozzle against the floor of one fueling read by its key. The file's MD5 goes to stderr
// and PELK_BENCH_ARQUIVOS keeps the file, so two builds can be shown to write the same one.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"
#include "support/FakeClock.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

const int kAbastecimentos = Tamanho(1000000, 2000);
constexpr int kBicos = 24;
const int kPorDia = Tamanho(3000, 10);

// A copy of the template database with the station and its history, made once per run.
QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin"
            " update or insert into empresa (id, razao_social, cnpj_cpf, inscricao_rg)"
            "  values (1, 'AUTO POSTO', '12.345.678/0001-95', '123456789110') matching (id);"
            " delete from produtos where id in (1, 2);"
            " insert into produtos (id, descricao, unidade, codigo_ncm, combustivel)"
            "  values (1, 'GASOLINA COMUM', 'LT', '27101259', 'S');"
            " insert into produtos (id, descricao, unidade, codigo_ncm, combustivel)"
            "  values (2, 'OLEO DIESEL', 'LT', '27101921', 'S');"
            " insert into tanques_abastec (id, tanque_numero, id_produto) values (1, 1, 1);"
            " insert into tanques_abastec (id, tanque_numero, id_produto) values (2, 2, 2);"
            " while (i <= %1) do begin"
            "  insert into bombas_abastec (id, descricao, bomba_numero)"
            "   values (:i, 'BOMBA', :i);"
            "  insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo)"
            "   values (:i, mod(:i, 2) + 1, :i, lpad(:i, 2, '0'), 'S');"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kBicos));
        // Each nozzle's totalizer runs on by 10.5 litres a fueling; most fuelings are on
        // coupons, every 50th a calibration.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; declare b integer; begin"
            " while (i <= %1) do begin"
            "  b = mod(:i, %2) + 1;"
            "  insert into abastecimentos (id, num_bico, data, hora, encerrante, litros,"
            "   preco_unit, valor_total, status_abastec, coo_cupom, descricao, idproduto,"
            "   numserieecf, data_emissao, hora_emissao, data_abast, hora_abastec,"
            "   remanecente, automatico)"
            "  values (:i, lpad(:b, 2, '0'), date '2025-01-01' + :i / %3,"
            "   time '08:00:00' + mod(:i, 36000), (:i / %2 + 1) * 10.5, 10.5, 5.79, 60.795,"
            "   iif(mod(:i, 50) = 0, 2, 4), mod(:i, 999999), 'GASOLINA COMUM', mod(:b, 2) + 1,"
            "   'BE0101', date '2025-01-01' + :i / %3, time '08:00:00' + mod(:i, 36000),"
            "   date '2025-01-01' + :i / %3, time '08:00:00' + mod(:i, 36000), 'N', 'N');"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kAbastecimentos)
                             .arg(kBicos)
                             .arg(kPorDia));
    });
    return path;
}

const QDate kUltimoDia = QDate(2025, 1, 1).addDays(kAbastecimentos / kPorDia);

// The month of the file: from the 100th day on, 30 days.
const TDateTime kInicio = TDateTime::FromDateTime(QDate(2025, 1, 1).addDays(100), QTime(0, 0));
const TDateTime kFim = TDateTime::FromDateTime(QDate(2025, 1, 1).addDays(129), QTime(0, 0));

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
        // The report's fiscal day: the last day of the history, the last reduction the
        // day before.
        dados.DataMovimento = TDateTime::FromDateTime(kUltimoDia, QTime(0, 0));
        DmAcBr->ACBrECF1->ECFVirtual()->SetDados(dados);
        m_trevolo.emplace(DmTrevolo);
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
        Conexao()->ExecuteDirect(QStringLiteral(
            "update or insert into registro60m (id, data_movimento, caixa, idempresa, "
            "automatica) values (1, date '2025-01-01' + %1, '001', 1, 'N') matching (id)")
                                     .arg(kAbastecimentos / kPorDia - 1));
        m_posto.emplace(DmPosto);
        DmTrevolo->Dados_Empresa(1);
    }

    TSQLConnection* Conexao() { return m_programa.Conexao(); }
    QString Arquivo() const { return m_programa.Arquivo(QStringLiteral("encerrantes.txt")); }

private:
    // The computer's clock on the report's fiscal day, which the printer keeps open.
    FakeClock m_relogio { kUltimoDia, QTime(10, 0) };
    TProgramaBench m_programa;
    std::optional<TModuloGlobal<TDmAcBr>> m_acbr;
    std::optional<TModuloGlobal<TDmTrevolo>> m_trevolo;
    std::optional<TModuloGlobal<TDmPosto>> m_posto;
};

double PicoMemoriaMB()
{
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

// The floor of the file: the same rows read to the end by a plain query.
void BM_PlainQueryOfTheMonth(benchmark::State& state)
{
    TAmbiente amb;
    qint64 linhas = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select a.id,a.idproduto,t.tanque_numero,bo.bomba_numero,")
                << QStringLiteral("bi.bico_concentrador,a.descricao,a.data,a.coo_cupom,")
                << QStringLiteral("a.hora,a.encerrante,a.litros,a.status_abastec,a.numserieecf,")
                << QStringLiteral("a.data_emissao,a.hora_emissao,a.notafiscal_num")
                << QStringLiteral("from abastecimentos a, tanques_abastec t,")
                << QStringLiteral("bombas_abastec bo, bicos_abastec bi")
                << QStringLiteral("where a.num_bico = bi.bico_concentrador")
                << QStringLiteral("and bi.id_tanque = t.id")
                << QStringLiteral("and bi.id_bomba = bo.id")
                << QStringLiteral("and a.data >= :pDatai")
                << QStringLiteral("and a.data <= :pDataf");
        q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(kInicio);
        q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(kFim);
        q.Open();
        for (; !q.Eof(); q.Next())
            ++linhas;
        q.Close();
    }
    state.counters["rows"] = double(linhas) / double(state.iterations());
    state.counters["peak_MB"] = PicoMemoriaMB();
}

void BM_Encerrantes(benchmark::State& state)
{
    TAmbiente amb;
    for (auto _ : state) {
        if (!DmTrevolo->Encerrantes(kInicio, kFim, amb.Arquivo()))
            state.SkipWithError("no file");
    }
    state.counters["bytes"] = double(QFile(amb.Arquivo()).size());
    state.counters["peak_MB"] = PicoMemoriaMB();
    std::fprintf(stderr, "md5 %s\n", MD5DoArquivo(amb.Arquivo()).constData());
    GuardaArquivo(amb.Arquivo(), QStringLiteral("encerrantes.txt"));
}

// The floor of the report: one fueling read by its key.
void BM_PrimaryKeySelect(benchmark::State& state)
{
    TAmbiente amb;
    int id = 1;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select * from abastecimentos where id = :pID");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.Open();
        benchmark::DoNotOptimize(q.Fields(0)->AsInteger());
        q.Close();
        id = id % kAbastecimentos + 7919;
    }
}

// The whole report; its time per nozzle is the time over 24 (items_per_second).
void BM_ControleEncerrantesPorBico(benchmark::State& state)
{
    TAmbiente amb;
    for (auto _ : state)
        DmTrevolo->EmiteControleEncerranteReducaoZ();
    state.SetItemsProcessed(state.iterations() * kBicos);
}

} // namespace

BENCHMARK(BM_PlainQueryOfTheMonth)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_Encerrantes)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_PrimaryKeySelect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_ControleEncerrantesPorBico)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
