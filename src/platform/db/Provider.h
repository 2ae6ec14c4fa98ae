// The provider between a query and client datasets: hands the query's rows and
// parameters over, and writes a client dataset's change log back to one table.
#pragma once

#include "db/DB.h"
#include "db/SqlExpr.h"

#include <QHash>
#include <QObject>
#include <functional>

enum TProviderOption { poAllowCommandText = 1 };
using TProviderOptions = int;

// Only "where key only" is used: rows are found by their key fields alone.
enum TUpdateMode { upWhereKeyOnly };

// One entry of a change log as the provider writes it.
struct TDeltaRecord {
    TUpdateStatus Status = usUnmodified; // usInserted, usModified or usDeleted
    const std::vector<TFieldValue>* Values = nullptr; // values now (not for a deletion)
    const std::vector<TFieldValue>* Original = nullptr; // values the database holds
};

class TDataSetProvider : public QObject {
    Q_OBJECT
public:
    explicit TDataSetProvider(QObject* owner = nullptr);

    TSQLQuery* DataSet() const { return m_dataSet; }
    void SetDataSet(TSQLQuery* dataSet) { m_dataSet = dataSet; }
    TProviderOptions Options() const { return m_options; }
    void SetOptions(TProviderOptions options) { m_options = options; }
    TUpdateMode UpdateMode() const { return upWhereKeyOnly; }
    void SetUpdateMode(TUpdateMode) { }

    // Names the table that updates go to; without it the first table after FROM
    // in the query's SQL is taken.
    std::function<void(TDataSetProvider* sender, TDataSet* dataSet, QString& tableName)>
        OnGetTableName;

    // --- what a client dataset asks of its provider
    // The query's rows for these parameters (and command text, when allowed).
    TQueryResult GetRecords(const TParams* params, const QString& commandText);
    // The query's parameters, with their values.
    void GetParams(TParams& target);
    // Runs the (command) text as a statement without rows.
    qint64 Execute(const TParams* params, const QString& commandText);
    // Writes one change to the update table in the connection's open transaction;
    // raises EDatabaseError when the database refuses it or finds no such row.
    void ApplyDelta(TDataSet* source, const TDeltaRecord& delta);
    TSQLConnection* Connection() const;
    QString UpdateTableName(TDataSet* source);

private:
    void UseCommandText(const QString& commandText);
    std::vector<int> KeyFields(TDataSet* source, const QString& table);
    bool Writable(const TField* field, const QString& table) const;
    QString ColumnName(const TField* field) const;

    TSQLQuery* m_dataSet = nullptr;
    TProviderOptions m_options = 0;
    QHash<QString, QStringList> m_primaryKeys;
};
