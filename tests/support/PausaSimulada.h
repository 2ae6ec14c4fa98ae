// The pauses of a test's fake clock, shared with a simulator that runs as a process of
// its own. At every pause the test writes the pause's number and the fake milliseconds
// gone by into <folder>/relogio.txt and waits until the simulator has gone once through
// its work after reading it (it writes the number into <folder>/relogio.visto). What the
// simulator does in a pause is thus done before the program under test looks again,
// however slow the machine, and the simulator's own delays count fake time.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

struct TPausaSimulada {
    qint64 numero = 0;
    qint64 ms = 0;
};

// Written under another name and renamed, so the other side never reads half of it.
inline void GravaPausaInteira(const QString& caminho, const QByteArray& bytes)
{
    const QString temporario = caminho + QStringLiteral(".tmp");
    QFile f(temporario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(bytes);
    f.close();
    QFile::remove(caminho);
    QFile::rename(temporario, caminho);
}

inline QByteArray LePausaArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The test's side: the pause `numero`, `ms` fake milliseconds after the clock started.
inline void AnunciaPausa(const QString& pasta, qint64 numero, qint64 ms)
{
    GravaPausaInteira(pasta + QStringLiteral("/relogio.txt"),
        QByteArray::number(numero) + ' ' + QByteArray::number(ms) + '\n');
}

inline qint64 PausaVista(const QString& pasta)
{
    return LePausaArquivo(pasta + QStringLiteral("/relogio.visto")).toLongLong();
}

// The simulator's side: the last pause announced (zeros before the first).
inline TPausaSimulada LePausa(const QString& pasta)
{
    const QList<QByteArray> partes
        = LePausaArquivo(pasta + QStringLiteral("/relogio.txt")).split(' ');
    TPausaSimulada pausa;
    if (partes.size() == 2) {
        pausa.numero = partes.at(0).toLongLong();
        pausa.ms = partes.at(1).toLongLong();
    }
    return pausa;
}

inline void MarcaPausaVista(const QString& pasta, qint64 numero)
{
    GravaPausaInteira(pasta + QStringLiteral("/relogio.visto"), QByteArray::number(numero) + '\n');
}
