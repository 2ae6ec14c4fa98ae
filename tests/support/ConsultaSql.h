// Plain SQL on the test's connection (gConexao, or the connection given), for fixtures
// that set up rows by hand and compare what the database holds.
#pragma once

#include "data/uLibrary.h"
#include "db/SqlExpr.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

// Runs a statement that returns no rows, as written: a ':' in it (the variables of an
// execute block) is not a parameter.
inline void Sql(const QString& comando)
{
    gConexao->ExecuteDirect(comando);
}

namespace consulta_sql {
// The rows of a select on `conexao`, each as its fields' texts joined by '|'; a null
// field as `nulo`.
inline QStringList Linhas(TSQLConnection* conexao, const QString& select, const QString& nulo)
{
    TSQLQuery q;
    q.SetSQLConnection(conexao);
    q.SQL() << select;
    q.Open();
    QStringList linhas;
    for (; !q.Eof(); q.Next()) {
        QStringList campos;
        for (int i = 0; i < q.FieldCount(); ++i)
            campos << (q.Fields(i)->IsNull() ? nulo : q.Fields(i)->AsString());
        linhas << campos.join(QLatin1Char('|'));
    }
    q.Close();
    return linhas;
}
} // namespace consulta_sql

// The rows of a select, each as its fields' texts joined by '|'. A null prints as
// nothing, as the field's text is: "1|" is 1 and a null (or an empty text).
inline QStringList Linhas(const QString& select, TSQLConnection* conexao = gConexao)
{
    return consulta_sql::Linhas(conexao, select, QString());
}

// The same rows with a null printed as "<null>", for the checks that tell a null from
// an empty text: "1|<null>" is 1 and a null, "1|" is 1 and an empty text.
inline QStringList LinhasComNulos(const QString& select, TSQLConnection* conexao = gConexao)
{
    return consulta_sql::Linhas(conexao, select, QStringLiteral("<null>"));
}

// The first column of the first row as a number; 0 when there is no row or it is null.
inline double Numero(const QString& select)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << select;
    q.Open();
    const double numero = q.IsEmpty() || q.Fields(0)->IsNull() ? 0 : q.Fields(0)->AsFloat();
    q.Close();
    return numero;
}
