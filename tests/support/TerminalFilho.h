// The side of a test's child terminal (a process of the project that a test drives one
// command line at a time): its answers, its message boxes, and its death on cue.
#pragma once

#include "db/SqlExpr.h"
#include "rtl/Dialogs.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class TECFVirtual;

// One line of answer to the test, flushed at once.
void Escreve(const QString& linha);

// Every box is written out as "M <text>" and acknowledged; nothing asks a child terminal
// a question.
class DialogosEscritos : public IDialogService {
public:
    int Show(const TDialogRequest& request) override;
    bool Input(const QString&, const QString&, QString&) override { return false; }
};

// From now on the process kills itself (SIGKILL) at the `vez`-th call of the printer's
// `comando`, as it arrives or once carried out (`depois`), after answering "R morto":
// a power cut at that step.
void MorreNoComando(TECFVirtual& ecf, const QString& comando, int vez, bool depois);

// From now on the process stops at the `vez`-th call of the printer's `comando`, as it
// arrives: it moves the sequence G_TESTE_CHEGOU of database `banco` and goes on once the
// test has moved G_TESTE_SEGUE (waiting at most kLimiteEsperaMs). The test creates both
// sequences; sequences are outside transactions, so either side sees the other's move
// at once.
void ParaNoComando(TECFVirtual& ecf, const QString& comando, int vez, const QString& banco);
// Arms a stop: just before the next statement whose text holds `trecho` (letters in any
// case) the process writes "P parado" and reads lines until "segue", then runs it. One
// stop per arming; an empty `trecho` disarms. A test holds a terminal there, at a known step of its
// unit of work, while another terminal runs.
void ParaAntesDoSql(const QString& trecho);
// From now on (`sim`) every pause the program takes through its clock - a unit of work
// that met a conflict waiting before it runs again - writes "P parado" and reads lines
// until "segue" instead of sleeping, so a test sees each pause and decides when the
// next attempt starts; `false` puts the clock in use before back. The time of day still
// comes from that clock.
void ParaNasPausas(bool sim);

// A child terminal's start: pt-BR formats, the executable's folder (`pasta`, or a new
// temporary one when it is empty) and the connection to `banco` with the test user,
// which is gConexao until this ends. The program answers "pronto" once it has built
// what its commands need.
class InicioTerminal {
public:
    InicioTerminal(const QString& banco, const QString& pasta);
    ~InicioTerminal();
    InicioTerminal(const InicioTerminal&) = delete;
    InicioTerminal& operator=(const InicioTerminal&) = delete;

private:
    QTemporaryDir m_exe;
    TSQLConnection m_conexao;
};

// Reads the test's commands one line at a time until "sai" or the end of its input.
// "parasql [<text>]" arms the statement stop (ParaAntesDoSql) and "parapausas sim|nao"
// the stop at each pause (ParaNasPausas), both answering "R ok"; every other line that
// is not blank goes to `executa` split at its blanks, which answers it.
void LeComandos(const std::function<void(const QStringList& partes)>& executa);
