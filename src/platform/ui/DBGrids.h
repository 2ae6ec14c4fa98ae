// The data grid: the rows of a data source's dataset in columns with their own titles
// and widths; the current row follows the dataset's cursor both ways.
#pragma once

#include "db/DB.h"

#include <QColor>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class TDataSetTableModel;
class TDBGrid;
class TDBGridHeaderModel;

// One column of a grid over the field FieldName.
class TColumn {
public:
    TColumn(TDBGrid* grid, const QString& fieldName);

    int Index() const;
    const QString& FieldName() const { return m_fieldName; }
    // The field on the grid's open dataset (null when closed or not found).
    TField* Field() const;
    // The title; the field's display label when none was given.
    QString TitleCaption() const;
    void SetTitleCaption(const QString& caption);
    // Pixels; 0 leaves the grid's default.
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    // An invalid colour paints the title like a button.
    QColor TitleColor() const { return m_titleColor; }
    void SetTitleColor(const QColor& color);
    bool TitleBold() const { return m_titleBold; }
    void SetTitleBold(bool value);
    Qt::Alignment TitleAlignment() const { return m_titleAlignment; }
    void SetTitleAlignment(Qt::Alignment alignment);
    // In a grid that allows editing, a read-only column's cells still cannot be typed in.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

private:
    friend class TDBGrid;
    TDBGrid* m_grid;
    QString m_fieldName;
    QString m_title;
    int m_width = 0;
    bool m_visible = true;
    QColor m_titleColor;
    bool m_titleBold = false;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_readOnly = false;
};

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2 };
using TGridDrawState = int;

// How one cell is painted; a draw handler changes what it needs.
struct TGridCellStyle {
    QColor Background;
    QColor FontColor;
    bool Bold = false;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Without added columns the grid shows one column per visible field.
    TColumn* AddColumn(const QString& fieldName, const QString& title = {}, int width = 0);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    TColumn* Columns(int index) const { return m_columns.at(index).get(); }
    TColumn* ColumnByField(const QString& fieldName) const;

    // Whole-row selection (dgRowSelect).
    bool RowSelect() const { return selectionBehavior() == SelectRows; }
    void SetRowSelect(bool value);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // Read-only by default. An editable grid edits the current row's cells in place
    // (the dataset goes into edit; an empty one gets a row) and Insert appends a row.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    // Writes what is being typed in a cell into its field and closes the cell editor;
    // windows call it before they post or save from a key the grid never saw.
    void CommitEdit();
    // Whether a cell of `row` (0-based) and the model column `column` may be typed in.
    bool CellEditable(int row, int column) const;
    // Writes `text` into the cell's field (the row must be the dataset's current one).
    bool SetCellText(int row, int column, const QString& text);

    // The text of `fieldName` in `row` (0-based, any row), as the grid shows it.
    QString CellText(int row, const QString& fieldName) const;
    // The style a cell is painted with, draw handler applied (for the paint code and
    // for tests).
    TGridCellStyle CellStyle(int row, int column, TGridDrawState state) const;

    std::function<void(TColumn* column)> OnTitleClick;
    // Called for every cell painted; `row` is 0-based.
    std::function<void(
        TDBGrid* grid, int row, TColumn* column, TGridDrawState state, TGridCellStyle& style)>
        OnDrawColumnCell;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void()> OnDblClick;

    // Internal: a column's settings changed.
    void ColumnChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TColumn;
    void Rewire();
    void ApplyColumns();
    void FollowDataSet();
    TColumn* ColumnOfModelColumn(int modelColumn) const;

    QPointer<TDataSource> m_source;
    TDataSetTableModel* m_model;
    TDBGridHeaderModel* m_proxy;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    bool m_defaultColumns = true;
    bool m_following = false;
    bool m_readOnly = true;
    int m_tag = 0;
    QMetaObject::Connection m_sourceConnection;
    std::vector<QMetaObject::Connection> m_connections;
};
