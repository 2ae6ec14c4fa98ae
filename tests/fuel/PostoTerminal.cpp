// The cash register of a fuel station as a process of its own, for the tests that kill it:
// it runs the pending-fueling coupons of the shared data module on the virtual fiscal
// printer kept in the executable's folder, one command line at a time.
//
//   instala <serial> [<point of sale>]   a new virtual fiscal printer (rates 18% and 7%)
//                                        and the register's settings file, of point of
//                                        sale 001 unless another is given
//   pendentes                            documents the pending fuelings on coupons
//   remanescente <0|1>                   documents the leftover volume of the movement
//                                        day 14/03/2026 (1: at day end)
//   mata <command> <n> <antes|depois>    from now on, the process kills itself (SIGKILL)
//                                        at the n-th call of the printer's command, as it
//                                        arrives or once carried out, after "R morto"
//                                        (GravaArquivo: each write of a printer file)
//   para <command> <n>                   from now on, the process stops at the n-th call
//                                        of the printer's command, as it arrives, until
//                                        the test lets it go on (ParaNoComando)
//   parasql [<text>]                     stops before the next statement holding the
//                                        text (ParaAntesDoSql); none: disarms
//   sai                                  ends
//
// Its arguments are the database (a server's "host/port:path") and the executable's
// folder. It answers "pronto" once connected, then per command every box the code showed
// as "M <text>" and last "R <result>": ok, falhou or desconhecido. Its clock stands at
// 14/03/2026 10:30, the day the register of the test is open.
#include "data/uDmTrevolo.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"
#include "support/CaixaVirtual.h"
#include "support/FakeClock.h"
#include "support/TerminalFilho.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: posto_terminal <database> <folder>" << std::endl;
        return 2;
    }
    DialogosEscritos dialogos;
    TDialogServiceGuard guarda(&dialogos);
    const FakeClock relogio(QDate(2026, 3, 14), QTime(10, 30, 0));
    try {
        const InicioTerminal inicio(
            QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        if (!QFile::exists(ExePath(QStringLiteral("ArqVerifica.ini"))))
            CaixaVirtual::GravaArqVerificaInicial();
        TDmAcBr acbr;
        DmAcBr = &acbr;
        TDmTrevolo dm;
        DmTrevolo = &dm;
        CaixaVirtual caixa(dm);
        TDmPosto posto;
        DmPosto = &posto;
        Escreve(QStringLiteral("pronto"));

        LeComandos([&](const QStringList& partes) {
            const QString comando = partes[0];
            if (comando == QStringLiteral("instala")) {
                caixa.Instala(partes.value(1), partes.value(2, QStringLiteral("001")));
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("mata")) {
                MorreNoComando(caixa.Impressora(), partes.value(1), partes.value(2).toInt(),
                    partes.value(3) == QStringLiteral("depois"));
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("remanescente")) {
                TECFVirtualDados dados = caixa.Impressora().Dados();
                dados.DataMovimento = TDateTime::FromDate(QDate(2026, 3, 14));
                caixa.Impressora().SetDados(dados);
                Escreve(posto.GeraCupomSaldoRemanescente(partes.value(1) == QStringLiteral("1"))
                        ? QStringLiteral("R ok")
                        : QStringLiteral("R falhou"));
            } else if (comando == QStringLiteral("para")) {
                ParaNoComando(caixa.Impressora(), partes.value(1), partes.value(2).toInt(),
                    QString::fromLocal8Bit(argv[1]));
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("pendentes")) {
                Escreve(dm.LocalizaEmiteAbastecPendente(0) ? QStringLiteral("R ok")
                                                           : QStringLiteral("R falhou"));
            } else {
                Escreve(QStringLiteral("R desconhecido"));
            }
        });
        DmPosto = nullptr;
        DmTrevolo = nullptr;
        DmAcBr = nullptr;
    } catch (const std::exception& erro) {
        std::cerr << "posto_terminal: " << erro.what() << std::endl;
        return 1;
    }
    return 0;
}
