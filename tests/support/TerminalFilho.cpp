// The side of a test's child terminal: its answers, its message boxes, and its death on
// cue.
#include "support/TerminalFilho.h"

#include "ecf/ECFVirtual.h"

#include <csignal>
#include <iostream>
#include <memory>

void Escreve(const QString& linha)
{
    std::cout << linha.toUtf8().constData() << std::endl;
}

int DialogosEscritos::Show(const TDialogRequest& request)
{
    Escreve(QStringLiteral("M ") + QString(request.text).replace(u'\n', u' '));
    return mrOk;
}

void MorreNoComando(TECFVirtual& ecf, const QString& comando, int vez, bool depois)
{
    auto contadas = std::make_shared<int>(0);
    ecf.Observador = [comando, vez, depois, contadas](const QString& chamada, bool feito) {
        if (chamada != comando || feito != depois || ++*contadas < vez)
            return;
        Escreve(QStringLiteral("R morto"));
        std::raise(SIGKILL);
    };
}
