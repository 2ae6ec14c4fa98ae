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

// The floor: the file's bytes read once and split into lines.
void BM_ReadAndSplit(benchmark::State& state)
{
    QTemporaryDir pasta;
    const QString nome = Arquivo(pasta, int(state.range(0)));
    for (auto _ : state) {
        QFile arquivo(nome);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the settings file");
            return;
        }
        const QByteArray bytes = arquivo.readAll();
        benchmark::DoNotOptimize(bytes.split('\n').size());
    }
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
    for (auto _ : state)
        paf.LeArquivoINI();
    state.SetBytesProcessed(state.iterations() * QFile(nome).size());
    SetExeDir(QString());
}

} // namespace

BENCHMARK(BM_ReadAndSplit)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeArquivoINI)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
