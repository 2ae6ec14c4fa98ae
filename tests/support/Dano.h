// Damaged copies of a valid sample, for the loops that hand outside input to its reader:
// bytes changed, dropped, doubled or cut, the separator replaced, the code page changed.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

struct TDano {
    explicit TDano(QByteArray especiais_, char separador_ = '|',
        QByteArray outrosSeparadores_ = ",;",
        std::function<QByteArray(const QByteArray&)> outraCodificacao_ = {})
        : especiais(std::move(especiais_))
        , separador(separador_)
        , outrosSeparadores(std::move(outrosSeparadores_))
        , outraCodificacao(std::move(outraCodificacao_))
    {
    }
    // Bytes written in place of others: the format's own punctuation and digits, and
    // bytes its code page does not hold.
    QByteArray especiais;
    // The format's separator, replaced throughout by one of `outrosSeparadores`.
    char separador;
    QByteArray outrosSeparadores;
    // The whole text in another code page; no such damage when empty.
    std::function<QByteArray(const QByteArray&)> outraCodificacao;
};

// Every byte of a literal, the NULs inside it counted and the closing one left out:
// a count written by hand is easily one too many.
template <std::size_t N> QByteArray BytesDe(const char (&literal)[N])
{
    return QByteArray(literal, qsizetype(N - 1));
}

// One to three damages of `inteiro`, drawn from `sorte`: the same seed gives the same
// copies, so a failure is met again by running the loop again.
QByteArray Danifica(const QByteArray& inteiro, QRandomGenerator& sorte, const TDano& dano);

// How many damaged copies a loop runs: PELK_FUZZ_ITERATIONS when set (the long runs of
// tools/fuzz.sh), `padrao` otherwise. A value that is not a positive whole number fails
// the running test (and gives 0 rounds).
int VoltasDeDano(int padrao);

// The damaged bytes in a printable form, for a failure's trace.
std::string DescreveDano(int volta, const QByteArray& dano);
