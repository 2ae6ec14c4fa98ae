// Plain SQL on the test's connection (gConexao), for fixtures that set up rows by hand
// and compare what the database holds.
#pragma once

#include "data/uLibrary.h"
#include "db/SqlExpr.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

// Runs a statement that returns no rows.
inline void Sql(const QString& comando)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << comando;
    q.ExecSQL();
}

// The rows of a select, each as its fields' texts joined by '|'.
inline QStringList Linhas(const QString& select)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << select;
    q.Open();
    QStringList linhas;
    for (; !q.Eof(); q.Next()) {
        QStringList campos;
        for (int i = 0; i < q.FieldCount(); ++i)
            campos << q.Fields(i)->AsString();
        linhas << campos.join(QLatin1Char('|'));
    }
    q.Close();
    return linhas;
}
