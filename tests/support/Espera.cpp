// Waits of the tests: for a condition or for the events already queued, never for a
// length of time.
#include "support/Espera.h"

#include "support/PausaSimulada.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

// Polls instead of sleeping for a fixed time: the condition is tested, then queued events run,
// then the thread rests briefly. EscoaEventos waits through this loop for a marker of its own,
// while PausaComSimulador has a separate loop that watches another process and runs no events.
bool EsperaAte(const std::function<bool()>& condicao, int limiteMs)
{
    const QDeadlineTimer prazo(limiteMs);
    for (;;) {
        if (condicao())
            return true;
        // One last look, for a condition that came true between the test above and the deadline.
        if (prazo.hasExpired())
            return condicao();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

void EscoaEventos()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    bool entregue = false;
    // Posted events of equal priority arrive in order, so this marker's call comes after those
    // already queued.
    QObject marco;
    QMetaObject::invokeMethod(
        &marco, [&entregue] { entregue = true; }, Qt::QueuedConnection);
    EsperaAte([&entregue] { return entregue; });
}

QList<qint64> ProcessosComArgumento(const QString& texto)
{
    QList<qint64> achados;
    const QByteArray procurado = QFile::encodeName(texto);
    const QStringList pids
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numero = false;
        const qint64 id = pid.toLongLong(&numero);
        if (!numero)
            continue;
        // A zombie's command line reads empty: it counts as gone.
        QFile linha(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // A process that ended since the listing fails to open and is left out.
        if (linha.open(QIODevice::ReadOnly) && linha.readAll().contains(procurado))
            achados << id;
    }
    return achados;
}

bool PausaComSimulador(const QString& pasta, qint64 numero, qint64 ms, const QString& marca)
{
    AnunciaPausa(pasta, numero, ms);
    const QDeadlineTimer prazo(kLimiteEsperaMs);
    // Already expired, so the first round finds out at once that no simulator runs; later searches
    // are 50 ms apart.
    QDeadlineTimer proximaProcura(0);
    for (;;) {
        if (PausaVista(pasta) >= numero)
            return true;
        // Looking for the simulator costs a walk through /proc: now and then.
        if (proximaProcura.hasExpired()) {
            if (ProcessosComArgumento(marca).isEmpty())
                return true;
            proximaProcura.setRemainingTime(50);
        }
        if (prazo.hasExpired())
            return false;
        QThread::msleep(1);
    }
}
