// The table register offscreen on a copy of the template database: what it shows, and
// a table created, edited and deleted through the registration window's keys.
#include "app/uFrameBotaoVertical.h"
#include "restaurant/MesasTestUtil.h"
#include "restaurant/uFrmCadMesas.h"
#include "support/Espera.h"
#include "support/ScriptedDialogs.h"
#include "ui/DBCtrls.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Another terminal on the same database that has saved table 50 with number 7 and not
// yet committed, so that this terminal's own check cannot see it. It commits (or undoes
// its save) only once a write of this terminal on mesas has begun: a trigger tells that
// by moving a sequence, which every attachment sees at once (sequences are outside
// transactions). Whatever the machine's speed, this terminal's save of 7 then meets a
// table 7 the other terminal has committed (or none).
class OutroTerminalComMesa7 {
public:
    explicit OutroTerminalComMesa7(bool confirma)
        : m_conexao(DatabaseFixture::Connect(DatabaseFixture::TemplateCopy()))
    {
        m_conexao->ExecuteDirect(
            QStringLiteral("execute block as begin "
                           "if (not exists(select 1 from rdb$generators "
                           "where rdb$generator_name = 'G_TESTE_GRAVA_MESA')) then "
                           "execute statement 'create sequence g_teste_grava_mesa'; end"));
        m_conexao->ExecuteDirect(QStringLiteral(
            "create or alter trigger tg_teste_grava_mesa for mesas before insert or update as "
            "declare n bigint; begin n = gen_id(g_teste_grava_mesa, 1); end"));
        m_conexao->StartTransaction();
        m_conexao->ExecuteDirect(QStringLiteral("insert into mesas (id, numero_mesa, descricao) "
                                                "values (50, '7', 'OUTRO TERMINAL')"));
        m_inicio = Sinal();
        m_fim = std::thread([this, confirma] {
            // The bound only keeps a broken test from hanging; the verdict is the save's.
            const auto limite
                = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimiteEsperaMs);
            while (Sinal() == m_inicio && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_chegou = Sinal() != m_inicio;
            if (confirma)
                m_conexao->Commit();
            else
                m_conexao->Rollback();
        });
    }
    ~OutroTerminalComMesa7() { Termina(); }

    // Waits for the other terminal to end its transaction; true when this terminal's
    // write had begun before it did.
    bool Termina()
    {
        if (m_fim.joinable())
            m_fim.join();
        return m_chegou;
    }

private:
    qint64 Sinal()
    {
        TSQLQuery q;
        q.SetSQLConnection(m_conexao.get());
        q.SQL() << QStringLiteral("select gen_id(g_teste_grava_mesa, 0) from rdb$database");
        q.Open();
        const qint64 valor = q.Fields(0)->Value().toLongLong();
        q.Close();
        return valor;
    }

    std::unique_ptr<TSQLConnection> m_conexao;
    qint64 m_inicio = 0;
    std::atomic<bool> m_chegou { false };
    std::thread m_fim;
};

class FrmCadMesasTest : public MesasFixture {
protected:
    void SetUp() override
    {
        MesasFixture::SetUp();
        Mesa(1, QStringLiteral("1"), QStringLiteral("VARANDA"));
        Mesa(2, QStringLiteral("2"), QStringLiteral("SALAO"));
        Gerador("MESAS_ID", 10);
        Cria();
    }

    void TearDown() override
    {
        m_dialogs.VerifyAndClear();
        if (m_frm && Editando())
            m_dm->CdsMesas->Cancel();
        m_frm.reset();
        MesasFixture::TearDown();
    }

    TFrmCadMesas& Abre()
    {
        m_frm = std::make_unique<TFrmCadMesas>(m_dm.get());
        m_frm->show();
        QApplication::setActiveWindow(m_frm.get());
        m_frm->EdtNumeroMesa->setFocus();
        QApplication::processEvents();
        return *m_frm;
    }

    bool Editando() const
    {
        const TDataSetState s = m_dm->CdsMesas->State();
        return s == dsEdit || s == dsInsert;
    }

    void Tecla(Qt::Key tecla) { QTest::keyClick(QApplication::focusWidget(), tecla); }

    void Digita(TDBEdit* edit, const QString& texto)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, texto);
    }

    QString NoBanco(int id, const char* coluna)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL()
            << QStringLiteral("select %1 from mesas where id = :pID").arg(QLatin1String(coluna));
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
    }

    ScriptedDialogs m_dialogs;
    std::unique_ptr<TFrmCadMesas> m_frm;
};

TEST_F(FrmCadMesasTest, ShowsTheTablesOfTheRegister)
{
    TFrmCadMesas& frm = Abre();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Cadastro de Mesas"));
    EXPECT_EQ(frm.DataWork->DataSet(), m_dm->CdsMesas.get());
    EXPECT_EQ(m_dm->CdsMesas->RecordCount(), 2);

    const struct {
        QLabel* rotulo;
        TDBEdit* edit;
        const char* campo;
    } campos[] = {
        { frm.LblID, frm.EdtID, "ID" },
        { frm.LblNumeroMesa, frm.EdtNumeroMesa, "NUMERO_MESA" },
        { frm.LblDescricao, frm.EdtDescricao, "DESCRICAO" },
    };
    for (const auto& c : campos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(c.rotulo->text(), QLatin1String(c.campo));
        EXPECT_EQ(c.edit->DataField(), QLatin1String(c.campo));
        EXPECT_TRUE(c.edit->isVisible());
    }
    EXPECT_TRUE(frm.EdtID->ReadOnly());
    EXPECT_FALSE(frm.EdtNumeroMesa->ReadOnly());
    // The edits show the row the register stands on, and follow the navigator.
    TClientDataSet* mesas = m_dm->CdsMesas.get();
    auto mostraALinha = [&] {
        EXPECT_FALSE(frm.EdtDescricao->text().isEmpty());
        EXPECT_EQ(frm.EdtID->text(), mesas->FieldByName(QStringLiteral("ID"))->AsString());
        EXPECT_EQ(frm.EdtNumeroMesa->text(),
            mesas->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString());
        EXPECT_EQ(
            frm.EdtDescricao->text(), mesas->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
    };
    mostraALinha();
    const int primeira = mesas->FieldByName(QStringLiteral("ID"))->AsInteger();
    frm.DBNavigator1->BtnClick(nbLast);
    EXPECT_NE(mesas->FieldByName(QStringLiteral("ID"))->AsInteger(), primeira);
    mostraALinha();
    EXPECT_FALSE(frm.DBNavigator1->Button(nbNext)->isEnabled());
    EXPECT_TRUE(frm.DBNavigator1->Button(nbFirst)->isEnabled());

    // The buttons follow the register's state.
    EXPECT_TRUE(frm.FrameBotaoVertical1->BtnIncluir->isEnabled());
    EXPECT_TRUE(frm.FrameBotaoVertical1->BtnExcluir->isEnabled());
    EXPECT_FALSE(frm.FrameBotaoVertical1->BtnConfirmar->isEnabled());
}

TEST_F(FrmCadMesasTest, CreateEditAndDeleteATable)
{
    TFrmCadMesas& frm = Abre();

    // F2: a new table with the next id from the generator; F4 saves it.
    Tecla(Qt::Key_F2);
    ASSERT_EQ(m_dm->CdsMesas->State(), dsInsert);
    EXPECT_EQ(frm.EdtID->text(), QStringLiteral("11"));
    EXPECT_FALSE(frm.FrameBotaoVertical1->BtnIncluir->isEnabled());
    EXPECT_TRUE(frm.FrameBotaoVertical1->BtnConfirmar->isEnabled());
    Digita(frm.EdtNumeroMesa, QStringLiteral("15"));
    Digita(frm.EdtDescricao, QStringLiteral("TERRACO"));
    Tecla(Qt::Key_F4);
    EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
    EXPECT_EQ(m_dm->CdsMesas->ChangeCount(), 0);
    EXPECT_EQ(NoBanco(11, "numero_mesa"), QStringLiteral("15"));
    EXPECT_EQ(NoBanco(11, "descricao"), QStringLiteral("TERRACO"));

    // Typing into a row edits it; F4 saves the change.
    ASSERT_TRUE(m_dm->CdsMesas->Locate(QStringLiteral("ID"), 1));
    Digita(frm.EdtDescricao, QStringLiteral("VARANDA COBERTA"));
    EXPECT_EQ(m_dm->CdsMesas->State(), dsEdit);
    Tecla(Qt::Key_F4);
    EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
    EXPECT_EQ(NoBanco(1, "descricao"), QStringLiteral("VARANDA COBERTA"));
    EXPECT_EQ(NoBanco(1, "numero_mesa"), QStringLiteral("1"));

    // F3 asks first; on Yes the row goes from the register and the database.
    ASSERT_TRUE(m_dm->CdsMesas->Locate(QStringLiteral("ID"), 11));
    m_dialogs.ExpectQuestion(QStringLiteral("Confirma a exclusão deste registro?"), mrYes);
    Tecla(Qt::Key_F3);
    EXPECT_EQ(NoBanco(11, "id"), QStringLiteral("<none>"));
    EXPECT_EQ(m_dm->CdsMesas->RecordCount(), 2);
    EXPECT_EQ(m_dm->CdsMesas->ChangeCount(), 0);

    // F10 closes the window.
    Tecla(Qt::Key_F10);
    EXPECT_FALSE(frm.isVisible());
}

// F2 starts the new table in its number wherever the focus was; a table whose number
// is left empty is refused on F4 with the required-field message (naming the field as
// its caption does, "NUMERO_MESA"), and the row stays, with the keyboard in the number.
TEST_F(FrmCadMesasTest, NewTableStartsInItsNumberAndCannotBeSavedWithoutOne)
{
    TFrmCadMesas& frm = Abre();
    frm.EdtDescricao->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), frm.EdtDescricao);
    Tecla(Qt::Key_F2);
    ASSERT_EQ(m_dm->CdsMesas->State(), dsInsert);
    EXPECT_EQ(QApplication::focusWidget(), frm.EdtNumeroMesa);
    EXPECT_TRUE(frm.EdtNumeroMesa->text().isEmpty());

    const struct {
        const char* name;
        QString numero;
    } casos[] = { { "left_empty", QString() }, { "only_blanks", QStringLiteral("   ") } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        Digita(frm.EdtNumeroMesa, caso.numero);
        if (caso.numero.isEmpty())
            Tecla(Qt::Key_Delete);
        Digita(frm.EdtDescricao, QStringLiteral("TERRACO"));
        m_dialogs.ExpectMessage(
            QStringLiteral("O campo 'NUMERO_MESA' precisa ser preenchido."), TMsgDlgType::mtError);
        Tecla(Qt::Key_F4);
        m_dialogs.VerifyAndClear();
        EXPECT_EQ(m_dm->CdsMesas->State(), dsInsert);
        EXPECT_EQ(NoBanco(11, "id"), QStringLiteral("<none>"));
        // The keyboard is taken from the description to the empty number.
        EXPECT_EQ(QApplication::focusWidget(), frm.EdtNumeroMesa);
    }

    Digita(frm.EdtNumeroMesa, QStringLiteral("15"));
    Tecla(Qt::Key_F4);
    EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
    EXPECT_EQ(NoBanco(11, "numero_mesa"), QStringLiteral("15"));
    EXPECT_EQ(NoBanco(11, "descricao"), QStringLiteral("TERRACO"));
}

// A number names one table: a second table 13 (or " 1 ", which the board shows as 1) is
// refused by the number's field, the focus back in it and nothing saved; a table keeps
// its own number when only its description changes.
TEST_F(FrmCadMesasTest, NumberOfAnotherTableIsRefused)
{
    Mesa(3, QStringLiteral("13"), QStringLiteral("TERRACO"));
    const struct {
        const char* name;
        int id; // 0: a new table (F2)
        const char* numero;
        bool recusado;
    } casos[] = {
        { "new_table_13", 0, "13", true },
        { "new_table_with_blanks", 0, " 1 ", true },
        { "edit_to_another_number", 2, "13", true },
        { "edit_keeps_its_own_number", 2, "2", false },
        { "new_table_with_a_new_number", 0, "131", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        TFrmCadMesas& frm = Abre();
        if (caso.id == 0) {
            Tecla(Qt::Key_F2);
            ASSERT_EQ(m_dm->CdsMesas->State(), dsInsert);
        } else {
            ASSERT_TRUE(m_dm->CdsMesas->Locate(QStringLiteral("ID"), caso.id));
        }
        const int id = m_dm->CdsMesas->FieldByName(QStringLiteral("ID"))->AsInteger();
        Digita(frm.EdtNumeroMesa, QString::fromLatin1(caso.numero));
        Digita(frm.EdtDescricao, QStringLiteral("NOVA"));
        if (caso.recusado)
            m_dialogs.ExpectMessage(QStringLiteral("Já existe uma mesa com o número %1. Informe "
                                                   "outro número no campo \"NUMERO_MESA\".")
                                        .arg(QString::fromLatin1(caso.numero).trimmed()),
                TMsgDlgType::mtWarning);
        Tecla(Qt::Key_F4);
        m_dialogs.VerifyAndClear();
        if (caso.recusado) {
            EXPECT_NE(m_dm->CdsMesas->State(), dsBrowse);
            EXPECT_EQ(QApplication::focusWidget(), frm.EdtNumeroMesa);
            EXPECT_EQ(NoBanco(id, "descricao"),
                caso.id == 0 ? QStringLiteral("<none>") : QStringLiteral("SALAO"));
            m_dm->CdsMesas->Cancel();
        } else {
            EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
            EXPECT_EQ(NoBanco(id, "numero_mesa"), QString::fromLatin1(caso.numero));
            EXPECT_EQ(NoBanco(id, "descricao"), QStringLiteral("NOVA"));
        }
    }
    EXPECT_EQ(
        Inteiro(QStringLiteral("select count(*) from mesas where trim(numero_mesa) = '13'")), 1);
}

// Two terminals save table number 7 at the same instant: both pass the register's own
// check, which cannot see the other's table before it is committed. The database's key
// refuses the second one with the register's message; the row stays in insert (or edit)
// with all that was typed, to be given another number or cancelled, and no number is
// stored twice. When the other terminal undoes its save, this one's 7 is saved.
TEST_F(FrmCadMesasTest, NumberSavedMeanwhileOnAnotherTerminalIsRefusedAndNothingTypedIsLost)
{
    const struct {
        const char* name;
        int id; // 0: a new table (F2), which gets id 11
        bool outroConfirma;
        bool cancelaDepois; // after the refusal: F5 instead of another number
    } casos[] = {
        { "new_table_other_commits", 0, true, false },
        { "new_table_other_commits_then_cancelled", 0, true, true },
        { "edit_other_commits", 2, true, false },
        { "edit_other_commits_then_cancelled", 2, true, true },
        { "new_table_other_undoes", 0, false, false },
    };
    const QString recusa = QStringLiteral(
        "Já existe uma mesa com o número 7. Informe outro número no campo \"NUMERO_MESA\".");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_frm.reset();
        Sql(QStringLiteral("delete from mesas where id > 2"));
        Sql(QStringLiteral("update mesas set numero_mesa = '2', descricao = 'SALAO' where id = 2"));
        Gerador("MESAS_ID", 10);
        TFrmCadMesas& frm = Abre();
        if (caso.id == 0) {
            Tecla(Qt::Key_F2);
            ASSERT_EQ(m_dm->CdsMesas->State(), dsInsert);
        } else {
            ASSERT_TRUE(m_dm->CdsMesas->Locate(QStringLiteral("ID"), caso.id));
        }
        const TDataSetState estado = caso.id == 0 ? dsInsert : dsEdit;
        const int id = m_dm->CdsMesas->FieldByName(QStringLiteral("ID"))->AsInteger();
        Digita(frm.EdtNumeroMesa, QStringLiteral("7"));
        Digita(frm.EdtDescricao, QStringLiteral("TERRACO"));
        {
            OutroTerminalComMesa7 outro(caso.outroConfirma);
            if (caso.outroConfirma)
                m_dialogs.ExpectMessage(recusa, TMsgDlgType::mtWarning);
            Tecla(Qt::Key_F4);
            EXPECT_TRUE(outro.Termina()) << "the other terminal ended before this one's save";
        }
        m_dialogs.VerifyAndClear();

        if (!caso.outroConfirma) {
            EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
            EXPECT_EQ(NoBanco(id, "numero_mesa"), QStringLiteral("7"));
            EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas where "
                                             "trim(numero_mesa) = '7'")),
                1);
            continue;
        }
        // One table 7, the other terminal's; this terminal's row as it was typed.
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas where "
                                         "trim(numero_mesa) = '7'")),
            1);
        EXPECT_EQ(NoBanco(50, "numero_mesa"), QStringLiteral("7"));
        EXPECT_EQ(NoBanco(id, "descricao"),
            caso.id == 0 ? QStringLiteral("<none>") : QStringLiteral("SALAO"));
        ASSERT_EQ(m_dm->CdsMesas->State(), estado);
        EXPECT_EQ(QApplication::focusWidget(), frm.EdtNumeroMesa);
        EXPECT_EQ(frm.EdtID->text(), QString::number(id));
        EXPECT_EQ(frm.EdtNumeroMesa->text(), QStringLiteral("7"));
        EXPECT_EQ(frm.EdtDescricao->text(), QStringLiteral("TERRACO"));

        if (caso.cancelaDepois) {
            m_dialogs.ExpectQuestion(
                QStringLiteral("Confirma o cancelamento dos dados informados?"), mrYes);
            Tecla(Qt::Key_F5);
            m_dialogs.VerifyAndClear();
            EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
            EXPECT_EQ(m_dm->CdsMesas->ChangeCount(), 0);
            EXPECT_EQ(NoBanco(id, "numero_mesa"),
                caso.id == 0 ? QStringLiteral("<none>") : QStringLiteral("2"));
        } else {
            Digita(frm.EdtNumeroMesa, QStringLiteral("8"));
            Tecla(Qt::Key_F4);
            EXPECT_EQ(m_dm->CdsMesas->State(), dsBrowse);
            EXPECT_EQ(m_dm->CdsMesas->ChangeCount(), 0);
            EXPECT_EQ(NoBanco(id, "numero_mesa"), QStringLiteral("8"));
            EXPECT_EQ(NoBanco(id, "descricao"), QStringLiteral("TERRACO"));
        }
        // Tables 1, 2 and 50, and this terminal's new one when it was saved.
        const int mesas = caso.id == 0 && !caso.cancelaDepois ? 4 : 3;
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from mesas")), mesas);
    }
}

} // namespace
