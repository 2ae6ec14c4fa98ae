// Importing Z reductions from an EFD ICMS/IPI file (GravaDadosReducaoArqSPED).
// (a) A generated file of 1,000,000 lines none of which belongs to the connected printer,
//     against the floor: the same file read line by line and split into its fields
//     without the database. Counter: growth of the process's peak memory, in MB.
// (b) 365 reductions of the connected printer with 10 C420 lines each, imported into
//     an empty table: time, and per stored row the transactions and the records read.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "support/AmbienteBench.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr int kLinhasGrande = 1000000;
constexpr int kReducoes = 365;
constexpr int kC420PorReducao = 10;
const QString kSerial = QStringLiteral("BE0101");

QTemporaryDir& Pasta()
{
    static QTemporaryDir pasta;
    return pasta;
}

// One day of a printer: C400, C405, ten C420 and three C490 lines.
void EscreveDia(QFile& f, const QByteArray& serial, int dia, int& linhas, int limite)
{
    auto linha = [&](const QByteArray& texto) {
        if (linhas < limite) {
            f.write(texto + "\r\n");
            ++linhas;
        }
    };
    const QDate data = QDate(2023, 1, 1).addDays(dia % 3650);
    const QByteArray ddmmaaaa = data.toString(QStringLiteral("ddMMyyyy")).toLatin1();
    if (!serial.isEmpty())
        linha("|C400|2D|ECF-IF|" + serial + "|001|");
    linha("|C405|" + ddmmaaaa + "|2|" + QByteArray::number(100 + dia) + "|"
        + QByteArray::number(1000 + dia * 50) + "|" + QByteArray::number(100000 + dia) + ",55|"
        + QByteArray::number(500 + dia % 97) + ",10|");
    for (int k = 1; k <= kC420PorReducao; ++k)
        linha("|C420|" + QByteArray::number(k).rightJustified(2, '0') + "T"
            + QByteArray::number(700 + k * 100).rightJustified(4, '0') + "|"
            + QByteArray::number(k * 10 + dia % 7) + ",25|" + QByteArray::number(k) + "||");
    for (int k = 0; k < 3; ++k)
        linha("|C490|060|5102|18,00|" + QByteArray::number(k + 1) + "0,00|10,00|1,80||");
}

// The 1,000,000-line file of another printer, made once per run.
QString ArquivoOutraImpressora()
{
    static const QString nome = [] {
        const QString arquivo = Pasta().filePath(QStringLiteral("efd_outra.txt"));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the EFD file");
        f.write("|0000|017|0|01012023|31122023|EMPRESA TESTE|12345678000195||SP|123||||A|1|\r\n");
        int linhas = 1;
        for (int dia = 0; linhas < kLinhasGrande; ++dia)
            EscreveDia(f, "OUTRA999", dia, linhas, kLinhasGrande);
        return arquivo;
    }();
    return nome;
}

// A year of the connected printer's reductions.
QString ArquivoAno()
{
    static const QString nome = [] {
        const QString arquivo = Pasta().filePath(QStringLiteral("efd_ano.txt"));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the EFD file");
        int linhas = 0;
        f.write("|C400|2D|ECF-IF|" + kSerial.toLatin1() + "|001|\r\n");
        for (int dia = 0; dia < kReducoes; ++dia)
            EscreveDia(f, QByteArray(), dia, linhas, 1 << 30);
        return arquivo;
    }();
    return nome;
}

double PicoMemoriaMB()
{
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

// The program's pieces around the shared data module, with the virtual printer on.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(ConectaCopiaDoModelo())
    {
        gIDEmpresa = 1;
        m_modulos.emplace();
        Dm().PAFECF->gCaixa = QStringLiteral("001");
        TACBrECF& ecf = *m_modulos->acbr->ACBrECF1;
        ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        ecf.Ativar();
        TECFVirtualDados dados;
        dados.NumSerie = kSerial;
        ecf.ECFVirtual()->SetDados(dados);
        Esvazia();
    }

    TDmTrevolo& Dm() { return *m_modulos->dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

    void Esvazia()
    {
        Conexao()->ExecuteDirect(QStringLiteral("delete from registro60a"));
        Conexao()->ExecuteDirect(QStringLiteral("delete from registro60m"));
    }
    qint64 Valor(const QString& select)
    {
        TSQLQuery q;
        q.SetSQLConnection(Conexao());
        q.SQL() << select;
        q.Open();
        return q.Fields(0)->AsLargeInt();
    }
    qint64 Transacoes()
    {
        return Valor(QStringLiteral("select current_transaction from rdb$database"));
    }
    qint64 Leituras()
    {
        return Valor(QStringLiteral(
            "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a "
            "join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
            "where a.mon$attachment_id = current_connection"));
    }

private:
    TProgramaBench m_programa;
    std::optional<TModulosFiscais> m_modulos;
};

// (a) The import where nothing is the connected printer's.
void BM_ImportaOutraImpressora(benchmark::State& state)
{
    const QString arquivo = ArquivoOutraImpressora();
    TAmbiente amb;
    const double antes = PicoMemoriaMB();
    for (auto _ : state) {
        if (!amb.Dm().GravaDadosReducaoArqSPED(arquivo))
            state.SkipWithError("import failed");
    }
    state.counters["peak_rss_growth_MB"] = PicoMemoriaMB() - antes;
    state.counters["lines"] = kLinhasGrande;
}

// (a) The floor: every line read and split into its fields.
void BM_LeituraEDivisao(benchmark::State& state)
{
    const QString arquivo = ArquivoOutraImpressora();
    const double antes = PicoMemoriaMB();
    for (auto _ : state) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        qint64 campos = 0;
        while (!f.atEnd()) {
            QByteArray bytes = f.readLine();
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            campos += FromWin1252(bytes).split(QLatin1Char('|')).size();
        }
        benchmark::DoNotOptimize(campos);
    }
    state.counters["peak_rss_growth_MB"] = PicoMemoriaMB() - antes;
    state.counters["lines"] = kLinhasGrande;
}

// (b) A year of reductions into an empty table.
void BM_ImportaAnoDeReducoes(benchmark::State& state)
{
    const QString arquivo = ArquivoAno();
    TAmbiente amb;
    qint64 transacoes = 0;
    qint64 leituras = 0;
    for (auto _ : state) {
        state.PauseTiming();
        amb.Esvazia();
        const qint64 t0 = amb.Transacoes();
        const qint64 l0 = amb.Leituras();
        state.ResumeTiming();
        if (!amb.Dm().GravaDadosReducaoArqSPED(arquivo))
            state.SkipWithError("import failed");
        state.PauseTiming();
        // The counter queries are transactions of their own: one is left out.
        transacoes += amb.Transacoes() - t0 - 1;
        leituras += amb.Leituras() - l0;
        state.ResumeTiming();
    }
    const double linhas = double(state.iterations()) * kReducoes * (1 + kC420PorReducao);
    state.counters["rows_stored"] = kReducoes * (1 + kC420PorReducao);
    state.counters["transactions_per_row"] = double(transacoes) / linhas;
    state.counters["records_read_per_row"] = double(leituras) / linhas;
    state.counters["time_per_row"]
        = benchmark::Counter(linhas, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// The import first: its memory is measured before anything else grew the process.
BENCHMARK(BM_ImportaOutraImpressora)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LeituraEDivisao)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ImportaAnoDeReducoes)->Unit(benchmark::kMillisecond)->MinTime(5);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
