// Client datasets over a provider on a real database: what ApplyUpdates writes,
// what it leaves alone, and what stays behind when the database refuses a change.
#include "DbTestTables.h"
#include "db/DBClient.h"

#include <gtest/gtest.h>

namespace {

// A query -> provider -> client dataset triple as the data modules declare them.
class ProviderTest : public ::testing::Test {
protected:
    // Builds the chain from the connection through the query and the provider to the client
    // dataset. Nothing is opened here; each test seeds its own rows and picks its range first.
    void SetUp() override
    {
        FormatSettings = TFormatSettings::PtBR();
        m_database = DbTestDatabase(QStringLiteral("PROVIDER.GDB"));
        m_connection = DatabaseFixture::Connect(m_database);
        // A second attachment, so that checks see only what the first one has committed and tests
        // can play another user.
        m_other = DatabaseFixture::Connect(m_database);

        m_qry.SetSQLConnection(m_connection.get());
        // The join adds a GRUPO column that does not belong to ITENS, which lets tests check that
        // updates leave it out. The two parameters limit each test to its own range of IDs.
        m_qry.SQL() << QStringLiteral("select i.*, g.nome as grupo from itens i")
                    << QStringLiteral("left join grupos g on g.id = i.id_grupo")
                    << QStringLiteral("where i.id between :pDe and :pAte order by i.id");
        m_dsp.SetDataSet(&m_qry);
        // The handler names the table that receives the updates, since the query reads from two.
        m_dsp.OnGetTableName
            = [](TDataSetProvider*, TDataSet*, QString& table) { table = QStringLiteral("ITENS"); };
        Declare(m_cds);
    }

    // Gives a dataset the fields, parameters and calculation that match the fixture's query. It is
    // separate from SetUp so that a test can set up a second dataset on the same provider.
    void Declare(TClientDataSet& cds)
    {
        cds.setObjectName(QStringLiteral("CdsItens"));
        cds.SetProvider(&m_dsp);
        TField* id = cds.AddField(QStringLiteral("ID"), ftInteger);
        id->SetRequired(true);
        // pfInKey marks ID as the column that identifies the row to update or delete.
        id->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        cds.AddField(QStringLiteral("DESCRICAO"), ftString, 50);
        cds.AddField(QStringLiteral("QUANT"), ftFloat)
            ->SetDisplayFormat(QStringLiteral("###,###,###0.000"));
        cds.AddField(QStringLiteral("PRECO"), ftFMTBcd, 2);
        cds.AddField(QStringLiteral("PESO"), ftFMTBcd, 3);
        cds.AddField(QStringLiteral("CANCELADO"), ftString, 1);
        cds.AddField(QStringLiteral("ID_GRUPO"), ftInteger);
        cds.AddField(QStringLiteral("GRUPO"), ftString, 30)->SetReadOnly(true);
        // The table has an INFORMA column as well, and the query selects it. Declared as
        // calculated, the field shows the handler's text instead, and that text must not be
        // written back.
        cds.AddField(QStringLiteral("INFORMA"), ftString, 50, fkCalculated);
        cds.OnCalcFields = [](TDataSet* ds) {
            ds->FieldByName(QStringLiteral("INFORMA"))
                ->SetAsString(QStringLiteral("calc ")
                    + ds->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
        };
        cds.Params()->CreateParam(ftInteger, QStringLiteral("pDe"));
        cds.Params()->CreateParam(ftInteger, QStringLiteral("pAte"));
    }

    // Rows base+1 .. base+3 of the test's own.
    void Seed(int base)
    {
        // The whole block of 100 IDs is cleared, so rows that a test appends inside it go too.
        // Tests use bases at least 500 apart, which keeps their rows from mixing.
        m_connection->ExecuteDirect(QStringLiteral("delete from itens where id between %1 and %2")
                                        .arg(base)
                                        .arg(base + 99));
        // For i = 2 and base 1000 the row is 1002, 'ITEM 2', quant 2 and preco 2.10, in group 1.
        for (int i = 1; i <= 3; ++i)
            m_connection->ExecuteDirect(
                QStringLiteral("insert into itens (id, descricao, quant, preco, id_grupo) "
                               "values (%1, 'ITEM %2', %2, %2.10, 1)")
                    .arg(base + i)
                    .arg(i));
    }

    void OpenRange(TClientDataSet& cds, int from, int to)
    {
        // The dataset has to be closed first so that Open runs the query again with the new
        // parameter values.
        cds.Close();
        cds.Params()->ParamByName(QStringLiteral("pDe"))->SetAsInteger(from);
        cds.Params()->ParamByName(QStringLiteral("pAte"))->SetAsInteger(to);
        cds.Open();
    }

    QVariant Read(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(m_other.get());
        q.SQL() << sql;
        q.Open();
        return q.IsEmpty() ? QVariant(QStringLiteral("<none>")) : q.Fields(0)->Value();
    }

    void AppendItem(TClientDataSet& cds, int id, const QString& descricao)
    {
        cds.Append();
        cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        // A null string leaves DESCRICAO unassigned. The field is not marked required, so Post
        // accepts the row and the refusal comes from the database's not-null rule at ApplyUpdates.
        if (!descricao.isNull())
            cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
        cds.Post();
    }

    QString m_database;
    // The connections are declared before the query, provider and dataset, so they are destroyed
    // after the objects that use them.
    std::unique_ptr<TSQLConnection> m_connection;
    std::unique_ptr<TSQLConnection> m_other;
    TSQLQuery m_qry;
    TDataSetProvider m_dsp;
    TClientDataSet m_cds;
};

TEST_F(ProviderTest, AppliesInsertEditAndDeleteInOneGo)
{
    Seed(1000);
    // The range is wider than the seeded rows so that the appended 1004 falls inside it when the
    // dataset is reopened.
    OpenRange(m_cds, 1001, 1099);
    ASSERT_EQ(m_cds.RecordCount(), 3);
    EXPECT_EQ(m_cds.FieldByName(QStringLiteral("GRUPO"))->AsString(), QStringLiteral("BEBIDAS"));
    EXPECT_EQ(
        m_cds.FieldByName(QStringLiteral("INFORMA"))->AsString(), QStringLiteral("calc ITEM 1"));
    EXPECT_EQ(m_cds.FieldByName(QStringLiteral("PRECO"))->AsBcd(), TBcd(110, 2));
    EXPECT_DOUBLE_EQ(m_cds.FieldByName(QStringLiteral("PRECO"))->Value().toDouble(), 1.1);

    ASSERT_TRUE(m_cds.Locate(QStringLiteral("ID"), 1002));
    m_cds.Edit();
    m_cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("ÁGUA COM GÁS"));
    // The price is set as a decimal, with all fifteen digits, so that the checks can compare it
    // exactly from end to end.
    m_cds.FieldByName(QStringLiteral("PRECO"))->SetAsBcd(TBcd::Parse(u"9999999999999.99"));
    m_cds.Post();
    ASSERT_TRUE(m_cds.Locate(QStringLiteral("ID"), 1003));
    m_cds.Delete();
    m_cds.Append();
    m_cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(1004);
    m_cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("NOVO"));
    m_cds.FieldByName(QStringLiteral("PESO"))->SetAsString(QStringLiteral("123456789012,345"));
    m_cds.Post();
    // One edit, one delete and one insert, each on a different row.
    EXPECT_EQ(m_cds.ChangeCount(), 3);

    EXPECT_EQ(m_cds.ApplyUpdates(0), 0);
    EXPECT_EQ(m_cds.ChangeCount(), 0);
    // ApplyUpdates opened and finished its own transaction, since the test started none.
    EXPECT_FALSE(m_connection->InTransaction());

    // Seen from another connection: committed, exact, and nothing else written.
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 1002")).toString(),
        QStringLiteral("ÁGUA COM GÁS"));
    // The database turns the number into text itself, so the comparison does not pass through a
    // double.
    EXPECT_EQ(Read(QStringLiteral("select cast(preco as varchar(30)) from itens where id = 1002"))
                  .toString(),
        QStringLiteral("9999999999999.99"));
    EXPECT_EQ(Read(QStringLiteral("select count(*) from itens where id = 1003")).toInt(), 0);
    EXPECT_EQ(Read(QStringLiteral("select cast(peso as varchar(30)) from itens where id = 1004"))
                  .toString(),
        QStringLiteral("123456789012.345"));
    // The calculated field is never written; an unset column takes its default.
    EXPECT_TRUE(Read(QStringLiteral("select informa from itens where id = 1004")).isNull());
    // The default 'N' applies only if the insert leaves the unset column out; an explicit null
    // would have been stored as null.
    EXPECT_EQ(Read(QStringLiteral("select cancelado from itens where id = 1004")).toString(),
        QStringLiteral("N"));

    // Reopened, the dataset reads back what it wrote.
    OpenRange(m_cds, 1001, 1099);
    // Rows 1001, 1002 and 1004 remain: one deleted, one added.
    EXPECT_EQ(m_cds.RecordCount(), 3);
    ASSERT_TRUE(m_cds.Locate(QStringLiteral("ID"), 1002));
    EXPECT_EQ(m_cds.FieldByName(QStringLiteral("PRECO"))->AsBcd(), TBcd(999999999999999, 2));
}

TEST_F(ProviderTest, UpdatesOnlyTheChangedColumns)
{
    Seed(2000);
    OpenRange(m_cds, 2001, 2003);
    // Someone else changes QUANT after we read the row.
    m_other->ExecuteDirect(QStringLiteral("update itens set quant = 99 where id = 2002"));
    ASSERT_TRUE(m_cds.Locate(QStringLiteral("ID"), 2002));
    m_cds.Edit();
    m_cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("MUDOU"));
    m_cds.Post();
    m_cds.ApplyUpdates(0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 2002")).toString(),
        QStringLiteral("MUDOU"));
    // The dataset still holds the old quantity, 2. An update that wrote every column would have
    // put it back over 99.
    EXPECT_DOUBLE_EQ(
        Read(QStringLiteral("select quant from itens where id = 2002")).toDouble(), 99.0);
}

// One way for the database to refuse an inserted row: a key that is already taken, or a missing
// description.
struct RefusalRow {
    const char* name;
    int id;
    const char* descricao; // nullptr: left empty
};

class ProviderRefusalTest : public ProviderTest,
                            public ::testing::WithParamInterface<RefusalRow> { };

TEST_P(ProviderRefusalTest, ARefusedApplyUndoesEverythingAndKeepsTheLog)
{
    Seed(3000);
    OpenRange(m_cds, 3001, 3099);
    ASSERT_TRUE(m_cds.Locate(QStringLiteral("ID"), 3001));
    m_cds.Edit();
    // A valid edit goes along with the bad insert, which shows that the refusal undoes good
    // changes too and not just the failing one.
    m_cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("EDITADO"));
    m_cds.Post();
    // Both rows pass the checks in memory, since the client dataset has no unique index and
    // DESCRICAO is not required there.
    AppendItem(m_cds, GetParam().id,
        GetParam().descricao ? QString::fromLatin1(GetParam().descricao) : QString());
    ASSERT_EQ(m_cds.ChangeCount(), 2);

    EXPECT_THROW(m_cds.ApplyUpdates(0), EDatabaseError);
    // The log is as it was before the attempt, so the user can correct the row and save again
    // without retyping.
    EXPECT_EQ(m_cds.ChangeCount(), 2);
    EXPECT_FALSE(m_connection->InTransaction());
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 3001")).toString(),
        QStringLiteral("ITEM 1"));
    // The edited row is not left locked: another connection updates it at once.
    EXPECT_NO_THROW(
        ExecuteNoWait(m_database, QStringLiteral("update itens set quant = 5 where id = 3001")));

    // Put right, the same log applies.
    m_cds.Last(); // the appended row
    m_cds.Edit();
    // Sets both a free key and a description, which cures either kind of refusal with the same
    // steps.
    m_cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(3050);
    m_cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("CERTO"));
    m_cds.Post();
    EXPECT_EQ(m_cds.ApplyUpdates(0), 0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 3001")).toString(),
        QStringLiteral("EDITADO"));
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 3050")).toString(),
        QStringLiteral("CERTO"));
    // The other connection's 5 survives the second attempt, because the update for 3001 carries
    // only DESCRICAO.
    EXPECT_DOUBLE_EQ(
        Read(QStringLiteral("select quant from itens where id = 3001")).toDouble(), 5.0);
}

// The row's name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Refusals, ProviderRefusalTest,
    ::testing::Values(
        RefusalRow { "duplicate_key", 3002, "REPETIDO" }, RefusalRow { "not_null", 3040, nullptr }),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST_F(ProviderTest, ARowChangedByAnotherUserIsReported)
{
    Seed(4000);
    OpenRange(m_cds, 4001, 4003);
    // The row vanishes after it was loaded, so the later update matches no row in the table. That
    // is reported as an error, not taken as success.
    m_other->ExecuteDirect(QStringLiteral("delete from itens where id = 4001"));
    m_cds.First();
    m_cds.Edit();
    m_cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("X"));
    m_cds.Post();
    try {
        m_cds.ApplyUpdates(0);
        FAIL() << "applied to a vanished row";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(
            e.Message(), QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
    }
    // The edit stays in the log, as after any refused apply.
    EXPECT_EQ(m_cds.ChangeCount(), 1);
}

TEST_F(ProviderTest, SavesInOneOuterTransactionComeBackOnRollback)
{
    Seed(5000);
    TClientDataSet other;
    // The second dataset uses the same provider and connection, so both save within the same outer
    // transaction.
    Declare(other);
    OpenRange(m_cds, 5001, 5099);
    OpenRange(other, 5001, 5099);
    AppendItem(m_cds, 5010, QStringLiteral("ABERTURA"));
    AppendItem(other, 5011, QStringLiteral("ITEM"));

    // With a transaction already open, ApplyUpdates works inside it and leaves the commit to the
    // caller.
    m_connection->StartTransaction();
    EXPECT_EQ(m_cds.ApplyUpdates(0), 0);
    // The log is emptied at once, although the outer transaction could still be rolled back.
    EXPECT_EQ(m_cds.ChangeCount(), 0);
    // A refused save inside the outer transaction undoes only itself.
    AppendItem(other, 5001, QStringLiteral("REPETIDO"));
    EXPECT_THROW(other.ApplyUpdates(0), EDatabaseError);
    // Only the inner level was undone; the outer transaction is still open with the first
    // dataset's insert in it.
    EXPECT_EQ(m_connection->TransactionDepth(), 1);
    // Row 5011 and the repeated 5001 both wait in the log, since the refused save kept neither in
    // the database.
    EXPECT_EQ(other.ChangeCount(), 2);
    m_connection->Rollback();

    // Nothing reached the database and nothing was lost in memory.
    EXPECT_EQ(
        Read(QStringLiteral("select count(*) from itens where id in (5010, 5011)")).toInt(), 0);
    // The rollback also gives back the log entry that the successful save had cleared: 0 becomes 1
    // again, so the row can be saved later.
    EXPECT_EQ(m_cds.ChangeCount(), 1);
    EXPECT_EQ(other.ChangeCount(), 2);

    // Deleting a row that was only inserted in memory takes it out of the log, leaving 5011 alone
    // to be applied.
    other.Delete(); // the repeated row (current)
    m_connection->StartTransaction();
    m_cds.ApplyUpdates(0);
    other.ApplyUpdates(0);
    m_connection->Commit();
    EXPECT_EQ(m_cds.ChangeCount(), 0);
    EXPECT_EQ(other.ChangeCount(), 0);
    EXPECT_EQ(
        Read(QStringLiteral("select count(*) from itens where id in (5010, 5011)")).toInt(), 2);
}

TEST_F(ProviderTest, TwoClientDataSetsShareOneProvider)
{
    Seed(6000);
    TClientDataSet second;
    second.SetProvider(&m_dsp);
    // The parameters come from the provider's query, so a dataset that declares nothing still
    // learns both names, in the order of the SQL.
    second.FetchParams();
    ASSERT_EQ(second.Params()->Count(), 2);
    EXPECT_EQ(second.Params()->Items(0)->Name(), QStringLiteral("pDe"));
    second.Params()->ParamByName(QStringLiteral("pDe"))->SetAsInteger(6003);
    second.Params()->ParamByName(QStringLiteral("pAte"))->SetAsInteger(6003);
    second.Open();
    // This runs the shared query again with other parameters while the second dataset stays open.
    // Its single row has to survive, so each client holds its own copy of the rows.
    OpenRange(m_cds, 6001, 6002);
    EXPECT_EQ(m_cds.RecordCount(), 2);
    EXPECT_EQ(second.RecordCount(), 1);
    // Without declared fields the query's columns become the fields.
    EXPECT_EQ(second.FieldByName(QStringLiteral("PRECO"))->DataType(), ftFMTBcd);
    EXPECT_EQ(second.FieldByName(QStringLiteral("GRUPO"))->AsString(), QStringLiteral("BEBIDAS"));
    // The query last ran for the other dataset's range, 6001 to 6002, yet this edit on 6003 has to
    // reach the right row.
    second.Edit();
    second.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("SEGUNDO"));
    second.Post();
    // The joined column comes from another table: never written, and the key is
    // the table's primary key.
    EXPECT_EQ(second.ApplyUpdates(0), 0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 6003")).toString(),
        QStringLiteral("SEGUNDO"));
    EXPECT_EQ(Read(QStringLiteral("select nome from grupos where id = 1")).toString(),
        QStringLiteral("BEBIDAS"));
}

TEST_F(ProviderTest, APersistentFieldNamesTheSecondColumnOfARepeatedName)
{
    // A join that brings a column name twice: the declared field "ID_1" is the second.
    Seed(6500);
    // Row 6502 alone moves to group 2, so a mix-up between the two id columns would show in the
    // values 6502 and 2.
    m_connection->ExecuteDirect(QStringLiteral("update itens set id_grupo = 2 where id = 6502"));
    TSQLQuery qry;
    qry.SetSQLConnection(m_connection.get());
    qry.SQL() << QStringLiteral("select i.id, i.descricao, g.id from itens i")
              << QStringLiteral("left join grupos g on g.id = i.id_grupo")
              << QStringLiteral("where i.id between 6501 and 6503 order by i.id");
    TDataSetProvider dsp;
    dsp.SetDataSet(&qry);
    dsp.OnGetTableName
        = [](TDataSetProvider*, TDataSet*, QString& table) { table = QStringLiteral("ITENS"); };
    TClientDataSet cds;
    cds.SetProvider(&dsp);
    TField* id = cds.AddField(QStringLiteral("ID"), ftInteger);
    // Only the first ID is part of the key. Using the joined id as well would look for the wrong
    // row.
    id->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    cds.AddField(QStringLiteral("DESCRICAO"), ftString, 50);
    cds.AddField(QStringLiteral("ID_1"), ftInteger)->SetReadOnly(true);
    cds.Open();
    ASSERT_EQ(cds.RecordCount(), 3);
    // The query orders by i.id, so one step from the first row lands on 6502.
    cds.Next();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ID"))->AsInteger(), 6502);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ID_1"))->AsInteger(), 2);
    cds.Edit();
    cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("JUNTADO"));
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 6502")).toString(),
        QStringLiteral("JUNTADO"));
    EXPECT_EQ(Read(QStringLiteral("select count(*) from grupos")).toInt(), 2);
}

TEST_F(ProviderTest, CommandTextNeedsTheProvidersLeave)
{
    Seed(7000);
    TClientDataSet geral;
    geral.SetProvider(&m_dsp);
    // This statement takes the place of the provider's own query, and its parameter is created by
    // hand to match.
    geral.SetCommandText(QStringLiteral("select id from itens where id > :pID"));
    geral.Params()->CreateParam(ftInteger, QStringLiteral("pID"))->SetAsInteger(7001);
    // The refusal comes at Open, not when the text is set; the same text works once the option is
    // given.
    EXPECT_THROW(geral.Open(), EDatabaseError);
    m_dsp.SetOptions(poAllowCommandText);
    // The handler would answer ITENS for any statement. Without it the last part of the test
    // depends on the table found in the SQL.
    m_dsp.OnGetTableName = nullptr;
    geral.Open();
    // Of the three seeded rows, 7002 and 7003 are above 7001.
    EXPECT_EQ(geral.RecordCount(), 2);
    geral.Close();
    geral.SetCommandText(QStringLiteral("delete from itens where id = :pID"));
    // The parameter created earlier is still there after the new text, so only its value changes.
    geral.Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(7003);
    // Execute runs a statement that returns no rows, so the dataset is not opened. The count read
    // from the other connection shows that the delete was committed.
    geral.Execute();
    EXPECT_EQ(Read(QStringLiteral("select count(*) from itens where id = 7003")).toInt(), 0);

    // Without a table-name handler the table after FROM takes the updates.
    geral.SetCommandText(QStringLiteral("select id, descricao from itens where id = :pID"));
    geral.Params()->ParamByName(QStringLiteral("pID"))->SetAsInteger(7002);
    geral.Open();
    geral.Edit();
    geral.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("SEM HANDLER"));
    geral.Post();
    // No fields, flags or handler were set on this dataset, so both the table and the column set
    // come from the command text.
    EXPECT_EQ(geral.ApplyUpdates(0), 0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from itens where id = 7002")).toString(),
        QStringLiteral("SEM HANDLER"));
}

} // namespace
