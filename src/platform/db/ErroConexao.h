// A database that could not be opened, with the reason the engine gave in a form the
// program can tell the user in Portuguese; the engine's own text is the message.
#pragma once

#include "db/DB.h"

class EDatabaseConnect : public EDatabaseError {
public:
    enum class TMotivo {
        Outro,
        ArquivoInexistente, // no database file at that path
        EmUso, // the file is open in another process's embedded engine
        Login, // user name or password refused
        Rede, // the server could not be reached
    };

    EDatabaseConnect(const QString& message, TMotivo motivo)
        : EDatabaseError(message)
        , m_motivo(motivo)
    {
    }

    TMotivo Motivo() const { return m_motivo; }

    // What happened, in one Portuguese sentence naming the database `banco`, to show
    // before the engine's text.
    QString Explicacao(const QString& banco) const
    {
        switch (m_motivo) {
        case TMotivo::ArquivoInexistente:
            return QStringLiteral("O arquivo do banco de dados \"%1\" não pôde ser aberto: "
                                  "verifique o caminho em config.ini.")
                .arg(banco);
        case TMotivo::EmUso:
            return QStringLiteral("O banco de dados \"%1\" já está aberto por outro programa "
                                  "neste computador. Um arquivo de banco sem servidor só pode "
                                  "ser usado por um programa de cada vez: para vários "
                                  "terminais, use um servidor Firebird.")
                .arg(banco);
        case TMotivo::Login:
            return QStringLiteral("O banco de dados \"%1\" recusou o usuário ou a senha: "
                                  "verifique USUARIO e SENHA em config.ini.")
                .arg(banco);
        case TMotivo::Rede:
            return QStringLiteral("O servidor do banco de dados \"%1\" não respondeu: verifique "
                                  "se o servidor Firebird está ligado e acessível.")
                .arg(banco);
        default:
            return QStringLiteral("O banco de dados \"%1\" não pôde ser aberto.").arg(banco);
        }
    }

private:
    TMotivo m_motivo;
};
