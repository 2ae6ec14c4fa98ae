// The TEF exchange of the PAF-ECF support object on real folders: a temporary manager
// folder (Req/, Resp/), the kept answers beside the temporary executable folder, the
// simulated manager started when a test asks for it, and a clock whose pauses move the
// fake time on and give the simulator a few real milliseconds.
#pragma once

#include "FiscalFixture.h"
#include "rtl/Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <ostream>
#include <unistd.h>

// Readable failures.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

// A pause moves the fake time on by its length and yields real time to the simulator:
// while it runs and a request waits for it, until it has taken the request (it takes
// every one, however slow a loaded machine makes it); while the exchange folders keep
// changing, enough for it to answer; once they have been still for a while (a manager
// that is down or silent), a millisecond, so the long bounded waits run through quickly.
class RelogioTEF : public FakeClock {
public:
    explicit RelogioTEF(const QString& pasta)
        : FakeClock(QDate(2024, 3, 5), QTime(9, 30, 0))
        , m_pasta(pasta)
    {
    }
    void Sleep(unsigned long milliseconds) override
    {
        FakeClock::Sleep(milliseconds);
        for (int i = 0; i < 1000 && PedidoPendente() && SimuladorRodando(); ++i)
            QThread::msleep(5);
        const QStringList agora = Conteudo();
        if (agora != m_ultimo) {
            m_ultimo = agora;
            m_parado = 0;
        } else {
            ++m_parado;
        }
        QThread::msleep(m_parado < 10 ? 50 : 1);
    }
    // The seconds of every pause so far.
    double Segundos() const
    {
        double total = 0;
        for (unsigned long s : Sleeps())
            total += s / 1000.0;
        return total;
    }

private:
    bool PedidoPendente() const
    {
        return !QDir(m_pasta + QStringLiteral("Req")).entryList(QDir::Files).isEmpty();
    }
    bool SimuladorRodando() const
    {
        QFile f(m_pasta + QStringLiteral("tefsim.pid"));
        const qint64 pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
        return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
    }
    QStringList Conteudo() const
    {
        return QDir(m_pasta + QStringLiteral("Req")).entryList(QDir::Files)
            + QDir(m_pasta + QStringLiteral("Resp")).entryList(QDir::Files);
    }
    QString m_pasta;
    QStringList m_ultimo;
    int m_parado = 0;
};

// Keeps every progress text.
class PainelGravado : public TPainelTEF {
public:
    void SetCaption(const QString& texto) override { Textos << texto; }
    QStringList Textos;
};

class TEFFixture : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_pasta = m_dir.path() + QStringLiteral("/");
        ASSERT_TRUE(QDir().mkpath(m_pasta + QStringLiteral("Req")));
        ASSERT_TRUE(QDir().mkpath(m_pasta + QStringLiteral("Resp")));
        m_relogioTEF = std::make_unique<RelogioTEF>(m_pasta);
        Paf().gPathTEF = m_pasta;
        Paf().sTipoTef = 0;
        Paf().sTEFViaUnica = true;
        Paf().gCartoes = 2;
        Paf().ArqTemp = ExeDir() + QStringLiteral("INTPOS.001");
        Paf().CarregarDadosPathTEF();
        Virtual().LimpaChamadas();
    }

    void TearDown() override
    {
        Para();
        m_relogioTEF.reset();
        FiscalFixture::TearDown();
    }

    TFuncoesPAF& Paf() { return *Dm().PAFECF; }
    RelogioTEF& Relogio() { return *m_relogioTEF; }
    QString Pasta() const { return m_pasta; }

    static QString Simulador() { return QStringLiteral(PELK_TEFSIM); }
    static QStringList Argumentos(const QString& pasta, bool discado)
    {
        return { pasta, discado ? QStringLiteral("discado") : QStringLiteral("sitef"),
            QString::number(QCoreApplication::applicationPid()) };
    }

    void Inicia(bool discado = true)
    {
        m_sim.start(Simulador(), Argumentos(m_pasta, discado));
        ASSERT_TRUE(m_sim.waitForStarted(5000));
        ASSERT_TRUE(m_sim.waitForReadyRead(10000));
        ASSERT_EQ(m_sim.readLine().trimmed(), QByteArray("pronto"));
    }

    // Stops the simulator whether the test or the launcher started it.
    void Para()
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(5000);
        }
        const qint64 pid = Le(m_pasta + QStringLiteral("tefsim.pid")).trimmed().toLongLong();
        if (pid > 0 && pid != m_sim.processId()) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            // Gone before the next test reuses nothing of it, but let it die.
            for (int i = 0; i < 100 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i)
                QThread::msleep(10);
        }
        QFile::remove(m_pasta + QStringLiteral("tefsim.pid"));
    }

    // The manager program: a launcher at gPathGT that starts the simulator.
    void Lancador(bool discado = true)
    {
        const QString caminho = Paf().gPathGT;
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QStringList args = Argumentos(m_pasta, discado);
        QString linha = QStringLiteral("#!/bin/sh\nexec '") + Simulador() + u'\'';
        for (const QString& a : args)
            linha += QStringLiteral(" '") + a + u'\'';
        linha += QStringLiteral(" >/dev/null 2>&1\n");
        f.write(linha.toUtf8());
        f.close();
        ASSERT_TRUE(f.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void Cenario(const QString& texto)
    {
        Grava(m_pasta + QStringLiteral("cenario.txt"), texto.toUtf8());
    }

    static QByteArray Le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Grava(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Lines joined with CR LF, each ended by it, in Windows-1252.
    static QByteArray Bytes(const QStringList& linhas)
    {
        QByteArray b;
        for (const QString& l : linhas)
            b += ToWin1252(l) + "\r\n";
        return b;
    }

    // The requests the simulator took: "KIND identification".
    QStringList Diario() const
    {
        QStringList r;
        const QStringList linhas = QString::fromUtf8(Le(m_pasta + QStringLiteral("diario.txt")))
                                       .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& l : linhas)
            r << l.mid(4);
        return r;
    }
    QStringList Tipos() const
    {
        QStringList r;
        for (const QString& l : Diario())
            r << l.section(u' ', 0, 0);
        return r;
    }
    // The bytes of the n-th request taken (from 1).
    QByteArray Requisicao(int n) const
    {
        return Le(m_pasta + QStringLiteral("%1_IntPos.001").arg(n, 3, 10, QLatin1Char('0')));
    }
    // "NSU KIND state" per transaction.
    QStringList Transacoes() const
    {
        return QString::fromUtf8(Le(m_pasta + QStringLiteral("transacoes.txt")))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList Arquivos(const char* subpasta) const
    {
        return QDir(m_pasta + QLatin1String(subpasta)).entryList(QDir::Files);
    }
    // The kept answer of payment n.
    QString Guardada(int n) const { return ExeDir() + QStringLiteral("INTPOS%1.001").arg(n); }

    // A kept answer written by hand.
    void Guarda(int n, const QStringList& linhas) { Grava(Guardada(n), Bytes(linhas)); }

    QProcess m_sim;

private:
    QTemporaryDir m_dir;
    QString m_pasta;
    std::unique_ptr<RelogioTEF> m_relogioTEF;
};
