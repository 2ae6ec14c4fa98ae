// The side of a test's child terminal: its answers, its message boxes, and its death on
// cue.
#include "support/TerminalFilho.h"

#include "data/uLibrary.h"
#include "db/SqlExpr.h"
#include "db/SqlMonitor.h"
#include "ecf/ECFVirtual.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "support/Espera.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

// Runs in the child process and talks to the test in lines: commands come in on stdin, and stdout
// carries `R` results, `M` message boxes and `P` when the process is held. LeComandos handles a
// few commands itself and hands the rest to the program's function. The stops are armed first and
// act later from a hook: the printer's Observador, the SQL monitor or the clock. Escreve flushes
// each line, so the test can read it before the process waits or dies.
void Escreve(const QString& linha)
{
    std::cout << linha.toUtf8().constData() << std::endl;
}

int DialogosEscritos::Show(const TDialogRequest& request)
{
    Escreve(QStringLiteral("M ") + QString(request.text).replace(u'\n', u' '));
    return mrOk;
}

void MorreNoComando(TECFVirtual& ecf, const QString& comando, int vez, bool depois)
{
    // Shared, because copying a std::function copies its captures; each copy must go on with the
    // same count.
    auto contadas = std::make_shared<int>(0);
    ecf.Observador = [comando, vez, depois, contadas](const QString& chamada, bool feito) {
        // The count moves only for this command at the wanted moment: with vez 2 and depois true,
        // arrivals are skipped and the second completion kills.
        if (chamada != comando || feito != depois || ++*contadas < vez)
            return;
        Escreve(QStringLiteral("R morto"));
        // SIGKILL cannot be caught and runs no destructors, so nothing is tidied up on the way
        // out; the answer had to be written before it.
        std::raise(SIGKILL);
    };
}

void ParaNoComando(TECFVirtual& ecf, const QString& comando, int vez, const QString& banco)
{
    // A connection of its own: the stop must not join a transaction of the code under test.
    std::shared_ptr<TSQLConnection> sinal = DatabaseFixture::Connect(banco);
    auto contadas = std::make_shared<int>(0);
    ecf.Observador = [comando, vez, contadas, sinal](const QString& chamada, bool feito) {
        // Only the vez-th arrival is held; later calls go past the count and run through.
        if (chamada != comando || feito || ++*contadas != vez)
            return;
        const auto valor = [&sinal](const char* sequencia) {
            TSQLQuery q;
            q.SetSQLConnection(sinal.get());
            q.SQL() << QStringLiteral("select gen_id(%1, 0) from rdb$database")
                           .arg(QLatin1String(sequencia));
            q.Open();
            const qint64 v = q.Fields(0)->Value().toLongLong();
            q.Close();
            return v;
        };
        // Read before the arrival is announced. Read after it, the value might already include the
        // test's move, and the loop would wait for a second one until the limit.
        const qint64 segue = valor("g_teste_segue");
        sinal->ExecuteDirect(QStringLiteral(
            "execute block as declare n bigint; begin n = gen_id(g_teste_chegou, 1); end"));
        // The bound only keeps a broken test from hanging; the test decides what comes next.
        const auto limite
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimiteEsperaMs);
        while (valor("g_teste_segue") == segue && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
}

namespace {

// Tells the test this process is held and waits for its word to go on.
void Parado()
{
    Escreve(QStringLiteral("P parado"));
    std::string linha;
    // Other lines that arrive while held are dropped. The end of the input also ends the wait, so
    // the process does not hang once the test is gone.
    while (std::getline(std::cin, linha) && linha != "segue") { }
}

// The clock of ParaNasPausas: its pauses are the test's to end.
class RelogioParado : public IClock {
public:
    explicit RelogioParado(IClock* anterior)
        : m_anterior(anterior)
    {
    }
    TDateTime Now() const override { return m_anterior->Now(); }
    // The length asked for is ignored, and Now() goes on following the earlier clock.
    void Sleep(unsigned long) override { Parado(); }
    IClock* Anterior() const { return m_anterior; }

private:
    // Not owned; it must outlive this clock, which ParaNasPausas gives back to it.
    IClock* m_anterior;
};

std::unique_ptr<RelogioParado> sRelogioParado;

} // namespace

void ParaAntesDoSql(const QString& trecho)
{
    if (trecho.isEmpty()) {
        SetSqlMonitor({});
        return;
    }
    SetSqlMonitor([trecho](const QString& sql) {
        if (!sql.contains(trecho, Qt::CaseInsensitive))
            return;
        // Disarmed before waiting, so one `parasql` holds one statement.
        SetSqlMonitor({});
        Parado();
    });
}

void ParaNasPausas(bool sim)
{
    // The earlier clock goes back first, so a repeated `sim` does not wrap one held clock in
    // another, and the installed clock is never a destroyed one.
    if (sRelogioParado) {
        SetClock(sRelogioParado->Anterior());
        sRelogioParado.reset();
    }
    if (sim) {
        sRelogioParado = std::make_unique<RelogioParado>(Clock());
        SetClock(sRelogioParado.get());
    }
}

InicioTerminal::InicioTerminal(const QString& banco, const QString& pasta)
{
    FormatSettings = TFormatSettings::PtBR();
    SetExeDir(pasta.isEmpty() ? m_exe.path() : pasta);
    m_conexao.SetParam(QStringLiteral("Database"), banco);
    m_conexao.SetParam(QStringLiteral("User_Name"), DatabaseFixture::kUser);
    m_conexao.SetParam(QStringLiteral("Password"), DatabaseFixture::kPassword);
    m_conexao.Open();
    gConexao = &m_conexao;
}

InicioTerminal::~InicioTerminal()
{
    // Runs before m_conexao is destroyed, so the global does not outlive it.
    gConexao = nullptr;
}

void LeComandos(const std::function<void(const QStringList& partes)>& executa)
{
    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QString texto = QString::fromStdString(linha);
        const QStringList partes = texto.split(u' ', Qt::SkipEmptyParts);
        if (partes.isEmpty())
            continue;
        if (partes[0] == QStringLiteral("sai"))
            break;
        if (partes[0] == QStringLiteral("parasql")) {
            // Takes the rest of the line with its spaces: `parasql insert into` looks for "insert
            // into", and a bare `parasql` disarms the stop.
            ParaAntesDoSql(texto.section(u' ', 1).trimmed());
            Escreve(QStringLiteral("R ok"));
            continue;
        }
        if (partes[0] == QStringLiteral("parapausas") && partes.size() == 2) {
            ParaNasPausas(partes[1] == QStringLiteral("sim"));
            Escreve(QStringLiteral("R ok"));
            continue;
        }
        // No `R` line is written here for these commands; that is left to `executa`.
        executa(partes);
    }
}
