// Data-aware edits, check boxes, radio groups, lookup lists and the navigator over an
// in-memory client dataset.
#include "db/DBClient.h"
#include "rtl/SysUtils.h"
#include "ui/DBCtrls.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A product list in memory: ID, DESCRICAO (20), PRECO, ATIVO ("S"/"N"), TIPO, DATA.
struct Produtos {
    // The rows give each control a case that matches and one that does not: ATIVO runs S, N, S,
    // and TIPO runs P, S, X, where X is no entry of the radio group.
    Produtos()
    {
        ds.setObjectName(QStringLiteral("CdsProdutos"));
        ds.AddField(QStringLiteral("ID"), ftInteger)->SetRequired(true);
        ds.AddField(QStringLiteral("DESCRICAO"), ftString, 20);
        auto* preco = ds.AddField(QStringLiteral("PRECO"), ftFloat);
        preco->SetDisplayFormat(QStringLiteral("#,##0.00"));
        ds.AddField(QStringLiteral("ATIVO"), ftString, 1);
        ds.AddField(QStringLiteral("TIPO"), ftString, 1);
        auto* data = ds.AddField(QStringLiteral("DATA"), ftDate);
        data->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        data->SetEditMask(QStringLiteral("!99/99/0000;1; "));
        // The fields have to be defined before this call, which builds the in-memory table from
        // them, and the Appends in Add need the open table it leaves.
        ds.CreateDataSet();
        Add(1, QStringLiteral("CAFE"), 1234.5, QStringLiteral("S"), QStringLiteral("P"));
        Add(2, QStringLiteral("AGUA"), 2.0, QStringLiteral("N"), QStringLiteral("S"));
        Add(3, QStringLiteral("BOLO"), 7.25, QStringLiteral("S"), QStringLiteral("X"));
        // Add leaves the cursor on the row it posted last, so the list goes back to row 1, CAFE,
        // where the tests expect to start.
        ds.First();
        source.SetDataSet(&ds);
    }
    void Add(
        int id, const QString& descricao, double preco, const QString& ativo, const QString& tipo)
    {
        // DATA is not filled in for any row, so the date edit starts from an empty field.
        ds.Append();
        ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        ds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
        ds.FieldByName(QStringLiteral("PRECO"))->SetAsFloat(preco);
        ds.FieldByName(QStringLiteral("ATIVO"))->SetAsString(ativo);
        ds.FieldByName(QStringLiteral("TIPO"))->SetAsString(tipo);
        ds.Post();
    }
    // Reads the field of the current row, not the text of a control, so a test can tell what an
    // edit still holds from what has reached the dataset.
    QString Value(const char* field) const
    {
        return ds.FieldByName(QString::fromLatin1(field))->AsString();
    }
    // Declared before the source that points to it, so it is destroyed after that source.
    TClientDataSet ds;
    TDataSource source;
};

// A window holding the controls under test and a plain edit that takes the focus away.
struct Window {
    Window()
    {
        layout = new QVBoxLayout(&dialog);
        other = new QLineEdit(&dialog);
        layout->addWidget(other);
    }
    // Returns the control with its own type, so a test can create, place and keep it in one
    // statement. The dialog owns it as its Qt parent.
    template <class T> T* Add(T* control)
    {
        layout->addWidget(control);
        return control;
    }
    void Show()
    {
        dialog.show();
        // The focus tests need an active window: setFocus takes effect, and focus-in and focus-out
        // reach the controls, while their window is the active one.
        QApplication::setActiveWindow(&dialog);
    }
    QDialog dialog;
    QVBoxLayout* layout;
    QLineEdit* other;
};

} // namespace

TEST(TDBEdit, TypingEditsAndLeavingCommits)
{
    // Declared before the window, so the dialog and the controls it owns are destroyed before the
    // dataset and source they are bound to.
    Produtos p;
    Window w;
    auto* edit = w.Add(new TDBEdit(&w.dialog));
    edit->SetDataSource(&p.source);
    edit->SetDataField(QStringLiteral("DESCRICAO"));
    w.Show();
    EXPECT_EQ(edit->text(), QStringLiteral("CAFE"));

    edit->setFocus();
    edit->selectAll();
    // The selection makes CHA replace CAFE instead of joining it. The first key already puts the
    // dataset into edit, while the field keeps its old value.
    QTest::keyClicks(edit, QStringLiteral("CHA"));
    EXPECT_EQ(p.ds.State(), dsEdit);
    EXPECT_EQ(p.Value("DESCRICAO"), QStringLiteral("CAFE"))
        << "held by the control until it is left";

    // Losing the focus is what hands the text to the field; the Post below then saves a record
    // that already holds CHA.
    w.other->setFocus();
    EXPECT_EQ(p.Value("DESCRICAO"), QStringLiteral("CHA"));
    p.ds.Post();
    EXPECT_EQ(p.Value("DESCRICAO"), QStringLiteral("CHA"));

    p.ds.Next();
    EXPECT_EQ(edit->text(), QStringLiteral("AGUA"));
}

TEST(TDBEdit, PostTakesWhatTheFocusedEditHolds)
{
    Produtos p;
    Window w;
    auto* edit = w.Add(new TDBEdit(&w.dialog));
    edit->SetDataSource(&p.source);
    edit->SetDataField(QStringLiteral("DESCRICAO"));
    w.Show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("PAO"));
    p.ds.Post(); // a function key runs this while the edit still has the focus
    EXPECT_EQ(p.ds.State(), dsBrowse);
    EXPECT_EQ(p.Value("DESCRICAO"), QStringLiteral("PAO"));

    // Moving to another row posts the typed text too.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("PAO DE QUEIJO"));
    p.ds.Next();
    // Next left the cursor on AGUA, and Value reads the current row, so the test has to come back
    // to row 1 to see what was posted there.
    p.ds.Prior();
    EXPECT_EQ(p.Value("DESCRICAO"), QStringLiteral("PAO DE QUEIJO"));
}

TEST(TDBEdit, UpperCaseEscapeAndReadOnly)
{
    Produtos p;
    Window w;
    auto* edit = w.Add(new TDBEdit(&w.dialog));
    edit->SetDataSource(&p.source);
    edit->SetDataField(QStringLiteral("DESCRICAO"));
    edit->SetCharCase(ecUpperCase);
    auto* id = w.Add(new TDBEdit(&w.dialog));
    id->SetDataSource(&p.source);
    id->SetDataField(QStringLiteral("ID"));
    id->SetReadOnly(true);
    w.Show();

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("pao"));
    EXPECT_EQ(edit->text(), QStringLiteral("PAO"));
    // The typed PAO never reached the field, so Escape can refill the control from it and CAFE is
    // back.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("CAFE"));
    // Ends any edit the typing began, because the read-only check below expects the dataset in
    // browse both before and after its key.
    p.ds.Cancel();

    id->setFocus();
    QTest::keyClicks(id, QStringLiteral("9"));
    EXPECT_EQ(p.ds.State(), dsBrowse);
    EXPECT_EQ(id->text(), QStringLiteral("1"));
}

TEST(TDBEdit, DisplayFormatOutsideEditTextInside)
{
    Produtos p;
    Window w;
    auto* preco = w.Add(new TDBEdit(&w.dialog));
    preco->SetDataSource(&p.source);
    preco->SetDataField(QStringLiteral("PRECO"));
    w.Show();
    // With the focus elsewhere the edit shows the display format: 1234.5 under #,##0.00 reads
    // 1.234,50, with a dot for thousands and a comma for decimals. With the focus it shows the
    // plain 1234,5, which can be edited without grouping marks.
    w.other->setFocus();
    EXPECT_EQ(preco->text(), QStringLiteral("1.234,50"));
    preco->setFocus();
    EXPECT_EQ(preco->text(), QStringLiteral("1234,5"));
    preco->selectAll();
    QTest::keyClicks(preco, QStringLiteral("10,75"));
    w.other->setFocus();
    // The typed comma is read as the decimal separator, so 10,75 is stored as the number 10.75.
    EXPECT_DOUBLE_EQ(p.ds.FieldByName(QStringLiteral("PRECO"))->AsFloat(), 10.75);
    EXPECT_EQ(preco->text(), QStringLiteral("10,75"));
}

TEST(TDBEdit, EditMaskOfADate)
{
    Produtos p;
    Window w;
    auto* data = w.Add(new TDBEdit(&w.dialog));
    data->SetDataSource(&p.source);
    data->SetDataField(QStringLiteral("DATA"));
    w.Show();
    // The mask comes from the field, not from the edit. QLineEdit leaves the blank character out
    // of inputMask() when it is a space, so the "; " ending seen in the table of the next test
    // does not show here.
    EXPECT_EQ(data->inputMask(), QStringLiteral("00/00/9999"));
    data->setFocus();
    // Typing has to start at the first slot. The eight digits then fill the slots and skip the
    // slashes, so 05032024 becomes 05/03/2024, day first, which is 5 March.
    data->home(false);
    QTest::keyClicks(data, QStringLiteral("05032024"));
    w.other->setFocus();
    EXPECT_EQ(p.ds.FieldByName(QStringLiteral("DATA"))->AsDateTime().ToQDate(), QDate(2024, 3, 5));
    EXPECT_EQ(data->text(), QStringLiteral("05/03/2024"));
}

TEST(EditMaskToInputMask, TranslatesThePlatformMask)
{
    struct Row {
        const char* name;
        const char* editMask;
        const char* inputMask;
        bool saveLiterals;
    };
    // The two mask languages use 0 and 9 the opposite way round: a required digit is 0 in the
    // platform's mask and 9 in Qt's, so 99/99/0000 turns into 00/00/9999. The second part tells
    // whether literals are saved, and the third is the blank character, an underscore when left
    // out, as in the time row. N keeps its backslash because a bare N is an input slot in Qt.
    const Row rows[] = {
        { "date", "!99/99/0000;1; ", "00/00/9999; ", true },
        { "time", "!90:00;1;", "09:99;_", true },
        { "literals_not_saved", "00000-000;0;_", "99999-999;_", false },
        { "letters_upper", ">LL;1;_", ">AA;_", true },
        { "qt_meta_as_literal", "\\N0;1;_", "\\N9;_", true },
        { "empty", "", "", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts false, so the rows that expect true, the empty mask among them, pass only if the
        // function sets it.
        bool save = false;
        EXPECT_EQ(EditMaskToInputMask(QString::fromLatin1(row.editMask), &save),
            QString::fromLatin1(row.inputMask));
        EXPECT_EQ(save, row.saveLiterals);
    }
}

TEST(TDBCheckBox, StoresItsValuePair)
{
    Produtos p;
    Window w;
    auto* ativo = w.Add(new TDBCheckBox(QStringLiteral("Ativo"), &w.dialog));
    ativo->SetValueChecked(QStringLiteral("S"));
    ativo->SetValueUnchecked(QStringLiteral("N"));
    ativo->SetDataSource(&p.source);
    ativo->SetDataField(QStringLiteral("ATIVO"));
    w.Show();
    EXPECT_TRUE(ativo->isChecked());
    // Unlike an edit, the check box writes on the click itself: the field reads N at once, with no
    // need to leave the control.
    ativo->click();
    EXPECT_EQ(p.ds.State(), dsEdit);
    EXPECT_EQ(p.Value("ATIVO"), QStringLiteral("N"));
    p.ds.Post();
    p.ds.Next();
    EXPECT_FALSE(ativo->isChecked());
    ativo->click();
    EXPECT_EQ(p.Value("ATIVO"), QStringLiteral("S"));
}

TEST(TDBRadioGroup, ChecksTheEntryOfTheValue)
{
    Produtos p;
    Window w;
    auto* tipo = w.Add(new TDBRadioGroup(&w.dialog));
    tipo->SetItems({ QStringLiteral("Produto"), QStringLiteral("Serviço") });
    // Captions and stored values are paired by position, so a field holding S selects entry 1,
    // whatever its caption says.
    tipo->SetValues({ QStringLiteral("P"), QStringLiteral("S") });
    tipo->SetDataSource(&p.source);
    tipo->SetDataField(QStringLiteral("TIPO"));
    w.Show();
    EXPECT_EQ(tipo->ItemIndex(), 0);
    p.ds.Next();
    EXPECT_EQ(tipo->ItemIndex(), 1);
    p.ds.Next();
    EXPECT_EQ(tipo->ItemIndex(), -1) << "X matches no entry";
    tipo->findChildren<QAbstractButton*>().at(0)->click();
    EXPECT_EQ(p.Value("TIPO"), QStringLiteral("P"));
}

TEST(TDBLookupComboBox, ChoosingMovesTheListAndWritesTheKey)
{
    Produtos p;
    TClientDataSet itens;
    itens.AddField(QStringLiteral("ID_PRODUTO"), ftInteger);
    itens.CreateDataSet();
    // This one row is the record being edited, while the product list only supplies the choices.
    // Its key 2 is why the combo opens on AGUA.
    itens.Append();
    itens.FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(2);
    itens.Post();
    TDataSource itensSource;
    itensSource.SetDataSet(&itens);

    Window w;
    auto* combo = w.Add(new TDBLookupComboBox(&w.dialog));
    combo->SetListSource(&p.source);
    combo->SetKeyField(QStringLiteral("ID"));
    // Each name in the list becomes a model column, and the first one is the text the closed combo
    // shows.
    combo->SetListField(QStringLiteral("DESCRICAO;PRECO"));
    combo->SetDataSource(&itensSource);
    combo->SetDataField(QStringLiteral("ID_PRODUTO"));
    w.Show();
    // Fatal, because the steps below choose index 2 and need all three products in the list.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("AGUA"));
    EXPECT_EQ(combo->model()->columnCount(), 2);

    combo->setCurrentIndex(2);
    // Qt sends activated for a choice by the user, not for setCurrentIndex, so the test emits it
    // to stand for that choice. Index 2 is BOLO, so key 3 goes to the item and the list's own
    // cursor moves to that product.
    Q_EMIT combo->activated(2);
    EXPECT_EQ(itens.State(), dsEdit);
    EXPECT_EQ(itens.FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger(), 3);
    EXPECT_EQ(p.ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_EQ(combo->KeyValue().toString(), QStringLiteral("3"));
}

TEST(TDBNavigator, ButtonsFollowThePosition)
{
    Produtos p;
    Window w;
    auto* nav = w.Add(new TDBNavigator(&w.dialog));
    nav->SetDataSource(&p.source);
    w.Show();
    struct Row {
        const char* name;
        std::function<void()> move;
        int recNo;
        bool back, forward;
    };
    // The rows depend on their order, as each move starts where the one before ended: 1, 2, 3, 2,
    // 1. Both back buttons are off on the first record and both forward buttons on the last.
    const Row rows[] = {
        { "first", [&] { p.ds.First(); }, 1, false, true },
        { "middle", [&] { nav->Button(nbNext)->click(); }, 2, true, true },
        { "last", [&] { nav->Button(nbLast)->click(); }, 3, true, false },
        { "prior", [&] { nav->Button(nbPrior)->click(); }, 2, true, true },
        { "back_to_first", [&] { nav->Button(nbFirst)->click(); }, 1, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.move();
        EXPECT_EQ(p.ds.RecNo(), row.recNo);
        EXPECT_EQ(nav->Button(nbFirst)->isEnabled(), row.back);
        EXPECT_EQ(nav->Button(nbPrior)->isEnabled(), row.back);
        EXPECT_EQ(nav->Button(nbNext)->isEnabled(), row.forward);
        EXPECT_EQ(nav->Button(nbLast)->isEnabled(), row.forward);
    }
    // A closed dataset has no position to move from, so even Next, which was enabled on row 1, has
    // to go off.
    p.ds.Close();
    EXPECT_FALSE(nav->Button(nbNext)->isEnabled());
}
