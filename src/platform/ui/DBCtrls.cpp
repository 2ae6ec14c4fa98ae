// Data-aware controls. What the user types lives in the control until it loses the
// focus or the dataset is about to post; typing first puts the dataset in edit state.
#include "ui/DBCtrls.h"

#include "db/CampoNaTela.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// ---------------------------------------------------------------------------
// TFieldDataLink
// ---------------------------------------------------------------------------

namespace {

// The caption the window shows beside `controle` (the label whose buddy it is), without
// its mnemonic and colon; empty when it has none.
QString LegendaDe(QWidget* controle)
{
    // The search runs over the whole window because a label is normally a sibling of the control
    // it names, not its child.
    const auto legendas = controle->window()->findChildren<QLabel*>();
    for (QLabel* legenda : legendas) {
        if (legenda->buddy() != controle)
            continue;
        QString texto = legenda->text();
        // Drops an ampersand not followed by another one: "&Nome:" becomes "Nome:", and "A && B"
        // becomes "A & B", the doubled mark losing only its second half.
        texto.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        texto = texto.trimmed();
        // The text was trimmed first so that a blank after the colon does not hide it, and is
        // trimmed again below for a blank before it: "Nome : " ends as "Nome".
        if (texto.endsWith(u':'))
            texto.chop(1);
        return texto.trimmed();
    }
    return QString();
}

// Shows the page of a tabbed window that holds `controle`.
void MostraPaginaDe(QWidget* controle)
{
    // The climb goes on to the window instead of stopping at the first stack, so a control on a
    // page inside another page has both brought forward.
    for (QWidget* w = controle; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget()))
            pilha->setCurrentWidget(w);
    }
}

// The control is on screen, or on a page of its window that can be brought forward.
bool Alcancavel(QWidget* controle)
{
    // isHidden() tells only whether this very widget was hidden, not whether a parent was, so each
    // ancestor has to be asked. A hidden widget directly inside a QStackedWidget is excused: that
    // is how a page that is not current looks, and MostraPaginaDe can show it.
    for (QWidget* w = controle; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// The control of a window on screen that edits `field`, the active window's first.
QWidget* ControleDoCampo(const TField* field)
{
    // The order of this list decides the result: when two windows edit the same field, the active
    // one is searched first and wins. The contains() test below keeps it from being listed twice.
    QList<QWidget*> janelas;
    if (QWidget* ativa = QApplication::activeWindow())
        janelas << ativa;
    const auto todas = QApplication::topLevelWidgets();
    for (QWidget* janela : todas)
        if (janela->isVisible() && !janelas.contains(janela))
            janelas << janela;
    for (QWidget* janela : std::as_const(janelas)) {
        // Links are found as objects in the window's tree, and the parent of each is the control
        // it serves, as given to the TFieldDataLink constructor.
        const auto ligacoes = janela->findChildren<TFieldDataLink*>();
        for (TFieldDataLink* ligacao : ligacoes) {
            auto* controle = qobject_cast<QWidget*>(ligacao->parent());
            // A disabled control or one that refuses the focus is passed over, since
            // ApresentaCampoNaTela may go on to give it the keyboard.
            if (controle && ligacao->Field() == field && controle->isEnabled()
                && controle->focusPolicy() != Qt::NoFocus && Alcancavel(controle))
                return controle;
        }
    }
    return nullptr;
}

// Named as its caption names it, and given the keyboard when asked.
QString ApresentaCampoNaTela(const TField* field, bool foco)
{
    QWidget* controle = ControleDoCampo(field);
    if (!controle)
        return QString();
    // The page comes forward before setFocus, because a widget on a hidden page cannot take the
    // focus at that moment. The caption is returned whether or not the focus was asked for, and is
    // empty when no label names the control.
    if (foco) {
        MostraPaginaDe(controle);
        controle->setFocus(Qt::OtherFocusReason);
    }
    return LegendaDe(controle);
}

} // namespace

// The owner becomes the QObject parent. Controls pass themselves, so the link dies with its
// control, and ControleDoCampo gets from a link back to the control through parent().
TFieldDataLink::TFieldDataLink(QObject* owner)
    : QObject(owner)
{
    // With data-aware controls about, a field is named and found as the window shows it.
    static const bool apresenta = (DefineApresentaCampo(ApresentaCampoNaTela), true);
    // The static initialiser runs once, when the first link is built; the comma expression only
    // gives the registration call a value to store.
    Q_UNUSED(apresenta);
}

// Follows two levels of change: the control being given another source, and the source being given
// another dataset. Both end in Rewire and then DataChanged, so the signals of the new dataset are
// connected before its value is shown. Setting the same source again does nothing and keeps typed
// text.
void TFieldDataLink::SetDataSource(TDataSource* source)
{
    if (m_source == source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &TDataSource::DataSetChanged, this, [this] {
            Rewire();
            DataChanged();
        });
    Rewire();
    DataChanged();
}

// The state handler goes first so that a control like TDBEdit has the new field's mask and length
// in place before DataChanged shows the value. Text typed for the old field and not yet written is
// dropped.
void TFieldDataLink::SetFieldName(const QString& name)
{
    m_fieldName = name;
    if (OnStateChange)
        OnStateChange();
    DataChanged();
}

TDataSet* TFieldDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

// The field is looked up by name on each call and not kept, so reopening the dataset leaves no old
// pointer here. Callers must expect null: no source, no dataset, a closed dataset or an empty
// field name all give it.
TField* TFieldDataLink::Field() const
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || m_fieldName.isEmpty())
        return nullptr;
    return dataSet->FindField(m_fieldName);
}

bool TFieldDataLink::Editing() const
{
    TDataSet* dataSet = DataSet();
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// Says whether the field could take a value, not whether the dataset is being edited now. It needs
// a field of kind fkData, with neither the link nor the field read-only.
bool TFieldDataLink::CanModify() const
{
    const TField* field = Field();
    return field && !m_readOnly && !field->ReadOnly() && field->FieldKind() == fkData;
}

// The gate controls pass before they change anything. A dataset already in edit or insert state is
// left as it is; otherwise it is asked to edit, and its state is read again because the request
// alone does not prove that it was granted.
bool TFieldDataLink::Edit()
{
    if (!CanModify())
        return false;
    if (!Editing())
        DataSet()->Edit();
    return Editing();
}

// Throws away typed text by showing the field's value again; DataChanged also clears the modified
// mark.
void TFieldDataLink::Reset()
{
    DataChanged();
}

// Without typed text this does nothing, so a focus that merely passes through a control writes
// nothing. The mark is cleared only after the handler returns: if the field refuses the value with
// an exception, the text still counts as typed and can be written later. Handlers may rely on
// Field() not being null on entry.
void TFieldDataLink::UpdateRecord()
{
    if (!m_modified || !OnUpdateData || !Field())
        return;
    OnUpdateData();
    m_modified = false;
}

// The mark is cleared before the handler runs, since from here on the control shows what the field
// holds.
void TFieldDataLink::DataChanged()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

// Drops the old connections before making new ones, so calling it again never leaves a signal
// connected twice. Without a dataset the link simply stays unconnected.
void TFieldDataLink::Rewire()
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    TDataSet* dataSet = DataSet();
    if (!dataSet)
        return;
    auto state = [this] {
        if (OnStateChange)
            OnStateChange();
    };
    m_connections = {
        connect(dataSet, &TDataSet::StateChanged, this, state),
        connect(dataSet, &TDataSet::RowsReset, this,
            [this, state] {
                // State comes before data here too: after a reset the field may be another one,
                // with its own mask or length.
                state();
                DataChanged();
            }),
        connect(dataSet, &TDataSet::Scrolled, this, [this] { DataChanged(); }),
        connect(dataSet, &TDataSet::RowUpdated, this,
            [this](int row) {
                // In edit state only the field that changed is shown again (below), so
                // what other controls hold is kept.
                TDataSet* ds = DataSet();
                if (ds && row == ds->CurrentRow() && !Editing())
                    DataChanged();
            }),
        connect(dataSet, &TDataSet::FieldChanged, this,
            [this](TField* field) {
                // The null test matters because Field() may be null as well, and two nulls would
                // otherwise count as a match.
                if (field && field == Field())
                    DataChanged();
            }),
        connect(dataSet, &TDataSet::UpdateRecord, this, [this] { UpdateRecord(); }),
        connect(dataSet, &QObject::destroyed, this,
            [this, state] {
                // The connections went away with the dataset, so the list is just emptied. The two
                // calls then let the control refresh itself.
                m_connections.clear();
                state();
                DataChanged();
            }),
    };
}

// ---------------------------------------------------------------------------
// Edit masks
// ---------------------------------------------------------------------------

QString EditMaskToInputMask(const QString& editMask, bool* saveLiterals)
{
    // Turns a field's edit mask into a QLineEdit input mask. For example "000.000;0;_" splits into
    // the mask "000.000", literals not saved and blank "_", and returns "999.999;_" with
    // saveLiterals set to false. An empty mask gives an empty result and leaves saveLiterals true.
    if (saveLiterals)
        *saveLiterals = true;
    if (editMask.isEmpty())
        return QString();
    // "mask;save literals;blank character"
    QString mask = editMask;
    QChar blank = u'_';
    // The parts are split off from the right, and a semicolon after a backslash belongs to the
    // mask. With two separators both options are read; with one, as in "LL;0", what follows it is
    // the save-literals part and the blank stays "_".
    const int last = mask.lastIndexOf(u';');
    if (last > 0 && mask.at(last - 1) != u'\\') {
        const int middle = mask.lastIndexOf(u';', last - 1);
        if (middle > 0 && mask.at(middle - 1) != u'\\') {
            if (saveLiterals)
                *saveLiterals = mask.mid(middle + 1, last - middle - 1) != u"0";
            // Nothing after the last separator, as in "LL;1;", keeps the default blank.
            if (last + 1 < mask.size())
                blank = mask.at(last + 1);
            mask.truncate(middle);
        } else {
            if (saveLiterals)
                *saveLiterals = mask.mid(last + 1) != u"0";
            mask.truncate(last);
        }
    }
    QString out;
    // Characters with a meaning in a Qt mask. A literal that is one of them needs a backslash in
    // the output, or Qt would take it for an input position or a case switch.
    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb><!\\");
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '!': // keep leading blanks out of the value: nothing to translate
            break;
        case '<':
            // "<>" ends case conversion, which Qt writes as "!". Both characters have to be
            // consumed, or the ">" would be read next as a switch to upper case.
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                out += u'!';
                ++i;
            } else {
                out += u'<';
            }
            break;
        case '>':
            out += u'>';
            break;
        case '\\':
            // An escaped character is a literal whatever it means in the source mask. It is
            // escaped again only where Qt needs it: "\A" stays "\A", while "\-" becomes "-". A
            // lone backslash at the end is dropped.
            if (i + 1 < mask.size()) {
                const QChar literal = mask.at(++i);
                if (qtMeta.contains(literal))
                    out += u'\\';
                out += literal;
            }
            break;
        // In both notations the capital letter requires a character and the small one leaves it
        // optional, so only the letters differ from here to "c".
        case 'L':
            out += u'A';
            break;
        case 'l':
            out += u'a';
            break;
        case 'A':
            out += u'N';
            break;
        case 'a':
            out += u'n';
            break;
        case 'C':
            out += u'X';
            break;
        case 'c':
            out += u'x';
            break;
        // The two digit marks swap: "0" requires a digit here but makes it optional in Qt, and "9"
        // is the reverse, so "0099" becomes "9900".
        case '0':
            out += u'9';
            break;
        case '9':
            out += u'0';
            break;
        case '#':
            out += u'#';
            break;
        case '_':
            out += u' ';
            break;
        default:
            // Catches literals that mean nothing in the source mask but do in Qt, such as "D" or
            // "H", which would otherwise turn into input positions.
            if (qtMeta.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out + u';' + blank;
}

namespace {

// Keys that change the text of an edit box.
bool IsEditingKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteStartOfWord))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    // Ctrl and Alt combinations are left out so that copying, for one, does not put the dataset in
    // edit state. Enter is not counted either, as its text is not printable; TDBMemo tests it for
    // itself.
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The characters of `text` at the positions the Qt input mask reserves for input.
QString WithoutLiterals(const QString& inputMask, const QString& text)
{
    // Walks the mask and the text side by side, `pos` being the place in the text. With the mask
    // "999.999;_" and the text "123.456" the dot is stepped over and "123456" comes out. The text
    // must still have its blanks and literals in place, or the positions no longer agree.
    QString mask = inputMask.left(inputMask.lastIndexOf(u';'));
    static const QString input = QStringLiteral("AaNnXx90Dd#HhBb");
    QString out;
    int pos = 0;
    for (int i = 0; i < mask.size() && pos < text.size(); ++i) {
        const QChar c = mask.at(i);
        // Case switches take up no place in the text, so `pos` stays where it is.
        if (c == u'<' || c == u'>' || c == u'!')
            continue;
        // An escaped literal is two characters in the mask but one in the text: "\A99" over "A12"
        // gives "12".
        if (c == u'\\') {
            ++i;
            ++pos;
            continue;
        }
        if (input.contains(c))
            out += text.at(pos);
        ++pos;
    }
    return out;
}

// Text of blanks only clears the field instead of storing blanks. Other text is stored as typed,
// with any leading and trailing blanks.
void WriteText(TField* field, const QString& text)
{
    if (text.trimmed().isEmpty())
        field->Clear();
    else
        field->SetAsString(text);
}

} // namespace

// ---------------------------------------------------------------------------
// TDBEdit
// ---------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_link(new TFieldDataLink(this))
{
    m_link->OnDataChange = [this] { ShowField(); };
    m_link->OnStateChange = [this] { StateChanged(); };
    m_link->OnUpdateData = [this] { UpdateData(); };
    // textEdited reports the user's changes, not those made by setText. Changes that do not come
    // through keyPressEvent, such as a paste from the context menu, are checked here after the
    // fact, and a refused one is undone by showing the field again.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_showing)
            return;
        if (!m_link->Editing() && !m_link->Edit()) {
            ShowField();
            return;
        }
        ApplyCase();
        m_link->Modified();
    });
    // No field is bound yet, so this makes the new control read-only until the link gets one that
    // can be modified.
    StateChanged();
}

// Only the link's setting changes here; StateChanged derives the widget's own flag from it.
// Setting false therefore does not open the control while its field cannot be modified.
void TDBEdit::SetReadOnly(bool value)
{
    m_link->SetReadOnly(value);
    StateChanged();
}

void TDBEdit::StateChanged()
{
    // Setting these rewrites the text (losing the selection), so only on a change.
    if (isReadOnly() == m_link->CanModify())
        QLineEdit::setReadOnly(!m_link->CanModify());
    TField* field = m_link->Field();
    const QString editMask = field ? field->EditMask() : QString();
    // The field's mask is compared in its untranslated form, since this runs at each state change
    // and setInputMask rewrites the text. After a change the field is shown again, unless the user
    // has typed something not yet written.
    if (editMask != m_maskSource) {
        m_maskSource = editMask;
        m_showing = true;
        setInputMask(EditMaskToInputMask(editMask, &m_saveLiterals));
        m_showing = false;
        if (!m_link->IsModified())
            ShowField();
    }
    // A text field with a size limits typing to it, so size 40 allows 40 characters. Other fields,
    // and no field, get 32767, the default of QLineEdit.
    const int length
        = field && IsTextType(field->DataType()) && field->Size() > 0 ? field->Size() : 32767;
    if (maxLength() != length)
        setMaxLength(length);
}

// Shows one of two forms: the text for editing while the control has the focus and the field can
// be modified, the formatted one otherwise. The focus handlers call this to switch between them.
void TDBEdit::ShowField()
{
    m_showing = true;
    TField* field = m_link->Field();
    if (!field)
        setText(QString());
    else
        setText(hasFocus() && m_link->CanModify() ? field->Text() : field->DisplayText());
    m_showing = false;
}

void TDBEdit::UpdateData()
{
    TField* field = m_link->Field();
    QString value = text();
    // displayText() is used here because text() leaves out the mask's blanks, which would shift
    // the positions WithoutLiterals counts.
    if (!inputMask().isEmpty() && !m_saveLiterals)
        value = WithoutLiterals(inputMask(), displayText());
    WriteText(field, value);
}

void TDBEdit::ApplyCase()
{
    if (m_charCase == ecNormal)
        return;
    const QString current = text();
    const QString cased = m_charCase == ecUpperCase ? current.toUpper() : current.toLower();
    if (cased == current)
        return;
    // setText moves the cursor to the end, so without restoring it a letter typed in the middle of
    // a word would send the next one to the end.
    const int cursor = cursorPosition();
    m_showing = true;
    setText(cased);
    m_showing = false;
    setCursorPosition(cursor);
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // Escape takes back what was typed and is used up by that. With nothing typed it goes on to
    // QLineEdit, so a second Escape is no longer handled here.
    if (event->key() == Qt::Key_Escape && m_link->IsModified()) {
        m_link->Reset();
        selectAll();
        event->accept();
        return;
    }
    // The dataset enters edit state before the key is applied, so a redisplay set off by that
    // change cannot wipe the new character.
    if (IsEditingKey(event) && !m_link->Edit()) {
        event->accept(); // the field cannot take it
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Composed text, as from an input method, arrives here and not as key presses, so it has to pass
// the same gate.
void TDBEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_link->Edit()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Switches to the form for editing. Typed text still waiting, for instance after a refused
    // value brought the focus back, is kept.
    if (!m_link->IsModified())
        ShowField();
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Opening the context menu or switching to another window is not leaving the control, so the
    // text stays as typed and is not written yet.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    try {
        m_link->UpdateRecord();
    } catch (...) {
        // The control keeps the focus until it holds a value the field takes.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        throw;
    }
    if (!m_link->IsModified())
        ShowField();
}

// ---------------------------------------------------------------------------
// TDBMemo
// ---------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_link(new TFieldDataLink(this))
{
    m_link->OnDataChange = [this] { ShowField(); };
    m_link->OnStateChange = [this] { QPlainTextEdit::setReadOnly(!m_link->CanModify()); };
    m_link->OnUpdateData = [this] { WriteText(m_link->Field(), toPlainText()); };
    // Unlike QLineEdit's textEdited, textChanged also fires when ShowField sets the text. Without
    // the m_showing test, merely showing a record would put the dataset in edit state.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        if (!m_link->Editing() && !m_link->Edit()) {
            ShowField();
            return;
        }
        m_link->Modified();
    });
    // Nothing is bound yet; OnStateChange opens the memo once its field can be modified.
    QPlainTextEdit::setReadOnly(true);
}

void TDBMemo::SetReadOnly(bool value)
{
    m_link->SetReadOnly(value);
    QPlainTextEdit::setReadOnly(!m_link->CanModify());
}

// The memo has a single form of its text, so it does not need to be shown again when the focus
// comes or goes.
void TDBMemo::ShowField()
{
    m_showing = true;
    TField* field = m_link->Field();
    setPlainText(field ? field->AsString() : QString());
    m_showing = false;
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_link->IsModified()) {
        m_link->Reset();
        event->accept();
        return;
    }
    // Enter adds a line here, so it needs the dataset in edit state like the keys IsEditingKey
    // knows.
    if ((IsEditingKey(event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !m_link->Edit()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // As in TDBEdit, a context menu or another window leaves the text waiting.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    m_link->UpdateRecord();
}

// ---------------------------------------------------------------------------
// TDBCheckBox
// ---------------------------------------------------------------------------

namespace {

// Compares without regard to case against a list separated by semicolons: "s" matches "S;Y".
bool MatchesOneOf(const QString& value, const QString& choices)
{
    const QStringList list = choices.split(u';');
    for (const QString& choice : list)
        if (QString::compare(value, choice, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TDBCheckBox::TDBCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , m_link(new TFieldDataLink(this))
{
    m_link->OnDataChange = [this] { ShowField(); };
    // Only the first entry of a value list is written: with "S;Y" as the checked values, both read
    // as checked but "S" is stored. The field needs no null test, as UpdateRecord has made it.
    m_link->OnUpdateData = [this] {
        TField* field = m_link->Field();
        if (field->DataType() == ftBoolean)
            field->SetAsBoolean(isChecked());
        else
            field->SetAsString((isChecked() ? m_checked : m_unchecked).section(u';', 0, 0));
    };
}

TDBCheckBox::TDBCheckBox(const QString& caption, QWidget* parent)
    : TDBCheckBox(parent)
{
    setText(caption);
}

// The same field value may read differently under the new list, so the box is refreshed.
void TDBCheckBox::SetValueChecked(const QString& value)
{
    m_checked = value;
    ShowField();
}

void TDBCheckBox::SetValueUnchecked(const QString& value)
{
    m_unchecked = value;
    ShowField();
}

// Only the checked values are consulted: a null field, no field or a value outside that list shows
// as unchecked. setChecked does not pass through nextCheckState, so showing a record writes
// nothing.
void TDBCheckBox::ShowField()
{
    const TField* field = m_link->Field();
    bool checked = false;
    if (field && !field->IsNull())
        checked = field->DataType() == ftBoolean ? field->AsBoolean()
                                                 : MatchesOneOf(field->AsString(), m_checked);
    setChecked(checked);
}

// Qt calls this when the user clicks the box; returning early leaves the mark as it was. The base
// call has to come before UpdateRecord, which reads isChecked(), and Modified in between, as
// UpdateRecord skips an unmodified link.
void TDBCheckBox::nextCheckState()
{
    if (!m_link->Edit())
        return;
    QCheckBox::nextCheckState();
    // A click is a whole choice: the field takes it at once.
    m_link->Modified();
    m_link->UpdateRecord();
}

// ---------------------------------------------------------------------------
// TDBRadioGroup
// ---------------------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , m_link(new TFieldDataLink(this))
    , m_group(new QButtonGroup(this))
{
    // Rebuild casts layout() to a QGridLayout, so this layout must not be replaced by one of
    // another kind.
    new QGridLayout(this);
    m_link->OnDataChange = [this] { ShowField(); };
    m_link->OnUpdateData = [this] { WriteText(m_link->Field(), Value()); };
    // idClicked comes from user clicks only, so the setChecked calls in SetItemIndex do not write
    // back to the field.
    connect(m_group, &QButtonGroup::idClicked, this, &TDBRadioGroup::Clicked);
}

void TDBRadioGroup::SetItems(const QStringList& items)
{
    m_items = items;
    Rebuild();
}

void TDBRadioGroup::SetValues(const QStringList& values)
{
    m_values = values;
    ShowField();
}

void TDBRadioGroup::SetColumns(int columns)
{
    // At least one column, because Rebuild divides by this number.
    m_columns = std::max(1, columns);
    Rebuild();
}

void TDBRadioGroup::Rebuild()
{
    const QList<QAbstractButton*> old = m_group->buttons();
    for (QAbstractButton* button : old) {
        m_group->removeButton(button);
        delete button;
    }
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounds up, and the buttons run down each column: five items in two columns make (5 + 2 - 1)
    // / 2 = 3 rows, and item 3 goes to row 0 of column 1. The button's id is its item index, which
    // ItemIndex and SetItemIndex rely on.
    const int rows = (static_cast<int>(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* button = new QRadioButton(m_items.at(i), this);
        m_group->addButton(button, i);
        grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    ShowField();
}

// The values may be fewer than the items; an item without one stands for its own caption. No
// choice, index -1, gives an empty string, which WriteText turns into a cleared field.
QString TDBRadioGroup::ValueOf(int index) const
{
    if (index < 0)
        return QString();
    return index < m_values.size() ? m_values.at(index) : m_items.value(index);
}

int TDBRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TDBRadioGroup::SetItemIndex(int index)
{
    QAbstractButton* button = m_group->button(index);
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the marks are removed.
    m_group->setExclusive(false);
    const QList<QAbstractButton*> buttons = m_group->buttons();
    for (QAbstractButton* b : buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
}

QString TDBRadioGroup::Value() const
{
    return ValueOf(ItemIndex());
}

// The match is exact, including case, and the first one wins. A null or unknown value leaves no
// button checked.
void TDBRadioGroup::ShowField()
{
    const TField* field = m_link->Field();
    int index = -1;
    if (field && !field->IsNull()) {
        const QString value = field->AsString();
        for (int i = 0; i < m_items.size() && index < 0; ++i)
            if (ValueOf(i) == value)
                index = i;
    }
    SetItemIndex(index);
}

void TDBRadioGroup::Clicked(int)
{
    // The click has already moved the mark, so a refusal has to put it back to the field's value.
    if (!m_link->Edit()) {
        ShowField();
        return;
    }
    m_link->Modified();
    m_link->UpdateRecord();
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox
// ---------------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_link(new TFieldDataLink(this))
    , m_model(new QStandardItemModel(this))
{
    // A table as the drop-down view lets a row show several fields side by side, as RebuildList
    // fills them.
    auto* view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setModel(m_model);
    setView(view);
    // No OnUpdateData is set, because Chosen writes the field itself. The `activated` signal below
    // comes from the user's choice, not from setCurrentIndex.
    m_link->OnDataChange = [this] { ShowKey(); };
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::Chosen);
}

void TDBLookupComboBox::SetListSource(TDataSource* source)
{
    if (m_listSource == source)
        return;
    disconnect(m_listSourceConnection);
    m_listSource = source;
    if (source)
        m_listSourceConnection = connect(
            source, &TDataSource::DataSetChanged, this, &TDBLookupComboBox::ListDataSetChanged);
    ListDataSetChanged();
}

// Follows the dataset that supplies the choices, apart from the one m_link writes to. Old
// connections go first, so changing datasets leaves none behind.
void TDBLookupComboBox::ListDataSetChanged()
{
    for (const auto& c : m_listConnections)
        disconnect(c);
    m_listConnections.clear();
    TDataSet* list = m_listSource ? m_listSource->DataSet() : nullptr;
    if (list) {
        auto rebuild = [this] { RebuildList(); };
        m_listConnections = {
            connect(list, &TDataSet::RowsReset, this, rebuild),
            connect(list, &TDataSet::RowInserted, this, rebuild),
            connect(list, &TDataSet::RowRemoved, this, rebuild),
            connect(list, &TDataSet::StateChanged, this,
                [this, rebuild] {
                    // A row under edit is not shown halfway: the list is rebuilt once the dataset
                    // is back in browse state, whether the change was kept or not.
                    TDataSet* ds = m_listSource ? m_listSource->DataSet() : nullptr;
                    if (ds && ds->State() == dsBrowse)
                        rebuild();
                }),
        };
    }
    RebuildList();
}

void TDBLookupComboBox::SetKeyField(const QString& name)
{
    m_keyField = name;
    RebuildList();
}

void TDBLookupComboBox::SetListField(const QString& names)
{
    m_listField = names;
    RebuildList();
}

void TDBLookupComboBox::RebuildList()
{
    // QComboBox selects a row by itself when an empty model gets its first one. The flag makes
    // Chosen ignore anything raised meanwhile, and ShowKey at the end sets the proper selection.
    m_filling = true;
    m_model->clear();
    TDataSet* list = m_listSource ? m_listSource->DataSet() : nullptr;
    // A closed list or an unknown key field leaves the combo empty.
    TField* key = list && list->Active() ? list->FindField(m_keyField) : nullptr;
    if (key) {
        // Each name separated by semicolons becomes a column. Names that are not found are
        // skipped, and if none is left the key itself is shown.
        std::vector<TField*> shown;
        const QStringList names = m_listField.split(u';', Qt::SkipEmptyParts);
        for (const QString& name : names)
            if (TField* f = list->FindField(name.trimmed()))
                shown.push_back(f);
        if (shown.empty())
            shown.push_back(key);
        // Rows are read by number, so filling the list does not move the dataset's current record.
        for (int row = 0; row < list->RecordCount(); ++row) {
            QList<QStandardItem*> items;
            for (TField* f : shown)
                items << new QStandardItem(f->FormatValue(list->RowValue(row, f->Index()), true));
            // The key is stored with the first column, where findData and itemData look for it.
            items.first()->setData(
                key->FormatValue(list->RowValue(row, key->Index()), false), Qt::UserRole);
            m_model->appendRow(items);
        }
    }
    m_filling = false;
    ShowKey();
}

// With a field name the key is read from the field each time; without one, the value given by
// SetKeyValue or last chosen stays. A key missing from the list shows no selection but is kept, so
// it can appear after a later rebuild.
void TDBLookupComboBox::ShowKey()
{
    if (!m_link->FieldName().isEmpty()) {
        const TField* field = m_link->Field();
        m_keyValue = field && !field->IsNull() ? QVariant(field->AsString()) : QVariant();
    }
    int index = -1;
    if (m_keyValue.isValid())
        index = findData(m_keyValue.toString(), Qt::UserRole);
    m_filling = true;
    setCurrentIndex(index);
    m_filling = false;
}

void TDBLookupComboBox::SetKeyValue(const QVariant& value)
{
    // Keys are kept as strings to match those stored in the list; null and invalid values both
    // mean no key. When a field name is set, ShowKey replaces this value with the field's.
    m_keyValue = value.isValid() && !value.isNull() ? QVariant(value.toString()) : QVariant();
    ShowKey();
}

void TDBLookupComboBox::Chosen(int index)
{
    if (m_filling || index < 0)
        return;
    const QString key = itemData(index, Qt::UserRole).toString();
    if (!m_link->FieldName().isEmpty()) {
        // The combo already shows the new choice, so a refusal has to restore the old one.
        if (!m_link->Edit()) {
            ShowKey();
            return;
        }
        m_link->Field()->SetAsString(key);
    }
    m_keyValue = key;
    // The list dataset also moves to the chosen row, so whatever follows its current record sees
    // the choice.
    TDataSet* list = m_listSource ? m_listSource->DataSet() : nullptr;
    if (list && list->Active())
        list->Locate(m_keyField, key);
    ShowKey();
}

// ---------------------------------------------------------------------------
// TDBNavigator
// ---------------------------------------------------------------------------

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The order must match TNavigateBtn: the position here becomes the enum value passed to
    // BtnClick and the index into m_buttons.
    const struct {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* hint;
    } buttons[] = {
        { "First", QStyle::SP_MediaSkipBackward, "Primeiro registro" },
        { "Prior", QStyle::SP_MediaSeekBackward, "Registro anterior" },
        { "Next", QStyle::SP_MediaSeekForward, "Próximo registro" },
        { "Last", QStyle::SP_MediaSkipForward, "Último registro" },
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(buttons[i].name));
        button->setIcon(style()->standardIcon(buttons[i].icon));
        button->setToolTip(QString::fromUtf8(buttons[i].hint));
        // A click leaves the focus in the control being edited, so its focusOutEvent does not run;
        // what was typed there is written when the dataset emits UpdateRecord.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(32);
        row->addWidget(button);
        m_buttons[i] = button;
        connect(button, &QToolButton::clicked, this,
            [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
    }
    UpdateButtons();
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    if (m_source == source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &TDataSource::DataSetChanged, this, [this] {
            Rewire();
            UpdateButtons();
        });
    Rewire();
    UpdateButtons();
}

void TDBNavigator::Rewire()
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    TDataSet* dataSet = m_source ? m_source->DataSet() : nullptr;
    if (!dataSet)
        return;
    // Inserted and removed rows count as well as moves, because they can change whether there is a
    // record after the current one.
    auto update = [this] { UpdateButtons(); };
    m_connections = {
        connect(dataSet, &TDataSet::StateChanged, this, update),
        connect(dataSet, &TDataSet::Scrolled, this, update),
        connect(dataSet, &TDataSet::RowsReset, this, update),
        connect(dataSet, &TDataSet::RowInserted, this, update),
        connect(dataSet, &TDataSet::RowRemoved, this, update),
    };
}

void TDBNavigator::UpdateButtons()
{
    TDataSet* dataSet = m_source ? m_source->DataSet() : nullptr;
    const bool active = dataSet && dataSet->Active();
    // Record numbers start at 1, and 0 means no current record. On record 1 of 5 only forward
    // works, on 5 of 5 only back, and with a single record or none all four buttons are off.
    const int recNo = active ? dataSet->RecNo() : 0;
    const int count = active ? dataSet->RowCount() : 0;
    const bool back = active && recNo > 1;
    const bool forward = active && recNo > 0 && recNo < count;
    m_buttons[nbFirst]->setEnabled(back);
    m_buttons[nbPrior]->setEnabled(back);
    m_buttons[nbNext]->setEnabled(forward);
    m_buttons[nbLast]->setEnabled(forward);
}

void TDBNavigator::BtnClick(TNavigateBtn which)
{
    TDataSet* dataSet = m_source ? m_source->DataSet() : nullptr;
    // Checked again at the click, independently of the enabled state. The buttons are not
    // refreshed here; that follows from the dataset's Scrolled signal.
    if (!dataSet || !dataSet->Active())
        return;
    switch (which) {
    case nbFirst:
        dataSet->First();
        break;
    case nbPrior:
        dataSet->Prior();
        break;
    case nbNext:
        dataSet->Next();
        break;
    case nbLast:
        dataSet->Last();
        break;
    }
}
