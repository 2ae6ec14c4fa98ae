// Connection and query against a real embedded database: parameters by name, the
// column type mapping, exact decimals, text in WIN1252, generators, transactions.
#include "DbTestTables.h"
#include "db/SqlExpr.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace Firebird;

void ExecuteNoWait(const QString& database, const QString& sql)
{
    IAttachment* attachment
        = fbclient::Attach(database, DatabaseFixture::kUser, DatabaseFixture::kPassword);
    fbclient::Status status;
    IXpbBuilder* tpb = fbclient::Master()->getUtilInterface()->getXpbBuilder(
        &status, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, isc_tpb_nowait);
    tpb->insertTag(&status, isc_tpb_write);
    ITransaction* transaction = attachment->startTransaction(
        &status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    tpb->dispose();
    try {
        {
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

TEST(ParseSqlParams, FindsNamesOutsideQuotesAndComments)
{
    struct Row {
        const char* name;
        const char* sql;
        const char* parsed;
        QStringList names;
    };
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
        EXPECT_EQ(f->Origin().Table, QStringLiteral("ITENS"));
    }
    EXPECT_TRUE(q.FieldByName(QStringLiteral("ID"))->Required());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_THROW(q.FieldByName(QStringLiteral("NADA")), EDatabaseError);
}

TEST_F(SqlQueryTest, ValuesRoundTripExactly)
{
    TSQLQuery ins;
    ins.SetSQLConnection(m_connection.get());
    ins.SQL() << QStringLiteral(
        "insert into itens (id, descricao, codigo, quant, preco, peso, pequeno, grande,")
              << QStringLiteral(" data, hora, momento, obs, foto)")
              << QStringLiteral(
                     "values (:pID, :pDesc, :pCod, :pQuant, :pPreco, :pPeso, :pPeq, :pGrande,")
              << QStringLiteral(" :pData, :pHora, :pMomento, :pObs, :pFoto)");
    ins.ParamByName(QStringLiteral("pID"))->SetAsInteger(100);
    ins.ParamByName(QStringLiteral("pDesc"))
        ->SetAsString(QStringLiteral("AÇÃO é ü – x' or '1'='1"));
    ins.ParamByName(QStringLiteral("pCod"))->SetAsString(QStringLiteral("AB"));
    ins.ParamByName(QStringLiteral("pQuant"))->SetAsFloat(0.1);
    ins.ParamByName(QStringLiteral("pPreco"))->SetAsBcd(TBcd::Parse(u"9999999999999.99"));
    ins.ParamByName(QStringLiteral("pPeso"))->SetAsBcd(TBcd::Parse(u"123456789012.345"));
    ins.ParamByName(QStringLiteral("pPeq"))->SetAsInteger(-7);
    ins.ParamByName(QStringLiteral("pGrande"))->SetAsLargeInt(9000000000000000001LL);
    ins.ParamByName(QStringLiteral("pData"))->SetAsDate(EncodeDate(2024, 2, 29));
    ins.ParamByName(QStringLiteral("pHora"))->SetAsTime(EncodeTime(23, 59, 58, 0));
    ins.ParamByName(QStringLiteral("pMomento"))
        ->SetAsDateTime(TDateTime::FromDateTime(QDate(1899, 12, 29), QTime(12, 0)));
    ins.ParamByName(QStringLiteral("pObs"))->SetAsMemo(QStringLiteral("linha 1\nlinha 2 çã"));
    ins.ParamByName(QStringLiteral("pFoto"))->SetAsBlob(QByteArray("\x00\x01\xff", 3));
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

TEST_F(SqlQueryTest, RepeatedNamesFeedEveryPlace)
{
    TSQLQuery q;
    q.SetSQLConnection(m_connection.get());
    q.SQL() << QStringLiteral(
        "select id from itens where id = :pID or (id > :pID and descricao = :pDesc)")
            << QStringLiteral("order by id");
    ASSERT_EQ(q.Params()->Count(), 2);
    q.ParamByName(QStringLiteral("pid"))->SetAsInteger(1);
    q.ParamByName(QStringLiteral("pDesc"))->SetAsString(QStringLiteral("FEIJOADA"));
    q.Open();
    std::vector<int> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids.push_back(q.Fields(0)->AsInteger());
    EXPECT_EQ(ids, (std::vector<int> { 1, 3 }));

    // Changing the text keeps the values of the names that stay.
    q.Close();
    q.SQL().clear();
    q.SQL() << QStringLiteral("select id from itens where descricao = :pDesc");
    EXPECT_EQ(q.Params()->Count(), 1);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 3);
}

TEST_F(SqlQueryTest, RefusesUnsetAndUnknownParameters)
{
    TSQLQuery q;
    q.SetSQLConnection(m_connection.get());
    q.SQL() << QStringLiteral("select id from itens where id = :pID");
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(q.ParamByName(QStringLiteral("pOutro")), EDatabaseError);
    q.ParamByName(QStringLiteral("pID"))->Clear();
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
}

TEST_F(SqlQueryTest, GeneratorAdvancesOnEveryRead)
{
    auto next = [&]() {
        TSQLQuery q;
        q.SetSQLConnection(m_connection.get());
        q.SQL() << QStringLiteral("SELECT GEN_ID(ITENS_ID,1) FROM RDB$DATABASE");
        q.Open();
        return q.Fields(0)->AsInteger();
    };
    const int first = next();
    EXPECT_EQ(next(), first + 1);
    m_connection->StartTransaction();
    EXPECT_EQ(next(), first + 2);
    m_connection->Rollback(); // generators are outside transactions
    EXPECT_EQ(next(), first + 3);
}

TEST_F(SqlQueryTest, StatementsOutsideATransactionCommitAtOnce)
{
    auto other = DatabaseFixture::Connect(m_database);
    m_connection->ExecuteDirect(
        QStringLiteral("insert into itens (id, descricao) values (200, 'X')"));
    EXPECT_EQ(Count(other.get(), QStringLiteral("id = 200")), 1);
    EXPECT_THROW(m_connection->ExecuteDirect(QStringLiteral("insert into itens (id) values (201)")),
        EDatabaseError);
    EXPECT_FALSE(m_connection->InTransaction());
}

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
    EXPECT_THROW(m_connection->ExecuteDirect(
                     QStringLiteral("insert into itens (id, descricao) values (303, 'D')")),
        EDatabaseError);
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
    m_connection->StartTransaction();
    EXPECT_EQ(Nome(1), QStringLiteral("UM"));
    Grava(1, "UM MUDADO");
    Grava(2, "DOIS");
    EXPECT_EQ(Nome(1), QStringLiteral("UM MUDADO"));
    EXPECT_EQ(Nome(2), QStringLiteral("DOIS"));
    // Changed by the same connection after the table's statements ran.
    EXPECT_NO_THROW(
        m_connection->ExecuteDirect(QStringLiteral("alter table temporaria add extra integer")));
    Grava(3, "TRES");
    EXPECT_NO_THROW(m_connection->Commit());

    EXPECT_NO_THROW(AlteraPorOutraConexao("drop table temporaria"));
}

TEST_F(KeptStatementsTest, LastAcrossTransactionsWhileAScopeKeepsThem)
{
    // A scope that ends inside a transaction leaves them to the transaction's end.
    m_connection->StartTransaction();
    {
        const TSQLConnection::TKeepPrepared manter(m_connection.get());
        EXPECT_EQ(Nome(1), QStringLiteral("UM"));
    }
    m_connection->Commit();

    {
        const TSQLConnection::TKeepPrepared manter(m_connection.get());
        EXPECT_EQ(Nome(1), QStringLiteral("UM")); // a transaction of its own
        m_connection->StartTransaction();
        Grava(1, "UM MUDADO");
        m_connection->Rollback();
        EXPECT_EQ(Nome(1), QStringLiteral("UM"));
        Grava(2, "DOIS");
        EXPECT_EQ(Nome(2), QStringLiteral("DOIS"));
        // Another terminal's change in between is seen.
        ExecuteNoWait(
            m_database, QStringLiteral("update temporaria set nome = 'OUTRO' where id = 1"));
        EXPECT_EQ(Nome(1), QStringLiteral("OUTRO"));
    }
    EXPECT_NO_THROW(AlteraPorOutraConexao("drop table temporaria"));
}

// A reader kept for the run is prepared once for the connection: it outlasts every
// transaction, still sees what others commit, and goes with the connection or with a
// change of metadata made through it.
TEST_F(KeptStatementsTest, KeptForTheRunLastUntilTheConnectionCloses)
{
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
    EXPECT_EQ(preparados(), primeiro);

    // A change of metadata through this connection lets it go first.
    EXPECT_NO_THROW(
        m_connection->ExecuteDirect(QStringLiteral("alter table temporaria add extra integer")));
    EXPECT_TRUE(preparados().isEmpty());
    EXPECT_EQ(nome(), QStringLiteral("OUTRO"));
    EXPECT_EQ(preparados().size(), 1);

    // Closing the connection lets the table go: another one may drop it at once.
    m_connection->Close();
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
        const ISC_STATUS vector[]
            = { isc_arg_gds, isc_io_error, isc_arg_string, reinterpret_cast<ISC_STATUS>("open"),
                  isc_arg_string, reinterpret_cast<ISC_STATUS>(file.constData()), isc_arg_gds,
                  isc_io_open_err, isc_arg_unix, ENOENT, isc_arg_end };
        IStatus* status = fbclient::Master()->getStatus();
        status->setErrors(vector);
        const QString text = fbclient::StatusText(status);
        status->dispose();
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
            EXPECT_TRUE(line.startsWith(u'-')) << line.toStdString();
            for (QChar ch : line)
                EXPECT_TRUE(ch.isPrint()) << line.toStdString();
        }
    }
}

} // namespace
