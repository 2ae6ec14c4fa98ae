// The physical stock of the tanks: measurements, the tanks still to measure and the
// confrontation with the book stock, whose differences become tank losses.
#include "data/uLibrary.h"
#include "fuel/uDmPosto.h"

#include <cmath>

// Clears, records and lists the measured stock of the tanks, then confronts it with the book stock
// nozzle by nozzle and writes the difference as a tank loss. The measurements live in est_fisico
// of tanques_abastec, where 0 or null means not measured. A new round has to clear them first, or
// the old values would pass for new ones in both the list and the confrontation.
void TDmPosto::LimpaEstoqueFisicoAnterior()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("update tanques_abastec x set")
                << QStringLiteral("x.est_fisico = 0") << QStringLiteral("where x.est_fisico > 0");
    query.ExecSQL();
}

// The date and time come from the database's clock, not the terminal's. An ID that matches no tank
// changes nothing and raises no error.
void TDmPosto::GravaEstoqueFisico(int pID, double pEstoque)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("update tanques_abastec x set")
                << QStringLiteral("x.data_estoque = current_date,")
                << QStringLiteral("x.hora_estoque = current_time,")
                << QStringLiteral("x.est_fisico = :pEstoque")
                << QStringLiteral("where x.id = :pID");
    query.ParamByName(QStringLiteral("pEstoque"))->SetAsFloat(pEstoque);
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.ExecSQL();
}

// True means that something is missing. The numbers are added to what Tanques already holds, each
// followed by a comma and a space, so tanks 2 and 5 give "2, 5, ".
bool TDmPosto::VerificaInformacaoEstFisico(QString& Tanques)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select x.tanque_numero from tanques_abastec x")
                << QStringLiteral("where (x.est_fisico is null or x.est_fisico = 0)")
                << QStringLiteral("order by x.tanque_numero");
    query.Open();
    const bool falta = !query.IsEmpty();
    for (; !query.Eof(); query.Next())
        Tanques += query.Fields(0)->AsString() + QStringLiteral(", ");
    query.Close();
    return falta;
}

void TDmPosto::ConfrontaEstoqueFisico()
{
    struct TMedida {
        QString bico;
        double fisico;
    };
    // Read in full first, so that this query is closed before the loop runs its own reads and
    // inserts.
    QList<TMedida> medidas;
    {
        TSQLQuery query;
        query.SetSQLConnection(gConexao);
        // One row per nozzle, because the book stock and the losses are looked up by nozzle; a
        // tank without nozzles is left out.
        query.SQL() << QStringLiteral(
            "select b.bico_concentrador,t.est_fisico from tanques_abastec t")
                    << QStringLiteral("inner join bicos_abastec b on b.id_tanque = t.id");
        query.Open();
        for (; !query.Eof(); query.Next())
            medidas.append({ query.Fields(0)->AsString(),
                query.Fields(1)->IsNull() ? 0.0 : query.Fields(1)->AsFloat() });
        query.Close();
    }
    for (const TMedida& m : medidas) {
        // A tank not measured (0 or null) has nothing to confront: its whole book stock
        // is not a loss.
        const Currency fisico = TruncaDecimais(3, m.fisico);
        if (fisico == Currency())
            continue;
        const Currency livro = TruncaDecimais(3, RetornaEstoqueBico(m.bico));
        if (livro == fisico)
            continue;
        // The sign is dropped: a book stock of 1000.500 against 998.250 measured gives 2.250, and
        // so does a surplus of the same size.
        const double perda = std::fabs(TruncaDecimais(3, (fisico - livro).ToDouble()).ToDouble());
        // The check is true while the nozzle has an unresolved loss, so running the confrontation
        // again does not pile up losses until that one is resolved.
        if (!VerificaBicoLiberadoEstoque(m.bico))
            GravaPerdaCombustivel(m.bico, perda);
    }
}

// When several tanks hold the product, the one with the lowest ID answers. No tank, or a null
// capacity, gives 0.
double TDmPosto::RetornaCapacidadeTanque(int pIDProduto)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select t.capacidade from tanques_abastec t")
                << QStringLiteral("where t.id_produto = :pIDProduto")
                << QStringLiteral("order by t.id");
    query.ParamByName(QStringLiteral("pIDProduto"))->SetAsInteger(pIDProduto);
    query.Open();
    const double capacidade
        = query.IsEmpty() || query.Fields(0)->IsNull() ? 0.0 : query.Fields(0)->AsFloat();
    query.Close();
    return capacidade;
}
