// What the benchmark programs set up alike: the template database they copy, the
// program's globals around a benchmark's connection, the data modules with their global
// pointers, and the programs' main().
#pragma once

#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "db/SqlExpr.h"
#include "fiscal/uDmAcBr.h"
#include "fuel/uDmPosto.h"

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

// Points PELK_TEMPLATE_DB at the build's template database (../template/TEMPLATE.GDB
// beside the executable) when the environment names none.
void ModeloPadrao();

// A connection to this process's copy of the template database.
std::unique_ptr<TSQLConnection> ConectaCopiaDoModelo();

// This process's copy of the template database, filled by `preenche` on a connection of
// its own that is closed before the path is returned.
QString CopiaPreenchida(const std::function<void(TSQLConnection*)>& preenche);

// A connection to the year `gera` makes on a copy of the template database.
// PELK_EFD_ANO names a file that keeps the generated year between runs: made on the first
// run, used as it is by the next ones.
std::unique_ptr<TSQLConnection> ConectaAnoGuardado(
    const std::function<void(TSQLConnection*)>& gera);

// The hex MD5 of a file's bytes, so two builds can be shown to write the same file; empty
// when it cannot be read.
QByteArray MD5DoArquivo(const QString& arquivo);

// The busy store's company (id 1) in place of the template's.
void GravaLojaMovimentada(TSQLConnection* conexao);

// The program's globals over a benchmark's connection: the Brazilian formats, a
// temporary folder as the executable's and the shared connection; put back at the end.
class TProgramaBench {
public:
    explicit TProgramaBench(std::unique_ptr<TSQLConnection> conexao);
    ~TProgramaBench();
    TProgramaBench(const TProgramaBench&) = delete;
    TProgramaBench& operator=(const TProgramaBench&) = delete;

    TSQLConnection* Conexao() const { return m_conexao.get(); }
    QString Pasta() const { return m_exe.path(); }
    QString Arquivo(const QString& nome) const { return m_exe.filePath(nome); }

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TSQLConnection> m_conexao;
};

// One data module, its global pointing at it while it lives.
template <class T> class TModuloGlobal {
public:
    explicit TModuloGlobal(T*& global)
        : m_modulo(std::make_unique<T>())
        , m_global(global)
    {
        m_global = m_modulo.get();
    }
    ~TModuloGlobal()
    {
        m_global = nullptr;
        m_modulo.reset();
    }
    TModuloGlobal(const TModuloGlobal&) = delete;
    TModuloGlobal& operator=(const TModuloGlobal&) = delete;

    T& operator*() const { return *m_modulo; }
    T* operator->() const { return m_modulo.get(); }

private:
    std::unique_ptr<T> m_modulo;
    T*& m_global;
};

// The fiscal routines' modules, made in the order they look each other up and gone in
// the reverse one.
struct TModulosFiscais {
    TModuloGlobal<TDmAcBr> acbr { DmAcBr };
    TModuloGlobal<TDmAuxiliar> aux { DmAuxiliar };
    TModuloGlobal<TDmTrevolo> dm { DmTrevolo };
};

// The fuel module over a benchmark's database, with the Brazilian formats and the shared
// connection. It sets no global of its own and leaves the executable's folder alone.
class TPostoBench {
public:
    explicit TPostoBench(const QString& banco);
    ~TPostoBench();
    TPostoBench(const TPostoBench&) = delete;
    TPostoBench& operator=(const TPostoBench&) = delete;

    TDmPosto& Posto() { return *m_posto; }
    TSQLConnection* Conexao() { return m_conexao.get(); }

private:
    std::unique_ptr<TSQLConnection> m_conexao;
    std::unique_ptr<TDmPosto> m_posto;
};

// The peak resident size of the process from its making on: what an earlier benchmark
// freed goes back to the system first (left in the heap, it would be reused unseen), then
// the kernel's high-water mark is reset (/proc/self/clear_refs) to the resident size of
// now. PicoMB is the whole process's peak since then, AcimaMB the part above the resident
// size it started from.
class TPicoDeMemoria {
public:
    TPicoDeMemoria();
    double PicoMB() const;
    double AcimaMB() const;

private:
    qint64 m_baseKB = 0;
};

// What the database engine of this process holds for the database of `conexao`, read from
// its monitoring tables: the page cache it may fill (pages x page size, MB), the memory
// the database's pool has now and the most it has had since the database was opened
// (MB). The embedded engine runs in this process: its cache and pools are part of the
// resident size a benchmark's peak counts.
struct TMemoriaDoMotor {
    double cacheMB = 0;
    double alocadoMB = 0;
    double maximoMB = 0;
};
TMemoriaDoMotor MemoriaDoMotor(TSQLConnection* conexao);

// The three figures as a benchmark's counters (engine_cache_MB, engine_MB, engine_max_MB).
void ContaMemoriaDoMotor(benchmark::State& state, TSQLConnection* conexao);

// Where a benchmark's file is kept for a byte-for-byte comparison of two builds:
// PELK_BENCH_ARQUIVOS names a folder, and the file is copied there under `nome`
// (replacing an earlier copy). Without it nothing is kept.
void GuardaArquivo(const QString& arquivo, const QString& nome);

// Set (PELK_BENCH_PEQUENO=1) when the test command runs a benchmark program only to see
// that each of its jobs runs and succeeds: once, on a tiny size, untimed.
bool BenchPequeno();
// `normal`, or `pequeno` in that run.
int Tamanho(int normal, int pequeno);
// For BENCHMARK(...)->Apply: one iteration in that run, whatever the program asks for.
void UmaVezSePequeno(benchmark::internal::Benchmark* b);
// MinTime(segundos), or one iteration in that run.
void TempoMinimo(benchmark::internal::Benchmark* b, double segundos);

// The main() of a benchmark program: the Qt application its pieces need, then the
// benchmarks the command line picks. An argument it does not know stops it, so a
// mistyped filter never runs the whole program. A job that failed (SkipWithError) fails
// the run.
int RodaBenchmarks(int argc, char** argv);
// The same inside an application the program made itself (one with widgets).
int RodaBenchmarksNaAplicacao(int argc, char** argv);
