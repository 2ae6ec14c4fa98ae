/*
 * Drives the form helpers with real Qt widgets: two key handlers that receive the key by
 * reference, and the helper that builds, runs and frees a modal form. The key tests go row by row
 * through a table, calling the handler directly and comparing the key, and for Enter also the
 * focus, with the expected values. The opening tests use forms that count themselves in
 * g_liveForms, so a form left behind shows as a nonzero count.
 */
#include "data/uLibraryUI.h"
#include "rtl/SysUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

// A window with two inputs, a disabled one, and a data grid, in that tab order.
class EntryForm : public QDialog
{
public:
    EntryForm()
    {
        auto* layout = new QVBoxLayout(this);
        for (QLineEdit** edit : { &EdtUsuario, &EdtDesativado, &EdtSenha }) {
            *edit = new QLineEdit(this);
            layout->addWidget(*edit);
        }
        // Still part of the tab chain, but it cannot take the focus: moving on from EdtUsuario has
        // to land on EdtSenha.
        EdtDesativado->setEnabled(false);
        Grid = new QTableView(this);
        Grid->setModel(new QStandardItemModel(2, 2, Grid));
        layout->addWidget(Grid);
    }
    QLineEdit* EdtUsuario;
    QLineEdit* EdtDesativado;
    QLineEdit* EdtSenha;
    QTableView* Grid;
};

// Sets the global decimal separator for one table row. The whole settings record is copied before
// the change and put back on leaving the scope, also when a check returns early.
struct FormatScope {
    explicit FormatScope(QChar decimal)
        : saved(FormatSettings)
    {
        FormatSettings.DecimalSeparator = decimal;
    }
    ~FormatScope() { FormatSettings = saved; }
    TFormatSettings saved;
};

} // namespace

TEST(TeclaEnterTab, MovesFocusOutsideTheGridOnly)
{
    EntryForm form;
    form.show();
    QApplication::setActiveWindow(&form);

    struct Row {
        const char* name;
        QWidget* focused;
        int key;
        int keyAfter;
        QWidget* focusAfter;
    };
    // A key used to move the focus comes back as 0, one left to the control comes back unchanged.
    // Qt::Key_Return, Qt::Key_Enter and 13 are three different values, hence a row for each.
    const Row rows[] = {
        { "return_skips_disabled", form.EdtUsuario, Qt::Key_Return, 0, form.EdtSenha },
        { "keypad_enter", form.EdtUsuario, Qt::Key_Enter, 0, form.EdtSenha },
        { "character_13", form.EdtUsuario, 13, 0, form.EdtSenha },
        { "last_edit_to_grid", form.EdtSenha, Qt::Key_Return, 0, form.Grid },
        { "grid_keeps_enter", form.Grid, Qt::Key_Return, Qt::Key_Return, form.Grid },
        { "other_key_untouched", form.EdtUsuario, Qt::Key_A, Qt::Key_A, form.EdtUsuario },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.focused->setFocus();
        // Asks the form, not the application, so the answer does not depend on the window being
        // active.
        ASSERT_EQ(form.focusWidget(), row.focused);
        int key = row.key;
        TeclaEnterTab(&form, key);
        EXPECT_EQ(key, row.keyAfter);
        EXPECT_EQ(form.focusWidget(), row.focusAfter);
    }
}

TEST(TeclaSeparadorDecimal, BothKeysBecomeTheRegionalSeparator)
{
    QDialog withEdit;
    new QLineEdit(&withEdit);
    QDialog comboOnly; // its line edit belongs to the combo box
    (new QComboBox(&comboOnly))->setEditable(true);

    struct Row {
        const char* name;
        QWidget* form;
        QChar decimal;
        QChar key;
        QChar expected;
    };
    // With ',' configured, '.' turns into ',' while '5' stays '5'. The combo box form keeps its
    // '.' under the same setting.
    const Row rows[] = {
        { "ptbr_point", &withEdit, u',', u'.', u',' },
        { "ptbr_comma", &withEdit, u',', u',', u',' },
        { "point_settings_comma", &withEdit, u'.', u',', u'.' },
        { "other_key", &withEdit, u',', u'5', u'5' },
        { "no_edit_box", &comboOnly, u',', u'.', u'.' },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormatScope settings(row.decimal);
        QChar key = row.key;
        TeclaSeparadorDecimal(row.form, key);
        EXPECT_EQ(key, row.expected);
    }
}

namespace
{

int g_liveForms = 0;

class CountedForm : public QDialog
{
public:
    explicit CountedForm(int* seenId, int id = 0)
        : m_seenId(seenId)
    {
        ++g_liveForms;
        *m_seenId = id;
    }
    ~CountedForm() override { --g_liveForms; }
    int exec() override
    {
        // Queued first, because exec() blocks: the accept() then runs inside the dialog's own loop
        // and ends it.
        QTimer::singleShot(0, this, &QDialog::accept);
        return QDialog::exec();
    }

private:
    int* m_seenId;
};

class FailingForm : public CountedForm
{
public:
    using CountedForm::CountedForm;
    // Throws with the form already constructed and counted, so only its destruction brings
    // g_liveForms back to 0.
    int exec() override { throw std::runtime_error("falha ao abrir"); }
};

} // namespace

TEST(AbreFormulario, FreesTheWindowWhenItCloses)
{
    CountedForm* FrmCadMesas = nullptr;
    int seenId = 0;
    bool checkedWhileOpen = false;
    // Queued before the form exists, so it runs in the form's loop ahead of the accept() queued by
    // exec().
    QTimer::singleShot(0, [&] {
        // While it is open the reference points at the live window.
        checkedWhileOpen = true;
        EXPECT_NE(FrmCadMesas, nullptr);
        EXPECT_EQ(g_liveForms, 1);
    });
    AbreFormulario(FrmCadMesas, &seenId, 42);
    EXPECT_TRUE(checkedWhileOpen);
    EXPECT_EQ(seenId, 42);
    EXPECT_EQ(FrmCadMesas, nullptr);
    EXPECT_EQ(g_liveForms, 0);
}

TEST(AbreFormulario, FreesTheWindowAfterAnError)
{
    FailingForm* FrmMovMesas = nullptr;
    int seenId = 0;
    EXPECT_THROW(AbreFormulario(FrmMovMesas, &seenId), std::runtime_error);
    EXPECT_EQ(FrmMovMesas, nullptr);
    EXPECT_EQ(g_liveForms, 0);
}
