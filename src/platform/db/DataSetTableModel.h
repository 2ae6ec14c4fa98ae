// A dataset as a table model for item views: one column per visible field, the
// field's label as header and its display text, following the dataset's signals.
#pragma once

#include "db/DB.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetTableModel(QObject* parent = nullptr);

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    // The field shown in `column` (nullptr outside the columns).
    TField* FieldAt(int column) const;
    int ColumnOf(const TField* field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Reset();
    void RebuildColumns();

    QPointer<TDataSet> m_dataSet;
    std::vector<TField*> m_columns;
    int m_rowCount = 0;
};
