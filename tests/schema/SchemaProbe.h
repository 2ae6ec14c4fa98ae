// Reads the catalogue of a database file through isql-fb: a table's columns in order with
// their types, generators, procedures, keys and indexes, for the schema tests.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTemporaryDir;

// One column as the catalogue holds it. `type` is written the way the schema scripts write
// it: "INTEGER", "SMALLINT", "BIGINT", "VARCHAR(20)", "CHAR(1)", "NUMERIC(15,2)",
// "DOUBLE PRECISION", "DATE", "TIME", "TIMESTAMP", "BLOB SUB_TYPE TEXT", "BLOB", "BOOLEAN".
struct SchemaColumn {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultSource;  // "DEFAULT 'N'" as written in the script, empty when none
};

struct SchemaIndex {
    QString name;
    QString table;
    QStringList columns;  // segments in order
    bool unique = false;
};

struct SchemaProcedure {
    QString name;
    QStringList inputs;   // parameter names in order
    QStringList outputs;  // result column names in order
};

// Output of one isql-fb run.
struct IsqlResult {
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return exitCode == 0 && err.trimmed().isEmpty(); }
};

class SchemaProbe {
public:
    // Loads the whole catalogue of `databaseFile` once (one isql-fb run). The file must not
    // be open in another process (embedded engine).
    explicit SchemaProbe(const QString& databaseFile);
    ~SchemaProbe();

    // A probe over a private copy of the template database ($PELK_TEMPLATE_DB), made once
    // per test binary. Fails the calling test (ADD_FAILURE) when the variable is not set or
    // the copy cannot be read; `valid()` then is false.
    static SchemaProbe& Template();

    bool valid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    const QString& databaseFile() const { return m_file; }

    // Names are matched upper-case (the scripts use unquoted identifiers).
    QStringList tables() const;
    bool hasTable(const QString& table) const;
    QList<SchemaColumn> columns(const QString& table) const;
    std::optional<SchemaColumn> column(const QString& table, const QString& column) const;
    QStringList primaryKey(const QString& table) const;  // segments in order; empty when none
    QList<SchemaIndex> indexes(const QString& table) const;
    // True when some index of the table (primary key and unique ones included) starts with
    // exactly these columns, in this order.
    bool hasIndexOn(const QString& table, const QStringList& leadingColumns) const;

    QStringList generators() const;
    bool hasGenerator(const QString& name) const;

    QStringList procedures() const;
    std::optional<SchemaProcedure> procedure(const QString& name) const;

    // Runs a statement on the probed file and returns the rows of a select: one row per line,
    // columns separated by "|" when the select concatenates them, trailing blanks cut, empty
    // lines dropped. Use it for small checks ("select count(*) from empresa").
    QStringList select(const QString& sql) const;

    // Runs a script on a database file with isql-fb (UTF-8 client character set) and returns
    // its exit code and output. `database` may be empty when the script connects or creates.
    static IsqlResult runIsql(const QString& database, const QString& script);
    static QString isqlProgram();

private:
    void load();

    QString m_file;
    QString m_error;
    QStringList m_tableOrder;
    QHash<QString, QList<SchemaColumn>> m_columns;
    QHash<QString, QStringList> m_primaryKeys;
    QHash<QString, QList<SchemaIndex>> m_indexes;
    QStringList m_generators;
    QHash<QString, SchemaProcedure> m_procedures;
    std::unique_ptr<QTemporaryDir> m_copyDir;  // set for the template copy
};
