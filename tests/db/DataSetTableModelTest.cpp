// The table model over a dataset, checked by Qt's model tester while the dataset
// is filled, edited, sorted, emptied and closed.
#include "db/DataSetTableModel.h"

#include "db/DBClient.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// A Qt message handler is a plain function with no object to write to, so the messages are
// gathered in a global that SetUp clears for each test.
QStringList g_warnings;

// Keeps warnings and anything more serious. The model tester reports through this channel, so a
// broken model rule ends up in the list.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

class DataSetTableModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormatSettings = TFormatSettings::PtBR();
        g_warnings.clear();
        // Installed before the tester exists, so that its very first checks are caught too.
        m_previous = qInstallMessageHandler(CollectWarnings);
        m_ds.AddField(QStringLiteral("ID"), ftInteger)->SetDisplayLabel(QStringLiteral("Código"));
        m_ds.AddField(QStringLiteral("DESCRICAO"), ftString, 50)
            ->SetDisplayLabel(QStringLiteral("Descrição"));
        m_ds.AddField(QStringLiteral("QUANT"), ftFloat)
            ->SetDisplayFormat(QStringLiteral("###,###,###0.000"));
        // A hidden field gets no column: four fields are declared and the tests expect three
        // columns.
        m_ds.AddField(QStringLiteral("OCULTO"), ftString, 5)->SetVisible(false);
        m_model.SetDataSet(&m_ds);
        // In Warning mode the tester logs a broken rule instead of aborting, and TearDown turns
        // what was logged into a test failure.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &m_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester goes first, while messages are still collected; then the earlier handler
        // returns, and only then is the list judged.
        m_tester.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
    }
    void Add(int id, const QString& descricao, double quant)
    {
        m_ds.Append();
        m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        m_ds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
        m_ds.FieldByName(QStringLiteral("QUANT"))->SetAsFloat(quant);
        m_ds.Post();
    }
    QString Cell(int row, int column)
    {
        return m_model.data(m_model.index(row, column)).toString();
    }

    QtMessageHandler m_previous = nullptr;
    // Members are destroyed in reverse order, so the tester goes before the model and the model
    // before the dataset it shows.
    TClientDataSet m_ds;
    TDataSetTableModel m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(DataSetTableModelTest, FollowsTheDataSet)
{
    // The dataset is attached but not open, so the model has neither rows nor columns although
    // fields are declared.
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(), 0);
    m_ds.CreateDataSet();
    ASSERT_EQ(m_model.columnCount(), 3);
    EXPECT_EQ(m_model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    // QUANT has no display label, so the header falls back to the field name.
    EXPECT_EQ(m_model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("QUANT"));

    Add(3, QStringLiteral("FEIJOADA"), 1);
    Add(1, QStringLiteral("AGUA"), 1234.5);
    Add(2, QStringLiteral("SUCO"), 0.25);
    EXPECT_EQ(m_model.rowCount(), 3);
    // The cell text follows the field's display format: 1234.5 with three decimals and a dot for
    // thousands.
    EXPECT_EQ(Cell(1, 2), QStringLiteral("1.234,500"));

    // The row being inserted shows while it is typed, and goes with Cancel.
    m_ds.Append();
    EXPECT_EQ(m_model.rowCount(), 4);
    m_ds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("NOVO"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("NOVO"));
    m_ds.Cancel();
    EXPECT_EQ(m_model.rowCount(), 3);

    m_ds.SetIndexFieldNames(QStringLiteral("ID"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("AGUA"));
    m_ds.First();
    m_ds.Edit();
    // The row with ID 1 becomes 9 and moves from the first model row to the last, index 2, which
    // the model has to announce properly to satisfy the tester.
    m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
    m_ds.Post();
    EXPECT_EQ(Cell(2, 1), QStringLiteral("AGUA"));
    m_ds.First();
    m_ds.Delete();
    EXPECT_EQ(m_model.rowCount(), 2);
    m_ds.EmptyDataSet();
    EXPECT_EQ(m_model.rowCount(), 0);
    Add(5, QStringLiteral("X"), 1);
    // Closing takes the columns away too, while EmptyDataSet above removed only the rows.
    m_ds.Close();
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(), 0);
}

} // namespace
