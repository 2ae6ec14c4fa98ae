// The database connection and the SQL query: one Firebird attachment with nested
// transactions, and statements with named parameters that are always bound.
#pragma once

#include "db/DB.h"
#include "db/FirebirdClient.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// One connection to a Firebird database: a file path opens it in the embedded
// engine, "host:path" goes to a server. Text travels as WIN1252.
//
// Transactions nest: StartTransaction inside an open transaction joins it, and only
// the outermost Commit commits. A Rollback at any depth rolls the whole transaction
// back at once; the outer levels then end with Rollback (a no-op) or with Commit,
// which raises because there is nothing left to commit. A statement run outside any
// transaction gets one of its own, committed at once (rolled back on error).
class TSQLConnection : public QObject {
    Q_OBJECT
public:
    explicit TSQLConnection(QObject* owner = nullptr);
    ~TSQLConnection() override;

    // The connection parameters by name: "Database", "User_Name", "Password".
    QString Param(const QString& name) const;
    void SetParam(const QString& name, const QString& value);

    void Open();
    void Close();
    bool Connected() const { return m_attachment != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_depth > 0; }
    int TransactionDepth() const { return m_depth; }

    // A statement without parameters or result (DDL, SAVEPOINT ...); rows affected.
    qint64 ExecuteDirect(const QString& sql);

    // Runs `work` in the open transaction, or in one of its own that is committed
    // when `work` returns and rolled back when it raises. Queries and providers
    // run every statement through here.
    void RunStatement(
        const std::function<void(Firebird::IAttachment*, Firebird::ITransaction*)>& work);
    // The statement for `sql`, prepared in the open transaction (call it inside
    // RunStatement's work). A query or a change run again in the same transaction -
    // one per imported row - is prepared once: preparing costs more than running.
    // Kept statements end with the transaction, so nothing holds the tables between
    // transactions; a metadata change ends them first, as the engine refuses it on
    // objects that prepared statements use.
    std::shared_ptr<fbclient::Statement> Prepared(const QString& sql);

    // While one lives, kept statements outlast their transaction too: a long run of
    // short transactions (an import, one per order) prepares each text once. It
    // holds the tables the statements use until it ends, so only a routine that
    // runs to its end without waiting for anyone opens one.
    class TKeepPrepared {
    public:
        explicit TKeepPrepared(TSQLConnection* connection);
        ~TKeepPrepared();
        TKeepPrepared(const TKeepPrepared&) = delete;
        TKeepPrepared& operator=(const TKeepPrepared&) = delete;

    private:
        TSQLConnection* m_connection;
    };

    // The statement for `sql`, prepared once and kept until the connection closes or
    // changes metadata itself: for the few readers that every report line or every
    // refresh runs again, each in a short transaction of its own, all day long. It
    // holds the tables it reads for the program's run, so a change of their definition
    // by another connection is refused until the program ends (the database updater
    // runs with the registers closed). Call it inside RunStatement's work.
    std::shared_ptr<fbclient::Statement> PreparedForTheRun(const QString& sql);

    // Work to undo in memory when the open transaction is rolled back (a client
    // dataset puts back the changes it had merged); forgotten on commit.
    void AddRollbackAction(const void* owner, std::function<void()> action);
    void RemoveRollbackActions(const void* owner);
    // A fresh savepoint name for this connection.
    QString NewSavepointName();

Q_SIGNALS:
    void AfterConnect();
    void AfterDisconnect();

private:
    void CheckConnected();
    void PhysicalRollback();
    void CheckUsable() const;
    void ReleasePrepared();

    QList<QPair<QString, QString>> m_params;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    int m_depth = 0;
    bool m_rolledBack = false; // an inner level rolled the transaction back
    int m_savepoints = 0;
    std::vector<std::pair<const void*, std::function<void()>>> m_rollbackActions;
    QHash<QString, std::shared_ptr<fbclient::Statement>> m_prepared;
    QHash<QString, std::shared_ptr<fbclient::Statement>> m_preparedForTheRun;
    int m_keepPrepared = 0; // TKeepPrepared scopes open
};

// Result of running a SELECT: the column descriptions and every row.
using TQueryResult = fbclient::ResultSet;

// A query on a connection. SQL is a list of lines; ":name" outside quotes and
// comments is a parameter, bound by name; a name may be repeated.
class TSQLQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TSQLQuery(QObject* owner = nullptr);

    TSQLConnection* SQLConnection() const { return m_connection; }
    void SetSQLConnection(TSQLConnection* connection) { m_connection = connection; }

    QStringList& SQL() { return m_sql; }
    const QStringList& SQL() const { return m_sql; }
    QString SQLText() const { return m_sql.join(u'\n'); }

    // The parameters of the current SQL (re-read when the text changes; values of
    // names that stay are kept).
    TParams* Params();
    TParam* ParamByName(const QString& name) { return Params()->ParamByName(name); }

    // Runs a statement that returns no rows; returns the rows it affected.
    qint64 ExecSQL();
    qint64 RowsAffected() const { return m_rowsAffected; }

    // Runs the SELECT and hands over all its rows without opening the query
    // (the provider reads through here).
    TQueryResult Fetch();

    // Runs the SELECT and hands each row to `row` as it is fetched, with the
    // columns' descriptions, without opening the query: memory stays that of one
    // row however many there are. `row` returning false stops the read. The read
    // runs in the open transaction (or in one of its own, committed at the end);
    // what `row` raises ends the cursor and comes out of here.
    using TRowReader
        = std::function<bool(const std::vector<TFieldDef>& defs, std::vector<TFieldValue>& values)>;
    void FetchEach(const TRowReader& row);
    // The same with the query itself as the row: it is open on that one row while
    // `row` runs (fields read by name as after Open) and closed when the read ends.
    // Returns the number of rows handed over.
    qint64 ForEachRow(const std::function<bool()>& row);

    // The access plan the optimizer chooses for the current SQL (prepared, not run).
    QString Plan();

    // Its statement stays prepared for the connection's run (see
    // TSQLConnection::PreparedForTheRun), from one query object to the next.
    void KeepPreparedForTheRun() { m_keptForTheRun = true; }

protected:
    void InternalOpen() override;

private:
    // The SQL with '?' markers and the parameter name of each marker.
    void Prepare(QString& sql, std::vector<fbclient::BoundValue>& values);
    void SyncParams();

    TSQLConnection* m_connection = nullptr;
    QStringList m_sql;
    QString m_parsedText;
    QString m_parsedSql;
    QStringList m_markerNames;
    TParams m_params;
    qint64 m_rowsAffected = 0;
    // The first row of a ForEachRow read while it opens the query.
    const std::vector<TFieldDef>* m_streamDefs = nullptr;
    std::vector<std::vector<TFieldValue>>* m_streamRows = nullptr;
    bool m_keptForTheRun = false;
    // The connection's statement for `sql`, kept as this query asks.
    std::shared_ptr<fbclient::Statement> Statement(const QString& sql);
};

// Splits SQL into the text the engine takes ('?' for each parameter) and the
// parameter names in marker order.
void ParseSqlParams(const QString& sql, QString& parsed, QStringList& names);
