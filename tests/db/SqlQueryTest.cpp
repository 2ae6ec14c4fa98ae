// Connection and query against a real embedded database: parameters by name, the
// column type mapping, exact decimals, text in WIN1252, generators, transactions.
#include "DbTestTables.h"
#include "db/SqlExpr.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace Firebird;

// Runs one statement on an attachment of its own, in its own transaction, through the client
// interface directly rather than through TSQLConnection. The tests use it as the other party: it
// commits a change from outside, or shows that a table can be altered now. On an exception it
// rolls back, detaches and throws again, so the caller sees the engine's refusal.
void ExecuteNoWait(const QString& database, const QString& sql)
{
    IAttachment* attachment
        = fbclient::Attach(database, DatabaseFixture::kUser, DatabaseFixture::kPassword);
    fbclient::Status status;
    IXpbBuilder* tpb = fbclient::Master()->getUtilInterface()->getXpbBuilder(
        &status, IXpbBuilder::TPB, nullptr, 0);
    // Read committed with record versions sees the latest committed rows and does not stumble over
    // newer uncommitted ones. The no-wait tag makes a conflict with a lock held elsewhere fail at
    // once; with waiting, a table still held by the connection under test would hang the run
    // instead of failing it.
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, isc_tpb_nowait);
    tpb->insertTag(&status, isc_tpb_write);
    ITransaction* transaction = attachment->startTransaction(
        &status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    // The buffer only has to last for the startTransaction call above, so the builder is released
    // here, before anything below can throw.
    tpb->dispose();
    try {
        {
            // The inner block ends the statement's life before the commit, so nothing prepared on
            // the table is left when the transaction ends and the attachment is detached.
            fbclient::Statement statement(attachment, transaction, sql);
            statement.Execute(transaction, {}, nullptr);
        }
        transaction->commit(&status);
    } catch (...) {
        transaction->rollback(&status);
        attachment->detach(&status);
        throw;
    }
    attachment->detach(&status);
}

namespace {

// Gives each test the shared test database and an open connection to it. Queries in the tests take
// the raw pointer of m_connection; being locals of the test body they are gone before the fixture
// destroys the connection.
class SqlQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_database = DbTestDatabase();
        m_connection = DatabaseFixture::Connect(m_database);
    }
    // A transaction a failed test left open ends here; the rows are put back by
    // DbTestDatabase when the next test starts.
    void TearDown() override
    {
        if (m_connection->InTransaction())
            m_connection->Rollback();
    }
    // Counts the rows of itens that match a condition, as seen by the given connection. Passing a
    // second connection shows what is committed; passing m_connection shows its own view. The
    // condition is pasted into the text, so it is meant for constants written in the tests. A
    // count(*) without grouping gives exactly one row, which is why Fields(0) is read without a
    // check for emptiness.
    int Count(TSQLConnection* connection, const QString& where)
    {
        TSQLQuery q;
        q.SetSQLConnection(connection);
        q.SQL() << QStringLiteral("select count(*) from itens where ") + where;
        q.Open();
        return q.Fields(0)->AsInteger();
    }

    QString m_database;
    std::unique_ptr<TSQLConnection> m_connection;
};

// Checks the rewriting of named parameters into the question marks the engine takes. The list of
// names has one entry per mark, in the order of the text, and is not reduced to distinct names: "a
// = :p or b = :p and c=:q" gives three marks and p, p, q.
TEST(ParseSqlParams, FindsNamesOutsideQuotesAndComments)
{
    struct Row {
        const char* name;
        const char* sql;
        const char* parsed;
        QStringList names;
    };
    // A colon counts only outside literals and comments. The doubled apostrophe in 'it''s :x' does
    // not end the literal, so :x stays text; a line comment ends at the line break, so :y after it
    // is a parameter again; and the colons of '10:30:00' give no names at all.
    const Row rows[] = {
        { "plain", "select * from t where id = :pID", "select * from t where id = ?", { "pID" } },
        { "repeated", "where a = :p or b = :p and c=:q", "where a = ? or b = ? and c=?",
            { "p", "p", "q" } },
        { "quoted_text", "where a = ':x' and b = :y", "where a = ':x' and b = ?", { "y" } },
        { "doubled_quote", "where a = 'it''s :x' and b = :y", "where a = 'it''s :x' and b = ?",
            { "y" } },
        { "line_comment", "select 1 -- :x\nfrom t where a = :y",
            "select 1 -- :x\nfrom t where a = ?", { "y" } },
        { "block_comment", "select /* :x */ :y from t", "select /* :x */ ? from t", { "y" } },
        { "time_literal", "where h = '10:30:00'", "where h = '10:30:00'", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString parsed;
        QStringList names;
        ParseSqlParams(QString::fromLatin1(row.sql), parsed, names);
        EXPECT_EQ(parsed, QString::fromLatin1(row.parsed));
        EXPECT_EQ(names, row.names);
    }
}

TEST_F(SqlQueryTest, MapsColumnTypesAsThePlatformDoes)
{
    TSQLQuery q;
    q.SetSQLConnection(m_connection.get());
    q.SQL() << QStringLiteral("select * from itens");
    q.Open();
    // The size means the length for text columns and the number of decimals for ftFMTBcd. Zero
    // marks a type whose size is not checked.
    struct Row {
        const char* field;
        TFieldType type;
        int size;
    };
    const Row rows[] = { { "ID", ftInteger, 0 }, { "DESCRICAO", ftString, 50 },
        { "CODIGO", ftFixedChar, 3 }, { "QUANT", ftFloat, 0 }, { "PRECO", ftFMTBcd, 2 },
        { "PESO", ftFMTBcd, 3 }, { "PEQUENO", ftSmallint, 0 }, { "GRANDE", ftLargeint, 0 },
        { "DATA", ftDate, 0 }, { "HORA", ftTime, 0 }, { "MOMENTO", ftTimeStamp, 0 },
        { "OBS", ftMemo, 0 }, { "FOTO", ftBlob, 0 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        TField* f = q.FieldByName(QString::fromLatin1(row.field));
        EXPECT_EQ(f->DataType(), row.type);
        if (row.size) {
            EXPECT_EQ(f->Size(), row.size);
        }
        // The select says itens in lower case, but the engine stores unquoted names in capitals,
        // and that stored name is what the origin gives.
        EXPECT_EQ(f->Origin().Table, QStringLiteral("ITENS"));
    }
    EXPECT_TRUE(q.FieldByName(QStringLiteral("ID"))->Required());
    EXPECT_EQ(q.RecordCount(), 3);
    // FieldByName raises for an unknown column; FindField, used in the next test, answers with a
    // null pointer instead.
    EXPECT_THROW(q.FieldByName(QStringLiteral("NADA")), EDatabaseError);
}

// The lookup by name answers for the columns of the opening at hand: a query closed and
// opened again with other columns (as many as before, or more) finds the new ones and
// no longer the old, whatever the case of the name and whether it comes as Latin-1 text.
TEST_F(SqlQueryTest, LookupByNameFollowsTheColumnsOfEachOpening)
{
    TSQLQuery q;
    // The object name is set because it opens the text of the error compared below, "QryTeste:
    // Field '...' not found".
    q.setObjectName(QStringLiteral("QryTeste"));
    q.SetSQLConnection(m_connection.get());
    struct Opening {
        const char* name;
        const char* sql;
        std::vector<const char*> present; // in the select's order
        std::vector<const char*> absent;
    };
    // The order of the openings matters, since one query object goes through them all. The second
    // has as many columns as the first, so a lookup refreshed only when the count changes would be
    // caught. The third gives old names to other columns: ID is now quant and CODIGO is now id.
    // ID_GRUP and ID_GRUPOS differ from ID_GRUPO by one letter less and one more, so a match on a
    // part of the name would show.
    const Opening openings[] = {
        { "two_columns", "select id, descricao from itens where id = 1", { "ID", "DESCRICAO" },
            { "CODIGO", "QUANT" } },
        { "two_others", "select codigo, quant from itens where id = 1", { "CODIGO", "QUANT" },
            { "ID", "DESCRICAO" } },
        { "aliases_over_old_names", "select quant as id, id as codigo from itens where id = 1",
            { "ID", "CODIGO" }, { "QUANT", "DESCRICAO" } },
        { "every_column", "select * from itens where id = 1",
            { "ID", "DESCRICAO", "CODIGO", "QUANT", "PRECO", "PESO", "PEQUENO", "GRANDE", "DATA",
                "HORA", "MOMENTO", "OBS", "FOTO", "INFORMA", "CANCELADO", "ID_GRUPO" },
            { "NADA", "ID_GRUP", "ID_GRUPOS" } },
        { "back_to_two", "select id, descricao from itens where id = 1", { "ID", "DESCRICAO" },
            { "CODIGO", "ID_GRUPO" } },
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        q.Close();
        // Adding to SQL() appends lines, so without clearing it the new select would follow the
        // old one.
        q.SQL().clear();
        q.SQL() << QString::fromLatin1(o.sql);
        q.Open();
        // A fatal check, because the loop below uses the field's index to read o.present and would
        // run past its end if there were more fields than names.
        ASSERT_EQ(q.FieldCount(), int(o.present.size()));
        for (int i = 0; i < q.FieldCount(); ++i) {
            const QString name = QString::fromLatin1(o.present[size_t(i)]);
            SCOPED_TRACE(name.toStdString());
            // The pointers are compared, not the values: each spelling and each text type has to
            // lead to the very field object at that position.
            EXPECT_EQ(q.FieldByName(name), q.Fields(i));
            EXPECT_EQ(q.FieldByName(name.toLower()), q.Fields(i));
            EXPECT_EQ(q.FieldByName(QLatin1String(o.present[size_t(i)])), q.Fields(i));
            // The QLatin1String only points into the temporary byte array, which lives until the
            // end of this full expression. Keeping the view in a variable would leave it pointing
            // at freed text.
            EXPECT_EQ(q.FindField(QLatin1String(name.toLower().toLatin1())), q.Fields(i));
        }
        for (const char* name : o.absent) {
            SCOPED_TRACE(name);
            EXPECT_EQ(q.FindField(QString::fromLatin1(name)), nullptr);
            EXPECT_EQ(q.FindField(QLatin1String(name)), nullptr);
            const QString expected
                = QStringLiteral("QryTeste: Field '%1' not found").arg(QString::fromLatin1(name));
            // Both overloads of FieldByName are tried, since each has to raise the same message
            // with the name as it was given.
            for (const bool latin1 : { false, true }) {
                try {
                    if (latin1)
                        q.FieldByName(QLatin1String(name));
                    else
                        q.FieldByName(QString::fromLatin1(name));
                    ADD_FAILURE() << "found a column the opening does not have";
                } catch (const EDatabaseError& e) {
                    EXPECT_EQ(e.Message(), expected);
                }
            }
        }
    }
    // The values come from the column the name gives now.
    q.Close();
    q.SQL().clear();
    // The two names are swapped by the aliases. For the row with id 2, "id" must give the price
    // 6.00 and "PRECO" must give 2; a lookup left over from the opening before would not.
    q.SQL() << QStringLiteral("select preco as id, id as preco from itens where id = 2");
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("id"))->AsFloat(), 6.0);
    EXPECT_EQ(q.FieldByName(QLatin1String("PRECO"))->AsInteger(), 2);
}

TEST_F(SqlQueryTest, ValuesRoundTripExactly)
{
    TSQLQuery ins;
    ins.SetSQLConnection(m_connection.get());
    // INFORMA and CANCELADO are left out of the column list on purpose for the checks at the end:
    // the first then reads as null and the second as its default 'N'.
    ins.SQL() << QStringLiteral(
        "insert into itens (id, descricao, codigo, quant, preco, peso, pequeno, grande,")
              << QStringLiteral(" data, hora, momento, obs, foto)")
              << QStringLiteral(
                     "values (:pID, :pDesc, :pCod, :pQuant, :pPreco, :pPeso, :pPeq, :pGrande,")
              << QStringLiteral(" :pData, :pHora, :pMomento, :pObs, :pFoto)");
    ins.ParamByName(QStringLiteral("pID"))->SetAsInteger(100);
    // The text has accented letters and an en dash, which WIN1252 has and Latin-1 lacks, so a
    // conversion through Latin-1 would lose it. The quotes in "x' or '1'='1" show that a parameter
    // travels as a value and is never read as SQL.
    ins.ParamByName(QStringLiteral("pDesc"))
        ->SetAsString(QStringLiteral("AÇÃO é ü – x' or '1'='1"));
    ins.ParamByName(QStringLiteral("pCod"))->SetAsString(QStringLiteral("AB"));
    ins.ParamByName(QStringLiteral("pQuant"))->SetAsFloat(0.1);
    // Exact decimals are held as a whole number and a scale: 9999999999999.99 comes back below as
    // 999999999999999 with scale 2, and 123456789012.345 as 123456789012345 with scale 3.
    ins.ParamByName(QStringLiteral("pPreco"))->SetAsBcd(TBcd::Parse(u"9999999999999.99"));
    ins.ParamByName(QStringLiteral("pPeso"))->SetAsBcd(TBcd::Parse(u"123456789012.345"));
    ins.ParamByName(QStringLiteral("pPeq"))->SetAsInteger(-7);
    // Too large for a double to hold exactly: passing through one would round it to
    // 9000000000000000000 and lose the final 1.
    ins.ParamByName(QStringLiteral("pGrande"))->SetAsLargeInt(9000000000000000001LL);
    ins.ParamByName(QStringLiteral("pData"))->SetAsDate(EncodeDate(2024, 2, 29));
    ins.ParamByName(QStringLiteral("pHora"))->SetAsTime(EncodeTime(23, 59, 58, 0));
    // Noon on the day before 30 December 1899, the zero day of the Delphi date convention. Before
    // that day the day number is negative while the time of day still counts forwards, so a plain
    // sum of the two would give another moment.
    ins.ParamByName(QStringLiteral("pMomento"))
        ->SetAsDateTime(TDateTime::FromDateTime(QDate(1899, 12, 29), QTime(12, 0)));
    ins.ParamByName(QStringLiteral("pObs"))->SetAsMemo(QStringLiteral("linha 1\nlinha 2 çã"));
    // The length is given because the first byte is zero; without it the array would be built as a
    // C string and come out empty.
    ins.ParamByName(QStringLiteral("pFoto"))->SetAsBlob(QByteArray("\x00\x01\xff", 3));
    // ExecSQL returns the number of rows affected, here the one inserted.
    EXPECT_EQ(ins.ExecSQL(), 1);

    TSQLQuery q;
    q.SetSQLConnection(m_connection.get());
    q.SQL() << QStringLiteral("select * from itens where id = :pID");
    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(100);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
        QStringLiteral("AÇÃO é ü – x' or '1'='1"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO"))->AsString(),
        QStringLiteral("AB ")); // CHAR keeps its blanks
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("QUANT"))->AsFloat(), 0.1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO"))->AsBcd(), TBcd(999999999999999, 2));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PESO"))->AsBcd(), TBcd(123456789012345, 3));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PEQUENO"))->AsInteger(), -7);
    EXPECT_EQ(q.FieldByName(QStringLiteral("GRANDE"))->AsLargeInt(), 9000000000000000001LL);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATA"))->AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(q.FieldByName(QStringLiteral("HORA"))->AsDateTime().ToQTime(), QTime(23, 59, 58));
    EXPECT_EQ(q.FieldByName(QStringLiteral("MOMENTO"))->AsDateTime().ToQDateTime(),
        QDateTime(QDate(1899, 12, 29), QTime(12, 0)));
    EXPECT_EQ(
        q.FieldByName(QStringLiteral("OBS"))->AsString(), QStringLiteral("linha 1\nlinha 2 çã"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("FOTO"))->Value().toByteArray(),
        QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("INFORMA"))->IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("CANCELADO"))->AsString(), QStringLiteral("N"));
}

// A name used in several places is one parameter to the caller, although ParseSqlParams lists it
// once per place. Setting it once has to fill every mark.
TEST_F(SqlQueryTest, RepeatedNamesFeedEveryPlace)
{
    TSQLQuery q;
    q.SetSQLConnection(m_connection.get());
    q.SQL() << QStringLiteral(
        "select id from itens where id = :pID or (id > :pID and descricao = :pDesc)")
            << QStringLiteral("order by id");
    // Three marks in the text, two distinct names: pID stands twice.
    ASSERT_EQ(q.Params()->Count(), 2);
    // Written "pid" while the text says ":pID": the lookup of parameters ignores case.
    q.ParamByName(QStringLiteral("pid"))->SetAsInteger(1);
    q.ParamByName(QStringLiteral("pDesc"))->SetAsString(QStringLiteral("FEIJOADA"));
    q.Open();
    std::vector<int> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids.push_back(q.Fields(0)->AsInteger());
    // With pID = 1 the first condition takes row 1, and the second takes the later rows described
    // as FEIJOADA, which is row 3 only.
    EXPECT_EQ(ids, (std::vector<int> { 1, 3 }));

    // Changing the text keeps the values of the names that stay.
    q.Close();
    q.SQL().clear();
    q.SQL() << QStringLiteral("select id from itens where descricao = :pDesc");
    // pID is gone with the old text, while pDesc still holds FEIJOADA. That is why the query opens
    // without setting it again and finds row 3.
    EXPECT_EQ(q.Params()->Count(), 1);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 3);
}

TEST_F(SqlQueryTest, RefusesUnsetAndUnknownParameters)
{
    TSQLQuery q;
    q.SetSQLConnection(m_connection.get());
    q.SQL() << QStringLiteral("select id from itens where id = :pID");
    // A parameter that was never given a value stops the opening, and the query must stay closed
    // after it.
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(q.ParamByName(QStringLiteral("pOutro")), EDatabaseError);
    // Clear counts as giving a value, namely null. The query then opens, and since "id = null" is
    // true for no row, the result is empty and already at its end.
    q.ParamByName(QStringLiteral("pID"))->Clear();
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
}

TEST_F(SqlQueryTest, GeneratorAdvancesOnEveryRead)
{
    // Each call builds a new query and opens it once, so one call advances the generator by
    // exactly one step.
    auto next = [&]() {
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        q.SQL() << QStringLiteral("SELECT GEN_ID(ITENS_ID,1) FROM RDB$DATABASE");
        q.Open();
        return q.Fields(0)->AsInteger();
    };
    // The later values are compared with this first one, so the test does not depend on where the
    // generator stood when it began.
    const int first = next();
    EXPECT_EQ(next(), first + 1);
    m_connection->StartTransaction();
    EXPECT_EQ(next(), first + 2);
    m_connection->Rollback(); // generators are outside transactions
    EXPECT_EQ(next(), first + 3);
}

TEST_F(SqlQueryTest, StatementsOutsideATransactionCommitAtOnce)
{
    // A second connection sees only what is committed, so finding row 200 through it proves that
    // ExecuteDirect committed without being told to.
    auto other = DatabaseFixture::Connect(m_database);
    m_connection->ExecuteDirect(
        QStringLiteral("insert into itens (id, descricao) values (200, 'X')"));
    EXPECT_EQ(Count(other.get(), QStringLiteral("id = 200")), 1);
    // The same insert without descricao is refused. The failed statement must not leave its own
    // transaction open behind it.
    EXPECT_THROW(m_connection->ExecuteDirect(QStringLiteral("insert into itens (id) values (201)")),
        EDatabaseError);
    EXPECT_FALSE(m_connection->InTransaction());
}

// Only the outermost Commit writes. A second connection does the counting, because m_connection
// would see its own uncommitted rows and could not tell the two stages apart.
TEST_F(SqlQueryTest, NestedTransactionsJoinTheOuterOne)
{
    auto other = DatabaseFixture::Connect(m_database);
    m_connection->StartTransaction();
    m_connection->ExecuteDirect(
        QStringLiteral("insert into itens (id, descricao) values (300, 'A')"));
    m_connection->StartTransaction();
    EXPECT_EQ(m_connection->TransactionDepth(), 2);
    m_connection->ExecuteDirect(
        QStringLiteral("insert into itens (id, descricao) values (301, 'B')"));
    m_connection->Commit(); // inner: nothing committed yet
    EXPECT_EQ(Count(other.get(), QStringLiteral("id in (300, 301)")), 0);
    m_connection->Commit();
    EXPECT_EQ(Count(other.get(), QStringLiteral("id in (300, 301)")), 2);

    // An inner rollback undoes the whole transaction; the outer commit reports it.
    m_connection->StartTransaction();
    m_connection->ExecuteDirect(
        QStringLiteral("insert into itens (id, descricao) values (302, 'C')"));
    m_connection->StartTransaction();
    m_connection->Rollback();
    // After the inner rollback the outer level is still open in name, but its work is gone. A
    // statement run here is refused; otherwise row 303 could be stored without row 302, which
    // belongs to the same transaction.
    EXPECT_THROW(m_connection->ExecuteDirect(
                     QStringLiteral("insert into itens (id, descricao) values (303, 'D')")),
        EDatabaseError);
    // The outer Commit raises, so the caller learns that nothing was stored, and it also closes
    // the level: InTransaction is false afterwards and the next statement commits by itself.
    EXPECT_THROW(m_connection->Commit(), EDatabaseError);
    EXPECT_FALSE(m_connection->InTransaction());
    EXPECT_EQ(Count(other.get(), QStringLiteral("id in (302, 303)")), 0);
    // The connection is usable again.
    m_connection->ExecuteDirect(
        QStringLiteral("insert into itens (id, descricao) values (304, 'E')"));
    EXPECT_EQ(Count(other.get(), QStringLiteral("id = 304")), 1);
}

// Statements run again are prepared once and kept; each run must still read what
// was written since, and a change of metadata on their table must not be refused as
// "in use" once they are let go.
class KeptStatementsTest : public SqlQueryTest {
protected:
    // The base SetUp comes first because it creates m_connection. "recreate" replaces a table left
    // by an earlier test, and creating and filling are separate calls because the engine needs the
    // new table committed before rows can go into it.
    void SetUp() override
    {
        SqlQueryTest::SetUp();
        m_connection->ExecuteDirect(QStringLiteral(
            "recreate table temporaria (id integer not null primary key, nome varchar(20))"));
        m_connection->ExecuteDirect(QStringLiteral("insert into temporaria values (1, 'UM')"));
    }
    QString Nome(int id)
    {
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        q.SQL() << QStringLiteral("select nome from temporaria where id = :pID");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
    }
    // "update or insert" without a matching clause goes by the primary key: an id already there is
    // updated, another is inserted. The text is the same for both cases, so they can share one
    // kept statement.
    void Grava(int id, const char* texto)
    {
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        q.SQL() << QStringLiteral(
            "update or insert into temporaria (id, nome) values (:pID, :pNome)");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("pNome"))->SetAsString(QString::fromLatin1(texto));
        q.ExecSQL();
    }
    // Another connection changes the table: refused while this one holds it.
    void AlteraPorOutraConexao(const char* ddl)
    {
        auto other = DatabaseFixture::Connect(m_database);
        other->ExecuteDirect(QString::fromLatin1(ddl));
        other->Close();
    }
};

TEST_F(KeptStatementsTest, LastTheTransactionAndSeeEveryChange)
{
    // Everything up to the Commit runs in one transaction, so the second reading of row 1 goes
    // through a statement already used and must still show the change made in between.
    m_connection->StartTransaction();
    EXPECT_EQ(Nome(1), QStringLiteral("UM"));
    Grava(1, "UM MUDADO");
    Grava(2, "DOIS");
    EXPECT_EQ(Nome(1), QStringLiteral("UM MUDADO"));
    EXPECT_EQ(Nome(2), QStringLiteral("DOIS"));
    // Changed by the same connection after the table's statements ran.
    EXPECT_NO_THROW(
        m_connection->ExecuteDirect(QStringLiteral("alter table temporaria add extra integer")));
    // The statement names its columns, so the column just added does not affect it and stays null
    // in the new row.
    Grava(3, "TRES");
    EXPECT_NO_THROW(m_connection->Commit());

    // The commit has to let the kept statements go. If one were still held, this drop from another
    // connection would be refused as in use.
    EXPECT_NO_THROW(AlteraPorOutraConexao("drop table temporaria"));
}

TEST_F(KeptStatementsTest, LastAcrossTransactionsWhileAScopeKeepsThem)
{
    // A scope that ends inside a transaction leaves them to the transaction's end.
    m_connection->StartTransaction();
    {
        // The scope lasts as long as this object, so it needs a name: an unnamed temporary would
        // end on the same line and keep nothing.
        const TSQLConnection::TKeepPrepared manter(m_connection.get());
        EXPECT_EQ(Nome(1), QStringLiteral("UM"));
    }
    m_connection->Commit();

    {
        const TSQLConnection::TKeepPrepared manter(m_connection.get());
        EXPECT_EQ(Nome(1), QStringLiteral("UM")); // a transaction of its own
        // A rollback inside the scope must undo the data without spoiling the kept statements: the
        // next Nome reads UM again, not the rolled back text.
        m_connection->StartTransaction();
        Grava(1, "UM MUDADO");
        m_connection->Rollback();
        EXPECT_EQ(Nome(1), QStringLiteral("UM"));
        Grava(2, "DOIS");
        EXPECT_EQ(Nome(2), QStringLiteral("DOIS"));
        // Another terminal's change in between is seen.
        ExecuteNoWait(
            m_database, QStringLiteral("update temporaria set nome = 'OUTRO' where id = 1"));
        // The kept statement reads in a new transaction, so it sees the row committed by the other
        // attachment a moment before.
        EXPECT_EQ(Nome(1), QStringLiteral("OUTRO"));
    }
    // Placed after the block because the table is free only once the scope has ended outside a
    // transaction.
    EXPECT_NO_THROW(AlteraPorOutraConexao("drop table temporaria"));
}

// Reading row by row: a year's rows go through one at a time, in order, and a read
// that ends early (stopped, or raised by the reader or the engine) leaves the cursor
// closed and the transaction as it was.
class RowByRowTest : public SqlQueryTest {
protected:
    // Adds 2000 rows, ids 1000 to 2999, in one statement on the engine's side. Even ids have no
    // price, and only multiples of three have a code: 1500 gets null and 'ABC', 1501 gets 15.01
    // and null.
    void SetUp() override
    {
        SqlQueryTest::SetUp();
        // More rows than the engine sends in one batch, with nulls among them.
        m_connection->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1000; begin "
            "while (i < 3000) do begin "
            "insert into itens (id, descricao, preco, codigo) values (:i, 'ITEM ' || :i, "
            "iif(mod(:i, 2) = 0, null, :i / 100.00), iif(mod(:i, 3) = 0, 'ABC', null)); "
            "i = i + 1; end end"));
    }
    // The query of the tests: items from `from` on, by id.
    void Consulta(TSQLQuery& q, int from)
    {
        // Only prepares the query for the caller, who chooses how to read it: Open, ForEachRow or
        // FetchEach. Called on two queries it gives both the same text, on which the test of
        // nested reading depends.
        q.SetSQLConnection(m_connection.get());
        q.SQL() << QStringLiteral("select id, descricao, preco, codigo from itens")
                << QStringLiteral("where id >= :pDe order by id");
        q.ParamByName(QStringLiteral("pDe"))->SetAsInteger(from);
    }
    // What each read saw: "id|descricao|preco|codigo" with "null" for a null.
    using Linhas = std::vector<QString>;
    // Works on whatever row the query stands at. The price comes through AsString, with a decimal
    // comma.
    static QString Linha(const TSQLQuery& q)
    {
        QStringList parts;
        for (int i = 0; i < q.FieldCount(); ++i)
            parts << (q.Fields(i)->IsNull() ? QStringLiteral("null") : q.Fields(i)->AsString());
        return parts.join(u'|');
    }
};

TEST_F(RowByRowTest, HandsEveryRowInOrderWithItsNulls)
{
    // Worked from the rows SetUp writes: odd ids carry a price of id / 100, ids that are
    // multiples of three a code.
    auto esperada = [](int id) {
        // The marker %1 stands twice and the first arg fills both. The price is formatted with two
        // decimals and its point turned into a comma to match AsString: 1501 gives "15,01".
        return QStringLiteral("%1|ITEM %1|%2|%3")
            .arg(id)
            .arg(id % 2 ? QString::number(id / 100.0, 'f', 2).replace(u'.', u',')
                        : QStringLiteral("null"))
            .arg(id % 3 == 0 ? QStringLiteral("ABC") : QStringLiteral("null"));
    };
    Linhas expected;
    for (int id = 1500; id < 3000; ++id)
        expected.push_back(esperada(id));
    // Two lines written by hand pin down the helper itself, so that a mistake in it cannot pass by
    // agreeing with the same mistake in the reading.
    ASSERT_EQ(expected.front(), QStringLiteral("1500|ITEM 1500|null|ABC"));
    ASSERT_EQ(expected[1], QStringLiteral("1501|ITEM 1501|15,01|null"));

    {
        SCOPED_TRACE("the query as the row");
        TSQLQuery q;
        Consulta(q, 1500);
        Linhas seen;
        // Inside the callback the query itself is the current row: it is active and holds a single
        // record, not the 1500 read in all. Returning true asks for the next row, and the result
        // is the number of rows handed over, ids 1500 to 2999.
        const qint64 count = q.ForEachRow([&]() {
            EXPECT_TRUE(q.Active());
            EXPECT_EQ(q.RecordCount(), 1);
            seen.push_back(Linha(q));
            return true;
        });
        EXPECT_EQ(count, 1500);
        EXPECT_EQ(seen, expected);
        EXPECT_FALSE(q.Active());
    }
    {
        SCOPED_TRACE("fields declared before the read");
        TSQLQuery q;
        Consulta(q, 1500);
        // Fields made before the read must be filled from each row just like those the opening
        // creates, in the same order and with the same text.
        q.AddField(QStringLiteral("ID"), ftInteger);
        q.AddField(QStringLiteral("DESCRICAO"), ftString, 50);
        q.AddField(QStringLiteral("PRECO"), ftFMTBcd, 2);
        q.AddField(QStringLiteral("CODIGO"), ftFixedChar, 3);
        Linhas seen;
        q.ForEachRow([&]() {
            seen.push_back(Linha(q));
            return true;
        });
        EXPECT_EQ(seen, expected);
    }
    {
        SCOPED_TRACE("the columns and the values");
        TSQLQuery q;
        Consulta(q, 1500);
        Linhas seen;
        // This form hands over the column definitions and the raw values without field objects. A
        // null is std::monostate, so columns that may be null are tested first; std::get on the
        // wrong alternative would throw.
        q.FetchEach([&](const std::vector<TFieldDef>& defs, std::vector<TFieldValue>& values) {
            EXPECT_EQ(defs.size(), 4u);
            EXPECT_EQ(defs[2].Name, QStringLiteral("PRECO"));
            EXPECT_EQ(defs[2].DataType, ftFMTBcd);
            const auto* preco = std::get_if<TBcd>(&values[2]);
            seen.push_back(QStringLiteral("%1|%2|%3|%4")
                               .arg(std::get<qint64>(values[0]))
                               .arg(std::get<QString>(values[1]))
                               .arg(preco ? preco->ToString() : QStringLiteral("null"))
                               .arg(std::holds_alternative<std::monostate>(values[3])
                                       ? QStringLiteral("null")
                                       : std::get<QString>(values[3])));
            return true;
        });
        // Here the price keeps its point, as TBcd::ToString writes it, so the lines cannot be
        // compared with expected as a whole. The count and three rows are checked instead; 2999 is
        // odd and no multiple of three, hence 29.99 and null.
        ASSERT_EQ(seen.size(), expected.size());
        EXPECT_EQ(seen[0], QStringLiteral("1500|ITEM 1500|null|ABC"));
        EXPECT_EQ(seen[1], QStringLiteral("1501|ITEM 1501|15.01|null"));
        EXPECT_EQ(seen.back(), QStringLiteral("2999|ITEM 2999|29.99|null"));
    }
    {
        SCOPED_TRACE("no rows");
        TSQLQuery q;
        // The highest id is 2999, so nothing matches: the callback must not run and the count is
        // 0.
        Consulta(q, 5000);
        EXPECT_EQ(q.ForEachRow([]() {
            ADD_FAILURE() << "a row of an empty read";
            return true;
        }),
            0);
    }
}

TEST_F(RowByRowTest, StoppingEarlyLeavesTheStatementReadyToRunAgain)
{
    m_connection->StartTransaction();
    TSQLQuery q;
    Consulta(q, 1000);
    Linhas seen;
    // On the third row the list reaches 3, "3 < 3" is false and the read stops. The row on which
    // the reader stops is counted, so the result is 3 and not 2.
    EXPECT_EQ(q.ForEachRow([&]() {
        seen.push_back(q.FieldByName(QStringLiteral("ID"))->AsString());
        return seen.size() < 3;
    }),
        3);
    EXPECT_EQ(
        seen, (Linhas { QStringLiteral("1000"), QStringLiteral("1001"), QStringLiteral("1002") }));
    EXPECT_FALSE(q.Active());
    // The kept statement opens again in the same transaction, and Open reads it whole.
    q.Open();
    // All ids from 1000 to 2999. A cursor left open by the stopped read, or a position kept from
    // it, would show here as an error or a smaller count.
    EXPECT_EQ(q.RecordCount(), 2000);
    q.Close();
    m_connection->Commit();
}

TEST_F(RowByRowTest, AFailingReadClosesItsCursorAndLeavesTheTransactionUsable)
{
    struct Row {
        const char* name;
        const char* sql; // fails on the third row, after two were read
        bool readerRaises;
    };
    // Both cases fail at id 1002, one in the callback and one in the engine: 1 / (id - 1002)
    // divides by zero there, after -2 and -1 gave valid rows. The two rows before it must be
    // delivered even though the engine may work ahead of the reader.
    const Row rows[] = {
        { "reader_raises", "select id from itens where id >= :pDe order by id", true },
        { "engine_raises", "select id, 1 / (id - 1002) from itens where id >= :pDe order by id",
            false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto other = DatabaseFixture::Connect(m_database);
        m_connection->StartTransaction();
        m_connection->ExecuteDirect(
            QStringLiteral("insert into itens (id, descricao) values (5000, 'NOVO')"));
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        q.SQL() << QString::fromLatin1(row.sql);
        q.ParamByName(QStringLiteral("pDe"))->SetAsInteger(1000);
        int read = 0;
        EXPECT_THROW(q.ForEachRow([&]() {
            // The check comes before the increment, so read counts only finished rows and stays at
            // 2 when the third raises.
            if (row.readerRaises && read == 2)
                throw EDatabaseError(QStringLiteral("leitor"));
            ++read;
            return true;
        }),
            EDatabaseError);
        EXPECT_EQ(read, 2);
        EXPECT_FALSE(q.Active());
        EXPECT_TRUE(m_connection->InTransaction());
        // The same statement opens again, the transaction still writes and commits whole.
        read = 0;
        // Starting at 2999 avoids the division by zero in the second case, so the same text now
        // runs to its end. Row 5000 is found because the transaction still holds the insert made
        // before the failure.
        q.ParamByName(QStringLiteral("pDe"))->SetAsInteger(2999);
        q.ForEachRow([&]() {
            ++read;
            return true;
        });
        EXPECT_EQ(read, 2); // 2999 and 5000
        m_connection->ExecuteDirect(
            QStringLiteral("insert into itens (id, descricao) values (5001, 'OUTRO')"));
        m_connection->Commit();
        // Both rows arrive, the one written before the failed read and the one written after it:
        // the failure undid nothing and ended nothing.
        EXPECT_EQ(Count(other.get(), QStringLiteral("id in (5000, 5001)")), 2);
        // Lets the next case insert 5000 afresh and find two rows from 2999 on; the count of 2000
        // at the end of the test needs it too.
        m_connection->ExecuteDirect(QStringLiteral("delete from itens where id >= 5000"));
    }

    // Outside a transaction the read's own transaction is rolled back and ended.
    TSQLQuery q;
    Consulta(q, 1000);
    // The return type is spelled out because a body that only throws would be deduced as returning
    // void, not the bool the reader must give.
    EXPECT_THROW(q.ForEachRow([]() -> bool { throw EDatabaseError(QStringLiteral("leitor")); }),
        EDatabaseError);
    EXPECT_FALSE(m_connection->InTransaction());
    EXPECT_EQ(Count(m_connection.get(), QStringLiteral("id >= 1000")), 2000);
}

TEST_F(RowByRowTest, TheSameQueryRunsAgainInsideItsOwnRows)
{
    // A reader that looks up each row's neighbour with the same text.
    TSQLQuery q, vizinho;
    Consulta(q, 2990);
    // The 0 is only a first value; the callback sets the parameter anew before each opening.
    Consulta(vizinho, 0);
    Linhas seen;
    q.ForEachRow([&]() {
        vizinho.ParamByName(QStringLiteral("pDe"))
            ->SetAsInteger(q.FieldByName(QStringLiteral("ID"))->AsInteger() + 1);
        // Opens the same text while q is still in the middle of its rows. The two must not share
        // one cursor, or this opening would end or move the outer read.
        vizinho.Open();
        seen.push_back(vizinho.IsEmpty() ? QStringLiteral("fim") : vizinho.Fields(0)->AsString());
        vizinho.Close();
        return true;
    });
    // Ten rows, 2990 to 2999, give ten answers, each the id plus one. For 2999 the inner query
    // starts at 3000 and finds nothing, hence "fim".
    EXPECT_EQ(seen,
        (Linhas { QStringLiteral("2991"), QStringLiteral("2992"), QStringLiteral("2993"),
            QStringLiteral("2994"), QStringLiteral("2995"), QStringLiteral("2996"),
            QStringLiteral("2997"), QStringLiteral("2998"), QStringLiteral("2999"),
            QStringLiteral("fim") }));
}

// A reader kept for the run is prepared once for the connection: it outlasts every
// transaction, still sees what others commit, and goes with the connection or with a
// change of metadata made through it.
TEST_F(KeptStatementsTest, KeptForTheRunLastUntilTheConnectionCloses)
{
    // A new query object on each call, all asking for the statement to be kept for the run. If the
    // ids below stay the same, the statement belongs to the connection.
    const auto nome = [&] {
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        q.KeepPreparedForTheRun();
        q.SQL() << QStringLiteral("select nome from temporaria where id = 1");
        q.Open();
        return q.Fields(0)->AsString();
    };
    // The prepared statements of this connection that read the table, by their ids.
    const auto preparados = [&] {
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        // The searched text is written in two pieces joined by ||, so this query does not contain
        // "from temporaria where" itself and does not count its own statement. The engine's
        // monitoring tables are fixed at their first reading in a transaction, so the lambda is
        // called only outside one, where each opening gets a new picture.
        q.SQL() << QStringLiteral("select s.mon$statement_id from mon$statements s")
                << QStringLiteral("where s.mon$attachment_id = current_connection")
                << QStringLiteral("and s.mon$sql_text containing 'from temporaria' || ' where'");
        q.Open();
        QList<qint64> ids;
        for (; !q.Eof(); q.Next())
            ids << q.Fields(0)->AsLargeInt();
        return ids;
    };
    EXPECT_TRUE(preparados().isEmpty());
    EXPECT_EQ(nome(), QStringLiteral("UM"));
    const QList<qint64> primeiro = preparados();
    ASSERT_EQ(primeiro.size(), 1);

    ExecuteNoWait(m_database, QStringLiteral("update temporaria set nome = 'OUTRO' where id = 1"));
    EXPECT_EQ(nome(), QStringLiteral("OUTRO"));
    m_connection->StartTransaction();
    EXPECT_EQ(nome(), QStringLiteral("OUTRO"));
    m_connection->Rollback();
    // The same id after a commit from outside, a transaction and a rollback: the statement was
    // kept, not released and prepared again.
    EXPECT_EQ(preparados(), primeiro);

    // A change of metadata through this connection lets it go first.
    EXPECT_NO_THROW(
        m_connection->ExecuteDirect(QStringLiteral("alter table temporaria add extra integer")));
    EXPECT_TRUE(preparados().isEmpty());
    EXPECT_EQ(nome(), QStringLiteral("OUTRO"));
    // The next use after the change of metadata prepares the statement again, and it is kept once
    // more.
    EXPECT_EQ(preparados().size(), 1);

    // Closing the connection lets the table go: another one may drop it at once.
    m_connection->Close();
    // Runs without waiting, so a hold left on the table by the closed connection would be reported
    // at once.
    EXPECT_NO_THROW(ExecuteNoWait(m_database, QStringLiteral("drop table temporaria")));
}

TEST_F(SqlQueryTest, ReportsTheEnginesMessage)
{
    TSQLConnection bad;
    bad.SetParam(
        QStringLiteral("Database"), DatabaseFixture::TempDir() + QStringLiteral("/NADA.GDB"));
    bad.SetParam(QStringLiteral("User_Name"), DatabaseFixture::kUser);
    bad.SetParam(QStringLiteral("Password"), DatabaseFixture::kPassword);
    try {
        bad.Open();
        // FAIL records the failure and leaves the test function, so the check of Connected below
        // runs only after a refused opening.
        FAIL() << "opened a missing database";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(bad.Connected());
}

// An I/O error names the file; with a long name the text is longer than a first try
// at formatting it. The whole message comes out, the reason on its last lines included,
// and nothing past it.
TEST(StatusText, LongMessagesComeOutWholeAndEndWhereTheyEnd)
{
    // The length counts the letters added after "/tmp/": 100 gives a name of 105 characters, and
    // the fixed text of the message comes on top. The lengths lie on both sides of 2048 and far
    // above it.
    const struct {
        const char* name;
        int length;
    } cases[] = {
        { "short", 100 },
        { "just_under_the_first_buffer", 1950 },
        { "filling_the_first_buffer", 2048 },
        { "long_path", 5000 },
        { "very_long_path", 60000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = QByteArray("/tmp/") + QByteArray(c.length, 'a');
        // A status vector is a run of tags and values closed by isc_arg_end. Each isc_arg_gds
        // starts a message and the isc_arg_string entries after it fill its places, here the
        // operation and the file. Strings travel as bare pointers, so file has to stay alive while
        // the vector is in use.
        const ISC_STATUS vector[]
            = { isc_arg_gds, isc_io_error, isc_arg_string, reinterpret_cast<ISC_STATUS>("open"),
                  isc_arg_string, reinterpret_cast<ISC_STATUS>(file.constData()), isc_arg_gds,
                  isc_io_open_err, isc_arg_unix, ENOENT, isc_arg_end };
        IStatus* status = fbclient::Master()->getStatus();
        status->setErrors(vector);
        const QString text = fbclient::StatusText(status);
        // The status belongs to the caller and is released by hand, after its text has been taken
        // into a QString of its own.
        status->dispose();
        // Whole equality catches both a cut message and anything left after its end. The last line
        // is taken from strerror, since its wording depends on the platform.
        EXPECT_EQ(text,
            QStringLiteral("I/O error during \"open\" operation for file \"")
                + QString::fromLatin1(file)
                + QStringLiteral("\"\n-Error while trying to open file\n-")
                + QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
}

TEST(StatusText, OpeningADatabaseUnderALongPathReportsThePathAndTheReason)
{
    QString path = DatabaseFixture::TempDir() + QStringLiteral("/nada");
    // Grows by six characters a turn until the path has at least 5000, with short folder names,
    // none of which exists.
    while (path.size() < 5000)
        path += QStringLiteral("/pasta");
    path += QStringLiteral("/DADOS.GDB");
    TSQLConnection bad;
    bad.SetParam(QStringLiteral("Database"), path);
    bad.SetParam(QStringLiteral("User_Name"), DatabaseFixture::kUser);
    bad.SetParam(QStringLiteral("Password"), DatabaseFixture::kPassword);
    try {
        bad.Open();
        FAIL() << "opened a database that does not exist";
    } catch (const EDatabaseError& e) {
        const QString prefix = QStringLiteral("I/O error during \"open\" operation for file \"")
            + path + QStringLiteral("\"\n-");
        EXPECT_TRUE(e.Message().startsWith(prefix)) << e.Message().right(300).toStdString();
        // The reason follows on lines of its own, in plain text.
        const QStringList reason = e.Message().mid(prefix.size() - 1).split(u'\n');
        EXPECT_GE(reason.size(), 2) << e.Message().right(300).toStdString();
        for (const QString& line : reason) {
            // The wording of the reason is left open, as it comes from the system; only its form
            // is checked. Characters that cannot be printed would point to bytes read from beyond
            // the message.
            EXPECT_TRUE(line.startsWith(u'-')) << line.toStdString();
            for (QChar ch : line)
                EXPECT_TRUE(ch.isPrint()) << line.toStdString();
        }
    }
}

} // namespace
