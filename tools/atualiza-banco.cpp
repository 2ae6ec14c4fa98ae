// Brings an existing database up to this version's keys: merges the rows that would break
// them (printing what it merged) and adds the keys. Run once by whoever upgrades a store,
// with the registers closed: adding a key needs the tables free of other connections.
//   usage: pelk-atualiza-banco [--user U] [--password P] DATABASE
#include "data/uAtualizaBanco.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <iostream>

namespace {

// What the merge would show in a box goes to the terminal.
class DialogosNoTerminal : public IDialogService {
public:
    int Show(const TDialogRequest& request) override
    {
        std::cerr << request.text.toUtf8().constData() << std::endl;
        return mrOk;
    }
    bool Input(const QString&, const QString&, QString&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList argumentos = app.arguments().mid(1);
    QString usuario = QStringLiteral("SYSDBA");
    QString senha = QStringLiteral("plumtrove");
    while (argumentos.size() > 1 && argumentos[0].startsWith(QStringLiteral("--"))) {
        const QString opcao = argumentos.takeFirst();
        if (opcao == QStringLiteral("--user"))
            usuario = argumentos.takeFirst();
        else if (opcao == QStringLiteral("--password"))
            senha = argumentos.takeFirst();
        else {
            std::cerr << "pelk-atualiza-banco: opção desconhecida " << opcao.toStdString()
                      << std::endl;
            return 2;
        }
    }
    if (argumentos.size() != 1) {
        std::cerr << "uso: pelk-atualiza-banco [--user U] [--password P] BANCO" << std::endl;
        return 2;
    }
    DialogosNoTerminal dialogos;
    TDialogServiceGuard guarda(&dialogos);
    try {
        FormatSettings = TFormatSettings::PtBR();
        QTemporaryDir exe;
        SetExeDir(exe.path());
        TSQLConnection conexao;
        conexao.SetParam(QStringLiteral("Database"), argumentos[0]);
        conexao.SetParam(QStringLiteral("User_Name"), usuario);
        conexao.SetParam(QStringLiteral("Password"), senha);
        conexao.Open();
        gConexao = &conexao;
        TDmAcBr acbr;
        DmAcBr = &acbr;
        TDmTrevolo dm;
        DmTrevolo = &dm;
        const QStringList relatorio = AtualizaBanco(dm);
        for (const QString& linha : relatorio)
            std::cout << linha.toUtf8().constData() << std::endl;
        if (relatorio.isEmpty())
            std::cout << "O banco já está atualizado." << std::endl;
        DmTrevolo = nullptr;
        DmAcBr = nullptr;
        gConexao = nullptr;
    } catch (const Exception& erro) {
        std::cerr << "pelk-atualiza-banco: " << erro.Message().toUtf8().constData() << std::endl;
        return 1;
    } catch (const std::exception& erro) {
        std::cerr << "pelk-atualiza-banco: " << erro.what() << std::endl;
        return 1;
    }
    return 0;
}
