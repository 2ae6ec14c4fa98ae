// Another terminal for the tests of several terminals: a process of the project started
// on the same database, taking one command line at a time and answering in lines.
#pragma once

#include "support/Espera.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class TerminalRemoto {
public:
    // How long one answer of the terminal may take (ms): an upper bound, not a pace.
    static constexpr int kEspera = kLimiteEsperaMs;

    // Starts `programa` with the database's connection string as its argument, then
    // `outros`.
    TerminalRemoto(const QString& programa, const QString& banco, const QStringList& outros = {});
    // Asks it to end ("sai"), and kills it when it does not.
    ~TerminalRemoto();
    TerminalRemoto(const TerminalRemoto&) = delete;
    TerminalRemoto& operator=(const TerminalRemoto&) = delete;

    // The next line it writes; empty when none comes in time.
    QString Linha();
    // True once it has written "pronto" (connected).
    bool Pronto() { return Linha() == QStringLiteral("pronto"); }

    // Queues the command; Entrega hands it over. QProcess writes only when waited on.
    void Envia(const QString& comando);
    void Entrega();

    // The result ("R <result>") of the command sent; the boxes it showed ("M <text>")
    // go to `mensagens`. "<no answer>" when it stopped answering.
    QString Resultado(QStringList& mensagens);
    // True once the process has ended, killed by a signal rather than exiting.
    bool Morto();

private:
    QProcess m_processo;
};

// Both terminals get their command at the same instant; their results come back.
void AoMesmoTempo(TerminalRemoto& a, const QString& comandoA, TerminalRemoto& b,
    const QString& comandoB, QString& resultadoA, QString& resultadoB, QStringList& mensagens);
