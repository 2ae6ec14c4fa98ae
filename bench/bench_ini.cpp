// Reading ArqVerifica.ini at login when one of its lines is very long (a pasted key, a
// damaged file): the whole settings read of the PAF-ECF support object, next to reading
// the file's bytes and splitting them into lines once (the floor). The long line sits in
// section RSA, so every read of a later section walks past it.
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// The generator: a settings file of every section the program reads, with a line of
// `megabytes` MB as the private key.
QString Arquivo(QTemporaryDir& pasta, int megabytes)
{
    QByteArray texto = "[PAFECF]\r\nSerial=ABC\r\nGTECF=123\r\nModelo=1\r\nPorta=COM1\r\n"
                       "[BALANCA]\r\nMODELO=0\r\nATIVA=0\r\n"
                       "[FORMAPAGTO]\r\nDINHEIRO=Dinheiro\r\n"
                       "[TEF]\r\nTEF=0\r\nCER=3\r\n"
                       "[RSA]\r\nCHAVEPUB=ABCDEF\r\nCHAVEPRIV=";
    texto += QByteArray(megabytes * 1024 * 1024, 'A');
    texto += "\r\n[GERAL]\r\nDAVPV=1\r\nDECIMAIS=3\r\nCNIEE=123456\r\n";
    const QString nome = pasta.filePath(QStringLiteral("ArqVerifica.ini"));
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(texto) != texto.size())
        return QString();
    arquivo.close();
    // Written long before the login reads it, as the settings file is.
    if (!arquivo.open(QIODevice::ReadWrite)
        || !arquivo.setFileTime(
            QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
        return QString();
    return nome;
}

// Minor page faults of the process so far: pages the kernel had to map (and zero) for it.
// From 16 MB on, the C library hands the large buffers of a read (the file's bytes, the
// copy of the long line) fresh pages on every read instead of the memory the previous read
// freed: the floor and the reader alike take a fault for each 4 KB page, which is what
// makes both of them jump between 12 and 16 MB. The counter shows it beside the time.
long FaltasDePagina()
{
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_minflt;
}

// The floor: the file's bytes read once and split into lines.
void BM_ReadAndSplit(benchmark::State& state)
{
    QTemporaryDir pasta;
    const QString nome = Arquivo(pasta, int(state.range(0)));
    const long faltas = FaltasDePagina();
    for (auto _ : state) {
        QFile arquivo(nome);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the settings file");
            return;
        }
        const QByteArray bytes = arquivo.readAll();
        benchmark::DoNotOptimize(bytes.split('\n').size());
    }
    state.counters["page_faults_per_read"] = double(FaltasDePagina() - faltas) / state.iterations();
    state.SetBytesProcessed(state.iterations() * QFile(nome).size());
}

void BM_LeArquivoINI(benchmark::State& state)
{
    QTemporaryDir pasta;
    const QString nome = Arquivo(pasta, int(state.range(0)));
    SetExeDir(pasta.path());
    TFuncoesPAF paf;
    paf.LeArquivoINI();
    if (paf.gDecimais != 3 || paf.gCodNacional != QStringLiteral("123456")) {
        state.SkipWithError("the settings after the long line were not read");
        SetExeDir(QString());
        return;
    }
    const long faltas = FaltasDePagina();
    for (auto _ : state)
        paf.LeArquivoINI();
    state.counters["page_faults_per_read"] = double(FaltasDePagina() - faltas) / state.iterations();
    state.SetBytesProcessed(state.iterations() * QFile(nome).size());
    SetExeDir(QString());
}

// 12 and 16 MB: either side of the jump (a line of 1 MB in the test command's tiny run).
void Megabytes(benchmark::internal::Benchmark* b)
{
    if (BenchPequeno()) {
        b->Arg(1)->Iterations(1);
        return;
    }
    for (int mb : { 8, 12, 16, 20 })
        b->Arg(mb);
}

} // namespace

BENCHMARK(BM_ReadAndSplit)->Apply(Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeArquivoINI)->Apply(Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
