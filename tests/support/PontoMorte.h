// The kill harness's side in the test: the step a child terminal is killed at, and the
// loop that kills a flow at every call of every printer command it sends.
#pragma once

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iostream>
#include <ostream>
#include <string>

// The printer's own steps inside its commands: each write of one of its files (state,
// tape, journal, fiscal memory) is told as this command, as it is about to be written and
// once it reached the disk (TECFVirtual::kGravaArquivo), so a flow dies between them.
inline constexpr const char* kGravacaoDaImpressora = "GravaArquivo";

// The step the flow dies at: the n-th call of a printer command, as it arrives or once
// the printer carried it out.
struct PontoMorte {
    std::string nome;
    QString comando;
    int vez;
    bool depois;
    // The run that heals killed too, at the n-th call of this command; none when empty.
    QString curaComando = QString();
    int curaVez = 0;
    bool curaDepois = false;
};

inline void PrintTo(const PontoMorte& ponto, std::ostream* os)
{
    *os << ponto.nome;
}

// The failures the running test has recorded so far.
inline int FalhasDoTeste()
{
    const ::testing::TestResult* resultado
        = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int falhas = 0;
    for (int i = 0; i < resultado->total_part_count(); ++i)
        falhas += resultado->GetTestPartResult(i).failed() ? 1 : 0;
    return falhas;
}

// One printer command of a flow and how many times one whole run of the flow calls it.
struct PassoImpressora {
    const char* comando;
    int vezes;
};

// How much of a flow's kill points a run takes: every `salto`-th of them, in the order
// of the steps (CI's spread sample), or every one of them with PELK_MATA_TODOS=1 (the
// full harness, see CONTRIBUTING.md).
inline int SaltoDosPontos(int salto)
{
    return qEnvironmentVariableIntValue("PELK_MATA_TODOS") != 0 ? 1 : salto;
}

// The kill points of a flow that calls each command of `passos` its `vezes` times: each
// call on arrival and once carried out, 2 x vezes per command, in order. Every
// `salto`-th point (from the first) is killed with `mata` and its death healed with
// `cura`; `prepara` sets the flow up again after each. Taking every point (salto 1) it
// also checks, per command and moment, that the flow runs to its end ("ok") once the
// call after the last is asked for: no step goes untried. Tells how many kills there
// were and how many `cura` found healed; gives the kills, for the caller to hold against
// the count its steps make.
template <typename Mata, typename Cura, typename Prepara>
[[nodiscard]] int MataEmCadaPasso(
    std::initializer_list<PassoImpressora> passos, Mata mata, Cura cura, Prepara prepara, int salto)
{
    int mortes = 0;
    int curadas = 0;
    int indice = 0;
    for (const PassoImpressora& passo : passos) {
        for (const bool depois : { false, true }) {
            const int ate = salto == 1 ? passo.vezes + 1 : passo.vezes;
            for (int vez = 1; vez <= ate; ++vez) {
                if (vez <= passo.vezes && indice++ % salto != 0)
                    continue;
                const PontoMorte ponto { std::string(passo.comando)
                        + (depois ? " done " : " arriving ") + std::to_string(vez),
                    QString::fromLatin1(passo.comando), vez, depois };
                SCOPED_TRACE(ponto.nome);
                const QString resultado = mata(ponto);
                if (vez > passo.vezes) {
                    // One call more than the flow makes: it must have run to its end.
                    EXPECT_EQ(resultado, QStringLiteral("ok"));
                    prepara();
                    continue;
                }
                if (resultado != QStringLiteral("morto")) {
                    ADD_FAILURE() << "the flow was not killed at " << ponto.nome << ": "
                                  << resultado.toStdString();
                    prepara();
                    continue;
                }
                ++mortes;
                const int falhas = FalhasDoTeste();
                cura(ponto);
                curadas += FalhasDoTeste() == falhas ? 1 : 0;
                prepara();
            }
        }
    }
    std::cout << mortes << " kills, " << curadas << " healed" << std::endl;
    return mortes;
}
