// The set-up the tests of several terminals share: a copy of the template database on
// the test's Firebird server, named after the test, the test's own connection to it,
// and the terminal programs started on it.
#pragma once

#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/TerminalRemoto.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class ServidorTeste : public ::testing::Test {
protected:
    // The copy (m_banco), the connection made gConexao (so that Sql, Linhas and Numero
    // of ConsultaSql work on it) and pt-BR formats for what the checks read back.
    void SetUp() override;
    // Ends the two terminals (FechaTerminais), gives the formats and gConexao back and
    // closes the connection.
    void TearDown() override;

    // A new process of `programa` on this test's database, `outros` after the
    // database; null when it did not say it is connected.
    std::unique_ptr<TerminalRemoto> Terminal(
        const QString& programa, const QStringList& outros = {}) const;

    // The test's two terminals, m_a and m_b: processes of `programa`, with `outrosA` and
    // `outrosB` after the database. Fails the test when either did not say it is connected.
    void DoisTerminais(
        const QString& programa, const QStringList& outrosA = {}, const QStringList& outrosB = {});
    // Asks m_a and then m_b to end (killing one that does not).
    void FechaTerminais();

    // The terminal's answer ("R <result>") to one command; the boxes it showed go to
    // m_mensagens, emptied first.
    QString Comando(TerminalRemoto& terminal, const QString& comando);

    // The printer-command stop of the terminal programs ("para <command> <n>",
    // ParaNoComando): makes its two sequences on this database, sees a terminal arrive
    // (its move of G_TESTE_CHEGOU, waited for within kLimiteEsperaMs) and lets it go on.
    static void CriaParadaNoComando();
    [[nodiscard]] static bool ChegouAoComando();
    static void SegueDoComando();
    // The turn the stop makes certain: `primeiro`, armed with "para <command> <n>",
    // runs `comando` and is held at that printer command (failing the test when it
    // never gets there); `segundo` runs the same command to its end; then the first
    // goes on. Both must answer "ok" and show nothing.
    void NoMeioDoOutro(TerminalRemoto& primeiro, TerminalRemoto& segundo, const QString& comando);

    QString m_banco;
    std::unique_ptr<TSQLConnection> m_conexao;
    QStringList m_mensagens;
    std::unique_ptr<TerminalRemoto> m_a;
    std::unique_ptr<TerminalRemoto> m_b;

private:
    TFormatSettings m_formato;
};
