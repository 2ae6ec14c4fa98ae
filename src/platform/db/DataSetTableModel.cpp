// A dataset as a table model for item views: one column per visible field, the
// field's label as header and its display text, following the dataset's signals.
#include "db/DataSetTableModel.h"

// Answers the view from two caches, a list of visible fields and a row count, while cell values
// are read from the dataset at the moment of asking. A new dataset, or its rows-reset signal,
// rebuilds both caches inside a model reset. Single-row inserts and removals adjust only the
// count, between the begin and end calls that Qt requires. Column numbers are positions in the
// cached list, so hidden fields make them differ from the field's own index.
TDataSetTableModel::TDataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TDataSetTableModel::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // The old dataset's connections go before the switch; a leftover one would keep changing the
    // count for rows no longer shown.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    beginResetModel();
    m_dataSet = dataSet;
    RebuildColumns();
    endResetModel();
    if (!dataSet)
        return;
    connect(dataSet, &TDataSet::RowsReset, this, &TDataSetTableModel::Reset);
    connect(dataSet, &TDataSet::RowAboutToBeInserted, this,
        [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(dataSet, &TDataSet::RowInserted, this, [this](int) {
        // The count moves between beginInsertRows and endInsertRows, where Qt expects rowCount to
        // change.
        ++m_rowCount;
        endInsertRows();
    });
    connect(dataSet, &TDataSet::RowAboutToBeRemoved, this,
        [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(dataSet, &TDataSet::RowRemoved, this, [this](int) {
        --m_rowCount;
        endRemoveRows();
    });
    connect(dataSet, &TDataSet::RowUpdated, this, [this](int row) {
        // With no columns the last column would be -1, which gives no valid index to signal.
        if (row >= 0 && row < m_rowCount && !m_columns.empty())
            Q_EMIT dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
    });
    connect(dataSet, &QObject::destroyed, this, [this]() {
        // The QPointer is already null when destroyed is emitted, so only the caches need
        // emptying; the field pointers among them must not be used any more.
        beginResetModel();
        m_columns.clear();
        m_rowCount = 0;
        endResetModel();
    });
}

void TDataSetTableModel::RebuildColumns()
{
    m_columns.clear();
    m_rowCount = 0;
    // An inactive dataset shows as no columns and no rows.
    if (!m_dataSet || !m_dataSet->Active())
        return;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Fields(i)->Visible())
            m_columns.push_back(m_dataSet->Fields(i));
    m_rowCount = m_dataSet->RowCount();
}

void TDataSetTableModel::Reset()
{
    beginResetModel();
    RebuildColumns();
    endResetModel();
}

TField* TDataSetTableModel::FieldAt(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[column] : nullptr;
}

int TDataSetTableModel::ColumnOf(const TField* field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == field)
            return static_cast<int>(i);
    return -1;
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const
{
    // Both counts are checked, since around an insert or a removal the cached one and the
    // dataset's can differ for a moment.
    if (!index.isValid() || !m_dataSet || index.row() >= m_rowCount
        || index.row() >= m_dataSet->RowCount())
        return QVariant();
    const TField* field = FieldAt(index.column());
    if (!field)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return field->FormatValue(m_dataSet->RowValue(index.row(), field->Index()), true);
    case Qt::EditRole:
        return field->FormatValue(m_dataSet->RowValue(index.row(), field->Index()), false);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(field->Alignment() | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const TField* field = FieldAt(section);
        if (field && role == Qt::DisplayRole)
            return field->DisplayLabel();
        return QVariant();
    }
    // Rows are numbered from 1 for the user, so section 0 shows 1.
    if (role == Qt::DisplayRole && section >= 0 && section < m_rowCount)
        return section + 1;
    return QVariant();
}
