// The save routine, the generator reader and the row counter on a copy of the
// template database, seen from a second connection.
#include "data/uLibrary.h"
#include "rtl/Win1252.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// A query -> provider -> client dataset triple over one table, as the data modules
// declare them.
struct Triple {
    TSQLQuery Qry;
    TDataSetProvider Dsp;
    TClientDataSet Cds;

    Triple(const QString& table, const QStringList& sql)
    {
        Qry.SetSQLConnection(gConexao);
        Qry.SQL() << sql;
        Dsp.SetDataSet(&Qry);
        Dsp.OnGetTableName = [table](TDataSetProvider*, TDataSet*, QString& t) { t = table; };
        Cds.SetProvider(&Dsp);
    }
};

std::unique_ptr<Triple> Mesas()
{
    auto t = std::make_unique<Triple>(QStringLiteral("MESAS"),
        QStringList { QStringLiteral("select id, numero_mesa, descricao from mesas"),
            QStringLiteral("where id >= 9000 order by id") });
    TField* id = t->Cds.AddField(QStringLiteral("ID"), ftInteger);
    id->SetRequired(true);
    id->SetInKey(true);
    t->Cds.AddField(QStringLiteral("NUMERO_MESA"), ftString, 20);
    t->Cds.AddField(QStringLiteral("DESCRICAO"), ftString, 50);
    return t;
}

std::unique_ptr<Triple> Usuarios()
{
    auto t = std::make_unique<Triple>(QStringLiteral("USUARIOS"),
        QStringList { QStringLiteral("select id, usuario, senha from usuarios"),
            QStringLiteral("where id >= 9000 order by id") });
    TField* id = t->Cds.AddField(QStringLiteral("ID"), ftInteger);
    id->SetRequired(true);
    id->SetInKey(true);
    t->Cds.AddField(QStringLiteral("USUARIO"), ftString, 20);
    t->Cds.AddField(QStringLiteral("SENHA"), ftString, 20);
    return t;
}

void AddMesa(TClientDataSet& cds, int id, const QString& numero)
{
    cds.Append();
    cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    cds.FieldByName(QStringLiteral("NUMERO_MESA"))->SetAsString(numero);
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
        m_other = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
        gConexao = m_main.get();
        m_main->ExecuteDirect(QStringLiteral("delete from mesas where id >= 9000"));
        m_main->ExecuteDirect(QStringLiteral("delete from usuarios where id >= 9000"));
        m_main->ExecuteDirect(QStringLiteral(
            "insert into mesas (id, numero_mesa, descricao) values (9001, '1', 'JANELA')"));
    }

    void TearDown() override
    {
        EXPECT_FALSE(m_main->InTransaction());
        gConexao = nullptr;
    }

    // A value as a second connection reads it (null when the row is not there).
    QVariant Read(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(m_other.get());
        q.SQL() << sql;
        q.Open();
        const QVariant value = q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
        q.Close();
        return value;
    }

    std::unique_ptr<TSQLConnection> m_main;
    std::unique_ptr<TSQLConnection> m_other;
};

TEST_F(SaveTest, InsertAndEditAreWrittenTogetherAndSeenByAnotherConnection)
{
    auto mesas = Mesas();
    mesas->Cds.Open();
    mesas->Cds.Edit();
    mesas->Cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("VARANDA"));
    mesas->Cds.Post();
    AddMesa(mesas->Cds, 9002, QStringLiteral("2")); // left in insert state

    ScriptedDialogs dialogs; // no message
    EXPECT_TRUE(GravaDados(&mesas->Cds));
    EXPECT_EQ(mesas->Cds.State(), dsBrowse);
    EXPECT_EQ(mesas->Cds.ChangeCount(), 0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from mesas where id = 9001")).toString(),
        QStringLiteral("VARANDA"));
    EXPECT_EQ(Read(QStringLiteral("select numero_mesa from mesas where id = 9002")).toString(),
        QStringLiteral("2"));
}

TEST_F(SaveTest, ClosedOrUnchangedDatasetCommitsAnEmptyTransaction)
{
    ScriptedDialogs dialogs;
    auto mesas = Mesas();
    EXPECT_TRUE(GravaDados(&mesas->Cds));
    mesas->Cds.Open();
    EXPECT_TRUE(GravaDados(&mesas->Cds));
    EXPECT_FALSE(m_main->InTransaction());
}

// What the database refuses: nothing of the save stays, the row it edited first is
// free again, the change log is kept for another try, the user sees one message.
struct RefusalCase {
    const char* name;
    bool users; // USUARIOS with a row lacking its NOT NULL name; else MESAS, duplicate key
};

class SaveRefusal : public SaveTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(SaveRefusal, RollsBackFreesTheRowKeepsTheChangesAndReturnsFalse)
{
    const RefusalCase& row = GetParam();
    m_main->ExecuteDirect(
        QStringLiteral("insert into usuarios (id, usuario, senha) values (9001, 'ANA', 'JANELA')"));
    const QString table = row.users ? QStringLiteral("usuarios") : QStringLiteral("mesas");
    const QString column = row.users ? QStringLiteral("SENHA") : QStringLiteral("DESCRICAO");
    auto triple = row.users ? Usuarios() : Mesas();
    TClientDataSet& cds = triple->Cds;
    cds.Open();

    // The edit of row 9001 reaches the database before the refused insert.
    cds.Edit();
    cds.FieldByName(column)->SetAsString(QStringLiteral("VARANDA"));
    cds.Post();
    cds.Append();
    cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(row.users ? 9002 : 9001);

    DialogosGravados dialogs;
    EXPECT_FALSE(GravaDados(&cds));
    ASSERT_EQ(dialogs.pedidos.size(), 1u);
    EXPECT_EQ(dialogs.pedidos.front().kind, TDialogRequest::Kind::ShowMessage);
    EXPECT_FALSE(dialogs.pedidos.front().text.isEmpty());

    ASSERT_FALSE(m_main->InTransaction());
    EXPECT_EQ(
        Read(QStringLiteral("select %1 from %2 where id = 9001").arg(column, table)).toString(),
        QStringLiteral("JANELA"));
    EXPECT_EQ(
        Read(QStringLiteral("select count(*) from %1 where id >= 9000").arg(table)).toInt(), 1);
    // No lock is left on the edited row (an update would wait on it forever).
    EXPECT_EQ(m_other->ExecuteDirect(
                  QStringLiteral("update %1 set %2 = 'OUTRA' where id = 9001").arg(table, column)),
        1);

    // The dataset still holds what the user typed: the edit and the posted insert.
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.ChangeCount(), 2);
    cds.First();
    EXPECT_EQ(cds.FieldByName(column)->AsString(), QStringLiteral("VARANDA"));
}

INSTANTIATE_TEST_SUITE_P(Core, SaveRefusal,
    ::testing::Values(RefusalCase { "duplicate_key", false }, RefusalCase { "not_null", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, SaveInsideAnotherSavesBeforePostIsWrittenWithIt)
{
    auto mesas = Mesas();
    auto usuarios = Usuarios();
    mesas->Cds.Open();
    usuarios->Cds.Open();
    bool innerSaved = false;
    usuarios->Cds.BeforePost = [&](TDataSet*) {
        EXPECT_EQ(m_main->TransactionDepth(), 1);
        AddMesa(mesas->Cds, 9003, QStringLiteral("3"));
        innerSaved = GravaDados(&mesas->Cds);
        EXPECT_EQ(m_main->TransactionDepth(), 1); // the inner save joined and left
        if (!innerSaved)
            Abort();
    };
    usuarios->Cds.Append();
    usuarios->Cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(9002);
    usuarios->Cds.FieldByName(QStringLiteral("USUARIO"))->SetAsString(QStringLiteral("ANA"));

    ScriptedDialogs dialogs;
    EXPECT_TRUE(GravaDados(&usuarios->Cds));
    EXPECT_TRUE(innerSaved);
    EXPECT_EQ(Read(QStringLiteral("select usuario from usuarios where id = 9002")).toString(),
        QStringLiteral("ANA"));
    EXPECT_EQ(Read(QStringLiteral("select numero_mesa from mesas where id = 9003")).toString(),
        QStringLiteral("3"));
}

TEST_F(SaveTest, FailedSaveInsideBeforePostUndoesBothAndIsShownOnce)
{
    auto mesas = Mesas();
    auto usuarios = Usuarios();
    mesas->Cds.Open();
    usuarios->Cds.Open();
    usuarios->Cds.BeforePost = [&](TDataSet*) {
        AddMesa(mesas->Cds, 9001, QStringLiteral("9")); // duplicate key
        if (!GravaDados(&mesas->Cds))
            Abort();
    };
    usuarios->Cds.Append();
    usuarios->Cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(9002);
    usuarios->Cds.FieldByName(QStringLiteral("USUARIO"))->SetAsString(QStringLiteral("ANA"));

    DialogosGravados dialogs;
    EXPECT_FALSE(GravaDados(&usuarios->Cds));
    EXPECT_EQ(dialogs.pedidos.size(), 1u); // the inner failure only
    dialogs.Limpa();
    EXPECT_FALSE(m_main->InTransaction());
    EXPECT_EQ(usuarios->Cds.State(), dsInsert); // the post was cancelled
    EXPECT_EQ(mesas->Cds.ChangeCount(), 1);
    EXPECT_TRUE(Read(QStringLiteral("select id from usuarios where id = 9002")).isNull());

    // Even when the outer handler ignores the inner failure, the user hears once.
    usuarios->Cds.BeforePost = [&](TDataSet*) { GravaDados(&mesas->Cds); };
    EXPECT_FALSE(GravaDados(&usuarios->Cds));
    EXPECT_EQ(dialogs.pedidos.size(), 1u);
    EXPECT_FALSE(m_main->InTransaction());
    EXPECT_TRUE(Read(QStringLiteral("select id from usuarios where id = 9002")).isNull());
    EXPECT_EQ(mesas->Cds.ChangeCount(), 1);
}

// A message box that fails (the first one only): the save it belongs to is left by the
// box's exception, and later failures must still reach the user.
class FailingFirstBox : public IDialogService {
public:
    int Show(const TDialogRequest& request) override
    {
        Requests.push_back(request);
        if (Requests.size() == 1)
            throw std::runtime_error("the message box could not be shown");
        return mrOk;
    }
    bool Input(const QString&, const QString&, QString&) override { return false; }

    std::vector<TDialogRequest> Requests;

private:
    TDialogServiceGuard m_install { this };
};

struct BoxFailureCase {
    const char* name;
    bool nested; // the refused save runs inside another save's before-post handler
};

class SaveBoxFailure : public SaveTest, public ::testing::WithParamInterface<BoxFailureCase> { };

TEST_P(SaveBoxFailure, LaterFailuresAreStillShown)
{
    auto mesas = Mesas();
    auto usuarios = Usuarios();
    mesas->Cds.Open();
    usuarios->Cds.Open();
    AddMesa(mesas->Cds, 9001, QStringLiteral("9")); // duplicate key: every save of it fails

    FailingFirstBox dialogs;
    if (GetParam().nested) {
        usuarios->Cds.BeforePost = [&](TDataSet*) { GravaDados(&mesas->Cds); };
        usuarios->Cds.Append();
        usuarios->Cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(9002);
        usuarios->Cds.FieldByName(QStringLiteral("USUARIO"))->SetAsString(QStringLiteral("ANA"));
        EXPECT_FALSE(GravaDados(&usuarios->Cds));
        EXPECT_TRUE(Read(QStringLiteral("select id from usuarios where id = 9002")).isNull());
    } else {
        EXPECT_THROW(GravaDados(&mesas->Cds), std::runtime_error);
    }
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_FALSE(m_main->InTransaction());

    for (size_t attempt = 2; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(GravaDados(&mesas->Cds));
        EXPECT_EQ(dialogs.Requests.size(), attempt);
        EXPECT_FALSE(m_main->InTransaction());
    }
    EXPECT_EQ(mesas->Cds.ChangeCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Core, SaveBoxFailure,
    ::testing::Values(BoxFailureCase { "plain", false }, BoxFailureCase { "nested", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, TwoSavesInOneTransactionSecondFailingLeavesNeither)
{
    auto mesas = Mesas();
    auto usuarios = Usuarios();
    mesas->Cds.Open();
    usuarios->Cds.Open();
    AddMesa(mesas->Cds, 9004, QStringLiteral("4"));
    mesas->Cds.Post();
    usuarios->Cds.Append();
    usuarios->Cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(9004); // no USUARIO
    usuarios->Cds.Post();

    DialogosGravados dialogs;
    m_main->StartTransaction();
    EXPECT_TRUE(GravaDados(&mesas->Cds));
    EXPECT_EQ(mesas->Cds.ChangeCount(), 0);
    EXPECT_FALSE(GravaDados(&usuarios->Cds));
    m_main->Rollback();
    EXPECT_EQ(dialogs.pedidos.size(), 1u);

    EXPECT_TRUE(Read(QStringLiteral("select id from mesas where id = 9004")).isNull());
    EXPECT_TRUE(Read(QStringLiteral("select id from usuarios where id = 9004")).isNull());
    EXPECT_EQ(mesas->Cds.ChangeCount(), 1); // the first save's change came back
    EXPECT_EQ(usuarios->Cds.ChangeCount(), 1);

    // Once the name is given both go through.
    usuarios->Cds.Edit();
    usuarios->Cds.FieldByName(QStringLiteral("USUARIO"))->SetAsString(QStringLiteral("BIA"));
    m_main->StartTransaction();
    EXPECT_TRUE(GravaDados(&mesas->Cds));
    EXPECT_TRUE(GravaDados(&usuarios->Cds));
    m_main->Commit();
    EXPECT_EQ(Read(QStringLiteral("select numero_mesa from mesas where id = 9004")).toString(),
        QStringLiteral("4"));
    EXPECT_EQ(Read(QStringLiteral("select usuario from usuarios where id = 9004")).toString(),
        QStringLiteral("BIA"));
}

TEST_F(SaveTest, WithoutConnectionSaveFailsWithMessage)
{
    gConexao = nullptr;
    auto mesas = Mesas();
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(QStringLiteral("No database connection"));
    EXPECT_FALSE(GravaDados(&mesas->Cds));
}

TEST_F(SaveTest, GeneratorAdvancesOnEveryCall)
{
    const int first = RetornaProximoID(QStringLiteral("MESAS_ABERTAS"));
    EXPECT_EQ(RetornaProximoID(QStringLiteral("MESAS_ABERTAS")), first + 1);
    EXPECT_EQ(RetornaProximoID(QStringLiteral("mesas_abertas")), first + 2);
    EXPECT_EQ(Read(QStringLiteral("select gen_id(mesas_abertas_id, 0) from rdb$database")).toInt(),
        first + 2);
}

TEST_F(SaveTest, GeneratorNameMustBeAPlainIdentifier)
{
    const int before = Read(QStringLiteral("select gen_id(mesas_id, 0) from rdb$database")).toInt();
    for (const char* name : { "", "MESAS_ID,1) FROM RDB$DATABASE --", "MESAS ", "1MESAS", "MESAS;",
             "ME\"SAS", "MESAS)" }) {
        SCOPED_TRACE(name);
        EXPECT_THROW(RetornaProximoID(QString::fromLatin1(name)), EDatabaseError);
    }
    EXPECT_EQ(Read(QStringLiteral("select gen_id(mesas_id, 0) from rdb$database")).toInt(), before);
    EXPECT_THROW(RetornaProximoID(QStringLiteral("NAO_EXISTE")), EDatabaseError);
}

TEST_F(SaveTest, ContaRegistrosCountsAndGoesBackToTheFirstRow)
{
    m_main->ExecuteDirect(QStringLiteral(
        "insert into mesas (id, numero_mesa, descricao) values (9002, '2', 'CANTO')"));
    TSQLQuery q;
    q.SetSQLConnection(m_main.get());
    // A repeated parameter feeds both places.
    q.SQL() << QStringLiteral("select id from mesas")
            << QStringLiteral("where id >= :pID and (id - :pID) < 1000 order by id");
    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(9000);
    q.Open();
    q.Last();
    EXPECT_EQ(ContaRegistros(&q), 2);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.Fields(0)->AsInteger(), 9001);
    q.Close();

    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(100000);
    q.Open();
    EXPECT_EQ(ContaRegistros(&q), 0);
    EXPECT_TRUE(q.Eof());
}

TEST_F(SaveTest, ScrambledPasswordSurvivesTheUsersTable)
{
    // Every printable ASCII character and the Latin-1 letters a user may type.
    QString senha;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        senha += QChar(c);
    senha += QStringLiteral("çãéÀÿ");
    for (qsizetype from = 0; from < senha.size(); from += 20) {
        const QString part = senha.mid(from, 20);
        SCOPED_TRACE(part.toStdString());
        const QString scrambled = CodificaXOR(part, kChaveSenhaUsuario);
        EXPECT_EQ(FromWin1252(ToWin1252(scrambled)), scrambled);

        TSQLQuery q;
        q.SetSQLConnection(m_main.get());
        q.SQL() << QStringLiteral("update or insert into usuarios (id, usuario, senha)")
                << QStringLiteral("values (9005, 'X', :pSenha) matching (id)");
        q.ParamByName(QStringLiteral("pSenha"))->SetAsString(scrambled);
        q.ExecSQL();
        const QString stored
            = Read(QStringLiteral("select senha from usuarios where id = 9005")).toString();
        EXPECT_EQ(stored, scrambled);
        EXPECT_EQ(CodificaXOR(stored, kChaveSenhaUsuario), part);
    }
}

// --- conflicts with another terminal ------------------------------------------------

// Another terminal's transaction that has changed table 9001 and commits only once a
// write of this connection on the row has read it: that write then meets the change
// committed after its read, and the conflict follows whatever the machine's speed.
// A trigger on the table tells when the write has read the row: it moves a sequence,
// which any attachment sees at once (sequences are outside transactions).
class OutraTerminal {
public:
    explicit OutraTerminal(TSQLConnection* conexao)
        : m_conexao(conexao)
    {
        CriaSinal(m_conexao);
        m_inicio = ValorSinal(m_conexao);
        m_conexao->StartTransaction();
        m_conexao->ExecuteDirect(
            QStringLiteral("update mesas set descricao = 'OUTRA' where id = 9001"));
        m_fim = std::thread([this] {
            // The bound only keeps a broken test from hanging; the verdict is the write's.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (ValorSinal(m_conexao) == m_inicio && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_conexao->Commit();
        });
    }
    ~OutraTerminal() { m_fim.join(); }

private:
    static void CriaSinal(TSQLConnection* conexao)
    {
        conexao->ExecuteDirect(
            QStringLiteral("execute block as begin "
                           "if (not exists(select 1 from rdb$generators "
                           "where rdb$generator_name = 'G_TESTE_LEU_MESA')) then "
                           "execute statement 'create sequence g_teste_leu_mesa'; end"));
        conexao->ExecuteDirect(QStringLiteral(
            "create or alter trigger tg_teste_leu_mesa for mesas before update as "
            "declare n bigint; begin "
            "if (new.descricao = 'ESTA') then n = gen_id(g_teste_leu_mesa, 1); end"));
    }

    static qint64 ValorSinal(TSQLConnection* conexao)
    {
        TSQLQuery q;
        q.SetSQLConnection(conexao);
        q.SQL() << QStringLiteral("select gen_id(g_teste_leu_mesa, 0) from rdb$database");
        q.Open();
        const qint64 valor = q.Fields(0)->Value().toLongLong();
        q.Close();
        return valor;
    }

    TSQLConnection* m_conexao;
    qint64 m_inicio = 0;
    std::thread m_fim;
};

TEST_F(SaveTest, WriteThatWaitedForAnotherTransactionRaisesAConflict)
{
    {
        OutraTerminal outra(m_other.get());
        EXPECT_THROW(m_main->ExecuteDirect(
                         QStringLiteral("update mesas set descricao = 'ESTA' where id = 9001")),
            EDatabaseConflict);
    }
    EXPECT_FALSE(m_main->InTransaction());
    // Any other refusal stays a plain database error.
    try {
        m_main->ExecuteDirect(QStringLiteral("update mesas set nao_existe = 1"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseConflict&) {
        ADD_FAILURE() << "a plain error taken for a conflict";
    } catch (const EDatabaseError&) {
    }
}

TEST_F(SaveTest, SaveThatMetAConflictIsRunAgainAndShowsNothing)
{
    auto mesas = Mesas();
    mesas->Cds.Open();
    mesas->Cds.Edit();
    mesas->Cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("ESTA"));
    DialogosGravados dialogs;
    {
        OutraTerminal outra(m_other.get());
        EXPECT_TRUE(GravaDados(&mesas->Cds));
    }
    EXPECT_TRUE(dialogs.pedidos.empty());
    EXPECT_EQ(mesas->Cds.ChangeCount(), 0);
    EXPECT_EQ(Read(QStringLiteral("select descricao from mesas where id = 9001")).toString(),
        QStringLiteral("ESTA"));
}

// A unit of work whose first `conflitos` attempts meet a conflict after writing a row.
struct UnidadeComConflitos {
    int conflitos = 0;
    int tentativas = 0;
    int desfeitas = 0;

    bool operator()()
    {
        ++tentativas;
        gConexao->ExecuteDirect(
            QStringLiteral("insert into mesas (id, numero_mesa) values (%1, 'T')")
                .arg(9100 + tentativas));
        if (tentativas <= conflitos)
            throw EDatabaseConflict(
                QStringLiteral("deadlock\nupdate conflicts with concurrent update"));
        return true;
    }
};

TEST_F(SaveTest, UnitOfWorkRunsAgainAfterConflictsAndKeepsOnlyTheLastAttempt)
{
    // Pauses double from 10 ms to 250 ms, less a random part of up to half:
    // 40 attempts pause 39 times, at most 10+20+40+80+160 + 34 x 250 = 8810 ms, well
    // inside the 15 s a unit may wait; a conflict that never ends is shown once the
    // pauses reach 15 s, which takes at least 15000 / 250 = 60 of them.
    const struct {
        const char* name;
        int conflitos;
        bool gravada;
    } casos[] = {
        { "no_conflict", 0, true },
        { "two_conflicts", 2, true },
        { "forty_conflicts_of_a_busy_terminal", 39, true },
        { "conflict_that_persists", 1000000, false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_main->ExecuteDirect(QStringLiteral("delete from mesas where id > 9100"));
        UnidadeComConflitos unidade { caso.conflitos };
        DialogosGravados dialogs;
        // The pauses are taken on the test's clock: none is waited for.
        FakeClock relogio;
        EXPECT_EQ(ExecutaUnidade(std::ref(unidade), [&] { ++unidade.desfeitas; }), caso.gravada);
        EXPECT_FALSE(m_main->InTransaction());
        const QList<unsigned long>& pausas = relogio.Sleeps();
        EXPECT_EQ(pausas.size(), unidade.tentativas - 1);
        EXPECT_EQ(unidade.desfeitas, std::min(caso.conflitos, unidade.tentativas));
        unsigned long total = 0;
        for (qsizetype i = 0; i < pausas.size(); ++i) {
            // 10, 20, 40, 80, 160, then 250 ms; each less up to half of it.
            const unsigned long teto = i < 5 ? 10UL << i : 250UL;
            EXPECT_GE(pausas[i], teto / 2) << "pause " << i;
            EXPECT_LE(pausas[i], teto) << "pause " << i;
            total += pausas[i];
        }
        // Only the attempt that committed left its row.
        EXPECT_EQ(Read(QStringLiteral("select count(*) from mesas where id > 9100")).toInt(),
            caso.gravada ? 1 : 0);
        if (caso.gravada) {
            EXPECT_EQ(unidade.tentativas, caso.conflitos + 1);
            EXPECT_TRUE(dialogs.pedidos.empty());
            EXPECT_EQ(Read(QStringLiteral("select id from mesas where id > 9100")).toInt(),
                9100 + unidade.tentativas);
        } else {
            // Shown when one more pause (at most 250 ms) would pass 15 s, not before.
            EXPECT_LE(total, 15000u);
            EXPECT_GT(total, 15000u - 250u);
            EXPECT_GE(unidade.tentativas, 61);
            // Terminals that met pause for different lengths: the 250 ms pauses vary.
            EXPECT_NE(*std::min_element(pausas.begin() + 5, pausas.end()),
                *std::max_element(pausas.begin() + 5, pausas.end()));
            ASSERT_EQ(dialogs.pedidos.size(), 1u);
            EXPECT_EQ(dialogs.pedidos[0].text, kMensagemConflito);
            EXPECT_EQ(dialogs.pedidos[0].type, TMsgDlgType::mtWarning);
        }
    }
}

TEST_F(SaveTest, UnitOfWorkDoesNotRetryOtherErrorsNorInsideACallersTransaction)
{
    DialogosGravados dialogs;
    int tentativas = 0;
    int desfeitas = 0;
    EXPECT_THROW(ExecutaUnidade(
                     [&]() -> bool {
                         ++tentativas;
                         throw EDatabaseError(QStringLiteral("violation of FOREIGN KEY"));
                     },
                     [&] { ++desfeitas; }),
        EDatabaseError);
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(desfeitas, 1);
    EXPECT_FALSE(m_main->InTransaction());

    // Joined to the caller's transaction it cannot run again on its own: the conflict
    // goes to the caller, whose transaction is rolled back whole.
    m_main->StartTransaction();
    m_main->ExecuteDirect(QStringLiteral("update mesas set descricao = 'ANTES' where id = 9001"));
    UnidadeComConflitos unidade { 1 };
    EXPECT_THROW(ExecutaUnidade(std::ref(unidade)), EDatabaseConflict);
    EXPECT_EQ(unidade.tentativas, 1);
    m_main->Rollback();
    EXPECT_FALSE(m_main->InTransaction());
    EXPECT_EQ(Read(QStringLiteral("select descricao from mesas where id = 9001")).toString(),
        QStringLiteral("JANELA"));
    EXPECT_TRUE(dialogs.pedidos.empty());
}

} // namespace
