// The client dataset: rows held in memory with a change log, opened through a
// provider or created in memory, and saved back with ApplyUpdates.
#include "db/DBClient.h"

#include <algorithm>

// Keeps rows in memory together with a log of what differs from the database, and replays that log
// through a provider on request. Opening loads and sorts the rows. Posts and deletes then stamp
// each logged change from one running counter, and saving sends the changes in counter order
// within a transaction. Applied changes leave the log but are remembered in a rollback action on
// the connection, so undoing the transaction puts them back. Rows are matched by Id across these
// steps, because sorting, inserting and deleting change their positions.
TClientDataSet::TClientDataSet(QObject* owner)
    : TDataSet(owner)
{
}

TClientDataSet::~TClientDataSet()
{
    ForgetRollbackActions();
}

// The rollback action registered by ApplyUpdates captures this dataset, so it has to be withdrawn
// before the object is destroyed or its rows are closed. The connection is held in a QPointer: if
// it was destroyed first, the pointer is null and there is nothing to withdraw.
void TClientDataSet::ForgetRollbackActions()
{
    if (m_undoConnection)
        m_undoConnection->RemoveRollbackActions(this);
    m_undoConnection = nullptr;
}

void TClientDataSet::FetchParams()
{
    // The provider is also a QPointer, so this catches one that was destroyed as well as one never
    // assigned.
    if (!m_provider)
        throw EDatabaseError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    m_provider->GetParams(m_params);
}

void TClientDataSet::Execute()
{
    if (!m_provider)
        throw EDatabaseError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    m_provider->Execute(&m_params, m_commandText);
}

void TClientDataSet::CreateDataSet()
{
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset")
                                 .arg(objectName()));
    if (FieldCount() == 0)
        throw EDatabaseError(QStringLiteral("%1: Field definitions are missing").arg(objectName()));
    // Must be set before Open, because InternalOpen reads it to accept a dataset without a
    // provider. It stays set, so a later Open without a provider again gives an empty dataset.
    m_inMemory = true;
    Open();
}

void TClientDataSet::InternalOpen()
{
    m_deleted.clear();
    // An assigned provider wins over the in-memory mode, even after CreateDataSet.
    if (m_provider) {
        TQueryResult result = m_provider->GetRecords(&m_params, m_commandText);
        LoadRows(result.Defs, std::move(result.Rows));
    } else if (m_inMemory) {
        std::vector<TFieldDef> defs;
        for (int i = 0; i < FieldCount(); ++i) {
            const TField* f = Fields(i);
            // Fields of other kinds are left out of the definitions, since they are not stored
            // data.
            if (f->FieldKind() == fkData)
                defs.push_back({ f->FieldName(), f->DataType(), f->Size(), f->Precision(),
                    f->Required(), f->Origin() });
        }
        LoadRows(defs, {});
    } else {
        throw EDatabaseError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    }
    // Field names can be resolved to indexes at this point because the rows and their definitions
    // are loaded. Without sort fields the rows stay as they arrived.
    UpdateSortFields();
    if (!m_sortFields.empty())
        std::stable_sort(m_rows.begin(), m_rows.end(),
            [this](const TDataRow& a, const TDataRow& b) { return RowLess(a, b); });
}

void TClientDataSet::InternalClose()
{
    m_deleted.clear();
    m_sortFields.clear();
    ForgetRollbackActions();
}

// The rows are dropped without being logged as deleted, so a later ApplyUpdates sends no deletes
// for them.
void TClientDataSet::EmptyDataSet()
{
    CheckActive();
    Cancel();
    ClearRows();
    m_deleted.clear();
    Q_EMIT RowsReset();
}

// Counts rows, not edits: a row posted three times counts once, and a row inserted and then
// deleted counts zero.
int TClientDataSet::ChangeCount() const
{
    int count = static_cast<int>(m_deleted.size());
    for (const TDataRow& row : m_rows)
        if (row.Status != usUnmodified)
            ++count;
    return count;
}

void TClientDataSet::InternalPost(int row, bool inserted, std::vector<TFieldValue>& values)
{
    // Runs before anything is changed, so a refused key leaves the stored row and the log as they
    // were.
    CheckUnique(row, values);
    TDataRow& r = m_rows[row];
    if (inserted) {
        r.Status = usInserted;
        r.ChangeSeq = ++m_changeSeq;
        // A new row has no database values to compare with or return to.
        r.Original.reset();
    } else if (r.Status == usUnmodified) {
        // The old values are copied on the first edit only. If a field goes from 10 to 12 and then
        // to 15, Original keeps 10, which is what the database holds. Later edits also keep the
        // first ChangeSeq, and an inserted row that is edited stays inserted.
        r.Original = std::make_shared<std::vector<TFieldValue>>(r.Values);
        r.Status = usModified;
        r.ChangeSeq = ++m_changeSeq;
    }
    r.Values = std::move(values);
}

void TClientDataSet::InternalDelete(TDataRow& row)
{
    if (row.Status == usInserted)
        return; // never reached the database
    DeletedRow deleted;
    deleted.Id = row.Id;
    deleted.Order = row.Order;
    deleted.ChangeSeq = ++m_changeSeq;
    // For an edited row the log needs the values the database holds, not the unsaved edits. The
    // deletion gets a new sequence number, so it is replayed at the time of the delete rather than
    // of the earlier edit.
    deleted.Original = row.Original ? *row.Original : row.Values;
    m_deleted.push_back(std::move(deleted));
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckBrowseMode();
    // Tested before the provider, so a dataset with nothing to save needs none and opens no
    // transaction.
    if (ChangeCount() == 0)
        return 0;
    if (!m_provider)
        throw EDatabaseError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    TSQLConnection* connection = m_provider->Connection();

    // The log in the order the changes were made (deleted rows by their index in m_deleted).
    struct Entry {
        quint64 Seq;
        bool Deleted;
        size_t Index;
    };
    // Entries refer to rows by position, so m_rows and m_deleted must keep their size and order
    // until the applied changes have been collected below.
    std::vector<Entry> entries;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Status != usUnmodified)
            entries.push_back({ m_rows[i].ChangeSeq, false, i });
    for (size_t i = 0; i < m_deleted.size(); ++i)
        entries.push_back({ m_deleted[i].ChangeSeq, true, i });
    // Rows and deletions come from two lists, and the shared counter merges them. Deleting a key
    // (3) and then inserting it again (4) reaches the database in that order, which a unique key
    // there depends on.
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.Seq < b.Seq; });

    // Started outside the try block: if it fails, this call has no level of its own to undo. A
    // depth above 1 afterwards means a caller's transaction was already open.
    connection->StartTransaction();
    const bool nested = connection->TransactionDepth() > 1;
    QString savepoint;
    int errors = 0;
    QString firstError;
    fbclient::ErrorKind firstKind = fbclient::ErrorKind::Other;
    std::vector<bool> applied(entries.size(), false);
    try {
        if (nested) {
            // Inside a caller's transaction only this call's statements are undone.
            savepoint = connection->NewSavepointName();
            connection->ExecuteDirect(QStringLiteral("savepoint ") + savepoint);
        }
        if (BeforeApplyUpdates)
            BeforeApplyUpdates(this);
        for (size_t e = 0; e < entries.size(); ++e) {
            const Entry& entry = entries[e];
            TDeltaRecord delta;
            if (entry.Deleted) {
                delta.Status = usDeleted;
                delta.Original = &m_deleted[entry.Index].Original;
            } else {
                const TDataRow& row = m_rows[entry.Index];
                delta.Status = row.Status;
                delta.Values = &row.Values;
                // Null for an inserted row; a modified row carries both old and new values.
                delta.Original = row.Original.get();
            }
            try {
                m_provider->ApplyDelta(this, delta);
                applied[e] = true;
            } catch (const Exception& error) {
                // Only the first refusal is kept for the final error, with its kind, so the caller
                // can still tell a conflict or a duplicate from other failures.
                if (++errors == 1) {
                    firstError = error.Message();
                    if (dynamic_cast<const EDatabaseConflict*>(&error))
                        firstKind = fbclient::ErrorKind::Conflict;
                    else if (dynamic_cast<const EDatabaseDuplicate*>(&error))
                        firstKind = fbclient::ErrorKind::Duplicate;
                }
                // With maxErrors 0 the first refusal stops the loop, with 2 the third does, and -1
                // never stops it. Refusals within the limit are skipped, and those rows stay in
                // the log for another attempt.
                if (maxErrors >= 0 && errors > maxErrors)
                    break;
            }
        }
        if (maxErrors >= 0 && errors > maxErrors) {
            if (nested) {
                connection->ExecuteDirect(QStringLiteral("rollback to savepoint ") + savepoint);
                connection->Commit(); // ends this call's level only
            } else {
                connection->Rollback();
            }
            fbclient::Throw(firstError, firstKind);
        }
        if (nested)
            connection->ExecuteDirect(QStringLiteral("release savepoint ") + savepoint);
    } catch (const EDatabaseError& error) {
        // The refusal raised above has already ended this call's transaction level. It is
        // recognised by its message and passed on without a second rollback.
        if (error.Message() == firstError && errors > 0)
            throw;
        // Anything else (the savepoint itself, a lost connection): undo and report.
        if (connection->TransactionDepth() > 0 && (!nested || connection->TransactionDepth() > 1))
            connection->Rollback();
        throw;
    } catch (...) {
        if (connection->TransactionDepth() > 0 && (!nested || connection->TransactionDepth() > 1))
            connection->Rollback();
        throw;
    }

    // Written changes leave the log; a rollback of the transaction puts them back.
    std::vector<AppliedChange> changes;
    // Deletions are collected by Id and removed after the loop, since erasing one inside it would
    // shift the positions that the remaining entries use.
    std::vector<quint64> deletedIds;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (!applied[e])
            continue;
        AppliedChange change;
        if (entries[e].Deleted) {
            change.Deleted = true;
            change.DeletedEntry = m_deleted[entries[e].Index];
            change.Id = change.DeletedEntry.Id;
            deletedIds.push_back(change.Id);
        } else {
            TDataRow& row = m_rows[entries[e].Index];
            change.Id = row.Id;
            change.Status = row.Status;
            change.ChangeSeq = row.ChangeSeq;
            // Shares ownership of the old values, so they outlive the reset of the row's own
            // pointer.
            change.Original = row.Original;
            row.Status = usUnmodified;
            row.Original.reset();
        }
        changes.push_back(std::move(change));
    }
    std::erase_if(m_deleted, [&](const DeletedRow& d) {
        return std::find(deletedIds.begin(), deletedIds.end(), d.Id) != deletedIds.end();
    });
    // Registered before the handler and the commit, so that a rollback caused by either the
    // handler or an outer caller finds it. The list is captured by value because it is needed
    // after this call returns.
    connection->AddRollbackAction(this, [this, changes]() { RestoreChanges(changes); });
    m_undoConnection = connection;
    if (AfterApplyUpdates) {
        try {
            AfterApplyUpdates(this);
        } catch (...) {
            // This call's level goes with it; a caller's transaction decides the rest.
            if (connection->TransactionDepth() > 0)
                connection->Rollback();
            throw;
        }
    }
    connection->Commit();
    return errors;
}

// Brings the log back in line with a database that has lost the given writes. The rows may have
// been edited or deleted since then, so each case merges the old change with the newer one.
void TClientDataSet::RestoreChanges(const std::vector<AppliedChange>& changes)
{
    for (const AppliedChange& change : changes) {
        if (change.Deleted) {
            m_deleted.push_back(change.DeletedEntry);
            continue;
        }
        auto row = std::find_if(
            m_rows.begin(), m_rows.end(), [&](const TDataRow& r) { return r.Id == change.Id; });
        if (row != m_rows.end()) {
            if (row->Status == usUnmodified) {
                row->Status = change.Status;
                row->Original = change.Original;
                row->ChangeSeq = change.ChangeSeq;
            } else if (change.Status == usInserted) {
                // Edited again after it was written: still a row to insert.
                row->Status = usInserted;
                row->Original.reset();
            } else {
                // The later edit took the written value as its original, and that value is now
                // gone. If 10 became 12 and was written, then became 15, Original moves from 12
                // back to 10.
                row->Original = change.Original;
            }
            continue;
        }
        // Deleted after it was written.
        auto deleted = std::find_if(m_deleted.begin(), m_deleted.end(),
            [&](const DeletedRow& d) { return d.Id == change.Id; });
        // The row is in neither list any more, so there is nothing to restore.
        if (deleted == m_deleted.end())
            continue;
        // With the insert undone, the database has no such row to delete and the logged deletion
        // is dropped. For a modified row the deletion stays but takes the older original values.
        if (change.Status == usInserted)
            m_deleted.erase(deleted);
        else if (change.Original)
            deleted->Original = *change.Original;
    }
}

void TClientDataSet::CancelUpdates()
{
    CheckActive();
    Cancel();
    // Remembered by Id because the steps below remove, add and reorder rows.
    const quint64 currentId = m_current >= 0 ? m_rows[m_current].Id : 0;
    std::erase_if(m_rows, [](const TDataRow& r) { return r.Status == usInserted; });
    for (TDataRow& row : m_rows) {
        if (row.Status == usModified && row.Original) {
            row.Values = std::move(*row.Original);
            row.Original.reset();
        }
        row.Status = usUnmodified;
    }
    for (DeletedRow& deleted : m_deleted) {
        TDataRow row;
        row.Id = deleted.Id;
        row.Order = deleted.Order;
        row.Values = std::move(deleted.Original);
        m_rows.push_back(std::move(row));
    }
    m_deleted.clear();
    CalculateAllRows();
    // Deleted rows were appended at the end. The saved Order value takes them back to their former
    // places, even when no sort fields are set.
    std::stable_sort(m_rows.begin(), m_rows.end(),
        [this](const TDataRow& a, const TDataRow& b) { return RowLess(a, b); });
    auto it = std::find_if(
        m_rows.begin(), m_rows.end(), [&](const TDataRow& r) { return r.Id == currentId; });
    SetPosition(it == m_rows.end() ? 0 : static_cast<int>(it - m_rows.begin()));
    Q_EMIT RowsReset();
}

// ---------------------------------------------------------------------------
// Order
// ---------------------------------------------------------------------------

void TClientDataSet::UpdateSortFields()
{
    m_sortFields.clear();
    m_uniqueIndex = false;
    QString fields = m_indexFieldNames;
    // Field names set directly take precedence over a named index, and only a named index can be
    // unique. Either option bit is enough: 1, 2 and 3 give a unique index, 0 does not.
    if (fields.isEmpty() && !m_indexName.isEmpty()) {
        for (const IndexDef& index : m_indexes) {
            if (index.Name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                fields = index.Fields;
                m_uniqueIndex = (index.Options & (ixUnique | ixPrimary)) != 0;
            }
        }
    }
    // There are no fields to look names up in yet; InternalOpen calls this again once they exist.
    if (!Active() && State() == dsInactive && FieldCount() == 0)
        return;
    for (const QString& name : fields.split(u';', Qt::SkipEmptyParts))
        m_sortFields.push_back(FieldByName(name.trimmed())->Index());
}

bool TClientDataSet::RowLess(const TDataRow& a, const TDataRow& b) const
{
    for (int f : m_sortFields) {
        const int c = CompareFieldValues(a.Values[f], b.Values[f], Fields(f)->DataType());
        if (c != 0)
            return c < 0;
    }
    // Rows with equal keys keep their arrival order: of two with Order 3 and 7, the first comes
    // first. With no sort fields this is the whole comparison.
    return a.Order < b.Order;
}

void TClientDataSet::Resort()
{
    if (!Active())
        return;
    // Sorting moves rows to new positions, so it must not happen while a row is being edited.
    CheckBrowseMode();
    UpdateSortFields();
    const quint64 currentId = m_current >= 0 ? m_rows[m_current].Id : 0;
    std::stable_sort(m_rows.begin(), m_rows.end(),
        [this](const TDataRow& a, const TDataRow& b) { return RowLess(a, b); });
    auto it = std::find_if(
        m_rows.begin(), m_rows.end(), [&](const TDataRow& r) { return r.Id == currentId; });
    SetPosition(it == m_rows.end() ? 0 : static_cast<int>(it - m_rows.begin()));
    Q_EMIT RowsReset();
}

void TClientDataSet::SetIndexFieldNames(const QString& fields)
{
    m_indexFieldNames = fields;
    m_indexName.clear();
    // On a closed dataset this does nothing; the names are kept and resolved at the next open.
    Resort();
}

void TClientDataSet::AddIndex(const QString& name, const QString& fields, TIndexOptions options)
{
    for (const IndexDef& index : m_indexes)
        if (index.Name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(
                QStringLiteral("%1: Index '%2' already exists").arg(objectName(), name));
    m_indexes.push_back({ name, fields, options });
}

void TClientDataSet::SetIndexName(const QString& name)
{
    // Checked before any assignment, so an unknown name leaves the present order in force. An
    // empty name is accepted and returns the rows to arrival order.
    if (!name.isEmpty() && std::none_of(m_indexes.begin(), m_indexes.end(), [&](const IndexDef& i) {
            return i.Name.compare(name, Qt::CaseInsensitive) == 0;
        }))
        throw EDatabaseError(QStringLiteral("%1: Index '%2' not found").arg(objectName(), name));
    m_indexName = name;
    m_indexFieldNames.clear();
    Resort();
}

// Moves one changed row to its sorted place and returns its new position. The other rows must
// already be in order, so the row is taken out before the binary search. With keys 10, 20, 30,
// changing the first to 25 leaves 20, 30 and puts it back at position 1.
int TClientDataSet::PlaceRow(int row)
{
    if (m_sortFields.empty())
        return row;
    TDataRow moving = std::move(m_rows[row]);
    m_rows.erase(m_rows.begin() + row);
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), moving,
        [this](const TDataRow& a, const TDataRow& b) { return RowLess(a, b); });
    const int position = static_cast<int>(it - m_rows.begin());
    m_rows.insert(it, std::move(moving));
    return position;
}

// Compares the new values with each other row in turn. The row being posted is skipped, so saving
// it with its key unchanged is accepted. All key fields must match: (1, 2) and (1, 3) can both
// exist.
void TClientDataSet::CheckUnique(int row, const std::vector<TFieldValue>& values) const
{
    if (!m_uniqueIndex || m_sortFields.empty())
        return;
    for (int r = 0; r < RowCount(); ++r) {
        if (r == row)
            continue;
        bool same = true;
        for (int f : m_sortFields)
            same = same
                && CompareFieldValues(m_rows[r].Values[f], values[f], Fields(f)->DataType()) == 0;
        if (same)
            throw EDatabaseError(
                QStringLiteral("Violação de chave: já existe um registro com esta chave."));
    }
}
