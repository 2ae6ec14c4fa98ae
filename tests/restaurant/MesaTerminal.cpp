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
//   sai                                         ends
//
// It answers "pronto" once connected, then per command every box the code showed as
// "M <text>" and last "R <result>": ok, aberta (the table was open by then), encerrada
// (the opening had ended), alterado (the item was cancelled or moved since it was
// listed), ausente (no such row in what is shown) or falhou.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <iostream>
#include <string>

namespace {

void Escreve(const QString& linha)
{
    std::cout << linha.toUtf8().constData() << std::endl;
}

// Every box is written out and acknowledged; nothing asks this terminal a question.
class DialogosEscritos : public IDialogService {
public:
    int Show(const TDialogRequest& request) override
    {
        Escreve(QStringLiteral("M ") + QString(request.text).replace(u'\n', u' '));
        return mrOk;
    }
    bool Input(const QString&, const QString&, QString&) override { return false; }
};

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
        FormatSettings = TFormatSettings::PtBR();
        QTemporaryDir exe;
        SetExeDir(exe.path());
        TSQLConnection conexao;
        conexao.SetParam(QStringLiteral("Database"), QString::fromLocal8Bit(argv[1]));
        conexao.SetParam(QStringLiteral("User_Name"), DatabaseFixture::kUser);
        conexao.SetParam(QStringLiteral("Password"), DatabaseFixture::kPassword);
        conexao.Open();
        gConexao = &conexao;
        TDmAcBr acbr;
        DmAcBr = &acbr;
        TDmTrevolo dm;
        DmTrevolo = &dm;
        Escreve(QStringLiteral("pronto"));

        std::string linha;
        while (std::getline(std::cin, linha)) {
            const QStringList partes
                = QString::fromStdString(linha).split(u' ', Qt::SkipEmptyParts);
            if (partes.isEmpty())
                continue;
            const QString comando = partes[0];
            auto inteiro = [&](int i) { return partes.value(i).toInt(); };
            auto real = [&](int i) { return partes.value(i).toDouble(); };
            if (comando == QStringLiteral("sai"))
                break;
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
            } else {
                Escreve(QStringLiteral("R desconhecido"));
            }
        }
        DmTrevolo = nullptr;
        DmAcBr = nullptr;
        gConexao = nullptr;
    } catch (const std::exception& erro) {
        std::cerr << "mesas_terminal: " << erro.what() << std::endl;
        return 1;
    }
    return 0;
}
