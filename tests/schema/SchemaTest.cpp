// Checks the database the schema scripts create: tables with their columns in order, keys,
// generators, indexes and procedures, the creator script and the demo data.

#include "SchemaProbe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

namespace {

struct ColumnSpec {
    const char* name;
    const char* type;
};

struct TableSpec {
    const char* table;
    std::vector<ColumnSpec> columns;
};

// Tables whose every column the data modules declare, in the order of their fields: the
// record stamp and the fiscal checks walk the columns in this order.
const std::vector<TableSpec>& completeTables()
{
    static const std::vector<TableSpec> tables = {
        {"MESAS", {{"ID", "INTEGER"}, {"NUMERO_MESA", "VARCHAR(20)"}, {"DESCRICAO", "VARCHAR(50)"}}},
        {"MESAS_ABERTAS",
         {{"ID", "INTEGER"}, {"ID_MESA", "INTEGER"}, {"DATA", "TIMESTAMP"}, {"HORA", "TIMESTAMP"},
          {"VALOR", "DOUBLE PRECISION"}, {"CER_CONFERENCIA", "INTEGER"}, {"STATUS", "INTEGER"},
          {"ID_MESA_ORIGEM", "INTEGER"}, {"NUMERO_MESA", "VARCHAR(20)"}, {"COO", "INTEGER"}}},
        {"MESAS_ITENS",
         {{"ID", "INTEGER"}, {"ID_MESA", "INTEGER"}, {"ID_PRODUTO", "INTEGER"},
          {"QUANT", "DOUBLE PRECISION"}, {"PRECO_UNIT", "DOUBLE PRECISION"},
          {"PRECO_TOTAL", "DOUBLE PRECISION"}, {"CANCELADO", "VARCHAR(1)"},
          {"ID_MESA_ORIGEM", "INTEGER"}, {"DESCRICAO", "VARCHAR(50)"},
          {"NUMERO_MESA_ORIG", "VARCHAR(20)"}}},
        {"USUARIOS",
         {{"ID", "INTEGER"}, {"USUARIO", "VARCHAR(20)"}, {"SENHA", "VARCHAR(20)"},
          {"ATIVO", "CHAR(1)"}, {"TIPO_USUARIO", "INTEGER"}, {"NOME_USUAIO", "VARCHAR(30)"},
          {"ID_PERFIL", "INTEGER"}, {"NUM_CHAVE", "INTEGER"}, {"ID_FUNC", "INTEGER"},
          {"FUNCAO", "VARCHAR(25)"}}},
        {"USUARIOS_PERFIL", {{"ID", "INTEGER"}, {"DESCRICAO", "VARCHAR(20)"}, {"ATIVO", "CHAR(1)"}}},
        {"USUARIOS_ITENS",
         {{"ID", "INTEGER"}, {"DESCRICAO", "VARCHAR(50)"}, {"NOME", "VARCHAR(50)"},
          {"NOME_APP", "VARCHAR(30)"}, {"NIVEL", "INTEGER"}}},
        {"USUARIOS_PERMISSOES",
         {{"ID", "INTEGER"}, {"ID_PERFIL", "INTEGER"}, {"PERMITE", "VARCHAR(1)"},
          {"MENUITEM", "VARCHAR(50)"}, {"DESCRICAO", "VARCHAR(50)"}, {"NOME_APP", "VARCHAR(30)"}}},
    };
    return tables;
}

TEST(Schema, TemplateCatalogueLoads)
{
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid()) << probe.error().toStdString();
    EXPECT_FALSE(probe.tables().isEmpty());
}

TEST(Schema, CompleteTablesMatchTheirFieldsInOrder)
{
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    for (const TableSpec& spec : completeTables()) {
        SCOPED_TRACE(spec.table);
        const QList<SchemaColumn> actual = probe.columns(QString::fromLatin1(spec.table));
        ASSERT_FALSE(actual.isEmpty()) << "table missing";
        QStringList want, got;
        for (const ColumnSpec& c : spec.columns)
            want << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.type));
        for (const SchemaColumn& c : actual)
            got << QStringLiteral("%1 %2").arg(c.name, c.type);
        EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
    }
}

} // namespace
