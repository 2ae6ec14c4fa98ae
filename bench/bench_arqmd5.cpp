// The signed program-file list over a folder of 150 libraries (300 MB): the whole
// GeraMD5PAFECF (list, digests, EAD signature, digest of the list), next to the MD5 of
// the same files read one after the other (the floor).
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/ChaveEAD.h"
#include "support/DatabaseFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the making of a signed file list against plain MD5 over the same bytes. Both benchmarks
// ask Pasta for the folder before their timed loop: the first call generates the libraries and the
// key, later ones reuse them. Both report a byte rate over the same total, so the rates compare
// directly. The signing benchmark also points process-wide state at the folder and at its own
// local object, and must reset it before it returns.
const int kArquivos = Tamanho(150, 3);
// Must be a multiple of 8: Pasta fills the block in 8-byte words, and with a remainder the last
// memcpy would write past its end.
const qint64 kTamanho = Tamanho(2 * 1024 * 1024, 64 * 1024);

// The generator: kArquivos libraries of kTamanho bytes each (no two alike) and the
// signing key, in one folder kept for the whole run. Empty when it could not be made.
QString Pasta()
{
    static QTemporaryDir pasta;
    // Runs once, even when it fails: no later call tries again.
    static const bool pronta = [] {
        QByteArray bloco(kTamanho, '\0');
        for (int i = 0; i < kArquivos; ++i) {
            for (qint64 j = 0; j < kTamanho; j += 8) {
                // The file's number goes into the bits from 40 up, so at the same offset two files
                // differ in every word; at offset 0 file 3 holds 3 << 40.
                const quint64 v = (quint64(i) << 40) ^ (quint64(j) * 0x9E3779B97F4A7C15ull);
                memcpy(bloco.data() + j, &v, 8);
            }
            QFile f(
                pasta.filePath(QStringLiteral("libmodulo%1.so").arg(i, 3, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly) || f.write(bloco) != bloco.size())
                return false;
        }
        // Without the .so ending, the key stays out of the list the floor reads.
        QFile chave(pasta.filePath(QStringLiteral("ChavePrivadaEAD.pem")));
        return chave.open(QIODevice::WriteOnly)
            && chave.write(chave_ead::GeraChavePEM().toLatin1()) > 0;
    }();
    return pronta ? pasta.path() + QLatin1Char('/') : QString();
}

// The floor: every library's bytes through MD5.
void BM_MD5DosArquivos(benchmark::State& state)
{
    if (Pasta().isEmpty()) {
        state.SkipWithError("cannot generate the libraries");
        return;
    }
    // Listed before the loop, so the floor times only opening, reading and hashing.
    const QStringList nomes
        = QDir(Pasta()).entryList({ QStringLiteral("*.so") }, QDir::Files, QDir::Name);
    for (auto _ : state) {
        for (const QString& nome : nomes) {
            QFile f(Pasta() + nome);
            QCryptographicHash md5(QCryptographicHash::Md5);
            if (!f.open(QIODevice::ReadOnly) || !md5.addData(&f)) {
                state.SkipWithError("cannot read a library");
                return;
            }
            benchmark::DoNotOptimize(md5.result());
        }
    }
    state.SetBytesProcessed(state.iterations() * kArquivos * kTamanho);
}

void BM_GeraMD5PAFECF(benchmark::State& state)
{
    if (Pasta().isEmpty()) {
        state.SkipWithError("cannot generate the libraries");
        return;
    }
    SetExeDir(Pasta());
    const QString banco = DatabaseFixture::CreateDatabase(QStringLiteral("ARQMD5.GDB"),
        { QStringLiteral("create table dados_tecnicos (id integer not null primary key,"
                         " cnpj varchar(20), inscest varchar(20), inscmun varchar(20),"
                         " empresa varchar(100), nr_laudo_tecnico varchar(10),"
                         " denominacao varchar(50), versao varchar(10))"),
            QStringLiteral("insert into dados_tecnicos values (1, '1234567000195',"
                           " '110042490114', '12345', 'CASA DE SOFTWARE', 'LAU0012024',"
                           " 'PELK COMANDA', '16.0.0.1')") });
    auto conexao = DatabaseFixture::Connect(banco);
    // Each object is handed a pointer to the one before it. Destruction runs in reverse order of
    // declaration, so the client dataset goes first and the connection last.
    TSQLQuery qry;
    qry.SetSQLConnection(conexao.get());
    qry.SQL() << QStringLiteral("select * from dados_tecnicos");
    TDataSetProvider dsp;
    dsp.SetDataSet(&qry);
    TClientDataSet cds;
    cds.SetProvider(&dsp);
    TDmAcBr acbr;
    // The global points at a local object, so it must be cleared before the function returns.
    DmAcBr = &acbr;
    TFuncoesPAF paf;
    paf.sCdsDadosTecnico = &cds;
    for (auto _ : state) {
        const QString md5 = paf.GeraMD5PAFECF();
        if (md5.isEmpty()) {
            state.SkipWithError("the signed list was not made");
            // A break and not a return, so that the resets after the loop still run.
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kArquivos * kTamanho);
    DmAcBr = nullptr;
    SetExeDir(QString());
}

} // namespace

// Apply calls a function that takes the benchmark alone, so the 3 is bound here.
void TresSegundos(benchmark::internal::Benchmark* b)
{
    TempoMinimo(b, 3);
}

// With real time, waiting for the disk counts in the measure and in the byte rate.
BENCHMARK(BM_MD5DosArquivos)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(TresSegundos);
BENCHMARK(BM_GeraMD5PAFECF)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(TresSegundos);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
