// The registration window's function keys and close rule, through a small descendant
// window over the restaurant tables of the template database and scripted dialogs.
#include "app/uFrameBotaoVertical.h"
#include "app/uFrmCadPadrao.h"
#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"
#include "ui/DBCtrls.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The dialog texts the tests expect from the window, accents and spacing included; they have to
// change together with the window's own wording.
const QString kExclusao = QStringLiteral("Confirma a exclusão deste registro?");
const QString kCancelamento = QStringLiteral("Confirma o cancelamento dos dados informados?");
const QString kConfirmeOuCancele
    = QStringLiteral("É necessário confirmar ou cancelar os dados no botão correspondente "
                     "(Confirmar ou Cancelar) !!!");

// The tables' datasets, as a data module holds them.
struct Mesas {
    // Links the three parts in the order the data takes: the query reads the table, the provider
    // passes its rows to the client dataset, and changes go back through the provider.
    explicit Mesas(TSQLConnection* connection)
    {
        qry.SetSQLConnection(connection);
        // The order puts row 9001 first, so the window opens on table 1, VARANDA, the row that the
        // edit and delete tests work on.
        qry.SQL() << QStringLiteral("select * from mesas order by id");
        dsp.SetDataSet(&qry);
        // Names the table the provider writes changes to.
        dsp.OnGetTableName = [](auto*, auto*, QString& t) { t = QStringLiteral("MESAS"); };
        cds.setObjectName(QStringLiteral("CdsMesas"));
        cds.SetProvider(&dsp);
        auto* id = cds.AddField(QStringLiteral("ID"), ftInteger);
        id->SetRequired(true);
        // Marks ID as the key, by which the provider finds the row to update or delete.
        id->SetInKey(true);
        cds.AddField(QStringLiteral("NUMERO_MESA"), ftString, 20);
        cds.AddField(QStringLiteral("DESCRICAO"), ftString, 50);
        // ID is required but the window has no edit for it, so each new record gets its number
        // here, before the user types anything.
        cds.OnNewRecord = [](TDataSet* ds) {
            ds->FieldByName(QStringLiteral("ID"))
                ->SetAsInteger(RetornaProximoID(QStringLiteral("MESAS")));
        };
    }
    // Declared in the order of their links, so they are destroyed the other way round: the client
    // dataset first, then the provider, then the query it reads from.
    TSQLQuery qry;
    TDataSetProvider dsp;
    TClientDataSet cds;
};

// A registration window as the program's own are built.
class TFrmCadTeste : public TFrmCadPadrao {
public:
    explicit TFrmCadTeste(TClientDataSet* mesas)
        : m_mesas(mesas)
    {
        // Has to come first: the update handler below uses FrameBotaoVertical1, which has no value
        // until setupUi creates it.
        setupUi();
        ActionList1->OnUpdate
            = [this](TActionList*) { HabilitaBotoesFrame(FrameBotaoVertical1, m_mesas); };
        OnShow = [this] {
            DataWork->SetDataSet(m_mesas);
            // Closing before opening makes the dataset fetch its rows again on each show, even if
            // it was already open.
            m_mesas->Close();
            m_mesas->Open();
        };
    }
    TDBEdit* EdtNumero;
    TDBEdit* EdtDescricao;
    TFrameBotaoVertical* FrameBotaoVertical1;

private:
    void setupUi()
    {
        setObjectName(QStringLiteral("FrmCadTeste"));
        SetCaption(QStringLiteral("Cadastro de Mesas"));
        auto* row = new QHBoxLayout(this);
        auto* fields = new QFormLayout;
        EdtNumero = new TDBEdit(this);
        EdtNumero->setObjectName(QStringLiteral("EdtNumero"));
        // DataWork has no dataset from this class yet at this point. The edits are bound to it by
        // field name, and OnShow joins the dataset later.
        EdtNumero->SetDataSource(DataWork);
        EdtNumero->SetDataField(QStringLiteral("NUMERO_MESA"));
        EdtDescricao = new TDBEdit(this);
        EdtDescricao->setObjectName(QStringLiteral("EdtDescricao"));
        EdtDescricao->SetDataSource(DataWork);
        EdtDescricao->SetDataField(QStringLiteral("DESCRICAO"));
        EdtDescricao->SetCharCase(ecUpperCase);
        fields->addRow(QStringLiteral("NUMERO_MESA"), EdtNumero);
        fields->addRow(QStringLiteral("DESCRICAO"), EdtDescricao);
        row->addLayout(fields, 1);
        FrameBotaoVertical1 = new TFrameBotaoVertical(this);
        FrameBotaoVertical1->setObjectName(QStringLiteral("FrameBotaoVertical1"));
        // Ties the frame's buttons to the window's actions, which is how the first test can read
        // an action's caption and disabled state from a button.
        LigaBotoes(FrameBotaoVertical1);
        row->addWidget(FrameBotaoVertical1);
    }
    // Not owned. The dataset belongs to Mesas, so the window has to be freed before it, as
    // TearDown does.
    TClientDataSet* m_mesas;
};

class FrmCadPadraoTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        // Set before the tables and the window are made, so that code using the global connection
        // works on the test's database.
        gConexao = Connection();
        // Clears the rows that come with the template, so the tests can count on exactly the two
        // added below.
        Connection()->ExecuteDirect(QStringLiteral("delete from mesas"));
        Connection()->ExecuteDirect(QStringLiteral(
            "insert into mesas (id, numero_mesa, descricao) values (9001, '1', 'VARANDA')"));
        Connection()->ExecuteDirect(QStringLiteral(
            "insert into mesas (id, numero_mesa, descricao) values (9002, '2', 'SALAO')"));
        mesas = std::make_unique<Mesas>(Connection());
        form = std::make_unique<TFrmCadTeste>(&mesas->cds);
        // Showing the window runs its OnShow, which opens the dataset, so the rows above have to
        // be in the table by now.
        form->show();
        QApplication::setActiveWindow(form.get());
        // Key sends to the focused widget, so every test starts with an active window and the
        // focus in the first edit.
        form->EdtNumero->setFocus();
    }
    void TearDown() override
    {
        dialogs.VerifyAndClear();
        // Some tests end with a record still open, DeleteWhileEditingDoesNothing for one; it is
        // dropped here so that no half-made change is left when the window goes.
        if (mesas->cds.Active() && (mesas->cds.State() == dsEdit || mesas->cds.State() == dsInsert))
            mesas->cds.Cancel();
        // The window keeps a plain pointer to the dataset in Mesas, so it has to go first.
        form.reset();
        mesas.reset();
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }
    // Asks the table itself with a query of its own, so it counts what was really saved, while
    // RecordCount also includes changes still held in the client dataset.
    int RowsInDatabase()
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << QStringLiteral("select count(*) from mesas");
        q.Open();
        return q.Fields(0)->AsInteger();
    }
    // Goes through the focused widget, as a real key press would, so the window has to be active
    // and some widget focused.
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    TClientDataSet& Cds() { return mesas->cds; }

    // Declared before the window, so it is destroyed after it.
    ScriptedDialogs dialogs;
    std::unique_ptr<Mesas> mesas;
    std::unique_ptr<TFrmCadTeste> form;
};

} // namespace

TEST_F(FrmCadPadraoTest, ActionsCarryTheirCaptionsKeysAndHints)
{
    struct Row {
        TAction* action;
        const char* caption;
        Qt::Key key;
        const char* hint;
        // The state of the action, not of its button: ActConfirmar is enabled here in browse,
        // although HabilitaBotoesFrame turns BtnConfirmar off in that state. ActPesquisar and
        // ActRelatorio are expected off; this descendant gives them no handler.
        bool enabled;
    };
    const Row rows[] = {
        { form->ActIncluir, "F2 - &Incluir", Qt::Key_F2,
            "Incluir um novo registro no banco de dados", true },
        { form->ActExcluir, "F3 - &Excluir", Qt::Key_F3, "Excluir um registro do banco de dados",
            true },
        { form->ActConfirmar, "F4 - &Confirmar", Qt::Key_F4,
            "Confirmar o registro no banco de dados", true },
        { form->ActCancelar, "F5 - C&ancelar", Qt::Key_F5, "Cancelar o registro no banco de dados",
            true },
        { form->ActPesquisar, "F6 - &Pesquisar", Qt::Key_F6, "Consultar dados no banco de dados",
            false },
        { form->ActRelatorio, "F7 - &Relatorio", Qt::Key_F7,
            "Imprimir relatório dos dados registrados", false },
        { form->ActEncerrar, "F10 - &Encerrar", Qt::Key_F10, "Encerrar a tela de cadastro ativa",
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.action->Caption(), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.action->ShortCut(), QKeySequence(row.key));
        EXPECT_EQ(row.action->Hint(), QString::fromUtf8(row.hint));
        EXPECT_EQ(row.action->Enabled(), row.enabled);
        EXPECT_EQ(row.action->Category(), QStringLiteral("Botoes"));
    }
    EXPECT_FALSE(form->FrameBotaoVertical1->BtnPesquisar->isEnabled());
    EXPECT_EQ(form->FrameBotaoVertical1->BtnIncluir->text(), QStringLiteral("F2 - &Incluir"));
}

TEST_F(FrmCadPadraoTest, IncludeTwiceAppendsOneRowThatConfirmSaves)
{
    ASSERT_EQ(Cds().RecordCount(), 2);
    Key(Qt::Key_F2);
    EXPECT_EQ(Cds().State(), dsInsert);
    EXPECT_FALSE(form->FrameBotaoVertical1->BtnIncluir->isEnabled());
    EXPECT_TRUE(form->FrameBotaoVertical1->BtnConfirmar->isEnabled());
    QTest::keyClicks(form->EdtNumero, QStringLiteral("3"));
    // A second F2 during an insert must neither add another record nor lose the typed 3. The final
    // count of three rows and the saved NUMERO_MESA show both.
    Key(Qt::Key_F2);
    form->EdtDescricao->setFocus();
    QTest::keyClicks(form->EdtDescricao, QStringLiteral("terraco"));
    Key(Qt::Key_F4); // the focused edit's text is taken by the post
    EXPECT_EQ(Cds().State(), dsBrowse);
    EXPECT_EQ(Cds().RecordCount(), 3);
    // No change left in the client dataset and three rows in the table: F4 both posts the record
    // and sends it to the database.
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(RowsInDatabase(), 3);
    EXPECT_EQ(Cds().FieldByName(QStringLiteral("NUMERO_MESA"))->AsString(), QStringLiteral("3"));
    EXPECT_EQ(
        Cds().FieldByName(QStringLiteral("DESCRICAO"))->AsString(), QStringLiteral("TERRACO"));
    EXPECT_TRUE(form->FrameBotaoVertical1->BtnIncluir->isEnabled());
}

TEST_F(FrmCadPadraoTest, DeleteInBrowseSavesAfterYes)
{
    dialogs.ExpectQuestion(kExclusao, mrNo);
    Key(Qt::Key_F3);
    EXPECT_EQ(Cds().RecordCount(), 2);

    // After a yes the delete is saved at once, without F4: no change stays pending and the table
    // is down to one row.
    dialogs.ExpectQuestion(kExclusao, mrYes);
    Key(Qt::Key_F3);
    EXPECT_EQ(Cds().RecordCount(), 1);
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(RowsInDatabase(), 1);
}

TEST_F(FrmCadPadraoTest, DeleteWhileEditingDoesNothing)
{
    // Typing is enough to put the dataset into edit. No dialog is scripted in this test, and the
    // empty request list shows that F3 did not ask.
    QTest::keyClicks(form->EdtNumero, QStringLiteral("7"));
    ASSERT_EQ(Cds().State(), dsEdit);
    Key(Qt::Key_F3); // no question: nothing is deleted and the edit is not saved
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(Cds().State(), dsEdit);
    EXPECT_EQ(Cds().RecordCount(), 2);
    EXPECT_EQ(RowsInDatabase(), 2);

    Key(Qt::Key_F2);
    Key(Qt::Key_F3);
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(Cds().State(), dsEdit) << "an edit stays an edit; F2 appends nothing";
}

TEST_F(FrmCadPadraoTest, CancelAnsweredNoKeepsTheEdit)
{
    // Nothing is selected first, so the 5 joins the 1 already there and the edit reads 15. After
    // the refused cancel, F4 saves that same text.
    QTest::keyClicks(form->EdtNumero, QStringLiteral("5"));
    dialogs.ExpectQuestion(kCancelamento, mrNo);
    Key(Qt::Key_F5);
    EXPECT_EQ(Cds().State(), dsEdit);
    EXPECT_EQ(form->EdtNumero->text(), QStringLiteral("15"));
    Key(Qt::Key_F4);
    EXPECT_EQ(Cds().FieldByName(QStringLiteral("NUMERO_MESA"))->AsString(), QStringLiteral("15"));
}

TEST_F(FrmCadPadraoTest, CancelAnsweredYesOnAnInsertLeavesNoRow)
{
    Key(Qt::Key_F2);
    QTest::keyClicks(form->EdtNumero, QStringLiteral("8"));
    dialogs.ExpectQuestion(kCancelamento, mrYes);
    Key(Qt::Key_F5);
    EXPECT_EQ(Cds().State(), dsBrowse);
    EXPECT_EQ(Cds().RecordCount(), 2);
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(RowsInDatabase(), 2);
    // With the insert gone, the edit must show the row that is current again and not keep the
    // typed 8.
    EXPECT_EQ(
        form->EdtNumero->text(), Cds().FieldByName(QStringLiteral("NUMERO_MESA"))->AsString());
}

TEST_F(FrmCadPadraoTest, ClosingWhileEditingWarnsAndStaysOpen)
{
    struct Row {
        const char* name;
        Qt::Key start;
    };
    // Key_unknown stands for no starting key: in that round the typing itself begins an edit,
    // while the other round begins an insert with F2.
    for (const Row& row : { Row { "edit", Qt::Key_unknown }, Row { "insert", Qt::Key_F2 } }) {
        SCOPED_TRACE(row.name);
        if (row.start != Qt::Key_unknown)
            Key(row.start);
        QTest::keyClicks(form->EdtNumero, QStringLiteral("4"));
        // The answer has to be scripted before the key is sent, because the window asks for it
        // while Key is still running.
        dialogs.ExpectMessage(kConfirmeOuCancele, TMsgDlgType::mtWarning);
        Key(Qt::Key_F10);
        EXPECT_TRUE(form->isVisible());
        dialogs.ExpectMessage(kConfirmeOuCancele, TMsgDlgType::mtWarning);
        form->reject(); // Esc-like closing takes the same way
        EXPECT_TRUE(form->isVisible());
        // Brings the dataset back to browse, so the next round, or the final close, starts with
        // nothing pending.
        dialogs.ExpectQuestion(kCancelamento, mrYes);
        Key(Qt::Key_F5);
        dialogs.VerifyAndClear();
    }
    // No dialog is expected now: in browse, F10 closes the window without asking, and the table
    // still has its two rows.
    Key(Qt::Key_F10);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(RowsInDatabase(), 2);
}
