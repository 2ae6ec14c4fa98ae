// The database connection and the SQL query: one Firebird attachment with nested
// transactions, and statements with named parameters that are always bound.
#include "db/SqlExpr.h"

#include "db/SqlMonitor.h"

#include <algorithm>

using namespace Firebird;

namespace {
// Distinct statements kept in one transaction before they are all let go: an import
// runs a dozen; a long unit that builds many texts must not hold them all.
constexpr qsizetype kMaxPrepared = 64;
} // namespace

// ---------------------------------------------------------------------------
// TSQLConnection
// ---------------------------------------------------------------------------

TSQLConnection::TSQLConnection(QObject* owner)
    : QObject(owner)
{
}

TSQLConnection::~TSQLConnection()
{
    try {
        Close();
    } catch (const std::exception&) {
        // Nothing sensible to do about a failing detach while going away.
    }
}

// A name that was not set gives a null string rather than an error.
QString TSQLConnection::Param(const QString& name) const
{
    for (const auto& p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

// Names are unique whatever their case: setting "database" after "Database" replaces the value.
// Open reads the values, so a change made while connected counts from the next Open.
void TSQLConnection::SetParam(const QString& name, const QString& value)
{
    for (auto& p : m_params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({ name, value });
}

void TSQLConnection::Open()
{
    if (Connected())
        return;
    m_attachment = fbclient::Attach(Param(QStringLiteral("Database")),
        Param(QStringLiteral("User_Name")), Param(QStringLiteral("Password")));
    // Sent once the attachment is in place, so a receiver can already run statements.
    Q_EMIT AfterConnect();
}

// The order matters: the transaction is rolled back, the statements are let go, and only then is
// the attachment they belong to detached.
void TSQLConnection::Close()
{
    if (!Connected())
        return;
    // Work not yet committed is undone, including the in-memory state registered through
    // AddRollbackAction.
    if (m_transaction)
        PhysicalRollback();
    // Needed even after the rollback, which leaves the statements alone while a TKeepPrepared is
    // alive.
    ReleasePrepared();
    m_preparedForTheRun.clear();
    // Levels still open are forgotten with the connection: a later Rollback by their owner does
    // nothing, and a later Commit raises.
    m_depth = 0;
    m_rolledBack = false;
    fbclient::Status status;
    try {
        m_attachment->detach(&status);
    } catch (const FbException& e) {
        // A successful detach frees the interface itself; after a failed one it must be released
        // by hand. The connection counts as closed before the error is raised.
        m_attachment->release();
        m_attachment = nullptr;
        fbclient::Raise(e);
    }
    m_attachment = nullptr;
    Q_EMIT AfterDisconnect();
}

void TSQLConnection::CheckConnected()
{
    if (!Connected())
        Open(); // the platform connects on first use
}

// After an inner rollback the outer levels are still counted but m_transaction is null. Without
// this check RunStatement would hand that null to the work.
void TSQLConnection::CheckUsable() const
{
    if (m_depth > 0 && m_rolledBack)
        throw EDatabaseError(
            QStringLiteral("The transaction was rolled back; end it before running statements"));
}

// Only the first level starts a transaction in the engine; deeper levels just count. Each call
// needs its own Commit or Rollback.
void TSQLConnection::StartTransaction()
{
    CheckConnected();
    if (m_depth == 0) {
        m_transaction = fbclient::StartTransaction(m_attachment);
        m_rolledBack = false;
    }
    // Counted last, so a start that raises leaves the depth unchanged.
    ++m_depth;
}

// Ends the engine's transaction whatever the depth; the callers look after m_depth and
// m_rolledBack.
void TSQLConnection::PhysicalRollback()
{
    if (m_keepPrepared == 0)
        ReleasePrepared();
    ITransaction* transaction = m_transaction;
    m_transaction = nullptr;
    // Moved to a local list so that an action which adds or removes entries does not disturb the
    // loop. They run newest first, each undoing its change on top of the state it was made in.
    auto actions = std::move(m_rollbackActions);
    m_rollbackActions.clear();
    // Put the in-memory state back first: nothing of it reached the database.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        it->second();
    if (!transaction)
        return;
    fbclient::Status status;
    try {
        transaction->rollback(&status);
    } catch (const FbException& e) {
        // As with detach, only a successful rollback frees the interface.
        transaction->release();
        fbclient::Raise(e);
    }
}

void TSQLConnection::Commit()
{
    if (m_depth == 0)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    --m_depth;
    // An inner commit writes nothing; the work becomes permanent when the outermost level commits.
    if (m_depth > 0)
        return;
    // Two levels deep, an inner Rollback leaves depth 1 and sets the flag; the outer Commit then
    // reaches depth 0 and raises here, so its caller does not take the lost work for saved. The
    // flag is cleared first, so the next transaction can start.
    if (m_rolledBack) {
        m_rolledBack = false;
        throw EDatabaseError(
            QStringLiteral("The transaction was rolled back and cannot be committed"));
    }
    if (m_keepPrepared == 0)
        ReleasePrepared();
    fbclient::Status status;
    try {
        m_transaction->commit(&status);
    } catch (const FbException& e) {
        // Message and kind are taken before the rollback, whose own failure is swallowed, so the
        // caller learns why the commit failed and whether it was a conflict or a duplicate.
        const QString message = fbclient::StatusText(e.getStatus());
        const fbclient::ErrorKind kind = fbclient::KindOf(e.getStatus());
        try {
            // m_transaction is still set here, so this rolls back in the engine and also runs the
            // rollback actions.
            PhysicalRollback();
        } catch (const EDatabaseError&) {
        }
        fbclient::Throw(message, kind);
    }
    m_transaction = nullptr;
    // The in-memory changes now match the database, so their undo actions are dropped without
    // running.
    m_rollbackActions.clear();
}

void TSQLConnection::Rollback()
{
    // Unlike Commit, this is silent without a transaction, so it can be called while cleaning up.
    if (m_depth == 0)
        return;
    --m_depth;
    if (!m_rolledBack) {
        // Set before the rollback, so the outer levels are blocked even if it raises. At depth 0
        // it stays false, since no level is left to warn.
        m_rolledBack = m_depth > 0;
        PhysicalRollback();
    }
    if (m_depth == 0)
        m_rolledBack = false;
}

// Joins an open transaction, where an error passes through and the rollback is left to whoever
// started it. Otherwise the work gets a transaction of its own, committed on return and rolled
// back on an exception.
void TSQLConnection::RunStatement(const std::function<void(IAttachment*, ITransaction*)>& work)
{
    CheckConnected();
    CheckUsable();
    if (m_depth > 0) {
        work(m_attachment, m_transaction);
        return;
    }
    StartTransaction();
    try {
        work(m_attachment, m_transaction);
    } catch (...) {
        // A failing rollback is swallowed so that the error of the work itself is the one passed
        // on.
        try {
            Rollback();
        } catch (const EDatabaseError&) {
        }
        throw;
    }
    // Outside the try block because a failed Commit already rolls back and lowers the depth.
    Commit();
}

namespace {

// One monitor shared by all connections; an empty function turns it off. It is given the
// statement's text, not the bound values.
std::function<void(const QString&)> sSqlMonitor;

} // namespace

void SetSqlMonitor(std::function<void(const QString& sql)> monitor)
{
    sSqlMonitor = std::move(monitor);
}

namespace {

using TStatementCache = QHash<QString, std::shared_ptr<fbclient::Statement>>;

// The statement for `sql` from `cache`, prepared and kept there when it is not yet. A
// change of metadata lets the statements of both caches go first, the engine refusing it
// while statements on the same objects stay prepared; a full cache starts over.
std::shared_ptr<fbclient::Statement> FromCache(TStatementCache& cache, TStatementCache& other,
    IAttachment* attachment, ITransaction* transaction, const QString& sql)
{
    if (!transaction)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    // Every run takes its statement here, just before it reaches the engine.
    if (sSqlMonitor)
        sSqlMonitor(sql);
    // The key is the exact text, so two spellings of one query are prepared separately.
    if (const auto kept = cache.constFind(sql); kept != cache.cend()) {
        // Still reading (the same query run again for each of its own rows): that
        // run gets a statement of its own.
        if (kept.value()->Reading())
            return std::make_shared<fbclient::Statement>(attachment, transaction, sql);
        return kept.value();
    }
    auto statement = std::make_shared<fbclient::Statement>(attachment, transaction, sql);
    // Both caches are emptied before the caller executes the statement, and the metadata change
    // itself is not kept.
    if (statement->IsDdl()) {
        cache.clear();
        other.clear();
    } else if (statement->Reusable()) {
        // Savepoints and the like carry a name of their own each time: not kept.
        if (cache.size() >= kMaxPrepared)
            cache.clear();
        // With 64 kept, the 65th text empties the cache and becomes its only entry. Statements
        // still held by a caller live on through their shared pointer.
        cache.insert(sql, statement);
    }
    return statement;
}

} // namespace

// Kept until the transaction ends, or longer while a TKeepPrepared is alive.
std::shared_ptr<fbclient::Statement> TSQLConnection::Prepared(const QString& sql)
{
    return FromCache(m_prepared, m_preparedForTheRun, m_attachment, m_transaction, sql);
}

// These outlast transactions: only Close, a metadata change or a full cache lets them go.
std::shared_ptr<fbclient::Statement> TSQLConnection::PreparedForTheRun(const QString& sql)
{
    return FromCache(m_preparedForTheRun, m_prepared, m_attachment, m_transaction, sql);
}

TSQLConnection::TKeepPrepared::TKeepPrepared(TSQLConnection* connection)
    : m_connection(connection)
{
    // A count rather than a flag, so that guards can nest. The connection must outlive them.
    ++m_connection->m_keepPrepared;
}

TSQLConnection::TKeepPrepared::~TKeepPrepared()
{
    // Inside a transaction they go when it ends.
    if (--m_connection->m_keepPrepared == 0 && !m_connection->m_transaction)
        m_connection->ReleasePrepared();
}

void TSQLConnection::ReleasePrepared()
{
    // A statement in use (a caller's shared copy) ends when that caller lets go.
    m_prepared.clear();
}

// The text goes to the engine as it is, without the search for named parameters, so a colon in it
// has no special meaning here.
qint64 TSQLConnection::ExecuteDirect(const QString& sql)
{
    qint64 affected = 0;
    RunStatement([&](IAttachment*, ITransaction* transaction) {
        affected = Prepared(sql)->Execute(transaction, {}, nullptr);
    });
    return affected;
}

void TSQLConnection::AddRollbackAction(const void* owner, std::function<void()> action)
{
    // Outside a transaction the action is dropped, since no rollback could follow. The owner
    // serves only as the key for RemoveRollbackActions.
    if (m_depth > 0)
        m_rollbackActions.emplace_back(owner, std::move(action));
}

// Lets an owner withdraw its actions before it is destroyed; one that captured it would otherwise
// run on a dead object at the next rollback.
void TSQLConnection::RemoveRollbackActions(const void* owner)
{
    std::erase_if(m_rollbackActions, [owner](const auto& a) { return a.first == owner; });
}

QString TSQLConnection::NewSavepointName()
{
    // The counter is not reset by Close, so a name does not come back on this connection:
    // PELK_SP_1, then PELK_SP_2.
    return QStringLiteral("PELK_SP_%1").arg(++m_savepoints);
}

// ---------------------------------------------------------------------------
// Parameters in SQL text
// ---------------------------------------------------------------------------

void ParseSqlParams(const QString& sql, QString& parsed, QStringList& names)
{
    // Turns each :NAME into '?' and lists the names in marker order, repeats included: "A = :ID or
    // B = :ID" gives "A = ? or B = ?" with ID, ID. Quoted text and comments are copied unchanged,
    // so a colon inside them is not a parameter.
    parsed.clear();
    names.clear();
    parsed.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Quoted text or name; a doubled quote stays inside.
            const qsizetype start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    // In 'it''s' the doubled quote is skipped as a pair; taking the first as the
                    // end would make the rest of the text look like SQL.
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            parsed += QStringView(sql).mid(start, i - start);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype start = i;
            // Stops at the line break, which the next round copies, so the comment still ends
            // where it did.
            while (i < n && sql[i] != u'\n')
                ++i;
            parsed += QStringView(sql).mid(start, i - start);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype start = i;
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            parsed += QStringView(sql).mid(start, i - start);
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            parsed += u'?';
            i = j;
        } else {
            parsed += c;
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------
// TSQLQuery
// ---------------------------------------------------------------------------

TSQLQuery::TSQLQuery(QObject* owner)
    : TDataSet(owner)
{
}

// Called before the parsed text or the parameters are used. The text is parsed again only after it
// has changed.
void TSQLQuery::SyncParams()
{
    const QString text = SQLText();
    if (text == m_parsedText && !m_parsedSql.isNull())
        return;
    ParseSqlParams(text, m_parsedSql, m_markerNames);
    m_parsedText = text;
    m_params.Rebuild(m_markerNames);
}

TParams* TSQLQuery::Params()
{
    SyncParams();
    return &m_params;
}

// Makes no use of the database, so a missing connection, text or value raises before a transaction
// is opened.
void TSQLQuery::Prepare(QString& sql, std::vector<fbclient::BoundValue>& values)
{
    if (!m_connection)
        throw EDatabaseError(
            QStringLiteral("%1: Missing SQLConnection property").arg(objectName()));
    SyncParams();
    if (m_parsedSql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: SQL statement is empty").arg(objectName()));
    sql = m_parsedSql;
    values.clear();
    // One value for each marker: a name used twice in the text is pushed twice.
    for (const QString& name : m_markerNames) {
        const TParam* param = m_params.ParamByName(name);
        // A parameter that was not given a value raises here instead of quietly going out as null.
        if (!param->Bound())
            throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(name));
        values.push_back({ param->DataType(), param->StoredValue() });
    }
}

TQueryResult TSQLQuery::Fetch()
{
    QString sql;
    std::vector<fbclient::BoundValue> values;
    Prepare(sql, values);
    TQueryResult result;
    m_connection->RunStatement([&](IAttachment*, ITransaction* transaction) {
        const auto statement = Statement(sql);
        // Checked after preparing but before running, so an update given as a query changes
        // nothing.
        if (!statement->IsSelect())
            throw EDatabaseError(
                QStringLiteral("%1: Cursor not returned from Query").arg(objectName()));
        statement->Execute(transaction, values, &result);
    });
    return result;
}

// The transaction stays open for the whole read, and the reader runs inside it. An exception from
// the reader passes through RunStatement like an error of the statement.
void TSQLQuery::FetchEach(const TRowReader& row)
{
    QString sql;
    std::vector<fbclient::BoundValue> values;
    Prepare(sql, values);
    m_connection->RunStatement([&](IAttachment*, ITransaction* transaction) {
        const auto statement = Statement(sql);
        if (!statement->IsSelect())
            throw EDatabaseError(
                QStringLiteral("%1: Cursor not returned from Query").arg(objectName()));
        std::vector<TFieldDef> defs;
        statement->Execute(transaction, values, &defs,
            [&](std::vector<TFieldValue>& values) { return row(defs, values); });
    });
}

// Walks the result with the dataset standing on one row at a time. The count includes the row at
// which the handler returned false; without rows the dataset is never opened and the result is 0.
qint64 TSQLQuery::ForEachRow(const std::function<bool()>& row)
{
    Close();
    qint64 count = 0;
    bool persistent = false;
    try {
        FetchEach([&](const std::vector<TFieldDef>& defs, std::vector<TFieldValue>& values) {
            if (!Active()) {
                // Opened on the first row: fields made or matched as Open does.
                std::vector<std::vector<TFieldValue>> first;
                first.push_back(std::move(values));
                // While these are set, InternalOpen takes the row from here instead of running the
                // query a second time.
                m_streamDefs = &defs;
                m_streamRows = &first;
                try {
                    Open();
                } catch (...) {
                    // Both point at data that ends with this read, so they must not survive a
                    // failed Open.
                    m_streamDefs = nullptr;
                    m_streamRows = nullptr;
                    throw;
                }
                m_streamDefs = nullptr;
                m_streamRows = nullptr;
                persistent = std::any_of(m_fields.begin(), m_fields.end(),
                    [](const auto& f) { return f->Persistent(); });
            } else if (!persistent) {
                // Fields made from the columns, one each in order: the row goes in as it is.
                m_rows.front().Values = std::move(values);
            } else {
                // Persistent fields need not match the columns in number or order, so each row
                // goes through LoadRows again and the position is put back on it.
                std::vector<std::vector<TFieldValue>> next;
                next.push_back(std::move(values));
                LoadRows(defs, std::move(next));
                SetPosition(0);
            }
            ++count;
            return row();
        });
    } catch (...) {
        // The dataset is closed on failure too, so no half-read row stays visible.
        Close();
        throw;
    }
    Close();
    return count;
}

QString TSQLQuery::Plan()
{
    SyncParams();
    if (!m_connection)
        throw EDatabaseError(
            QStringLiteral("%1: Missing SQLConnection property").arg(objectName()));
    QString plan;
    m_connection->RunStatement([&](IAttachment* attachment, ITransaction* transaction) {
        // Prepared but not run, so parameters need no values. The statement is local and is gone
        // before the transaction ends.
        fbclient::Statement statement(attachment, transaction, m_parsedSql);
        plan = statement.Plan();
    });
    return plan;
}

std::shared_ptr<fbclient::Statement> TSQLQuery::Statement(const QString& sql)
{
    // Must be called inside RunStatement: both caches raise without an open transaction.
    return m_keptForTheRun ? m_connection->PreparedForTheRun(sql) : m_connection->Prepared(sql);
}

void TSQLQuery::InternalOpen()
{
    // Set only while ForEachRow opens the dataset on its first row; an ordinary Open reads the
    // whole result into memory.
    if (m_streamRows) {
        LoadRows(*m_streamDefs, std::move(*m_streamRows));
        return;
    }
    TQueryResult result = Fetch();
    LoadRows(result.Defs, std::move(result.Rows));
}

qint64 TSQLQuery::ExecSQL()
{
    QString sql;
    std::vector<fbclient::BoundValue> values;
    Prepare(sql, values);
    // Reset first, so a statement that fails does not leave the count of the one before.
    m_rowsAffected = 0;
    m_connection->RunStatement([&](IAttachment*, ITransaction* transaction) {
        m_rowsAffected = Statement(sql)->Execute(transaction, values, nullptr);
    });
    return m_rowsAffected;
}
