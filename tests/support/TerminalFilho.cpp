// The side of a test's child terminal: its answers, its message boxes, and its death on
// cue.
#include "support/TerminalFilho.h"

#include "db/SqlMonitor.h"
#include "ecf/ECFVirtual.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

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

void ParaAntesDoSql(const QString& trecho)
{
    if (trecho.isEmpty()) {
        SetSqlMonitor({});
        return;
    }
    SetSqlMonitor([trecho](const QString& sql) {
        if (!sql.contains(trecho, Qt::CaseInsensitive))
            return;
        SetSqlMonitor({});
        Escreve(QStringLiteral("P parado"));
        std::string linha;
        while (std::getline(std::cin, linha) && linha != "segue") { }
    });
}
