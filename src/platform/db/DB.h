// The dataset model shared by queries and client datasets: field types, fields,
// parameters, the in-memory rows with their states, navigation, events and signals.
#pragma once

#include "db/FMTBcd.h"
#include "rtl/Currency.h"
#include "rtl/SysUtils.h"
#include "rtl/TDateTime.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

// Any error of the data layer: the engine's message, a missing field, a value
// that a field cannot take, a dataset in the wrong state.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// The engine refused a write because another transaction holds or has just changed
// the same rows (a deadlock, an update conflict, a lock conflict or a lock wait that
// timed out). Nothing is wrong with the work itself: run whole again, it may pass.
class EDatabaseConflict : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The engine refused a row because its primary or unique key is already there.
class EDatabaseDuplicate : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The data types of the platform, as the record stamp distinguishes them.
enum TFieldType {
    ftUnknown,
    ftString, // VARCHAR
    ftSmallint, // SMALLINT
    ftInteger, // INTEGER
    ftBoolean, // BOOLEAN
    ftFloat, // DOUBLE PRECISION / FLOAT
    ftCurrency, // money held as a float, shown as money
    ftBCD,
    ftDate, // DATE
    ftTime, // TIME
    ftDateTime,
    ftBlob, // BLOB other than text
    ftMemo, // BLOB SUB_TYPE TEXT
    ftFixedChar, // CHAR
    ftWideString,
    ftLargeint, // BIGINT
    ftTimeStamp, // TIMESTAMP
    ftFMTBcd // NUMERIC/DECIMAL: exact
};

enum TFieldKind { fkData, fkCalculated, fkLookup };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// How the provider treats a field when it writes the change log back.
enum TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = int;

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// One stored value: null, integer, float (also dates as TDateTime days), exact
// decimal, text, or bytes. The field's type says which one it holds.
using TFieldValue = std::variant<std::monostate, qint64, double, TBcd, QString, QByteArray>;

QString FieldTypeName(TFieldType type);
bool IsTextType(TFieldType type);
bool IsIntegerType(TFieldType type);
bool IsDateTimeType(TFieldType type);

// The value converted to the storage `type` uses; raises EDatabaseError/EConvertError
// when it cannot be (text that is no number, for instance).
TFieldValue ConvertFieldValue(
    const TFieldValue& value, TFieldType from, TFieldType to, int scale = -1);
// Ordering of two stored values of one type; nulls first.
int CompareFieldValues(
    const TFieldValue& a, const TFieldValue& b, TFieldType type, bool caseInsensitive = false);

// Where a column of a query comes from: the table and its column (empty for an
// expression). The provider writes only columns of the table it updates.
struct TFieldOrigin {
    QString Table;
    QString Column;
};

// A column as a query describes it.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0; // characters of text; decimals of an FMT-BCD
    int Precision = 0;
    bool Required = false;
    TFieldOrigin Origin;
};

class TDataSet;

// A column of a dataset. Reads and writes go to the dataset's active record.
class TField {
public:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size, TFieldKind kind);

    TDataSet* DataSet() const { return m_dataSet; }
    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    int Index() const { return m_index; }

    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    bool Required() const { return m_required; }
    void SetRequired(bool value) { m_required = value; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(TProviderFlags flags) { m_providerFlags = flags; }
    // Shorthand for the key flag that "where key only" updates use.
    bool InKey() const { return (m_providerFlags & pfInKey) != 0; }
    void SetInKey(bool value);

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }
    const QString& EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString& format) { m_editFormat = format; }
    const QString& EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask) { m_editMask = mask; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    const TFieldOrigin& Origin() const { return m_origin; }
    void SetOrigin(const TFieldOrigin& origin) { m_origin = origin; }
    // A field declared in code stays across Close/Open; others come and go with the data.
    bool Persistent() const { return m_persistent; }

    // Value of the active record.
    bool IsNull() const;
    void Clear();
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    TBcd AsBcd() const;
    bool AsBoolean() const;
    QVariant Value() const;
    // The text a grid shows (DisplayFormat applied) and the text an edit starts with.
    QString DisplayText() const;
    QString Text() const;

    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(Currency value);
    void SetAsDateTime(TDateTime value);
    void SetAsBcd(const TBcd& value);
    void SetAsBoolean(bool value);
    void SetValue(const QVariant& value);

    // Formatting of any stored value of this field (the table model uses it for rows
    // other than the current one).
    QString FormatValue(const TFieldValue& value, bool display) const;
    const TFieldValue& StoredValue() const;
    void SetStoredValue(const TFieldValue& value, TFieldType from);

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    int m_precision = 0;
    TFieldKind m_kind;
    int m_index = -1;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_persistent = true;
    TProviderFlags m_providerFlags = pfInUpdate | pfInWhere;
    Qt::Alignment m_alignment;
    QString m_displayLabel, m_displayFormat, m_editFormat, m_editMask;
    TFieldOrigin m_origin;
};

// A named parameter of a statement. A name may appear several times in the SQL;
// one parameter feeds every place.
class TParam {
public:
    explicit TParam(const QString& name, TFieldType type = ftUnknown)
        : m_name(name)
        , m_dataType(type)
    {
    }

    const QString& Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    // Set explicitly (also to null with Clear); an unset parameter cannot be sent.
    bool Bound() const { return m_bound; }

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    void Clear();
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    TBcd AsBcd() const;
    QVariant Value() const;

    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(Currency value);
    void SetAsBcd(const TBcd& value);
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsDateTime(TDateTime value);
    void SetAsMemo(const QString& value);
    void SetAsBlob(const QByteArray& value);
    void SetValue(const QVariant& value);

    const TFieldValue& StoredValue() const { return m_value; }
    void Assign(const TParam& other);

private:
    void Set(TFieldType type, TFieldValue value);
    QString m_name;
    TFieldType m_dataType;
    TFieldValue m_value;
    bool m_bound = false;
};

class TParams {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TParam* operator[](int index) const { return m_items.at(index).get(); }
    TParam* Items(int index) const { return m_items.at(index).get(); }
    TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parameter 'x' not found".
    TParam* ParamByName(const QString& name) const;
    TParam* CreateParam(TFieldType type, const QString& name);
    void Clear() { m_items.clear(); }
    // Replaces the list by `names`, keeping the values of parameters that stay.
    void Rebuild(const QStringList& names);
    void AssignValues(const TParams& source);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

// One record of a dataset: its values (one per field, calculated ones included)
// and, for a client dataset, what the change log knows of it.
struct TDataRow {
    std::vector<TFieldValue> Values;
    quint64 Id = 0; // identity for the change log
    quint64 Order = 0; // natural order (the order without an index)
    TUpdateStatus Status = usUnmodified;
    quint64 ChangeSeq = 0; // when it entered the change log
    std::shared_ptr<std::vector<TFieldValue>> Original; // values the database holds
};

// Base of TSQLQuery and TClientDataSet: fields over a vector of rows, a current
// row, the edit buffer and the platform's events. Qt signals let widgets follow it.
class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // --- structure
    // Declares a persistent field (before opening); the field belongs to the dataset.
    TField* AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField* Fields(int index) const { return m_fields.at(index).get(); }
    // Names are matched without regard to case.
    TField* FindField(const QString& name) const;
    TField* FindField(QLatin1String name) const;
    // Raises EDatabaseError "Field 'x' not found".
    TField* FieldByName(const QString& name) const;
    TField* FieldByName(QLatin1String name) const;

    // --- life cycle
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool value);
    void Open();
    void Close();
    TDataSetState State() const { return m_state; }

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // 1-based position of the current record; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Fields separated by ';'; values one per field (a QVariantList for several).
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);

    // --- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    void CheckBrowseMode();

    // --- events, bound by the owner
    std::function<void(TDataSet*)> AfterOpen;
    std::function<void(TDataSet*)> BeforeClose;
    std::function<void(TDataSet*)> BeforeInsert;
    std::function<void(TDataSet*)> BeforeEdit;
    std::function<void(TDataSet*)> BeforePost;
    std::function<void(TDataSet*)> AfterPost;
    std::function<void(TDataSet*)> BeforeDelete;
    std::function<void(TDataSet*)> AfterDelete;
    std::function<void(TDataSet*)> AfterScroll;
    std::function<void(TDataSet*)> OnNewRecord;
    std::function<void(TDataSet*)> OnCalcFields;

    // --- row access for views (row = 0-based position in the current order)
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int CurrentRow() const { return m_current; }
    // The value the row holds now (the edit buffer for the row being edited).
    const TFieldValue& RowValue(int row, int fieldIndex) const;

    // The values the active record holds (edit buffer, calculation row, or current row).
    const TFieldValue& ActiveValue(int fieldIndex) const;
    void SetActiveValue(TField* field, TFieldValue value);

Q_SIGNALS:
    void StateChanged();
    void Scrolled();
    void FieldChanged(TField* field);
    // Everything may have changed: opened, closed, reloaded, emptied, re-sorted.
    void RowsReset();
    // Each pair brackets the change, as item views need it.
    void RowAboutToBeInserted(int row);
    void RowInserted(int row);
    void RowAboutToBeRemoved(int row);
    void RowRemoved(int row);
    void RowUpdated(int row);
    // Before a post (and before navigation posts or cancels an edit): data-aware
    // controls write what the user typed into their fields.
    void UpdateRecord();

protected:
    // Subclasses bring rows in and decide what editing means.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() { }
    virtual bool CanModify() const { return false; }
    // Stores the posted values into the row (a client dataset logs the change first);
    // raising keeps the dataset in edit or insert state.
    virtual void InternalPost(int row, bool inserted, std::vector<TFieldValue>& values);
    virtual void InternalDelete(TDataRow& row);
    // Called after a post or an insert to keep the order of an index.
    virtual int PlaceRow(int row) { return row; }

    // Replaces the rows; `defs` creates fields when no persistent ones exist, else
    // the data columns are matched to the persistent fields by name.
    void LoadRows(const std::vector<TFieldDef>& defs, std::vector<std::vector<TFieldValue>>&& rows);
    void ClearRows();
    void CalculateAllRows();
    void SetState(TDataSetState state);
    void DoAfterScroll();
    void CheckActive() const;
    // Makes `row` current (-1 for none) without scroll events.
    void SetPosition(int row);
    quint64 NextRowId() { return ++m_lastRowId; }
    bool HasCalcFields() const { return m_hasCalcFields; }

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TDataRow> m_rows;
    int m_current = -1;

private:
    void BeginInsertAppend(bool append);
    void DoCalcFields(std::vector<TFieldValue>* values);
    void DiscardNonPersistentFields();
    void CheckRequiredFields();
    TField* CreateField(
        const QString& name, TFieldType type, int size, TFieldKind kind, bool persistent);
    // The lookup by name: a hash table of the fields' positions, open addressing, keyed
    // by the case-folded name. Made on the first lookup after the columns change, and
    // kept while they stay (a query reopened with the same fields keeps it).
    template <typename Nome> TField* ProcuraCampo(Nome name) const;
    void IndexaCampo(int index) const;
    void RefazIndiceNomes() const;

    TDataSetState m_state = dsInactive;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_hasCalcFields = false;
    std::vector<TFieldValue> m_editBuffer;
    std::vector<TFieldValue>* m_calcTarget = nullptr;
    struct TVagaNome {
        size_t hash = 0;
        int campo = -1; // the field's position; -1 for a free slot
    };
    mutable std::vector<TVagaNome> m_indiceNomes;
    mutable int m_camposIndexados = -1; // fields in m_indiceNomes; -1: to be made again
    bool m_pendingInsert = false;
    bool m_inNewRecord = false;
    int m_rowBeforeInsert = -1;
    quint64 m_lastRowId = 0;
    quint64 m_lastOrder = 0;
    static const TFieldValue s_null;
};

// What a data-aware control binds to: one dataset, which can be swapped.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr)
        : QObject(owner)
    {
    }
    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);

Q_SIGNALS:
    void DataSetChanged();

private:
    QPointer<TDataSet> m_dataSet;
};
