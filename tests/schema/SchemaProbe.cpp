// Reads the catalogue of a database file through isql-fb for the schema tests.
// One isql-fb run loads every table, column, key, index, generator and procedure.

#include "SchemaProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Rebuilds the SQL type text from the numeric catalogue fields that load() reads. subType has two
// readings: for the integer codes 7, 8 and 16 it selects NUMERIC or DECIMAL, for code 261 it marks
// a text blob. Codes 16, 1 with precision 15 and scale -2 give "NUMERIC(15,2)".
QString typeText(int fieldType, int subType, int charLength, int precision, int scale)
{
    // The catalogue keeps the scale as zero or a negative number, so -2 means two decimals.
    const int decimals = -scale;
    // A negative scale alone is enough to make a column exact. With sub type 0 it is then written
    // as NUMERIC, because only sub type 2 selects DECIMAL.
    const bool exact = subType == 1 || subType == 2 || scale < 0;
    const QString exactName = subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
    switch (fieldType) {
    case 7:
    case 8:
    case 16:
        if (exact)
            return QStringLiteral("%1(%2,%3)").arg(exactName).arg(precision).arg(decimals);
        return fieldType == 7 ? QStringLiteral("SMALLINT")
            : fieldType == 8  ? QStringLiteral("INTEGER")
                              : QStringLiteral("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(charLength);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(charLength);
    case 23:
        return QStringLiteral("BOOLEAN");
    case 261:
        return subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    default:
        // An unlisted code still gives a readable text, such as "TYPE99" for 99, so a comparison
        // in a test shows which code turned up.
        return QStringLiteral("TYPE%1").arg(fieldType);
    }
}

// Every catalogue row comes back as one line: a tag, then "|"-separated values.
const char* const kCatalogueScript = R"SQL(
SET HEADING OFF;
SET BLOBDISPLAY OFF;
select 'C|' || trim(rf.rdb$relation_name) || '|' || trim(rf.rdb$field_name) || '|' ||
       f.rdb$field_type || '|' || coalesce(f.rdb$field_sub_type, 0) || '|' ||
       coalesce(f.rdb$character_length, 0) || '|' || coalesce(f.rdb$field_precision, 0) || '|' ||
       coalesce(f.rdb$field_scale, 0) || '|' ||
       coalesce(rf.rdb$null_flag, coalesce(f.rdb$null_flag, 0)) || '|' ||
       coalesce(cast(coalesce(rf.rdb$default_source, f.rdb$default_source) as varchar(500)), '')
  from rdb$relation_fields rf
  join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name
  join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
 where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null
 order by rf.rdb$relation_name, rf.rdb$field_position;
select 'K|' || trim(rc.rdb$relation_name) || '|' || trim(s.rdb$field_name)
  from rdb$relation_constraints rc
  join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name
 where rc.rdb$constraint_type = 'PRIMARY KEY'
 order by rc.rdb$relation_name, s.rdb$field_position;
select 'I|' || trim(i.rdb$relation_name) || '|' || trim(i.rdb$index_name) || '|' ||
       coalesce(i.rdb$unique_flag, 0) || '|' || trim(s.rdb$field_name)
  from rdb$indices i
  join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name
 where coalesce(i.rdb$system_flag, 0) = 0
 order by i.rdb$relation_name, i.rdb$index_name, s.rdb$field_position;
select 'G|' || trim(rdb$generator_name) from rdb$generators
 where coalesce(rdb$system_flag, 0) = 0 order by rdb$generator_name;
select 'P|' || trim(p.rdb$procedure_name) from rdb$procedures p
 where coalesce(p.rdb$system_flag, 0) = 0 order by p.rdb$procedure_name;
select 'A|' || trim(a.rdb$procedure_name) || '|' || a.rdb$parameter_type || '|' ||
       trim(a.rdb$parameter_name)
  from rdb$procedure_parameters a
  join rdb$procedures p on p.rdb$procedure_name = a.rdb$procedure_name
 where coalesce(p.rdb$system_flag, 0) = 0
 order by a.rdb$procedure_name, a.rdb$parameter_type, a.rdb$parameter_number;
)SQL";

} // namespace

SchemaProbe::SchemaProbe(const QString& databaseFile)
    : m_file(databaseFile)
{
    load();
}

// Defined here because the header only forward-declares QTemporaryDir, and destroying the
// unique_ptr member needs the complete type.
SchemaProbe::~SchemaProbe() = default;

SchemaProbe& SchemaProbe::Template()
{
    // The static initialiser runs once per process, so all callers share one probe and one
    // catalogue load.
    static SchemaProbe* probe = [] {
        const QString source = qEnvironmentVariable("PELK_TEMPLATE_DB");
        auto dir = std::make_unique<QTemporaryDir>();
        const QString copy = dir->filePath(QStringLiteral("SCHEMA.GDB"));
        QString problem;
        if (source.isEmpty())
            problem = QStringLiteral("PELK_TEMPLATE_DB is not set");
        else if (!QFile::copy(source, copy))
            problem = QStringLiteral("cannot copy %1 to %2").arg(source, copy);
        // With an empty path load() returns at once and sets no error, so the copy problem has to
        // be stored in m_error afterwards for valid() to turn false.
        auto* p = new SchemaProbe(problem.isEmpty() ? copy : QString());
        if (!problem.isEmpty())
            p->m_error = problem;
        // The probe takes over the directory because QTemporaryDir removes its contents when
        // destroyed. If it stayed local to the lambda, later select() calls would find no file.
        p->m_copyDir = std::move(dir);
        return p;
    }();
    // This check stands outside the initialiser, so each test that asks for a broken probe is
    // marked as failed, not just the first one.
    if (!probe->valid())
        ADD_FAILURE() << "schema probe: " << probe->error().toStdString();
    return *probe;
}

QString SchemaProbe::isqlProgram()
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    // Falls back to the plain name where the tool is installed without the suffix. The result is
    // empty when neither is on the path, which runIsql() reports as an error.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("isql"));
    return program;
}

IsqlResult SchemaProbe::runIsql(const QString& database, const QString& script)
{
    // The exit code starts at -1, so the early returns below give a result whose ok() is false.
    IsqlResult result;
    const QString program = isqlProgram();
    if (program.isEmpty()) {
        result.err = QStringLiteral("isql-fb not found");
        return result;
    }
    QStringList args { QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"),
        QStringLiteral("UTF8") };
    // Without a database argument, the script itself must connect to or create one.
    if (!database.isEmpty())
        args << QStringLiteral("-user") << QStringLiteral("SYSDBA") << database;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) {
        result.err = QStringLiteral("cannot start %1").arg(program);
        return result;
    }
    process.write(script.toUtf8());
    // Closing the input gives isql end of file once the script is written. Without it the tool
    // would keep waiting for more statements.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // A crashed process has no meaningful exit code, so it is mapped to -1 and cannot pass as
    // success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList SchemaProbe::select(const QString& sql) const
{
    QString statement = sql.trimmed();
    // isql runs a statement only once it meets the terminator, so callers may leave it out.
    if (!statement.endsWith(QLatin1Char(';')))
        statement += QLatin1Char(';');
    const IsqlResult r
        = runIsql(m_file, QStringLiteral("SET HEADING OFF;\n") + statement + QLatin1Char('\n'));
    // ok() also requires an empty error stream, so a run that exits with 0 but prints an error
    // counts as failed.
    if (!r.ok()) {
        ADD_FAILURE() << "isql-fb failed on " << sql.toStdString() << ": " << r.err.toStdString();
        return {};
    }
    QStringList rows;
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString row = line;
        while (!row.isEmpty() && row.back().isSpace())
            row.chop(1);
        // Leading blanks are cut as well, and a row that holds only blanks yields no entry in the
        // list.
        if (!row.trimmed().isEmpty())
            rows << row.trimmed();
    }
    return rows;
}

// Sorts the tagged lines of the single catalogue run into the lookup members. It relies on the
// order of the queries and on their "order by" clauses for column order, index grouping and
// procedure parameters.
void SchemaProbe::load()
{
    if (m_file.isEmpty())
        return;
    const IsqlResult r = runIsql(m_file, QString::fromLatin1(kCatalogueScript));
    if (!r.ok()) {
        m_error = QStringLiteral("isql-fb failed on %1: %2").arg(m_file, r.err);
        return;
    }
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Skips blank lines and other output that lacks a one-letter tag followed by "|".
        if (line.size() < 2 || line[1] != QLatin1Char('|'))
            continue;
        const QChar tag = line[0];
        // Empty parts are kept, so a column without a default still has nine fields:
        // "C|T|ID|8|0|0|0|0|1|" splits into T, ID, 8, 0, 0, 0, 0, 1 and an empty text, which is a
        // not-null INTEGER.
        const QStringList f = line.mid(2).split(QLatin1Char('|'));
        if (tag == QLatin1Char('C') && f.size() >= 9) {
            SchemaColumn c;
            c.name = f[1];
            c.type = typeText(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt());
            c.notNull = f[7].toInt() != 0;
            // A default may itself contain "|", so everything from the ninth field on is joined
            // again.
            c.defaultSource = f.mid(8).join(QLatin1Char('|')).trimmed();
            // Must come before the append below, since operator[] creates the entry and the table
            // would then never reach m_tableOrder.
            if (!m_columns.contains(f[0]))
                m_tableOrder << f[0];
            m_columns[f[0]] << c;
        } else if (tag == QLatin1Char('K') && f.size() == 2) {
            m_primaryKeys[f[0]] << f[1];
        } else if (tag == QLatin1Char('I') && f.size() == 4) {
            QList<SchemaIndex>& list = m_indexes[f[0]];
            // The query returns one row per index segment, sorted by index and position. A new
            // name starts a new index, and further rows with that name extend it: rows IX1/A and
            // IX1/B become one index with columns A, B.
            if (list.isEmpty() || list.back().name != f[1])
                list << SchemaIndex { f[1], f[0], {}, f[2].toInt() != 0 };
            list.back().columns << f[3];
        } else if (tag == QLatin1Char('G') && f.size() == 1) {
            m_generators << f[0];
        } else if (tag == QLatin1Char('P') && f.size() == 1) {
            // Registers procedures that have no parameters too. These rows must precede the "A"
            // rows, because insert() replaces an existing entry and would drop parameters already
            // collected.
            m_procedures.insert(f[0], SchemaProcedure { f[0], {}, {} });
        } else if (tag == QLatin1Char('A') && f.size() == 3) {
            SchemaProcedure& p = m_procedures[f[0]];
            p.name = f[0];
            (f[1].toInt() == 0 ? p.inputs : p.outputs) << f[2];
        }
    }
}

QStringList SchemaProbe::tables() const
{
    return m_tableOrder;
}

bool SchemaProbe::hasTable(const QString& table) const
{
    return m_columns.contains(table.toUpper());
}

QList<SchemaColumn> SchemaProbe::columns(const QString& table) const
{
    // An unknown table gives an empty list, and value() adds no entry to the hash.
    return m_columns.value(table.toUpper());
}

std::optional<SchemaColumn> SchemaProbe::column(const QString& table, const QString& column) const
{
    const QString name = column.toUpper();
    const QList<SchemaColumn> list = m_columns.value(table.toUpper());
    for (const SchemaColumn& c : list)
        if (c.name == name)
            return c;
    return std::nullopt;
}

QStringList SchemaProbe::primaryKey(const QString& table) const
{
    return m_primaryKeys.value(table.toUpper());
}

QList<SchemaIndex> SchemaProbe::indexes(const QString& table) const
{
    return m_indexes.value(table.toUpper());
}

bool SchemaProbe::hasIndexOn(const QString& table, const QStringList& leadingColumns) const
{
    QStringList wanted;
    for (const QString& c : leadingColumns)
        wanted << c.toUpper();
    const QList<SchemaIndex> list = m_indexes.value(table.toUpper());
    // An index shorter than the wanted list yields a shorter slice and cannot match. For an index
    // on A, B, C the request A, B matches, while B or B, A does not. An empty request matches any
    // index the table has.
    for (const SchemaIndex& index : list)
        if (index.columns.mid(0, wanted.size()) == wanted)
            return true;
    return false;
}

QStringList SchemaProbe::generators() const
{
    return m_generators;
}

bool SchemaProbe::hasGenerator(const QString& name) const
{
    return m_generators.contains(name.toUpper());
}

QStringList SchemaProbe::procedures() const
{
    QStringList names = m_procedures.keys();
    // QHash has no defined key order, so sorting keeps the result stable between runs.
    names.sort();
    return names;
}

std::optional<SchemaProcedure> SchemaProbe::procedure(const QString& name) const
{
    const auto it = m_procedures.constFind(name.toUpper());
    if (it == m_procedures.constEnd())
        return std::nullopt;
    return *it;
}
