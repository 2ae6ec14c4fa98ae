// The table register's own check: a table number names one table.
#include "restaurant/uCadastroMesas.h"

#include "data/uLibrary.h"
#include "db/SqlExpr.h"

// Looks for a clash with a query of its own on gConexao, needing just one row, and turns an empty
// result into 0.
int OutraMesaComNumero(const QString& numero, int idMesa)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // Excluding idMesa lets a table keep its own number without clashing with itself.
    query.SQL() << QStringLiteral("select first 1 m.id from mesas m")
                << QStringLiteral("where upper(trim(m.numero_mesa)) = upper(trim(")
            + ParametroTexto(QStringLiteral("pNumero")) + QStringLiteral("))")
                << QStringLiteral("and m.id <> :pID");
    query.ParamByName(QStringLiteral("pNumero"))->SetAsString(numero);
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(idMesa);
    query.Open();
    const int id = query.IsEmpty() ? 0 : query.Fields(0)->AsInteger();
    query.Close();
    return id;
}
