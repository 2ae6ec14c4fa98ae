/*
 * Prepares databases, process-wide settings and memory figures for benchmark jobs, then runs the
 * jobs and turns their outcome into an exit code. A program enters through RodaBenchmarks; its
 * jobs open a copied or kept database and hand it to TProgramaBench or open one through
 * TPostoBench, which own the connection and publish it in gConexao. That pointer is shared by the
 * whole process and cleared by either destructor, so two such objects alive at once would disturb
 * each other. Run sizes and iteration counts depend on BenchPequeno.
 */
#include "AmbienteBench.h"

#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// A figure of /proc/self/status in kB ("VmHWM", "VmRSS").
qint64 StatusKB(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the match cover the whole field name, so a longer name with the same
    // beginning is not taken.
    const QByteArray chave = QByteArray(campo) + ':';
    // From "VmRSS:   204800 kB" the key is cut and the padding trimmed, leaving "204800 kB", whose
    // first piece gives 204800. A field that is not found gives 0, like a file that cannot be
    // opened.
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(chave))
            return linha.mid(chave.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

TPicoDeMemoria::TPicoDeMemoria()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    // Read last, after the trim and the reset, so that memory already given back does not count in
    // the base.
    m_baseKB = StatusKB("VmRSS");
}

double TPicoDeMemoria::PicoMB() const
{
    return double(StatusKB("VmHWM")) / 1024.0;
}

// With a base of 204800 kB and a peak of 256000 kB, the 51200 kB between them give 50 MB.
double TPicoDeMemoria::AcimaMB() const
{
    return double(StatusKB("VmHWM") - m_baseKB) / 1024.0;
}

TMemoriaDoMotor MemoriaDoMotor(TSQLConnection* conexao)
{
    TSQLQuery q;
    q.SetSQLConnection(conexao);
    // The join on mon$stat_id picks the memory row of the database itself, not those of its
    // attachments or statements. The first column is in bytes: 2048 buffers of 8192 bytes make
    // 16777216, or 16 MB after the division.
    q.SQL() << QStringLiteral("select d.mon$page_buffers * d.mon$page_size, "
                              "m.mon$memory_allocated, m.mon$max_memory_allocated "
                              "from mon$database d join mon$memory_usage m "
                              "on m.mon$stat_id = d.mon$stat_id");
    q.Open();
    TMemoriaDoMotor m;
    if (!q.IsEmpty()) {
        constexpr double kMB = 1024.0 * 1024.0;
        m.cacheMB = double(q.Fields(0)->AsLargeInt()) / kMB;
        m.alocadoMB = double(q.Fields(1)->AsLargeInt()) / kMB;
        m.maximoMB = double(q.Fields(2)->AsLargeInt()) / kMB;
    }
    q.Close();
    return m;
}

void ContaMemoriaDoMotor(benchmark::State& state, TSQLConnection* conexao)
{
    const TMemoriaDoMotor m = MemoriaDoMotor(conexao);
    state.counters["engine_cache_MB"] = m.cacheMB;
    state.counters["engine_MB"] = m.alocadoMB;
    state.counters["engine_max_MB"] = m.maximoMB;
}

void GuardaArquivo(const QString& arquivo, const QString& nome)
{
    const QString pasta = qEnvironmentVariable("PELK_BENCH_ARQUIVOS");
    if (pasta.isEmpty())
        return;
    const QString destino = QDir(pasta).filePath(nome);
    // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
    QFile::remove(destino);
    QFile::copy(arquivo, destino);
}

void ModeloPadrao()
{
    // A variable set to nothing counts as unset. The default path comes from applicationDirPath,
    // so the Qt application must exist before this is called.
    if (qEnvironmentVariableIsEmpty("PELK_TEMPLATE_DB"))
        qputenv("PELK_TEMPLATE_DB",
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("../template/TEMPLATE.GDB"))
                .toUtf8());
}

std::unique_ptr<TSQLConnection> ConectaCopiaDoModelo()
{
    ModeloPadrao();
    return DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
}

std::unique_ptr<TSQLConnection> ConectaAnoGuardado(const std::function<void(TSQLConnection*)>& gera)
{
    ModeloPadrao();
    const QString ano = qEnvironmentVariable("PELK_EFD_ANO");
    if (!ano.isEmpty() && QFile::exists(ano))
        return DatabaseFixture::Connect(ano);
    const QString copia = DatabaseFixture::TemplateCopy();
    auto conexao = DatabaseFixture::Connect(copia);
    gera(conexao.get());
    // The connection is let go before the copy, since a database file copied while open may lack
    // pages not yet written. The caller then gets the kept file, the same one later runs open;
    // with no name given, it stays on the temporary copy.
    if (!ano.isEmpty()) {
        conexao.reset();
        QFile::copy(copia, ano);
        conexao = DatabaseFixture::Connect(ano);
    }
    return conexao;
}

QByteArray MD5DoArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Md5);
    // Hashing from the device reads the file in pieces, so a large one is never held whole in
    // memory.
    h.addData(&f);
    return h.result().toHex();
}

QString CopiaPreenchida(const std::function<void(TSQLConnection*)>& preenche)
{
    ModeloPadrao();
    const QString file = DatabaseFixture::TemplateCopy();
    auto c = DatabaseFixture::Connect(file);
    preenche(c.get());
    c->Close();
    return file;
}

void GravaLojaMovimentada(TSQLConnection* conexao)
{
    // Emptying the table first keeps the insert of id 1 from clashing with a company already
    // there.
    conexao->ExecuteDirect(QStringLiteral("delete from empresa"));
    conexao->ExecuteDirect(QStringLiteral(
        "insert into empresa (id, razao_social, cidade, uf, cnpj_cpf, inscricao_rg) values "
        "(1, 'LOJA MOVIMENTADA', 'SAO PAULO', 'SP', '12345678000195', '123456789110')"));
}

TProgramaBench::TProgramaBench(std::unique_ptr<TSQLConnection> conexao)
    : m_conexao(std::move(conexao))
{
    FormatSettings = TFormatSettings::PtBR();
    SetExeDir(m_exe.path());
    gConexao = m_conexao.get();
}

TProgramaBench::~TProgramaBench()
{
    gConexao = nullptr;
    SetExeDir(QString());
}

TPostoBench::TPostoBench(const QString& banco)
    : m_conexao(DatabaseFixture::Connect(banco))
{
    FormatSettings = TFormatSettings::PtBR();
    gConexao = m_conexao.get();
    m_posto = std::make_unique<TDmPosto>();
}

TPostoBench::~TPostoBench()
{
    // The module goes first, while its connection is still open and published; the connection
    // itself is freed after this body.
    m_posto.reset();
    gConexao = nullptr;
}

bool BenchPequeno()
{
    // Read once, at the first call, which can come before main() when a program sizes its
    // constants with Tamanho. Unset or non-numeric text counts as 0, a normal run.
    static const bool pequeno = qEnvironmentVariableIntValue("PELK_BENCH_PEQUENO") != 0;
    return pequeno;
}

int Tamanho(int normal, int pequeno)
{
    return BenchPequeno() ? pequeno : normal;
}

void UmaVezSePequeno(benchmark::internal::Benchmark* b)
{
    if (BenchPequeno())
        b->Iterations(1);
}

// The library does not accept both a fixed iteration count and a minimum time on one benchmark,
// hence one or the other.
void TempoMinimo(benchmark::internal::Benchmark* b, double segundos)
{
    if (BenchPequeno())
        b->Iterations(1);
    else
        b->MinTime(segundos);
}

namespace {

// The report the command line asks for, noting each benchmark whose job failed
// (SkipWithError): a run with one fails, so a broken benchmark is seen.
class TRelatorioComFalhas : public benchmark::BenchmarkReporter {
public:
    // `relatorio` stays the library's (it keeps the one it makes).
    explicit TRelatorioComFalhas(benchmark::BenchmarkReporter* relatorio)
        : m_relatorio(relatorio)
    {
    }
    // The answer is passed on because a false one makes the library run nothing.
    bool ReportContext(const Context& contexto) override
    {
        return m_relatorio->ReportContext(contexto);
    }
    void ReportRuns(const std::vector<Run>& execucoes) override
    {
        // Failures are noted as "name: message" before the runs are forwarded, so the wrapped
        // report still shows them in full.
        for (const Run& r : execucoes)
            if (r.error_occurred)
                falhas.push_back(r.benchmark_name() + ": " + r.error_message);
        m_relatorio->ReportRuns(execucoes);
    }
    void Finalize() override { m_relatorio->Finalize(); }

    std::vector<std::string> falhas;

private:
    benchmark::BenchmarkReporter* m_relatorio;
};

} // namespace

int RodaBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RodaBenchmarksNaAplicacao(argc, argv);
}

int RodaBenchmarksNaAplicacao(int argc, char** argv)
{
    // Initialize takes its own flags out of argv, so whatever remains afterwards is unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRelatorioComFalhas relatorio(benchmark::CreateDefaultDisplayReporter());
    const size_t executados = benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    for (const std::string& falha : relatorio.falhas)
        fprintf(stderr, "benchmark failed: %s\n", falha.c_str());
    // A filter that matches nothing fails the run too; otherwise it would pass with no job having
    // run.
    if (executados == 0) {
        fprintf(stderr, "no benchmark matched the filter\n");
        return 1;
    }
    return relatorio.falhas.empty() ? 0 : 1;
}
