// Damaged copies of a valid sample, for the loops that hand outside input to its reader.
#include "support/Dano.h"

#include <QString>
#include <gtest/gtest.h>

// Turns one valid sample into repeatable test input: a caller gets a round count from
// VoltasDeDano, has each copy damaged here, and names a failing one with DescreveDano. Damages
// pile up on the same copy, and the loop stops early once it is empty, since no position is left
// to draw.
QByteArray Danifica(const QByteArray& inteiro, QRandomGenerator& sorte, const TDano& dano)
{
    QByteArray copia = inteiro;
    // Without another code page the draw gives 0 to 4, so the default case never calls an empty
    // function.
    const int tipos = dano.outraCodificacao ? 6 : 5;
    for (int n = 1 + int(sorte.bounded(3)); n > 0 && !copia.isEmpty(); --n) {
        const qsizetype p = sorte.bounded(copia.size());
        switch (sorte.bounded(tipos)) {
        case 0:
            copia[p] = dano.especiais[sorte.bounded(dano.especiais.size())];
            break;
        case 1:
            copia.remove(p, 1 + sorte.bounded(8));
            break;
        case 2:
            copia.insert(p, copia.mid(sorte.bounded(copia.size()), 1 + sorte.bounded(20)));
            break;
        case 3:
            copia.truncate(p);
            break;
        case 4:
            copia.replace(dano.separador,
                QByteArray(
                    1, dano.outrosSeparadores[sorte.bounded(dano.outrosSeparadores.size())]));
            break;
        default:
            copia = dano.outraCodificacao(copia);
            break;
        }
    }
    return copia;
}

int VoltasDeDano(int padrao)
{
    int voltas = padrao;
    if (qEnvironmentVariableIsSet("PELK_FUZZ_ITERATIONS")) {
        // An empty or misspelt value would run no round and pass: it fails the test.
        const QString texto = qEnvironmentVariable("PELK_FUZZ_ITERATIONS");
        bool ok = false;
        voltas = texto.toInt(&ok);
        if (!ok) {
            ADD_FAILURE() << "PELK_FUZZ_ITERATIONS=\"" << texto.toStdString()
                          << "\" is not a number of rounds";
            return 0;
        }
    }
    // Text such as "0" or "-3" parses well and is caught here, as is a `padrao` below 1.
    if (voltas <= 0)
        ADD_FAILURE() << "a damage loop of " << voltas << " rounds proves nothing";
    return voltas;
}

std::string DescreveDano(int volta, const QByteArray& dano)
{
    // The bytes go in last: a later arg() could take an escape such as %00 for a place marker.
    return QStringLiteral("round %1: %2")
        .arg(volta)
        .arg(QString::fromLatin1(dano.toPercentEncoding(" |/:.,;-=<>\"'")))
        .toStdString();
}
