// The Firebird client library's C++ interface behind the data layer: handles with
// owners, the engine's messages as exceptions, statements and the value coding.
#pragma once

#include "db/DB.h"
#include "rtl/Win1252.h"

#include <QByteArray>
#include <QString>
#include <firebird/Interface.h>
#include <functional>
#include <ibase.h>
#include <vector>

namespace fbclient {

constexpr unsigned kDialect = 3;
constexpr unsigned kCharSetWin1252 = 53;
constexpr unsigned kCharSetOctets = 1;

Firebird::IMaster* Master();

// Text of the connection's character set (WIN1252) straight out of a message buffer.
QString FromWin1252Raw(const char* data, int length);

// The engine's error as the data layer's exception (EDatabaseConflict for a conflict
// with another transaction, EDatabaseDuplicate for a key that is already there,
// EDatabaseError otherwise).
[[noreturn]] void Raise(const Firebird::FbException& error);
enum class ErrorKind { Other, Conflict, Duplicate };
// What the status holds: a deadlock, update, lock conflict or lock wait timeout is a
// conflict; a primary or unique key violation is a duplicate.
ErrorKind KindOf(const Firebird::IStatus* status);
// True when KindOf(status) is a conflict.
bool IsConflict(const Firebird::IStatus* status);
// Throws `message` as the exception of `kind`.
[[noreturn]] void Throw(const QString& message, ErrorKind kind);
QString StatusText(const Firebird::IStatus* status);

// A status vector that raises FbException and frees itself.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status()
        : ThrowStatusWrapper(Master()->getStatus())
    {
    }
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// Opens a database file (embedded engine) or a host:path (server).
Firebird::IAttachment* Attach(
    const QString& database, const QString& user, const QString& password);
// Creates a new database file with the WIN1252 default character set, dialect 3.
void CreateDatabase(const QString& database, const QString& user, const QString& password);

// Read committed, record version, wait on locks, read-write.
Firebird::ITransaction* StartTransaction(Firebird::IAttachment* attachment);

struct BoundValue {
    TFieldType Type = ftUnknown;
    TFieldValue Value;
};

struct ResultSet {
    std::vector<TFieldDef> Defs;
    std::vector<std::vector<TFieldValue>> Rows;
};

// Takes each row of a statement as it is fetched (the values may be moved out);
// returning false stops the read there.
using RowHandler = std::function<bool(std::vector<TFieldValue>& row)>;

// One prepared statement; '?' markers take the bound values in order.
class Statement {
public:
    Statement(
        Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsSelect() const { return m_select; }
    // A query or a change (select, insert, update, delete, procedure): worth keeping
    // prepared for another run with other values.
    bool Reusable() const;
    // A change of metadata, which the engine refuses while statements on the same
    // objects stay prepared.
    bool IsDdl() const;
    unsigned InputCount() const { return m_inputCount; }
    // The columns a SELECT (or a RETURNING/procedure output) gives.
    std::vector<TFieldDef> OutputDefs() const;
    // The access plan the optimizer chose ("PLAN JOIN (A INDEX (...), ...)").
    QString Plan() const;
    // Runs it; rows (all of them) go to `result` when given. Returns the rows affected.
    qint64 Execute(Firebird::ITransaction* transaction, const std::vector<BoundValue>& values,
        ResultSet* result);
    // Runs it and hands each row to `handler` as it comes, holding one row at a time
    // whatever the count; `defs`, when given, gets the columns first. The cursor is
    // closed when the rows end, when the handler stops, and when it raises.
    qint64 Execute(Firebird::ITransaction* transaction, const std::vector<BoundValue>& values,
        std::vector<TFieldDef>* defs, const RowHandler& handler);
    // True while a read through a handler has its cursor open: the engine opens one
    // cursor per statement, so a query run again from inside the handler needs
    // another statement.
    bool Reading() const { return m_reading; }

private:
    Firebird::IAttachment* m_attachment;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_input = nullptr;
    Firebird::IMessageMetadata* m_output = nullptr;
    bool m_select = false;
    unsigned m_type = 0;
    unsigned m_inputCount = 0;
    bool m_reading = false;
};

// The field type a column of this description maps to.
TFieldType MapColumnType(unsigned sqlType, int subType, int scale);

} // namespace fbclient
