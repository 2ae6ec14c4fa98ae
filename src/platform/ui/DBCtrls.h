// Data-aware controls: an edit, a memo, a check box, a radio group, a lookup list and
// a navigator, each following one field (or dataset) of a data source.
#pragma once

#include "db/DB.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QButtonGroup;
class QStandardItemModel;
class QToolButton;

// The tie between a control and one field of a data source's dataset. The control
// writes what the user typed when it loses the focus and whenever the dataset is about
// to post (or to leave the row), like the platform's controls do.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* owner);

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);

    TDataSet* DataSet() const;
    // The field on the open dataset; null when closed, unbound or not found.
    TField* Field() const;
    bool Active() const { return Field() != nullptr; }
    bool Editing() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool CanModify() const;
    // Puts the dataset in edit state (appending into an empty one); true when the
    // control may then change the field.
    bool Edit();
    // The control holds text the field does not have yet.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Drops what the user typed and shows the field again.
    void Reset();
    // Writes a pending change through OnUpdateData.
    void UpdateRecord();

    // The field's value changed or the row moved: show it.
    std::function<void()> OnDataChange;
    // Edit state or the field itself came or went.
    std::function<void()> OnStateChange;
    // Write the control's value into Field().
    std::function<void()> OnUpdateData;

private:
    void Rewire();
    void DataChanged();

    QPointer<TDataSource> m_source;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_updating = false;
    QMetaObject::Connection m_sourceConnection;
    std::vector<QMetaObject::Connection> m_connections;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The platform's edit mask ("!99/99/0000;1; ") as a Qt input mask, and whether the
// mask's literal characters are stored with the value.
QString EditMaskToInputMask(const QString& editMask, bool* saveLiterals = nullptr);

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }
    TFieldDataLink* DataLink() const { return m_link; }
    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase value) { m_charCase = value; }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void ShowField();
    void UpdateData();
    void StateChanged();
    void ApplyCase();

    TFieldDataLink* m_link;
    TEditCharCase m_charCase = ecNormal;
    QString m_maskSource;
    bool m_saveLiterals = true;
    bool m_showing = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    TFieldDataLink* DataLink() const { return m_link; }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowField();

    TFieldDataLink* m_link;
    bool m_showing = false;
};

// A check box over a text field: ValueChecked / ValueUnchecked are the stored texts
// ("S"/"N", "T"/"F"; the platform's default is "True"/"False").
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    TDBCheckBox(const QString& caption, QWidget* parent);

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    TFieldDataLink* DataLink() const { return m_link; }
    const QString& ValueChecked() const { return m_checked; }
    void SetValueChecked(const QString& value);
    const QString& ValueUnchecked() const { return m_unchecked; }
    void SetValueUnchecked(const QString& value);
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool value) { m_link->SetReadOnly(value); }

protected:
    void nextCheckState() override;

private:
    void ShowField();

    TFieldDataLink* m_link;
    QString m_checked = QStringLiteral("True");
    QString m_unchecked = QStringLiteral("False");
};

// Radio buttons over a field: Items are the captions, Values the stored texts (the
// captions themselves when Values is empty). A value matching no entry checks none.
class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    TFieldDataLink* DataLink() const { return m_link; }
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList& items);
    QStringList Values() const { return m_values; }
    void SetValues(const QStringList& values);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    // -1 when no entry is checked.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString Value() const;
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool value) { m_link->SetReadOnly(value); }

private:
    void Rebuild();
    void ShowField();
    void Clicked(int index);
    QString ValueOf(int index) const;

    TFieldDataLink* m_link;
    QButtonGroup* m_group;
    QStringList m_items, m_values;
    int m_columns = 1;
};

// A drop-down list of the rows of ListSource showing ListField (fields separated by
// ";", one column each; the first one is the text of the closed box). Choosing a row
// moves the list dataset to it and, when DataField is set, writes its KeyField value
// into that field.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    TFieldDataLink* DataLink() const { return m_link; }
    TDataSource* ListSource() const { return m_listSource; }
    void SetListSource(TDataSource* source);
    const QString& KeyField() const { return m_keyField; }
    void SetKeyField(const QString& name);
    const QString& ListField() const { return m_listField; }
    void SetListField(const QString& names);
    // The key of the chosen row; null when none.
    QVariant KeyValue() const { return m_keyValue; }
    void SetKeyValue(const QVariant& value);
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool value) { m_link->SetReadOnly(value); }

private:
    void RebuildList();
    void ShowKey();
    void Chosen(int index);
    void ListDataSetChanged();

    TFieldDataLink* m_link;
    QPointer<TDataSource> m_listSource;
    QStandardItemModel* m_model;
    QString m_keyField, m_listField;
    QVariant m_keyValue;
    bool m_filling = false;
    QMetaObject::Connection m_listSourceConnection;
    std::vector<QMetaObject::Connection> m_listConnections;
};

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };

// Buttons that move the dataset of a data source; each is disabled where it cannot
// move (first and prior on the first row, next and last on the last one).
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    QToolButton* Button(TNavigateBtn which) const { return m_buttons[which]; }
    void BtnClick(TNavigateBtn which);

private:
    void Rewire();
    void UpdateButtons();

    QPointer<TDataSource> m_source;
    QToolButton* m_buttons[4];
    QMetaObject::Connection m_sourceConnection;
    std::vector<QMetaObject::Connection> m_connections;
};
