// The kill harness's side in the test: the step a child terminal is killed at, and the
// loop that kills a flow at every call of every printer command it sends.
#pragma once

#include <QString>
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

// Kills a flow at every call of every command of `comandos`, on arrival and once
// carried out, with `mata`, and heals each death with `cura`; a call the flow never
// reaches ends the command's round, the flow having run to its end ("ok"). Tells how
// many kills there were and how many of them `cura` found healed; gives the kills.
template <typename Mata, typename Cura, typename Prepara>
int MataEmCadaPasso(
    std::initializer_list<const char*> comandos, Mata mata, Cura cura, Prepara prepara)
{
    int mortes = 0;
    int curadas = 0;
    for (const char* comando : comandos) {
        for (const bool depois : { false, true }) {
            for (int vez = 1;; ++vez) {
                const PontoMorte ponto { std::string(comando) + (depois ? " done " : " arriving ")
                        + std::to_string(vez),
                    QString::fromLatin1(comando), vez, depois };
                SCOPED_TRACE(ponto.nome);
                const QString resultado = mata(ponto);
                if (resultado != QStringLiteral("morto")) {
                    EXPECT_EQ(resultado, QStringLiteral("ok"));
                    prepara();
                    break;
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
