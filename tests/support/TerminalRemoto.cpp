// Another terminal for the tests of several terminals: a process of the project started
// on the same database, taking one command line at a time and answering in lines.
#include "support/TerminalRemoto.h"

#include <gtest/gtest.h>

// Drives a child process over its standard input and output, one text line per command and per
// answer. Envia only queues a command and Entrega pushes it out; Linha is the single reader, and
// Resultado and Parou loop on it, sorting lines by prefix until a result, a stop or silence.
// Orders that expect an "ok" run that whole cycle themselves. The two free functions build on this
// to run two terminals together or in a fixed interleaving, so each answer must be read before the
// next command's.
TerminalRemoto::TerminalRemoto(
    const QString& programa, const QString& banco, const QStringList& outros)
{
    m_processo.setProgram(programa);
    m_processo.setArguments(QStringList { banco } + outros);
    m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo.start();
}

TerminalRemoto::~TerminalRemoto()
{
    // A terminal that a test has already seen die gets no farewell and costs no wait.
    if (m_processo.state() == QProcess::NotRunning)
        return;
    m_processo.write("sai\n");
    if (!m_processo.waitForFinished(kEspera)) {
        m_processo.kill();
        m_processo.waitForFinished();
    }
}

QString TerminalRemoto::Linha()
{
    // Lines already buffered come first, even from a process that has ended. The limit restarts at
    // each wait, so it bounds a silence and not the whole answer. A blank line also comes back
    // empty, which callers take as no answer.
    while (!m_processo.canReadLine()) {
        if (!m_processo.waitForReadyRead(kEspera))
            return QString();
    }
    return QString::fromUtf8(m_processo.readLine()).trimmed();
}

void TerminalRemoto::Envia(const QString& comando)
{
    m_processo.write((comando + u'\n').toUtf8());
}

void TerminalRemoto::Entrega()
{
    m_processo.waitForBytesWritten(kEspera);
}

QString TerminalRemoto::Resultado(QStringList& mensagens)
{
    for (;;) {
        const QString linha = Linha();
        if (linha.isEmpty())
            return QStringLiteral("<no answer>");
        if (linha.startsWith(QStringLiteral("M ")))
            mensagens << linha.mid(2);
        else if (linha.startsWith(QStringLiteral("R ")))
            return linha.mid(2);
    }
}

bool TerminalRemoto::Parou(QStringList& mensagens, QString& resultado)
{
    // `resultado` is left untouched when the stop is reached; the caller reads it later with
    // Resultado, after Segue.
    for (;;) {
        const QString linha = Linha();
        if (linha.isEmpty()) {
            resultado = QStringLiteral("<no answer>");
            return false;
        }
        if (linha == QStringLiteral("P parado"))
            return true;
        if (linha.startsWith(QStringLiteral("M ")))
            mensagens << linha.mid(2);
        else if (linha.startsWith(QStringLiteral("R "))) {
            resultado = linha.mid(2);
            return false;
        }
    }
}

bool TerminalRemoto::ParaAntesDe(const QString& trecho)
{
    Envia(trecho.isEmpty() ? QStringLiteral("parasql") : QStringLiteral("parasql ") + trecho);
    Entrega();
    QStringList mensagens;
    // A box shown here belongs to no arming order, so it counts as a failure.
    return Resultado(mensagens) == QStringLiteral("ok") && mensagens.isEmpty();
}

bool TerminalRemoto::ParaNasPausas(bool sim)
{
    Envia(sim ? QStringLiteral("parapausas sim") : QStringLiteral("parapausas nao"));
    Entrega();
    QStringList mensagens;
    return Resultado(mensagens) == QStringLiteral("ok") && mensagens.isEmpty();
}

void TerminalRemoto::Segue()
{
    Envia(QStringLiteral("segue"));
    Entrega();
}

bool TerminalRemoto::Morto()
{
    // waitForFinished returns false for a process that is no longer running, hence the state test
    // before it.
    if (m_processo.state() != QProcess::NotRunning && !m_processo.waitForFinished(kEspera))
        return false;
    return m_processo.exitStatus() == QProcess::CrashExit;
}

void AoMesmoTempo(TerminalRemoto& a, const QString& comandoA, TerminalRemoto& b,
    const QString& comandoB, QString& resultadoA, QString& resultadoB, QStringList& mensagens)
{
    a.Envia(comandoA);
    b.Envia(comandoB);
    // Both commands leave before either result is read; reading A's first would make B run after
    // it.
    a.Entrega();
    b.Entrega();
    resultadoA = a.Resultado(mensagens);
    resultadoB = b.Resultado(mensagens);
}

void Intercalados(TerminalRemoto& primeiro, const QString& comandoPrimeiro, const QString& ondePara,
    TerminalRemoto& segundo, const QString& comandoSegundo, QString& resultadoPrimeiro,
    QString& resultadoSegundo, QStringList& mensagens)
{
    resultadoPrimeiro = resultadoSegundo = QStringLiteral("<no answer>");
    if (!primeiro.ParaAntesDe(ondePara) || !segundo.ParaAntesDe(QStringLiteral("with lock"))) {
        ADD_FAILURE() << "a terminal did not take the order to stop";
        return;
    }
    primeiro.Envia(comandoPrimeiro);
    primeiro.Entrega();
    if (!primeiro.Parou(mensagens, resultadoPrimeiro)) {
        ADD_FAILURE() << "the first terminal ended without reaching " << ondePara.toStdString();
        primeiro.ParaAntesDe(QString());
        segundo.ParaAntesDe(QString());
        return;
    }
    segundo.Envia(comandoSegundo);
    segundo.Entrega();
    const bool segundoParou = segundo.Parou(mensagens, resultadoSegundo);
    if (!segundoParou) {
        // It ran whole without a lock: the stop it was armed for must not hold a later
        // command.
        segundo.ParaAntesDe(QString());
    }
    // `primeiro` is read to its end before `segundo` moves, so the held lock statement runs after
    // the first command has ended.
    primeiro.Segue();
    resultadoPrimeiro = primeiro.Resultado(mensagens);
    if (segundoParou) {
        segundo.Segue();
        resultadoSegundo = segundo.Resultado(mensagens);
    }
}
