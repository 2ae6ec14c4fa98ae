// The connection module: reads config.ini beside the executable (writing it with the
// defaults first when missing), opens the main database connection and publishes it.
#pragma once

#include "db/SqlExpr.h"
#include "rtl/IniFiles.h"

#include <QString>
#include <memory>

class TDmConexao {
public:
    // Reads the settings and opens ConexaoDBX, which becomes gConexao. A failure shows
    // "Erro: " with the error's message and asks the application to end with a
    // non-zero status; ConexaoDBX then stays closed and gConexao is not set.
    TDmConexao();
    // Closes ConexaoDBX (and withdraws it from gConexao).
    ~TDmConexao();
    TDmConexao(const TDmConexao&) = delete;
    TDmConexao& operator=(const TDmConexao&) = delete;

    // The main connection: every dataset and query of the system runs on it.
    const std::unique_ptr<TSQLConnection> ConexaoDBX;
    // The older product line's database, opened only for the product import.
    const std::unique_ptr<TSQLConnection> ConexaoVORNIK;

    // Opens ConexaoVORNIK on sPathZ15 with the main connection's user and password;
    // true when it is connected. A failure shows the error's message and gives false;
    // the main connection is not touched.
    bool ConectaBancoVORNIK();

    QString sPath; // PATH
    QString sPathZ15; // PATHV15
    QString sUser; // USUARIO
    QString sPass; // SENHA

    void DataModuleCreate();
    void DataModuleDestroy();

private:
    // Writes the defaults of section DADOS into a new config.ini.
    void GravaConfigPadrao();
    // Reads the four keys of section DADOS; a missing key gives its default and the
    // file is not written.
    void LeConfig();

    std::unique_ptr<TIniFile> ArqIni; // lives only inside the two routines above
};

// Created second at start-up, after the fiscal components module.
extern TDmConexao* DmConexao;

// config.ini in the executable's folder and the defaults of its section DADOS.
QString ArquivoConfigConexao();
QString PathPadraoConexao(); // the executable's folder + "Dados\DADOS.GDB"
QString PathV15PadraoConexao(); // the executable's folder + "Dados\BASE.GDB"
inline const QString kUsuarioPadraoConexao = QStringLiteral("SYSDBA");
inline const QString kSenhaPadraoConexao = QStringLiteral("plumtrove");
