// The TEF exchange of the PAF-ECF support object on real folders: a temporary manager
// folder (Req/, Resp/), the kept answers beside the temporary executable folder, the
// simulated manager started when a test asks for it, and a clock whose pauses move the
// fake time on and give the simulator a few real milliseconds.
#pragma once

#include "FiscalFixture.h"
#include "rtl/Win1252.h"
#include "support/Espera.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <ostream>
#include <unistd.h>

// A pause moves the fake time on by its length and, while a manager of the test's folder
// runs (the simulator, or the launcher about to become one), waits until it has gone
// through the pause: whatever it answers to what the program left before the pause is
// in the folders when the program looks again, however slow a loaded machine makes it.
// With no manager running the pause returns at once.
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
        m_ms += milliseconds;
        EXPECT_TRUE(PausaComSimulador(m_pasta, ++m_pausas, m_ms, m_pasta))
            << "the simulated manager did not go through pause " << m_pausas;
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
    QString m_pasta;
    qint64 m_pausas = 0;
    qint64 m_ms = 0;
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
        ASSERT_TRUE(m_sim.waitForStarted(kLimiteEsperaMs));
        ASSERT_TRUE(m_sim.waitForReadyRead(kLimiteEsperaMs));
        ASSERT_EQ(m_sim.readLine().trimmed(), QByteArray("pronto"));
    }

    // Stops the simulator whether the test or the launcher started it.
    void Para()
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(kLimiteEsperaMs);
        }
        // The one the launcher started, whether or not it has written its pid yet.
        for (const qint64 pid : ProcessosComArgumento(m_pasta))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        // Gone before the clock's pauses stop waiting for it, and before the next one
        // starts on the folder.
        EXPECT_TRUE(EsperaAte([this] { return ProcessosComArgumento(m_pasta).isEmpty(); }))
            << "a simulated manager of the test's folder does not end";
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
