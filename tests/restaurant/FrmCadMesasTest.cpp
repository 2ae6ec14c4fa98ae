// The table register offscreen on a copy of the template database: what it shows, and
// a table created, edited and deleted through the registration window's keys.
#include "app/uFrameBotaoVertical.h"
#include "restaurant/MesasTestUtil.h"
#include "restaurant/uFrmCadMesas.h"
#include "support/ScriptedDialogs.h"
#include "ui/DBCtrls.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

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

} // namespace
