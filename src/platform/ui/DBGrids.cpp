// The data grid over the dataset table model. Columns are the model's fields shown,
// hidden and ordered by the view; titles, their colours and the per-cell colours come
// from the grid's columns and its draw handler.
#include "ui/DBGrids.h"

#include "db/DataSetTableModel.h"

#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Titles and cell colours over the table model; rows and cells pass through.
class TDBGridHeaderModel : public QIdentityProxyModel {
public:
    // The grid becomes the QObject parent and deletes the model. Section numbers here match those
    // of the source model because an identity proxy never reorders; the display order lives in the
    // header view alone.
    TDBGridHeaderModel(TDBGrid* grid, TDataSetTableModel* source)
        : QIdentityProxyModel(grid)
        , m_grid(grid)
        , m_source(source)
    {
        setSourceModel(source);
    }

    // Looks the grid column up by the section's field on every call, so a changed title shows as
    // soon as the header repaints. Row headers, and sections without a grid column, get whatever
    // the table model says.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return QIdentityProxyModel::headerData(section, orientation, role);
        const TField* field = m_source->FieldAt(section);
        const TColumn* column = field ? m_grid->ColumnByField(field->FieldName()) : nullptr;
        if (!column)
            return QIdentityProxyModel::headerData(section, orientation, role);
        switch (role) {
        case Qt::DisplayRole:
            return column->TitleCaption();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column->TitleAlignment());
        case Qt::FontRole:
            if (column->TitleBold()) {
                QFont font = m_grid->font();
                font.setBold(true);
                return font;
            }
            // An empty variant makes the header fall back to its own font, so only bold titles
            // carry one.
            return QVariant();
        case Qt::BackgroundRole:
            return column->TitleColor().isValid() ? QVariant(column->TitleColor()) : QVariant();
        default:
            return QVariant();
        }
    }

    // Drops the editable flag coming from the table model and sets it again only where the grid
    // agrees, which makes CellEditable the one place that decides.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags flags = QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
        return m_grid->CellEditable(index.row(), index.column()) ? flags | Qt::ItemIsEditable
                                                                 : flags;
    }

    // The cell editor's commit arrives here and goes through SetCellText to the dataset's field,
    // not to the table model. False tells the view that nothing was written.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        return m_grid->SetCellText(index.row(), index.column(), value.toString());
    }

private:
    TDBGrid* m_grid;
    TDataSetTableModel* m_source;
};

namespace {

// Paints each cell with the style the grid's draw handler gives it.
class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

protected:
    // The base call must come first: it fills the option from the model and would overwrite the
    // colours set below it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The flags add up, so a cell that is both selected and focused reaches the handler as 3
        // (1 + 2).
        TGridDrawState state = 0;
        if (option->state & QStyle::State_Selected)
            state |= gdSelected;
        if (option->state & QStyle::State_HasFocus)
            state |= gdFocused;
        const TGridCellStyle style = m_grid->CellStyle(index.row(), index.column(), state);
        if (style.Background.isValid()) {
            option->backgroundBrush = style.Background;
            // A selected cell is filled with the Highlight colour, so without this the handler's
            // background would vanish on selection. A handler that wants another look there tests
            // gdSelected. HighlightedText below follows the same rule.
            option->palette.setColor(QPalette::Highlight, style.Background);
        }
        if (style.FontColor.isValid()) {
            option->palette.setColor(QPalette::Text, style.FontColor);
            option->palette.setColor(QPalette::HighlightedText, style.FontColor);
        }
        if (style.Bold)
            option->font.setBold(true);
    }

private:
    TDBGrid* m_grid;
};

} // namespace

// ---------------------------------------------------------------------------
// TColumn
// ---------------------------------------------------------------------------

TColumn::TColumn(TDBGrid* grid, const QString& fieldName)
    : m_grid(grid)
    , m_fieldName(fieldName)
{
}

// The position among the grid's columns, found by comparing pointers. It is not the model column,
// which follows the fields' order and can differ.
int TColumn::Index() const
{
    for (int i = 0; i < m_grid->ColumnCount(); ++i)
        if (m_grid->Columns(i) == this)
            return i;
    return -1;
}

// Searched afresh at each call and not cached, so no field pointer is held across a close and
// reopen of the dataset.
TField* TColumn::Field() const
{
    TDataSet* dataSet = m_grid->DataSet();
    return dataSet && dataSet->Active() ? dataSet->FindField(m_fieldName) : nullptr;
}

QString TColumn::TitleCaption() const
{
    if (!m_title.isEmpty())
        return m_title;
    const TField* field = Field();
    return field ? field->DisplayLabel() : m_fieldName;
}

// An empty caption brings back the field's display label, or the field name while the dataset is
// closed.
void TColumn::SetTitleCaption(const QString& caption)
{
    m_title = caption;
    m_grid->ColumnChanged();
}

// Width and visibility change the layout and so go through ApplyColumns; the title setters need
// only the header repaint of ColumnChanged.
void TColumn::SetWidth(int width)
{
    m_width = width;
    m_grid->ApplyColumns();
}

void TColumn::SetVisible(bool value)
{
    m_visible = value;
    m_grid->ApplyColumns();
}

void TColumn::SetTitleColor(const QColor& color)
{
    m_titleColor = color;
    m_grid->ColumnChanged();
}

void TColumn::SetTitleBold(bool value)
{
    m_titleBold = value;
    m_grid->ColumnChanged();
}

void TColumn::SetTitleAlignment(Qt::Alignment alignment)
{
    m_titleAlignment = alignment;
    m_grid->ColumnChanged();
}

// ---------------------------------------------------------------------------
// TDBGrid
// ---------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new TDataSetTableModel(this))
    , m_proxy(new TDBGridHeaderModel(this, m_model))
{
    // The proxy connected itself to m_model in its constructor, before the connections made below.
    // Qt calls slots in connection order, so on a reset the proxy is up to date when ApplyColumns
    // and FollowDataSet run.
    setModel(m_proxy);
    setItemDelegate(new TDBGridDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // Tab leaves the grid for the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The row numbers at the left are shown whole, "10" as well as "1".
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // The header reports the logical section, which is the model column even after ApplyColumns
    // has moved sections around.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (TColumn* column = ColumnOfModelColumn(logical); column && OnTitleClick)
            OnTitleClick(column);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        FollowDataSet();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { FollowDataSet(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { FollowDataSet(); });
}

TDBGrid::~TDBGrid() = default;

TDataSet* TDBGrid::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    if (m_source == source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &TDataSource::DataSetChanged, this, &TDBGrid::Rewire);
    Rewire();
}

// Runs when the source changes and when the source gets another dataset. The old dataset's
// connections go first, or its scrolling would still move this grid.
void TDBGrid::Rewire()
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    TDataSet* dataSet = DataSet();
    m_model->SetDataSet(dataSet);
    if (dataSet) {
        m_connections = {
            connect(dataSet, &TDataSet::Scrolled, this, &TDBGrid::FollowDataSet),
            connect(dataSet, &TDataSet::StateChanged, this, &TDBGrid::FollowDataSet),
        };
    }
    ApplyColumns();
    FollowDataSet();
}

TColumn* TDBGrid::AddColumn(const QString& fieldName, const QString& title, int width)
{
    // The first explicit column discards all the automatic ones, so pointers taken earlier from
    // Columns or ColumnByField are no longer valid. From then on ApplyColumns leaves the list as
    // it is.
    if (m_defaultColumns) {
        m_columns.clear();
        m_defaultColumns = false;
    }
    m_columns.push_back(std::make_unique<TColumn>(this, fieldName));
    TColumn* column = m_columns.back().get();
    // Set directly, not through the setters, so the layout is applied once, after the column is
    // complete.
    column->m_title = title;
    column->m_width = width;
    ApplyColumns();
    return column;
}

// Case is ignored. When two columns share a field, the first one added is returned.
TColumn* TDBGrid::ColumnByField(const QString& fieldName) const
{
    for (const auto& column : m_columns)
        if (QString::compare(column->FieldName(), fieldName, Qt::CaseInsensitive) == 0)
            return column.get();
    return nullptr;
}

TColumn* TDBGrid::ColumnOfModelColumn(int modelColumn) const
{
    const TField* field = m_model->FieldAt(modelColumn);
    return field ? ColumnByField(field->FieldName()) : nullptr;
}

void TDBGrid::SetReadOnly(bool value)
{
    m_readOnly = value;
    setEditTriggers(
        value ? NoEditTriggers : EditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed));
}

// Needs an open dataset, a column of the grid over a plain data field, and neither the column nor
// the field read-only. The row must exist but need not be the current one; SetCellText checks
// that.
bool TDBGrid::CellEditable(int row, int column) const
{
    if (m_readOnly)
        return false;
    TDataSet* dataSet = DataSet();
    const TField* field = m_model->FieldAt(column);
    const TColumn* col = ColumnOfModelColumn(column);
    return dataSet && dataSet->Active() && field && col && !col->ReadOnly() && !field->ReadOnly()
        && field->FieldKind() == fkData && row >= 0 && row < dataSet->RowCount();
}

bool TDBGrid::SetCellText(int row, int column, const QString& text)
{
    if (!CellEditable(row, column))
        return false;
    TDataSet* dataSet = DataSet();
    // A field writes to the dataset's current row, so text meant for another row would land in the
    // wrong record.
    if (dataSet->CurrentRow() != row)
        return false;
    TField* field = m_model->FieldAt(column);
    // Unchanged text returns before Edit, so opening and leaving a cell does not put the dataset
    // in edit state. The exception is a null field that displays some text: typing that same text
    // is a real change from null to a value.
    if (field->Text() == text && !(field->IsNull() && !text.isEmpty()))
        return true;
    // A row being inserted is already open for changes and must stay in the insert state.
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    if (text.isEmpty())
        field->Clear();
    else
        field->SetAsString(text);
    return true;
}

void TDBGrid::CommitEdit()
{
    if (state() != EditingState)
        return;
    // For an open cell editor indexWidget returns the editor itself. commitData then passes its
    // text through setData to SetCellText, and must run before closeEditor, which drops the
    // editor.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    TDataSet* dataSet = DataSet();
    if (!m_readOnly && event->key() == Qt::Key_Insert && dataSet && dataSet->Active()) {
        dataSet->Append();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::SetRowSelect(bool value)
{
    setSelectionBehavior(value ? SelectRows : SelectItems);
}

// Title texts, colours and fonts are read from the columns when painting, so announcing a change
// is enough. Without columns the range would end at -1, hence the check.
void TDBGrid::ColumnChanged()
{
    horizontalHeader()->viewport()->update();
    if (m_proxy->columnCount() > 0)
        Q_EMIT m_proxy->headerDataChanged(Qt::Horizontal, 0, m_proxy->columnCount() - 1);
}

void TDBGrid::ApplyColumns()
{
    const int count = m_model->columnCount();
    if (m_defaultColumns) {
        // One column per visible field, rebuilt whenever the fields may have changed.
        std::vector<std::unique_ptr<TColumn>> kept;
        for (int c = 0; c < count; ++c) {
            const QString name = m_model->FieldAt(c)->FieldName();
            std::unique_ptr<TColumn> column;
            // An old column is reused by name, so its width, colours and the pointers to it
            // survive a model reset. Entries already moved out are null and skipped. Columns whose
            // field has left the model are destroyed with the old list.
            for (auto& old : m_columns)
                if (old && old->FieldName() == name)
                    column = std::move(old);
            if (!column)
                column = std::make_unique<TColumn>(this, name);
            kept.push_back(std::move(column));
        }
        m_columns = std::move(kept);
    }
    QHeaderView* header = horizontalHeader();
    // Model columns in the order of the grid's columns; the others hidden.
    int visual = 0;
    // With model fields A, B, C and grid columns C, A: C has logical 2 and moves from visual 2 to
    // 0, giving C, A, B. A is then already at visual 1 and stays, and B is hidden by the last
    // loop.
    for (const auto& column : m_columns) {
        const int logical = m_model->ColumnOf(column->Field());
        if (logical < 0)
            continue;
        setColumnHidden(logical, !column->Visible());
        const int from = header->visualIndex(logical);
        if (from != visual)
            header->moveSection(from, visual);
        // An invisible column takes its place too, so it reappears where it belongs. A column
        // whose field is not in the model was skipped above and takes none.
        ++visual;
        if (column->Width() > 0)
            setColumnWidth(logical, column->Width());
    }
    for (int c = 0; c < count; ++c)
        if (!ColumnOfModelColumn(c))
            setColumnHidden(c, true);
    ColumnChanged();
}

// Moves the grid's current cell to the dataset's row, keeping the column the user was in. If that
// column is hidden or there is no current cell, the section at the far left is taken.
void TDBGrid::FollowDataSet()
{
    TDataSet* dataSet = DataSet();
    const int row = dataSet && dataSet->Active() ? dataSet->CurrentRow() : -1;
    if (row < 0 || row >= m_proxy->rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column))
        column = horizontalHeader()->logicalIndex(0);
    // setCurrentIndex calls currentChanged, which would otherwise send the dataset a move of its
    // own while it is reporting one.
    m_following = true;
    setCurrentIndex(m_proxy->index(row, std::max(column, 0)));
    m_following = false;
}

// The other direction: a cell chosen by the user moves the dataset. The Scrolled signal that may
// come back finds the current cell already on that row, and FollowDataSet returns at once.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TDataSet* dataSet = DataSet();
    if (m_following || !current.isValid() || !dataSet || !dataSet->Active())
        return;
    if (current.row() == dataSet->CurrentRow())
        return;
    try {
        // Grid rows count from 0 and record numbers from 1, so row 4 is record 5.
        dataSet->SetRecNo(current.row() + 1);
    } catch (...) {
        FollowDataSet(); // the dataset stayed where it was
        throw;
    }
}

QString TDBGrid::CellText(int row, const QString& fieldName) const
{
    TDataSet* dataSet = DataSet();
    const TField* field = dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr;
    if (!field || row < 0 || row >= dataSet->RowCount())
        return QString();
    // The value is fetched by row number and the field is used only to format it, so the text does
    // not depend on the current row.
    return field->FormatValue(dataSet->RowValue(row, field->Index()), true);
}

TGridCellStyle TDBGrid::CellStyle(int row, int column, TGridDrawState state) const
{
    TGridCellStyle style;
    // A cell without a handler or a grid column gets the default style, whose invalid colours make
    // the delegate leave the normal look alone. The cast is needed because the handler takes a
    // grid it may change, while painting calls this const method.
    if (OnDrawColumnCell) {
        TColumn* col = ColumnOfModelColumn(column);
        if (col)
            OnDrawColumnCell(const_cast<TDBGrid*>(this), row, col, state, style);
    }
    return style;
}

void TDBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (OnEnter)
        OnEnter();
}

void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    if (OnExit)
        OnExit();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view handles the click first, so in an editable grid the cell editor may already be open
    // when OnDblClick runs.
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}
