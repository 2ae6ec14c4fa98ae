// The client dataset: rows held in memory with a change log, opened through a
// provider or created in memory, and saved back with ApplyUpdates.
#pragma once

#include "db/DB.h"
#include "db/Provider.h"

#include <QPointer>

enum TIndexOption { ixPrimary = 1, ixUnique = 2 };
using TIndexOptions = int;

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    TDataSetProvider* Provider() const { return m_provider; }
    void SetProvider(TDataSetProvider* provider) { m_provider = provider; }

    // Parameters sent to the provider's query on Open/Execute.
    TParams* Params() { return &m_params; }
    // Replaces Params by the query's parameters.
    void FetchParams();
    // SQL that replaces the provider's query text (the provider must allow it).
    const QString& CommandText() const { return m_commandText; }
    void SetCommandText(const QString& text) { m_commandText = text; }
    // Runs CommandText (or the provider's query) as a statement without rows.
    void Execute();

    // An empty dataset of the declared fields, held in memory only.
    void CreateDataSet();
    // Removes every row (and the change log).
    void EmptyDataSet();

    // Changes not yet written: inserted, modified and deleted rows.
    int ChangeCount() const;
    // Writes the change log through the provider in one transaction (joining the
    // connection's open one). Returns the number of rows refused. When more than
    // `maxErrors` are refused (the first one, for 0; -1 means no limit) nothing of
    // this call stays in the database, the change log is left as it was, and the
    // first refusal is raised as EDatabaseError. Written changes leave the log; if
    // the transaction they ran in is later rolled back they come back into it.
    int ApplyUpdates(int maxErrors);
    // Drops the change log: rows go back to what the database holds.
    void CancelUpdates();
    // Runs when ApplyUpdates has a change to write, inside the transaction it opened or
    // joined and before the first change is written: what the handler locks or reads
    // there holds for the whole save, and an exception it raises leaves ApplyUpdates
    // with nothing of this call written.
    std::function<void(TDataSet*)> BeforeApplyUpdates;
    // Runs once ApplyUpdates has written every change, while the transaction it joined
    // is still the caller's: what the handler writes goes with the save, and an
    // exception it raises leaves ApplyUpdates, for the caller to roll the whole back.
    std::function<void(TDataSet*)> AfterApplyUpdates;

    // Ascending order by these fields (separated by ';'); empty for the order the
    // rows came in.
    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& fields);
    // Named indexes; a unique one refuses a posted row whose key another row has.
    void AddIndex(const QString& name, const QString& fields, TIndexOptions options = 0);
    const QString& IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool CanModify() const override { return true; }
    void InternalPost(int row, bool inserted, std::vector<TFieldValue>& values) override;
    void InternalDelete(TDataRow& row) override;
    int PlaceRow(int row) override;

private:
    struct DeletedRow {
        quint64 Id = 0;
        quint64 Order = 0;
        quint64 ChangeSeq = 0;
        std::vector<TFieldValue> Original;
    };
    struct IndexDef {
        QString Name;
        QString Fields;
        TIndexOptions Options = 0;
    };
    // What one applied change was before it left the log.
    struct AppliedChange {
        quint64 Id = 0;
        TUpdateStatus Status = usUnmodified;
        quint64 ChangeSeq = 0;
        std::shared_ptr<std::vector<TFieldValue>> Original;
        bool Deleted = false;
        DeletedRow DeletedEntry;
    };

    void Resort();
    bool RowLess(const TDataRow& a, const TDataRow& b) const;
    void UpdateSortFields();
    void CheckUnique(int row, const std::vector<TFieldValue>& values) const;
    void RestoreChanges(const std::vector<AppliedChange>& changes);
    void ForgetRollbackActions();

    QPointer<TDataSetProvider> m_provider;
    TParams m_params;
    QString m_commandText;
    bool m_inMemory = false;
    std::vector<DeletedRow> m_deleted;
    quint64 m_changeSeq = 0;
    QString m_indexFieldNames;
    QString m_indexName;
    std::vector<IndexDef> m_indexes;
    std::vector<int> m_sortFields;
    bool m_uniqueIndex = false;
    QPointer<TSQLConnection> m_undoConnection;
};
