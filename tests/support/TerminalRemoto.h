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

    // Arms the terminal (command "para <trecho>", see ParaAntesDoSql): it stops just
    // before its next statement whose text holds `trecho`; an empty one disarms it.
    // True once it took the order.
    bool ParaAntesDe(const QString& trecho);
    // Arms (`sim`) or disarms the stop at each pause of the terminal (command
    // "parapausas", see ParaNasPausas): every pause it would sleep it is held instead,
    // as at a statement stop. True once it took the order.
    bool ParaNasPausas(bool sim);
    // As Resultado, ending also where the terminal stopped: true when it stopped
    // ("P parado"), false with `resultado` when its command ended.
    bool Parou(QStringList& mensagens, QString& resultado);
    // Lets a stopped terminal go on.
    void Segue();

private:
    QProcess m_processo;
};

// Both terminals get their command at the same instant; their results come back.
void AoMesmoTempo(TerminalRemoto& a, const QString& comandoA, TerminalRemoto& b,
    const QString& comandoB, QString& resultadoA, QString& resultadoB, QStringList& mensagens);

// The interleaving that loses an update when nothing keeps two terminals in turn, made
// certain: `primeiro` runs its command up to its first statement whose text holds
// `ondePara` (having read what it will write there) and is held; `segundo` runs its
// command meanwhile, to its end, or up to a row lock (a statement "with lock"), which
// would wait for the first; then the first goes on, and the second after it when it
// was held. A first that never reaches `ondePara` fails the test. Results come back as
// AoMesmoTempo's.
void Intercalados(TerminalRemoto& primeiro, const QString& comandoPrimeiro, const QString& ondePara,
    TerminalRemoto& segundo, const QString& comandoSegundo, QString& resultadoPrimeiro,
    QString& resultadoSegundo, QStringList& mensagens);
