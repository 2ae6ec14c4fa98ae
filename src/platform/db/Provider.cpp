// The provider between a query and client datasets: hands the query's rows and
// parameters over, and writes a client dataset's change log back to one table.
#include "db/Provider.h"

#include <QRegularExpression>

using namespace Firebird;

namespace {

// Names as the engine stores them go in plain; anything else is quoted.
QString Identifier(const QString& name)
{
    // A letter first, then letters, digits, _ or $: such a name is a valid plain identifier, and
    // the engine folds it to upper case. A name with a blank, an accent or a leading digit fails
    // the test and is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString quoted = name;
    // A quote inside the name is doubled so that it does not end the identifier: a"b becomes
    // "a""b".
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

bool SameValue(const TFieldValue& a, const TFieldValue& b, TFieldType type)
{
    // A different alternative is a change by itself, so null against an empty string counts as
    // edited.
    if (a.index() != b.index())
        return false;
    // Strings are compared exactly here, so an edit of letter case alone still reaches the
    // database.
    if (std::holds_alternative<QString>(a))
        return std::get<QString>(a) == std::get<QString>(b);
    return CompareFieldValues(a, b, type) == 0;
}

} // namespace

TDataSetProvider::TDataSetProvider(QObject* owner)
    : QObject(owner)
{
}

TSQLConnection* TDataSetProvider::Connection() const
{
    // One message covers both cases: no query set, or a query without a connection.
    if (!m_dataSet || !m_dataSet->SQLConnection())
        throw EDatabaseError(QStringLiteral("%1: Missing DataSet property").arg(objectName()));
    return m_dataSet->SQLConnection();
}

void TDataSetProvider::UseCommandText(const QString& commandText)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("%1: Missing DataSet property").arg(objectName()));
    // An empty text keeps the query's own SQL and needs no option; only a real replacement is
    // checked against poAllowCommandText.
    if (commandText.isEmpty())
        return;
    if (!(m_options & poAllowCommandText))
        throw EDatabaseError(
            QStringLiteral("%1: CommandText changes are not allowed").arg(objectName()));
    m_dataSet->Close();
    m_dataSet->SQL() = commandText.split(u'\n');
}

// The text is set before the values because Params() parses the current SQL: values assigned
// earlier would go to the parameters of the old text. A null params leaves the query's own values
// in place.
TQueryResult TDataSetProvider::GetRecords(const TParams* params, const QString& commandText)
{
    UseCommandText(commandText);
    m_dataSet->Close();
    if (params)
        m_dataSet->Params()->AssignValues(*params);
    return m_dataSet->Fetch();
}

void TDataSetProvider::GetParams(TParams& target)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("%1: Missing DataSet property").arg(objectName()));
    TParams* source = m_dataSet->Params();
    // The target is emptied before the copy, so it must not be the query's own parameter list.
    target.Clear();
    for (int i = 0; i < source->Count(); ++i)
        target.CreateParam(source->Items(i)->DataType(), source->Items(i)->Name())
            ->Assign(*source->Items(i));
}

// Same order as GetRecords, text first and values after. UseCommandText raises on a missing query
// even for an empty text, so m_dataSet is set from here on.
qint64 TDataSetProvider::Execute(const TParams* params, const QString& commandText)
{
    UseCommandText(commandText);
    if (params)
        m_dataSet->Params()->AssignValues(*params);
    return m_dataSet->ExecSQL();
}

// The handler is asked first; when there is none, or it leaves the name empty, the query's SQL
// decides. The result is never empty, which Writable relies on to turn away columns without an
// origin table.
QString TDataSetProvider::UpdateTableName(TDataSet* source)
{
    QString table;
    if (OnGetTableName)
        OnGetTableName(this, source, table);
    if (table.isEmpty() && m_dataSet) {
        static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
            QRegularExpression::CaseInsensitiveOption);
        // For "select O.ID from ORDERS O join CUSTOMERS C on ..." the first match captures ORDERS.
        const auto match = from.match(m_dataSet->SQLText());
        if (match.hasMatch())
            table = match.captured(1);
    }
    if (table.isEmpty())
        throw EDatabaseError(
            QStringLiteral("%1: Unable to resolve the table to update").arg(objectName()));
    return table;
}

bool TDataSetProvider::Writable(const TField* field, const QString& table) const
{
    if (field->FieldKind() != fkData || field->ReadOnly() || !(field->ProviderFlags() & pfInUpdate))
        return false;
    // A column of a joined table or an expression is not ours to write.
    return field->Origin().Table.compare(table, Qt::CaseInsensitive) == 0;
}

// The origin column comes first because an alias in the select list is unknown to the table that
// is written.
QString TDataSetProvider::ColumnName(const TField* field) const
{
    return field->Origin().Column.isEmpty() ? field->FieldName() : field->Origin().Column;
}

// Gives indexes into the source's fields. Fields flagged as key win, and the catalogue is then not
// asked.
std::vector<int> TDataSetProvider::KeyFields(TDataSet* source, const QString& table)
{
    std::vector<int> keys;
    for (int i = 0; i < source->FieldCount(); ++i)
        if (source->Fields(i)->FieldKind() == fkData && source->Fields(i)->InKey())
            keys.push_back(i);
    if (!keys.empty())
        return keys;
    // No field flagged as key: the table's primary key.
    const QString upper = table.toUpper();
    // The catalogue is read once per table. A table without a primary key is remembered too, as an
    // empty list, so it is not looked up again.
    if (!m_primaryKeys.contains(upper)) {
        QStringList columns;
        Connection()->RunStatement([&](IAttachment* attachment, ITransaction* transaction) {
            fbclient::Statement statement(attachment, transaction,
                QStringLiteral(
                    "select s.rdb$field_name from rdb$relation_constraints c "
                    "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                    "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' "
                    "order by s.rdb$field_position"));
            fbclient::ResultSet rows;
            statement.Execute(transaction, { { ftString, upper } }, &rows);
            // System tables hold names padded with blanks, which would spoil the comparison with
            // the column names below.
            for (const auto& row : rows.Rows)
                columns << std::get<QString>(row[0]).trimmed();
        });
        m_primaryKeys.insert(upper, columns);
    }
    // The indexes follow the order of the key's columns, not of the fields: with the key
    // (ORDER_ID, ITEM) and the fields ITEM, ORDER_ID, QTY the result is 1, 0.
    for (const QString& column : m_primaryKeys.value(upper)) {
        for (int i = 0; i < source->FieldCount(); ++i) {
            const TField* f = source->Fields(i);
            if (f->FieldKind() == fkData && Writable(f, table)
                && ColumnName(f).compare(column, Qt::CaseInsensitive) == 0)
                keys.push_back(i);
        }
    }
    return keys;
}

// Builds one statement with '?' markers and collects the values beside it. Markers are bound by
// position, so each value must be pushed in the order its marker appears in the text.
void TDataSetProvider::ApplyDelta(TDataSet* source, const TDeltaRecord& delta)
{
    const QString table = UpdateTableName(source);
    QString sql;
    std::vector<fbclient::BoundValue> values;
    // Pushes into the shared values, so an update calls it only after its assignments: "set NAME =
    // ? where ID = ?" needs the name first, then the key.
    auto whereKey = [&](const std::vector<TFieldValue>& keyValues) {
        const std::vector<int> keys = KeyFields(source, table);
        if (keys.empty())
            throw EDatabaseError(QStringLiteral("Unable to find record. No key specified"));
        QStringList terms;
        for (int k : keys) {
            const TField* f = source->Fields(k);
            const TFieldValue& v = keyValues[k];
            // In SQL "= null" is not true for any row, so a null key part becomes "is null" and
            // takes neither marker nor value.
            if (std::holds_alternative<std::monostate>(v)) {
                terms << Identifier(ColumnName(f)) + QStringLiteral(" is null");
            } else {
                terms << Identifier(ColumnName(f)) + QStringLiteral(" = ?");
                values.push_back({ f->DataType(), v });
            }
        }
        return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    };

    if (delta.Status == usInserted) {
        QStringList columns, markers;
        for (int i = 0; i < source->FieldCount(); ++i) {
            const TField* f = source->Fields(i);
            const TFieldValue& v = (*delta.Values)[i];
            // Fields never given a value are left to the column's default.
            if (!Writable(f, table) || std::holds_alternative<std::monostate>(v))
                continue;
            columns << Identifier(ColumnName(f));
            markers << QStringLiteral("?");
            values.push_back({ f->DataType(), v });
        }
        if (columns.isEmpty())
            throw EDatabaseError(
                QStringLiteral("%1: No field to insert into %2").arg(objectName(), table));
        sql = QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(Identifier(table), columns.join(QStringLiteral(", ")),
                      markers.join(QStringLiteral(", ")));
    } else if (delta.Status == usModified) {
        QStringList assignments;
        for (int i = 0; i < source->FieldCount(); ++i) {
            const TField* f = source->Fields(i);
            // Only changed fields are set, so columns this user left alone are not written over
            // with older values.
            if (!Writable(f, table)
                || SameValue((*delta.Values)[i], (*delta.Original)[i], f->DataType()))
                continue;
            assignments << Identifier(ColumnName(f)) + QStringLiteral(" = ?");
            values.push_back({ f->DataType(), (*delta.Values)[i] });
        }
        if (assignments.isEmpty())
            return; // edited back to what the database holds
        sql = QStringLiteral("update %1 set %2")
                  .arg(Identifier(table), assignments.join(QStringLiteral(", ")));
        // The row is found by the original values: a key edited from 5 to 7 gives "set ID = 7
        // where ID = 5".
        sql += whereKey(*delta.Original);
    } else if (delta.Status == usDeleted) {
        sql = QStringLiteral("delete from %1").arg(Identifier(table));
        sql += whereKey(*delta.Original);
    } else {
        // An unmodified record writes nothing.
        return;
    }

    // Runs in the caller's transaction when one is open, otherwise in one of its own.
    Connection()->RunStatement([&](IAttachment*, ITransaction* transaction) {
        const qint64 affected = Connection()->Prepared(sql)->Execute(transaction, values, nullptr);
        // An update or delete that hits no row means the key is gone. Raising here undoes a
        // transaction opened just for this statement; one opened by the caller stays open for the
        // caller to end.
        if (delta.Status != usInserted && affected == 0)
            throw EDatabaseError(
                QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
    });
}
