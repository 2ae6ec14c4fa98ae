// One more terminal for the tests of several terminals: a process of its own on the
// database given (a server's "host/port:path"), running the order pad's writes of the
// shared data module as the windows run them, one command line at a time.
//
//   abre <table id> <product id> <price>        opens the table with one item
//   vende <opening id> <product id> <price>     launches one item on the open opening
//   atualiza                                    the board's "Atualiza Mesas" totals
//   olha <opening id>                           the board stands on the opening, its
//                                               items listed (as after a click)
//   cancela <item id>                           cancels that item of the list shown
//   transfere <item id> <target opening id>     moves that item of the list shown
//   instala <serial> [<point of sale>]          a new virtual fiscal printer (two rates,
//                                               18% and 7%) and the register's settings,
//                                               of point of sale 001 unless another is given
//   nfce                                        from now on the register issues NFC-e
//                                               and has no fiscal printer active
//   fecha                                       closes the open tables into coupons
//   reducao                                     the Z reduction, stored in the database
//   prevenda                                    prints and cancels every pending pre-sale
//   emite <order id>                            the confirmed order into its coupon
//   mata <command> <n> <antes|depois>           from now on, the process kills itself
//                                               (SIGKILL) at the n-th call of the
//                                               printer's command, as it arrives or once
//                                               carried out, after answering "R morto"
//                                               (GravaArquivo: each write of a printer file)
//   para <command> <n>                          from now on, the process stops at the
//                                               n-th call of the printer's command, as it
//                                               arrives, until the test lets it go on
//                                               (ParaNoComando)
//   parasql [<text>]                            stops before the next statement
//                                               holding the text (ParaAntesDoSql);
//                                               none: disarms
//   sai                                         ends
//
// A second argument names the executable's folder, where the virtual printer and the
// register's settings live from one process to the next; without it the folder is a
// new temporary one. It answers "pronto" once connected, then per command every box the
// code showed as "M <text>" and last "R <result>": ok, aberta (the table was open by
// then), encerrada (the opening had ended), alterado (the item was cancelled or moved
// since it was listed), ausente (no such row in what is shown) or falhou.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "support/CaixaVirtual.h"
#include "support/TerminalFilho.h"

#include <QCoreApplication>
#include <iostream>
#include <memory>

namespace {

QString Nome(TDmTrevolo::TResultadoMesa resultado)
{
    switch (resultado) {
    case TDmTrevolo::TResultadoMesa::Gravado:
        return QStringLiteral("ok");
    case TDmTrevolo::TResultadoMesa::MesaJaAberta:
        return QStringLiteral("aberta");
    case TDmTrevolo::TResultadoMesa::AberturaEncerrada:
        return QStringLiteral("encerrada");
    case TDmTrevolo::TResultadoMesa::ItemAlterado:
        return QStringLiteral("alterado");
    default:
        return QStringLiteral("falhou");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: mesas_terminal <database>" << std::endl;
        return 2;
    }
    DialogosEscritos dialogos;
    TDialogServiceGuard guarda(&dialogos);
    try {
        const InicioTerminal inicio(QString::fromLocal8Bit(argv[1]),
            argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
        TDmAcBr acbr;
        DmAcBr = &acbr;
        TDmTrevolo dm;
        DmTrevolo = &dm;
        std::unique_ptr<CaixaVirtual> caixa;
        const auto registradora = [&]() -> CaixaVirtual& {
            if (!caixa)
                caixa = std::make_unique<CaixaVirtual>(dm);
            return *caixa;
        };
        Escreve(QStringLiteral("pronto"));

        LeComandos([&](const QStringList& partes) {
            const QString comando = partes[0];
            auto inteiro = [&](int i) { return partes.value(i).toInt(); };
            auto real = [&](int i) { return partes.value(i).toDouble(); };
            if (comando == QStringLiteral("abre")) {
                Escreve(QStringLiteral("R ")
                    + Nome(dm.RegistraItemMesa(
                        0, inteiro(1), inteiro(2), QStringLiteral("ITEM"), 1, real(3))));
            } else if (comando == QStringLiteral("vende")) {
                // The board stands on the opening, as after a click on its button.
                dm.Dados_MesasAbertas(TDateTime());
                Escreve(QStringLiteral("R ")
                    + Nome(dm.RegistraItemMesa(
                        inteiro(1), 0, inteiro(2), QStringLiteral("ITEM"), 1, real(3))));
            } else if (comando == QStringLiteral("atualiza")) {
                dm.Dados_Mesa();
                Escreve(dm.AtualizaTotaisMesasAbertas() ? QStringLiteral("R ok")
                                                        : QStringLiteral("R falhou"));
            } else if (comando == QStringLiteral("olha")) {
                dm.Dados_MesasAbertas(TDateTime());
                // Standing on the opening loads its items (its after-scroll handler).
                const bool achou = dm.CdsMesasAbertas->Locate(QStringLiteral("ID"), inteiro(1));
                if (achou)
                    dm.Dados_MesasItens(inteiro(1));
                Escreve(achou ? QStringLiteral("R ok") : QStringLiteral("R ausente"));
            } else if (comando == QStringLiteral("cancela")) {
                Escreve(QStringLiteral("R ")
                    + (dm.CdsMesasItens->Locate(QStringLiteral("ID"), inteiro(1))
                            ? Nome(dm.CancelaItemMesa())
                            : QStringLiteral("ausente")));
            } else if (comando == QStringLiteral("transfere")) {
                Escreve(QStringLiteral("R ")
                    + (dm.CdsMesasItens->Locate(QStringLiteral("ID"), inteiro(1))
                            ? Nome(dm.TransfereItemMesa(inteiro(2)))
                            : QStringLiteral("ausente")));
            } else if (comando == QStringLiteral("instala")) {
                registradora().Instala(partes.value(1), partes.value(2, QStringLiteral("001")));
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("nfce")) {
                registradora();
                gEmiteNFCe = 1;
                DmAcBr->ACBrECF1->Desativar();
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("mata")) {
                MorreNoComando(registradora().Impressora(), partes.value(1), inteiro(2),
                    partes.value(3) == QStringLiteral("depois"));
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("para")) {
                ParaNoComando(registradora().Impressora(), partes.value(1), inteiro(2),
                    QString::fromLocal8Bit(argv[1]));
                Escreve(QStringLiteral("R ok"));
            } else if (comando == QStringLiteral("fecha")) {
                registradora();
                Escreve(dm.LocalizaEmiteMesaAberta(TDateTime()) ? QStringLiteral("R ok")
                                                                : QStringLiteral("R falhou"));
            } else if (comando == QStringLiteral("prevenda")) {
                registradora();
                Escreve(dm.LocalizaCancelaPrevendaPendente(EncodeDate(2099, 12, 31))
                        ? QStringLiteral("R ok")
                        : QStringLiteral("R falhou"));
            } else if (comando == QStringLiteral("emite")) {
                registradora();
                Escreve(dm.EmiteNFePendenteAutomatica(inteiro(1)) ? QStringLiteral("R ok")
                                                                  : QStringLiteral("R falhou"));
            } else if (comando == QStringLiteral("reducao")) {
                registradora();
                dm.PAFECF->FecharAbreJornadaFiscal(TDateTime());
                Escreve(dm.GravaDadosUltimaReducaoZ(false) ? QStringLiteral("R ok")
                                                           : QStringLiteral("R falhou"));
            } else {
                Escreve(QStringLiteral("R desconhecido"));
            }
        });
        caixa.reset();
        DmTrevolo = nullptr;
        DmAcBr = nullptr;
    } catch (const std::exception& erro) {
        std::cerr << "mesas_terminal: " << erro.what() << std::endl;
        return 1;
    }
    return 0;
}
