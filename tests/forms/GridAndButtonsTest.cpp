// The data grid, grid sorting by title, the registration buttons' states and actions
// that follow a dataset.
#include "app/uFrameBotaoVertical.h"
#include "data/uLibraryUI.h"
#include "db/DBClient.h"
#include "ui/ActnList.h"
#include "ui/DBGrids.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Items of a table: ID, DESCRICAO, QUANT, CANCELADO, OBS (memo), TRANSFERIDA (calculated).
struct Itens {
    // The memo and the calculated field are there to be refused by the sort. The descriptions are
    // out of order by ID: SUCO, ARROZ, BIFE, so sorting by DESCRICAO brings ARROZ to the top.
    Itens()
    {
        ds.AddField(QStringLiteral("ID"), ftInteger);
        ds.AddField(QStringLiteral("DESCRICAO"), ftString, 50);
        ds.AddField(QStringLiteral("QUANT"), ftFloat);
        ds.AddField(QStringLiteral("CANCELADO"), ftString, 1);
        ds.AddField(QStringLiteral("OBS"), ftMemo);
        ds.AddField(QStringLiteral("TRANSFERIDA"), ftString, 30, fkCalculated);
        ds.CreateDataSet();
        const struct {
            int id;
            const char* descricao;
            double quant;
            const char* cancelado;
        } rows[] = { { 1, "SUCO", 2, "N" }, { 2, "ARROZ", 1, "S" }, { 3, "BIFE", 3, "N" } };
        for (const auto& r : rows) {
            ds.Append();
            ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(r.id);
            ds.FieldByName(QStringLiteral("DESCRICAO"))
                ->SetAsString(QString::fromLatin1(r.descricao));
            ds.FieldByName(QStringLiteral("QUANT"))->SetAsFloat(r.quant);
            ds.FieldByName(QStringLiteral("CANCELADO"))
                ->SetAsString(QString::fromLatin1(r.cancelado));
            ds.Post();
        }
        ds.First();
        source.SetDataSet(&ds);
    }
    TClientDataSet ds;
    TDataSource source;
};

// Walks the header in the order seen on screen. Model columns follow the dataset's fields, and the
// grid hides or moves header sections to show its own layout, so QUANT, model column 2, can come
// first.
QStringList VisibleTitles(TDBGrid& grid)
{
    QStringList titles;
    QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid.isColumnHidden(logical))
            titles << grid.model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

} // namespace

TEST(TDBGrid, ColumnsTitlesOrderAndWidths)
{
    Itens it;
    TDBGrid grid;
    // Watches the model through the whole test and aborts it when a signal or an index is
    // inconsistent.
    QAbstractItemModelTester tester(
        grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.SetDataSource(&it.source);
    EXPECT_EQ(VisibleTitles(grid),
        (QStringList { "ID", "DESCRICAO", "QUANT", "CANCELADO", "OBS", "TRANSFERIDA" }))
        << "without columns every visible field";

    // The first column added ends the default of showing every field; from here on the grid shows
    // its own columns, in the order they were added.
    grid.AddColumn(QStringLiteral("QUANT"), QStringLiteral("Quant."));
    grid.AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 320);
    EXPECT_EQ(VisibleTitles(grid), (QStringList { "Quant.", "Descrição" }));
    const int descricao = 1; // model column of DESCRICAO
    EXPECT_EQ(grid.columnWidth(descricao), 320);

    // Reopening keeps the layout.
    it.ds.Close();
    it.ds.Open();
    EXPECT_EQ(VisibleTitles(grid), (QStringList { "Quant.", "Descrição" }));
    // No check follows, since adding and removing a row is work for the model tester above.
    it.ds.Append();
    it.ds.Cancel();
}

TEST(TDBGrid, CurrentRowFollowsTheDataSetBothWays)
{
    Itens it;
    TDBGrid grid;
    grid.SetRowSelect(true);
    grid.SetDataSource(&it.source);
    grid.show();
    it.ds.Last();
    // Grid rows count from 0 and RecNo from 1, so the last of three records is row 2 here, and
    // choosing row 1 below makes RecNo 2.
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(it.ds.RecNo(), 2);
    EXPECT_EQ(it.ds.FieldByName(QStringLiteral("DESCRICAO"))->AsString(), QStringLiteral("ARROZ"));
}

TEST(TDBGrid, DrawHookColoursTheCells)
{
    Itens it;
    TDBGrid grid;
    grid.SetDataSource(&it.source);
    // The hook finds the cell by field name and not by column, so it can colour a row by CANCELADO
    // whether or not the grid shows that field.
    grid.OnDrawColumnCell
        = [](TDBGrid* g, int row, TColumn*, TGridDrawState, TGridCellStyle& style) {
              if (g->CellText(row, QStringLiteral("CANCELADO")) == u"S")
                  style.FontColor = Qt::red;
          };
    // Row 1 is ARROZ, which has S. Row 0 has N, so the hook leaves its colour unset, which shows
    // as an invalid QColor.
    EXPECT_EQ(grid.CellStyle(1, 1, 0).FontColor, QColor(Qt::red));
    EXPECT_FALSE(grid.CellStyle(0, 1, 0).FontColor.isValid());
    grid.show();
    grid.grab(); // paints every cell through the hook
}

TEST(OrdenaGridTitulo, SortsByDataFieldsOnly)
{
    Itens it;
    TDBGrid grid;
    grid.SetDataSource(&it.source);
    grid.AddColumn(QStringLiteral("DESCRICAO"));
    grid.AddColumn(QStringLiteral("OBS"));
    grid.AddColumn(QStringLiteral("TRANSFERIDA"));
    grid.AddColumn(QStringLiteral("QUANT"));
    grid.show();
    const QColor blue = QColor::fromRgb(kCorTituloOrdenado);
    const QColor buttonFace = grid.palette().color(QPalette::Button);

    int clicks = 0;
    // The mouse click goes the whole way: from the header to this handler and on to the sort. The
    // counter shows that one click calls it once.
    grid.OnTitleClick = [&](TColumn* column) {
        ++clicks;
        OrdenaGridTitulo(&it.ds, &grid, column);
    };
    const int descricao = 1; // model column
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(grid.horizontalHeader()->sectionViewportPosition(descricao) + 5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(it.ds.IndexFieldNames(), QStringLiteral("DESCRICAO"));
    it.ds.First();
    EXPECT_EQ(it.ds.FieldByName(QStringLiteral("DESCRICAO"))->AsString(), QStringLiteral("ARROZ"));
    // Columns counts in the grid's own list, where DESCRICAO is 0, while headerData takes the
    // model column, where it is 1. Both have to give the same colour.
    EXPECT_EQ(grid.Columns(0)->TitleColor(), blue);
    EXPECT_EQ(
        grid.model()->headerData(descricao, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
        blue);

    struct Row {
        const char* name;
        int column;
        QString index;
    };
    // The calls build on each other. The click left the index on DESCRICAO, so the memo and the
    // calculated column must leave it there, and QUANT then replaces it.
    const Row rows[] = {
        { "memo_not_sorted", 1, QStringLiteral("DESCRICAO") },
        { "calculated_not_sorted", 2, QStringLiteral("DESCRICAO") },
        { "float_sorted", 3, QStringLiteral("QUANT") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrdenaGridTitulo(&it.ds, &grid, grid.Columns(row.column));
        EXPECT_EQ(it.ds.IndexFieldNames(), row.index);
        // A title is blue when it is the column just passed in and the index is on its field.
        // After the refused OBS no title is blue, not even DESCRICAO, although the dataset is
        // still sorted by it.
        for (int c = 0; c < grid.ColumnCount(); ++c)
            EXPECT_EQ(grid.Columns(c)->TitleColor(),
                grid.Columns(c)->FieldName() == row.index && c == row.column ? blue : buttonFace);
    }

    it.ds.Close();
    OrdenaGridTitulo(&it.ds, &grid, grid.Columns(0));
    EXPECT_EQ(it.ds.IndexFieldNames(), QStringLiteral("QUANT")) << "closed: nothing happens";
}

TEST(HabilitaBotoesFrame, FollowsTheDataSetState)
{
    struct Row {
        const char* name;
        std::function<void(TClientDataSet&)> prepare;
        int confirmarTag;
        // Excluir is expected on during an edit or insert as long as the table has rows. In the
        // empty table it is off, and so it stays when a record is being added to one.
        bool incluir, excluir, confirmar, cancelar;
    };
    // Buttons start enabled; "closed" shows that nothing is touched.
    const Row rows[] = {
        { "closed", [](TClientDataSet& ds) { ds.Close(); }, 0, true, true, true, true },
        { "empty", [](TClientDataSet& ds) { ds.EmptyDataSet(); }, 0, true, false, false, false },
        { "browse", [](TClientDataSet&) {}, 0, true, true, false, false },
        { "edit", [](TClientDataSet& ds) { ds.Edit(); }, 0, false, true, true, true },
        { "insert", [](TClientDataSet& ds) { ds.Append(); }, 0, false, true, true, true },
        { "insert_into_empty",
            [](TClientDataSet& ds) {
                ds.EmptyDataSet();
                ds.Append();
            },
            0, false, false, true, true },
        { "tag_left_alone", [](TClientDataSet& ds) { ds.Edit(); }, 1, false, true, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each case gets a new dataset and frame, so no button state or tag carries over from the
        // one before.
        Itens it;
        TFrameBotaoVertical frame;
        // Every button starts on, so an expected false shows that the function turned it off.
        for (QAbstractButton* b : frame.findChildren<QAbstractButton*>())
            b->setEnabled(true);
        frame.BtnConfirmar->SetTag(row.confirmarTag);
        // In edit the function would turn this button on, so the tagged button has to start off
        // for the test to see that it is left alone.
        if (row.confirmarTag)
            frame.BtnConfirmar->setEnabled(false);
        row.prepare(it.ds);
        HabilitaBotoesFrame(&frame, &it.ds);
        EXPECT_EQ(frame.BtnIncluir->isEnabled(), row.incluir);
        EXPECT_EQ(frame.BtnExcluir->isEnabled(), row.excluir);
        EXPECT_EQ(frame.BtnConfirmar->isEnabled(), row.confirmar);
        EXPECT_EQ(frame.BtnCancelar->isEnabled(), row.cancelar);
        EXPECT_TRUE(frame.BtnPesquisar->isEnabled());
    }
    HabilitaBotoesFrame(nullptr, nullptr); // no frame, no dataset: nothing
}

TEST(HabilitaBotoesFrame, TagSpareesOnlyOtherButtonsThanCancel)
{
    Itens it;
    TFrameBotaoVertical frame;
    // Both buttons have a tag, and in edit both would be on. Excluir keeps the off state it was
    // given, while for Cancelar the tag makes no difference.
    frame.BtnCancelar->SetTag(1);
    frame.BtnExcluir->SetTag(1);
    frame.BtnExcluir->setEnabled(false);
    it.ds.Edit();
    HabilitaBotoesFrame(&frame, &it.ds);
    EXPECT_TRUE(frame.BtnCancelar->isEnabled());
    EXPECT_FALSE(frame.BtnExcluir->isEnabled());
}

TEST(TActionList, UpdatesWhenTheDataSetMoves)
{
    Itens it;
    QWidget form;
    TActionList list(&form);
    TAction* semHandler = list.AddAction(
        QStringLiteral("ActPesquisar"), QStringLiteral("F6 - &Pesquisar"), Qt::Key_F6);
    TAction* excluir
        = list.AddAction(QStringLiteral("ActExcluir"), QStringLiteral("F3 - &Excluir"), Qt::Key_F3);
    int executed = 0;
    excluir->OnExecute = [&](TAction*) { ++executed; };
    QStringList seen;
    // Keeps a record of each update and sets the action from the dataset's state, so the checks
    // below can tell that Edit and Cancel reached the list without a direct call.
    list.OnUpdate = [&](TActionList*) {
        seen << QString::number(it.ds.State());
        excluir->SetEnabled(it.ds.State() == dsBrowse);
    };
    TDataSource source;
    // The list follows the source before it has a dataset, so joining the dataset on the next step
    // is itself a change the list has to notice.
    list.SetFollowedSource(&source);
    source.SetDataSet(&it.ds);
    EXPECT_FALSE(semHandler->Enabled()) << "no handler: disabled";
    EXPECT_TRUE(excluir->Enabled());
    it.ds.Edit();
    EXPECT_FALSE(excluir->Enabled());
    // Triggering a disabled action must not reach OnExecute, so the counter stays at 0 until the
    // action is enabled again.
    excluir->trigger();
    EXPECT_EQ(executed, 0);
    it.ds.Cancel();
    EXPECT_TRUE(excluir->Enabled());
    EXPECT_TRUE(excluir->Execute());
    EXPECT_EQ(executed, 1);
    // A lower limit: joining the dataset, Edit and Cancel make three updates, and further ones do
    // not matter.
    EXPECT_GE(seen.size(), 3);
}
