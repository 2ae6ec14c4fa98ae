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
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <sys/resource.h>

namespace {

const int kLinhasGrande = Tamanho(1000000, 200);
const int kReducoes = Tamanho(365, 3);
constexpr int kC420PorReducao = 10;
const QString kSerial = QStringLiteral("BE0101");

QTemporaryDir& Pasta()
{
    static QTemporaryDir pasta;
    return pasta;
}

// An EFD file as the import takes it: each line counted by its register as it is
// written, and closed with each block's closing line, one 9900 line per register, 9990
// and 9999.
class TArquivoEFD {
public:
    explicit TArquivoEFD(const QString& nome)
        : m_arquivo(nome)
    {
        if (!m_arquivo.open(QIODevice::WriteOnly))
            qFatal("cannot write the EFD file");
    }
    int Linhas() const { return m_linhas; }
    void Linha(const QByteArray& texto)
    {
        m_arquivo.write(texto + "\r\n");
        ++m_linhas;
        ++m_registros[texto.mid(1, 4)];
        ++m_blocos[texto.mid(1, 1)];
    }
    void Fecha()
    {
        const QList<QByteArray> blocos = m_blocos.keys();
        for (const QByteArray& bloco : blocos)
            if (bloco != "9")
                Linha("|" + bloco + "990|" + QByteArray::number(m_blocos.value(bloco) + 1) + "|");
        // The 9900 lines count themselves, 9990 and 9999 as well.
        QMap<QByteArray, int> contados = m_registros;
        const int linhas9900 = int(contados.size()) + 3;
        contados["9900"] = linhas9900;
        contados["9990"] = 1;
        contados["9999"] = 1;
        for (auto c = contados.cbegin(); c != contados.cend(); ++c)
            Linha("|9900|" + c.key() + "|" + QByteArray::number(c.value()) + "|");
        // Block 9: its 9900 lines, 9990 and 9999.
        Linha("|9990|" + QByteArray::number(m_blocos.value("9") + 2) + "|");
        Linha("|9999|" + QByteArray::number(m_linhas + 1) + "|");
        m_arquivo.close();
    }

private:
    QFile m_arquivo;
    int m_linhas = 0;
    QMap<QByteArray, int> m_registros;
    QMap<QByteArray, int> m_blocos;
};

// One day of a printer: C400, C405, ten C420 and three C490 lines, while the file has
// fewer than `limite` lines.
void EscreveDia(TArquivoEFD& f, const QByteArray& serial, int dia, int limite)
{
    auto linha = [&](const QByteArray& texto) {
        if (f.Linhas() < limite)
            f.Linha(texto);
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

// The 1,000,000-line file of another printer, made once per run. The import takes only
// a file that holds the connected printer's group: its one day comes last, after a
// million lines of the other printer's that are read and passed by.
QString ArquivoOutraImpressora()
{
    static const QString nome = [] {
        const QString arquivo = Pasta().filePath(QStringLiteral("efd_outra.txt"));
        TArquivoEFD f(arquivo);
        f.Linha("|0000|017|0|01012023|31122023|EMPRESA TESTE|12345678000195||SP|123||||A|1|");
        const int limite = kLinhasGrande - 40;
        for (int dia = 0; f.Linhas() < limite; ++dia)
            EscreveDia(f, "OUTRA999", dia, limite);
        EscreveDia(f, kSerial.toLatin1(), 0, 1 << 30);
        f.Fecha();
        return arquivo;
    }();
    return nome;
}

// A year of the connected printer's reductions.
QString ArquivoAno()
{
    static const QString nome = [] {
        const QString arquivo = Pasta().filePath(QStringLiteral("efd_ano.txt"));
        TArquivoEFD f(arquivo);
        f.Linha("|C400|2D|ECF-IF|" + kSerial.toLatin1() + "|001|");
        for (int dia = 0; dia < kReducoes; ++dia)
            EscreveDia(f, QByteArray(), dia, 1 << 30);
        f.Fecha();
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
        state.PauseTiming();
        amb.Esvazia();
        state.ResumeTiming();
        if (!amb.Dm().GravaDadosReducaoArqSPED(arquivo)) {
            state.SkipWithError("import failed");
            break;
        }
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
        if (!amb.Dm().GravaDadosReducaoArqSPED(arquivo)) {
            // No timing call may follow a skip.
            state.SkipWithError("import failed");
            break;
        }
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
BENCHMARK(BM_ImportaOutraImpressora)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](benchmark::internal::Benchmark* b) { TempoMinimo(b, 3); });
BENCHMARK(BM_LeituraEDivisao)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](benchmark::internal::Benchmark* b) { TempoMinimo(b, 3); });
BENCHMARK(BM_ImportaAnoDeReducoes)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](benchmark::internal::Benchmark* b) { TempoMinimo(b, 5); });

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
