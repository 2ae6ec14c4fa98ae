// The dataset model shared by queries and client datasets: field types, fields,
// parameters, the in-memory rows with their states, navigation, events and signals.
#include "db/DB.h"

#include "db/CampoNaTela.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// What a value is held as, whatever its declared type: booleans share the 64-bit integer with the
// integer types, and dates and times share the double with the floats. Code that needs the
// difference has to look at the TFieldType as well.
enum class Storage { Null, Int, Float, Bcd, Text, Bytes };

Storage StorageOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
        return Storage::Text;
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftBoolean:
        return Storage::Int;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return Storage::Float;
    case ftBCD:
    case ftFMTBcd:
        return Storage::Bcd;
    case ftBlob:
        return Storage::Bytes;
    case ftUnknown:
        break;
    }
    return Storage::Null;
}

bool IsNullValue(const TFieldValue& v)
{
    return std::holds_alternative<std::monostate>(v);
}

// A double as the shortest exact decimal, for a decimal field with no scale of its own.
TBcd ShortestBcd(double value)
{
    char buffer[400];
    // Shortest fixed notation turns 0.1 into "0.1" and not into the long binary expansion of the
    // double. It can still run past 300 characters for extreme values, hence the buffer size. What
    // does not parse as a decimal falls back to four places.
    auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    TBcd bcd;
    if (res.ec == std::errc() && TBcd::TryParse(QString::fromLatin1(buffer, res.ptr - buffer), bcd))
        return bcd;
    return TBcd::FromDouble(value, 4);
}

// A date field keeps just the day part and a time field just the time part, so two dates compare
// equal whatever hour they came with. Other types, plain floats included, pass through unchanged.
double StoredDateTime(double days, TFieldType to)
{
    const TDateTime dt(days);
    if (to == ftDate)
        return dt.DatePart();
    if (to == ftTime)
        return dt.TimePart();
    return days;
}

QString DateTimeText(double days, TFieldType type)
{
    const TDateTime dt(days);
    if (type == ftDate)
        return DateToStr(dt);
    if (type == ftTime)
        return TimeToStr(dt);
    return DateTimeToStr(dt);
}

TDateTime ParseDateTime(const QString& text, TFieldType to)
{
    if (to == ftDate)
        return StrToDate(text);
    if (to == ftTime)
        return StrToTime(text);
    return StrToDateTime(text);
}

// A decimal in a QVariant still reads as a number or text.
const bool kBcdConverters = [] {
    // The constant exists for its initialiser, which registers both converters once while the
    // program loads. The text form takes ToString's default separator, not the one in
    // FormatSettings that TField::AsString uses.
    QMetaType::registerConverter<TBcd, double>([](const TBcd& v) { return v.ToDouble(); });
    QMetaType::registerConverter<TBcd, QString>([](const TBcd& v) { return v.ToString(); });
    return true;
}();

} // namespace

QString FieldTypeName(TFieldType type)
{
    // Indexed by the numeric value of the type, so the names must stay in the order in which
    // TFieldType declares its members.
    static const char* const names[] = { "Unknown", "String", "Smallint", "Integer", "Boolean",
        "Float", "Currency", "BCD", "Date", "Time", "DateTime", "Blob", "Memo", "FixedChar",
        "WideString", "Largeint", "TimeStamp", "FMTBcd" };
    return QString::fromLatin1(names[type]);
}

bool IsTextType(TFieldType type)
{
    return StorageOf(type) == Storage::Text;
}

// Booleans are left out, although they are stored as integers.
bool IsIntegerType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftLargeint;
}

bool IsDateTimeType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// The alternative held by value picks the branch, and the storage of the target type picks the
// case inside it. The source type matters where one storage serves several types: a 1 from a
// boolean becomes "True", a double from a date becomes date text. Null stays null for any target.
// A scale of 0 or more fixes the places of a decimal target, -1 keeps them as they are. Pairs with
// no rule reach the exception at the end.
TFieldValue ConvertFieldValue(const TFieldValue& value, TFieldType from, TFieldType to, int scale)
{
    if (IsNullValue(value))
        return value;
    const Storage target = StorageOf(to);
    if (std::holds_alternative<QString>(value)) {
        const QString& text = std::get<QString>(value);
        if (target == Storage::Text)
            return value;
        if (target == Storage::Bytes)
            return text.toLatin1();
        // Blank text for a number, date or boolean means null, not an error. Text and blob targets
        // have returned already, so an empty string stays an empty string there.
        if (text.trimmed().isEmpty())
            return std::monostate();
        switch (target) {
        case Storage::Int:
            // Just "True", in any case, counts as true; other text such as "1" gives false and
            // raises nothing.
            if (to == ftBoolean)
                return qint64(
                    text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? 1 : 0);
            return StrToInt64(text.trimmed());
        case Storage::Float:
            if (IsDateTimeType(to))
                return StoredDateTime(ParseDateTime(text, to).Value(), to);
            return StrToFloat(text.trimmed());
        case Storage::Bcd: {
            TBcd bcd = TBcd::Parse(text, FormatSettings.DecimalSeparator);
            return scale >= 0 ? bcd.Rescaled(scale) : bcd;
        }
        default:
            break;
        }
    } else if (std::holds_alternative<qint64>(value)) {
        const qint64 v = std::get<qint64>(value);
        switch (target) {
        case Storage::Int:
            return to == ftBoolean ? qint64(v != 0) : v;
        case Storage::Float:
            return StoredDateTime(static_cast<double>(v), to);
        case Storage::Bcd:
            return scale >= 0 ? TBcd::FromInt(v).Rescaled(scale) : TBcd::FromInt(v);
        case Storage::Text:
            if (from == ftBoolean)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            return IntToStr(v);
        default:
            break;
        }
    } else if (std::holds_alternative<double>(value)) {
        const double v = std::get<double>(value);
        switch (target) {
        case Storage::Int:
            // llround has no defined result outside the 64-bit range, and 9.2e18 lies just under
            // its limit of about 9.223e18. NaN and infinities are refused too. Halves round away
            // from zero: 2.5 gives 3 and -2.5 gives -3.
            if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
                throw EConvertError(QStringLiteral("Valor inteiro inválido."));
            return qint64(std::llround(v));
        case Storage::Float:
            return IsDateTimeType(to) ? StoredDateTime(v, to) : v;
        case Storage::Bcd:
            return scale >= 0 ? TBcd::FromDouble(v, scale) : ShortestBcd(v);
        case Storage::Text:
            // The stored double does not say whether it is a date, so the source type decides
            // between date text and number text.
            return IsDateTimeType(from) ? DateTimeText(v, from) : FloatToStr(v);
        default:
            break;
        }
    } else if (std::holds_alternative<TBcd>(value)) {
        const TBcd& v = std::get<TBcd>(value);
        switch (target) {
        case Storage::Int:
            return qint64(v.ToInt64());
        case Storage::Float:
            return StoredDateTime(v.ToDouble(), to);
        case Storage::Bcd:
            return scale >= 0 ? v.Rescaled(scale) : v;
        case Storage::Text:
            return v.ToString(FormatSettings.DecimalSeparator);
        default:
            break;
        }
    } else if (std::holds_alternative<QByteArray>(value)) {
        if (target == Storage::Bytes)
            return value;
        // Latin-1 maps each byte to the character of the same code, so bytes turned into text here
        // come back unchanged through toLatin1 above.
        if (target == Storage::Text)
            return QString::fromLatin1(std::get<QByteArray>(value));
    }
    throw EDatabaseError(QStringLiteral("Cannot convert a %1 value to %2")
                             .arg(FieldTypeName(from), FieldTypeName(to)));
}

int CompareFieldValues(
    const TFieldValue& a, const TFieldValue& b, TFieldType type, bool caseInsensitive)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    // Nulls equal one another and come before any value.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.index() != b.index()) {
        // Mixed storage only happens in a search; compare through the field's type.
        const TFieldValue bb = ConvertFieldValue(b, ftUnknown, type);
        // Storage that still differs after the conversion is reported as 0, the same as equal. A
        // caller that needs equality must compare the indexes itself, as Locate does.
        if (a.index() != bb.index())
            return 0;
        return CompareFieldValues(a, bb, type, caseInsensitive);
    }
    if (auto* x = std::get_if<qint64>(&a)) {
        const qint64 y = std::get<qint64>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (auto* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (auto* x = std::get_if<TBcd>(&a))
        return TBcd::Compare(*x, std::get<TBcd>(b));
    if (auto* x = std::get_if<QString>(&a)) {
        const QString& y = std::get<QString>(b);
        // Case is ignored first and used just to break a tie, so "ana" comes before "Bob". "Ana"
        // then comes before "ana", unless caseInsensitive asks for them to be equal.
        const int c = QString::compare(*x, y, Qt::CaseInsensitive);
        if (c != 0 || caseInsensitive)
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        const int d = QString::compare(*x, y, Qt::CaseSensitive);
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    if (auto* x = std::get_if<QByteArray>(&a)) {
        const int c = x->compare(std::get<QByteArray>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------

TField::TField(
    TDataSet* dataSet, const QString& fieldName, TFieldType type, int size, TFieldKind kind)
    : m_dataSet(dataSet)
    , m_fieldName(fieldName)
    , m_dataType(type)
    , m_size(size)
    , m_kind(kind)
{
}

void TField::SetInKey(bool value)
{
    // Touches the key flag alone; the other provider flags keep their values.
    m_providerFlags = value ? (m_providerFlags | pfInKey) : (m_providerFlags & ~pfInKey);
}

Qt::Alignment TField::Alignment() const
{
    // An alignment set on the field wins. Zero means none was set, and the type decides: numbers
    // and booleans go right, dates and text go left.
    if (m_alignment)
        return m_alignment;
    switch (StorageOf(m_dataType)) {
    case Storage::Int:
    case Storage::Bcd:
        return Qt::AlignRight;
    case Storage::Float:
        return IsDateTimeType(m_dataType) ? Qt::AlignLeft : Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The dataset picks the source: the row being calculated, the edit buffer or the current row. The
// result is a reference into that storage, so it must not be held across a post, a cancel or a
// change of rows.
const TFieldValue& TField::StoredValue() const
{
    return m_dataSet->ActiveValue(m_index);
}

void TField::SetStoredValue(const TFieldValue& value, TFieldType from)
{
    TFieldValue v;
    try {
        // For a decimal field the size is the number of places, and a size of 0 means no fixed
        // scale, so the digits are kept as given.
        v = ConvertFieldValue(value, from, m_dataType,
            (m_dataType == ftFMTBcd || m_dataType == ftBCD) && m_size > 0 ? m_size : -1);
    } catch (const EConvertError& e) {
        // What the user typed is named together with the field it was typed into.
        throw EConvertError(
            e.Message() + QStringLiteral(" para o campo '%1'.").arg(NomeDoCampoNaTela(this)));
    }
    if (auto* text = std::get_if<QString>(&v)) {
        // Text longer than the field is cut silently, counted in UTF-16 units: size 5 turns
        // "abcdefg" into "abcde". Memos and fields of size 0 have no limit here.
        if ((m_dataType == ftString || m_dataType == ftFixedChar || m_dataType == ftWideString)
            && m_size > 0 && text->size() > m_size)
            text->truncate(m_size);
    }
    // State and read-only checks happen inside this call, so a value that cannot be converted
    // raises its conversion error first, even on a dataset that is not being edited.
    m_dataSet->SetActiveValue(this, std::move(v));
}

bool TField::IsNull() const
{
    return IsNullValue(StoredValue());
}

void TField::Clear()
{
    m_dataSet->SetActiveValue(this, std::monostate());
}

QString TField::AsString() const
{
    return FormatValue(StoredValue(), false);
}

int TField::AsInteger() const
{
    return static_cast<int>(AsLargeInt());
}

// Reads through the same conversion that writing uses: text is parsed, a float is rounded, and a
// value that cannot become an integer raises. Null and blank text read as 0.
qint64 TField::AsLargeInt() const
{
    const TFieldValue v = ConvertFieldValue(StoredValue(), m_dataType, ftLargeint);
    return IsNullValue(v) ? 0 : std::get<qint64>(v);
}

double TField::AsFloat() const
{
    const TFieldValue v = ConvertFieldValue(StoredValue(), m_dataType, ftFloat);
    return IsNullValue(v) ? 0.0 : std::get<double>(v);
}

Currency TField::AsCurrency() const
{
    const TFieldValue& stored = StoredValue();
    // A decimal goes straight to Currency; the way through a double could lose digits of a large
    // amount.
    if (auto* bcd = std::get_if<TBcd>(&stored))
        return bcd->ToCurrency();
    return Currency::FromDouble(AsFloat());
}

TDateTime TField::AsDateTime() const
{
    const TFieldValue v = ConvertFieldValue(StoredValue(), m_dataType, ftDateTime);
    return IsNullValue(v) ? TDateTime() : TDateTime(std::get<double>(v));
}

TBcd TField::AsBcd() const
{
    // No scale is passed, so a stored decimal keeps the places it has.
    const TFieldValue v = ConvertFieldValue(StoredValue(), m_dataType, ftFMTBcd);
    return IsNullValue(v) ? TBcd() : std::get<TBcd>(v);
}

bool TField::AsBoolean() const
{
    const TFieldValue v = ConvertFieldValue(StoredValue(), m_dataType, ftBoolean);
    return !IsNullValue(v) && std::get<qint64>(v) != 0;
}

QVariant TField::Value() const
{
    const TFieldValue& v = StoredValue();
    // The numbers are positions in the TFieldValue variant: 1 integer, 2 double, 3 decimal, 4
    // text, 5 bytes, and null for the rest. FormatValue and TParam::Value count the same way, so
    // reordering the variant means changing all three.
    switch (v.index()) {
    case 1:
        return m_dataType == ftBoolean ? QVariant(std::get<qint64>(v) != 0)
                                       : QVariant(std::get<qint64>(v));
    case 2:
        if (IsDateTimeType(m_dataType)) {
            const TDateTime dt(std::get<double>(v));
            if (m_dataType == ftDate)
                return dt.ToQDate();
            if (m_dataType == ftTime)
                return dt.ToQTime();
            return dt.ToQDateTime();
        }
        return std::get<double>(v);
    case 3:
        return QVariant::fromValue(std::get<TBcd>(v));
    case 4:
        return std::get<QString>(v);
    case 5:
        return std::get<QByteArray>(v);
    default:
        return QVariant();
    }
}

// Serves both forms of a value. DisplayText asks for the display form, while Text and AsString
// take the other one, so an edit format set on a numeric field also shapes what AsString returns.
QString TField::FormatValue(const TFieldValue& v, bool display) const
{
    if (IsNullValue(v))
        return QString();
    const QString& format = display ? m_displayFormat : m_editFormat;
    switch (v.index()) {
    case 1:
        if (m_dataType == ftBoolean)
            return std::get<qint64>(v) ? QStringLiteral("True") : QStringLiteral("False");
        if (!format.isEmpty())
            return FormatFloat(format, static_cast<double>(std::get<qint64>(v)));
        return IntToStr(std::get<qint64>(v));
    case 2: {
        const double d = std::get<double>(v);
        if (IsDateTimeType(m_dataType)) {
            // Dates heed the display format alone. For editing they take the standard form of
            // DateTimeText, whatever the edit format holds.
            if (display && !m_displayFormat.isEmpty())
                return FormatDateTime(m_displayFormat, TDateTime(d));
            return DateTimeText(d, m_dataType);
        }
        if (!format.isEmpty())
            return FormatFloat(format, d);
        // A currency field without a format of its own still shows grouped thousands and two
        // places: 1234.5 appears as 1,234.50, with the separators in force.
        if (display && m_dataType == ftCurrency)
            return FormatFloat(QStringLiteral("#,##0.00"), d);
        return FloatToStr(d);
    }
    case 3: {
        const TBcd& b = std::get<TBcd>(v);
        if (!format.isEmpty())
            return FormatFloat(format, b.ToDouble());
        return b.ToString(FormatSettings.DecimalSeparator);
    }
    case 4:
        return std::get<QString>(v);
    case 5:
        // A blob shows a fixed placeholder on screen, while the edit form gives its bytes as
        // Latin-1 text.
        return display ? QStringLiteral("(BLOB)") : QString::fromLatin1(std::get<QByteArray>(v));
    default:
        return QString();
    }
}

QString TField::DisplayText() const
{
    return FormatValue(StoredValue(), true);
}

QString TField::Text() const
{
    return FormatValue(StoredValue(), false);
}

void TField::SetAsString(const QString& value)
{
    // Each setter passes on the type its value came as, since SetStoredValue cannot tell a date
    // from a float, or a boolean from an integer, by the storage.
    SetStoredValue(value, ftString);
}
void TField::SetAsInteger(int value)
{
    SetStoredValue(qint64(value), ftInteger);
}
void TField::SetAsLargeInt(qint64 value)
{
    SetStoredValue(value, ftLargeint);
}
void TField::SetAsFloat(double value)
{
    SetStoredValue(value, ftFloat);
}
void TField::SetAsCurrency(Currency value)
{
    // A decimal field receives the amount exactly; other fields get it through a double.
    if (m_dataType == ftFMTBcd || m_dataType == ftBCD)
        SetStoredValue(TBcd::FromCurrency(value), ftFMTBcd);
    else
        SetStoredValue(value.ToDouble(), ftCurrency);
}
void TField::SetAsDateTime(TDateTime value)
{
    SetStoredValue(value.Value(), ftDateTime);
}
void TField::SetAsBcd(const TBcd& value)
{
    SetStoredValue(value, ftFMTBcd);
}
void TField::SetAsBoolean(bool value)
{
    SetStoredValue(qint64(value ? 1 : 0), ftBoolean);
}

namespace {

// A QVariant as a stored value and the type it came as.
std::pair<TFieldValue, TFieldType> FromVariant(const QVariant& value)
{
    // An invalid or null variant becomes null of unknown type, which converts to null for any
    // field.
    if (!value.isValid() || value.isNull())
        return { std::monostate(), ftUnknown };
    // The exact type is tested as well, because canConvert is also true for types that merely have
    // a conversion to TBcd.
    if (value.canConvert<TBcd>() && value.metaType() == QMetaType::fromType<TBcd>())
        return { value.value<TBcd>(), ftFMTBcd };
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return { qint64(value.toBool() ? 1 : 0), ftBoolean };
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return { qint64(value.toLongLong()), ftLargeint };
    case QMetaType::Double:
    case QMetaType::Float:
        return { value.toDouble(), ftFloat };
    case QMetaType::QDate:
        return { TDateTime::FromDate(value.toDate()).Value(), ftDate };
    case QMetaType::QTime:
        return { TDateTime::FromTime(value.toTime()).Value(), ftTime };
    case QMetaType::QDateTime:
        return { TDateTime::FromDateTime(value.toDateTime()).Value(), ftDateTime };
    case QMetaType::QByteArray:
        return { value.toByteArray(), ftBlob };
    default:
        // Types not listed are taken by their text form, strings among them.
        return { value.toString(), ftString };
    }
}

} // namespace

void TField::SetValue(const QVariant& value)
{
    auto [v, type] = FromVariant(value);
    SetStoredValue(v, type);
}

// ---------------------------------------------------------------------------
// TParam / TParams
// ---------------------------------------------------------------------------

void TParam::Set(TFieldType type, TFieldValue value)
{
    // The typed setters end here. The parameter takes the type of the value last given to it, and
    // m_bound records that a value was supplied.
    m_dataType = type;
    m_value = std::move(value);
    m_bound = true;
}

void TParam::Clear()
{
    // The type is kept, so this leaves a typed null. It counts as supplied, unlike a parameter
    // nobody has set.
    m_value = std::monostate();
    m_bound = true;
}

QString TParam::AsString() const
{
    const TFieldValue v = ConvertFieldValue(m_value, m_dataType, ftString);
    return IsNullValue(v) ? QString() : std::get<QString>(v);
}
int TParam::AsInteger() const
{
    const TFieldValue v = ConvertFieldValue(m_value, m_dataType, ftInteger);
    return IsNullValue(v) ? 0 : static_cast<int>(std::get<qint64>(v));
}
double TParam::AsFloat() const
{
    const TFieldValue v = ConvertFieldValue(m_value, m_dataType, ftFloat);
    return IsNullValue(v) ? 0.0 : std::get<double>(v);
}
TDateTime TParam::AsDateTime() const
{
    const TFieldValue v = ConvertFieldValue(m_value, m_dataType, ftDateTime);
    return IsNullValue(v) ? TDateTime() : TDateTime(std::get<double>(v));
}
TBcd TParam::AsBcd() const
{
    const TFieldValue v = ConvertFieldValue(m_value, m_dataType, ftFMTBcd);
    return IsNullValue(v) ? TBcd() : std::get<TBcd>(v);
}
QVariant TParam::Value() const
{
    // Unlike TField::Value, this does not look at the declared type: a boolean comes out as 0 or 1
    // and a date as its number of days.
    switch (m_value.index()) {
    case 1:
        return std::get<qint64>(m_value);
    case 2:
        return std::get<double>(m_value);
    case 3:
        return QVariant::fromValue(std::get<TBcd>(m_value));
    case 4:
        return std::get<QString>(m_value);
    case 5:
        return std::get<QByteArray>(m_value);
    default:
        return QVariant();
    }
}

void TParam::SetAsString(const QString& value)
{
    Set(ftString, value);
}
void TParam::SetAsInteger(int value)
{
    Set(ftInteger, qint64(value));
}
void TParam::SetAsLargeInt(qint64 value)
{
    Set(ftLargeint, value);
}
void TParam::SetAsFloat(double value)
{
    Set(ftFloat, value);
}
void TParam::SetAsCurrency(Currency value)
{
    // The amount travels as a decimal, so no binary rounding comes in between.
    Set(ftFMTBcd, TBcd::FromCurrency(value));
}
void TParam::SetAsBcd(const TBcd& value)
{
    Set(ftFMTBcd, value);
}
void TParam::SetAsDate(TDateTime value)
{
    Set(ftDate, value.DatePart());
}
void TParam::SetAsTime(TDateTime value)
{
    Set(ftTime, value.TimePart());
}
void TParam::SetAsDateTime(TDateTime value)
{
    // A full date and time is sent as ftTimeStamp; SetValue makes the same replacement for a
    // variant that holds one.
    Set(ftTimeStamp, value.Value());
}
void TParam::SetAsMemo(const QString& value)
{
    Set(ftMemo, value);
}
void TParam::SetAsBlob(const QByteArray& value)
{
    Set(ftBlob, value);
}
void TParam::SetValue(const QVariant& value)
{
    auto [v, type] = FromVariant(value);
    if (type == ftDateTime)
        type = ftTimeStamp;
    // A null variant carries no type, so the parameter keeps the one it already had.
    Set(type == ftUnknown ? m_dataType : type, std::move(v));
}

void TParam::Assign(const TParam& other)
{
    // The supplied mark is copied too, so assigning from an unset parameter leaves this one unset.
    // The name does not change.
    m_dataType = other.m_dataType;
    m_value = other.m_value;
    m_bound = other.m_bound;
}

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return p;
}

TParam* TParams::CreateParam(TFieldType type, const QString& name)
{
    // Names are not checked for duplicates, and FindParam returns the first match. The pointer
    // handed out stays valid as the list grows, because the list holds pointers and not the
    // parameters themselves.
    m_items.push_back(std::make_unique<TParam>(name, type));
    return m_items.back().get();
}

// Makes one parameter for each distinct name, ignoring case, in order of first appearance. Values
// carry over by name: from B = 5, the names A, B, a give an unset A and B = 5. The objects are
// new, so pointers taken from the earlier list are dead afterwards.
void TParams::Rebuild(const QStringList& names)
{
    std::vector<std::unique_ptr<TParam>> items;
    for (const QString& name : names) {
        bool seen = false;
        for (const auto& p : items)
            seen = seen || p->Name().compare(name, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        auto param = std::make_unique<TParam>(name);
        if (TParam* old = FindParam(name))
            param->Assign(*old);
        items.push_back(std::move(param));
    }
    m_items = std::move(items);
}

void TParams::AssignValues(const TParams& source)
{
    // Goes by name and not by position. Parameters without a counterpart in the source keep their
    // value, and extra ones in the source are ignored.
    for (const auto& p : m_items)
        if (TParam* s = source.FindParam(p->Name()))
            p->Assign(*s);
}

// ---------------------------------------------------------------------------
// TDataSet
// ---------------------------------------------------------------------------

const TFieldValue TDataSet::s_null;

TDataSet::TDataSet(QObject* owner)
    : QObject(owner)
{
}

TDataSet::~TDataSet() = default;

TField* TDataSet::CreateField(
    const QString& name, TFieldType type, int size, TFieldKind kind, bool persistent)
{
    // Besides refusing duplicates, this search brings the name lookup up to date, which the
    // indexing step further down relies on.
    if (FindField(name))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    auto field = std::make_unique<TField>(this, name, type, size, kind);
    field->m_index = FieldCount();
    field->m_persistent = persistent;
    // Set by the first calculated field; while it is false DoCalcFields returns at once.
    if (kind != fkData)
        m_hasCalcFields = true;
    m_fields.push_back(std::move(field));
    // FindField above made the lookup whole for the fields before this one.
    if (m_camposIndexados == FieldCount() - 1)
        IndexaCampo(FieldCount() - 1);
    return m_fields.back().get();
}

TField* TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // Fields added here are persistent: they survive Close, and with even one present LoadRows
    // matches the columns to the declared fields and creates none itself.
    return CreateField(name, type, size, kind, true);
}

namespace {

// A code unit as the case-insensitive comparison folds it. Case folds one character to
// one, so equal names have equal lengths; a surrogate folds together with its pair and
// so counts as one value here, whatever its case, and equal names still hash alike.
constexpr std::array<char16_t, 0x80> kMinusculas = [] {
    std::array<char16_t, 0x80> t {};
    for (char16_t c = 0; c < 0x80; ++c)
        t[c] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    return t;
}();

inline char32_t Dobrado(char16_t c)
{
    if (c < 0x80)
        return kMinusculas[c];
    if (QChar::isSurrogate(c))
        return 0xD800;
    return QChar::toCaseFolded(char32_t(c));
}

// Slots are chosen by the low bits of the hash, so the high bits are mixed down into them. The
// shift by 33 supposes a 64-bit size_t.
size_t Mistura(size_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// Must agree with the Latin-1 overload below for equal names, since the lookup is built with this
// one and searched with both. "Id" starts at its length 2, then 2 * 31 + 105 = 167 and 167 * 31 +
// 100 = 5277; "ID" reaches the same 5277 before the mixing.
size_t HashNome(QStringView nome)
{
    size_t h = size_t(nome.size());
    for (const QChar c : nome)
        h = h * 31 + Dobrado(c.unicode());
    return Mistura(h);
}

char16_t Unidade(QStringView nome, qsizetype i)
{
    return nome[i].unicode();
}

char16_t Unidade(QLatin1String nome, qsizetype i)
{
    // Through uchar, because where char is signed a byte such as 0xE9 would be widened to 0xFFE9.
    return char16_t(uchar(nome.data()[i]));
}

// Equal without regard to case, as QString::compare says. Names of ASCII letters (all
// the program's own) are compared here; past the first other character Qt decides.
template <typename Nome> bool MesmoNome(const QString& campo, Nome nome)
{
    if (campo.size() != nome.size())
        return false;
    const QChar* c = campo.constData();
    for (qsizetype i = 0; i < nome.size(); ++i) {
        const char16_t a = c[i].unicode();
        const char16_t b = Unidade(nome, i);
        if (a == b)
            continue;
        // The combined value reaches 0x80 when either unit is outside ASCII, which also keeps both
        // table indexes below within range.
        if ((a | b) >= 0x80)
            return campo.compare(nome, Qt::CaseInsensitive) == 0;
        if (kMinusculas[a] != kMinusculas[b])
            return false;
    }
    return true;
}

size_t HashNome(QLatin1String nome)
{
    size_t h = size_t(nome.size());
    for (const char c : nome)
        h = h * 31 + Dobrado(char16_t(uchar(c)));
    return Mistura(h);
}

} // namespace

void TDataSet::RefazIndiceNomes() const
{
    // At most half the slots taken, so a probe ends soon on a free one.
    size_t slots = 16;
    // The size stays a power of two because the probes wrap around with a mask. 8 fields fit in 16
    // slots, while 20 fields need 64.
    while (slots < m_fields.size() * 2)
        slots *= 2;
    // The probes take a negative campo as a free slot, so a fresh TVagaNome has to hold one.
    m_indiceNomes.assign(slots, TVagaNome {});
    m_camposIndexados = 0;
    for (int i = 0; i < FieldCount(); ++i)
        IndexaCampo(i);
}

void TDataSet::IndexaCampo(int index) const
{
    // With 16 slots the ninth field comes here, since (8 + 1) * 2 is 18. The rebuild calls this
    // method again for each field, but with a table already large enough, so this branch is not
    // taken a second time.
    if (size_t(m_camposIndexados + 1) * 2 > m_indiceNomes.size()) {
        RefazIndiceNomes(); // the field is in m_fields already: it is indexed there
        return;
    }
    const size_t mascara = m_indiceNomes.size() - 1;
    const size_t hash = HashNome(QStringView(m_fields[index]->FieldName()));
    size_t s = hash & mascara;
    // A taken slot sends the field to the next one, wrapping at the end; the search walks the same
    // way from the same start.
    while (m_indiceNomes[s].campo >= 0)
        s = (s + 1) & mascara;
    m_indiceNomes[s] = { hash, index };
    ++m_camposIndexados;
}

template <typename Nome> TField* TDataSet::ProcuraCampo(Nome name) const
{
    // A wide row is looked up by name for every value: the fields are not walked.
    if (m_camposIndexados != FieldCount())
        RefazIndiceNomes();
    const size_t mascara = m_indiceNomes.size() - 1;
    const size_t hash = HashNome(name);
    for (size_t s = hash & mascara; m_indiceNomes[s].campo >= 0; s = (s + 1) & mascara) {
        // Comparing the stored hash first skips most name comparisons. The names are still
        // compared on a match, because different names can share a hash.
        if (m_indiceNomes[s].hash != hash)
            continue;
        TField* f = m_fields[m_indiceNomes[s].campo].get();
        if (MesmoNome(f->FieldName(), name))
            return f;
    }
    return nullptr;
}

// Returns null for an unknown name, where FieldByName raises.
TField* TDataSet::FindField(const QString& name) const
{
    return ProcuraCampo(QStringView(name));
}

TField* TDataSet::FindField(QLatin1String name) const
{
    return ProcuraCampo(name);
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

TField* TDataSet::FieldByName(QLatin1String name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

void TDataSet::DiscardNonPersistentFields()
{
    // Destroys the fields that LoadRows made, so pointers to them do not survive Close or a failed
    // Open. Persistent fields stay, but may get a new index below, which the row values must
    // match.
    std::erase_if(m_fields, [](const std::unique_ptr<TField>& f) { return !f->Persistent(); });
    m_camposIndexados = -1; // the positions changed: the lookup is made again
    m_hasCalcFields = false;
    for (int i = 0; i < FieldCount(); ++i) {
        m_fields[i]->m_index = i;
        m_hasCalcFields = m_hasCalcFields || m_fields[i]->FieldKind() != fkData;
    }
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                                 .arg(objectName()));
}

void TDataSet::SetState(TDataSetState state)
{
    // Signals a real change and nothing else. Methods that must finish other work before listeners
    // hear of the state write m_state directly and emit StateChanged themselves.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT StateChanged();
}

void TDataSet::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TDataSet::Open()
{
    if (Active())
        return;
    try {
        // The state turns to dsBrowse after this has succeeded. On failure the rows and generated
        // fields are dropped, so a later Open starts from nothing, and the error goes on to the
        // caller.
        InternalOpen();
    } catch (...) {
        m_rows.clear();
        DiscardNonPersistentFields();
        m_current = -1;
        throw;
    }
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    // A dataset without rows is at both ends at once; with rows, just the beginning is set.
    m_eof = m_rows.empty();
    m_modified = false;
    SetState(dsBrowse);
    Q_EMIT RowsReset();
    if (AfterOpen)
        AfterOpen(this);
    DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    // An edit or insert under way is dropped without being posted; BeforeClose has just run with
    // the rows, fields and buffer still in place.
    m_editBuffer.clear();
    m_pendingInsert = false;
    InternalClose();
    ClearRows();
    DiscardNonPersistentFields();
    // Listeners hear of the closed state after the rows and generated fields are gone, so they
    // must not use field pointers kept from before.
    SetState(dsInactive);
    Q_EMIT RowsReset();
}

void TDataSet::ClearRows()
{
    m_rows.clear();
    m_current = -1;
    m_bof = m_eof = true;
}

void TDataSet::LoadRows(
    const std::vector<TFieldDef>& defs, std::vector<std::vector<TFieldValue>>&& rows)
{
    // One persistent field is enough to switch modes: the declared fields then decide what is
    // loaded, and columns no field names are left out.
    const bool hasPersistent = std::any_of(
        m_fields.begin(), m_fields.end(), [](const auto& f) { return f->Persistent(); });
    if (!hasPersistent) {
        for (const TFieldDef& def : defs) {
            // A name the select gives twice (a column listed twice, the same column of
            // two tables) gets "_1", "_2" ... after it, as on the platform, so every
            // column stays reachable and the select still opens.
            QString name = def.Name;
            for (int n = 1; FindField(name); ++n)
                name = def.Name + u'_' + QString::number(n);
            TField* f = CreateField(name, def.DataType, def.Size, fkData, false);
            f->SetPrecision(def.Precision);
            f->SetRequired(def.Required);
            f->SetOrigin(def.Origin);
        }
    }
    // The name each column answers to: a name the select gives twice takes "_1", "_2"
    // ... after it, as on the platform, so a persistent field can name either column.
    std::vector<QString> names;
    if (hasPersistent) {
        names.reserve(defs.size());
        for (const TFieldDef& def : defs) {
            QString name = def.Name;
            const auto used = [&names](const QString& n) {
                return std::any_of(names.begin(), names.end(),
                    [&n](const QString& m) { return m.compare(n, Qt::CaseInsensitive) == 0; });
            };
            for (int n = 1; used(name); ++n)
                name = def.Name + u'_' + QString::number(n);
            names.push_back(name);
        }
    }
    // Column of each field in the incoming rows (-1: calculated, or not delivered).
    std::vector<int> source(m_fields.size(), -1);
    // True while the incoming rows can be taken over as they are: same number of columns, same
    // order, same types and, for decimals, the same scale. A single calculated field or a
    // difference in any of these makes each row go through conversion.
    bool identity = m_fields.size() == defs.size();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        TField* f = m_fields[i].get();
        if (f->FieldKind() != fkData) {
            identity = false;
            continue;
        }
        if (!hasPersistent) {
            source[i] = static_cast<int>(i); // made above, one per column
        } else {
            for (size_t c = 0; c < defs.size(); ++c) {
                if (names[c].compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                    source[i] = static_cast<int>(c);
                    break;
                }
            }
        }
        // A declared data field without a column stops the load before m_rows is touched.
        if (source[i] < 0)
            throw EDatabaseError(
                QStringLiteral("%1: Field '%2' not found").arg(objectName(), f->FieldName()));
        const TFieldDef& def = defs[source[i]];
        // An origin set on the field beforehand wins; the column's is taken when both table and
        // column are empty.
        if (f->Origin().Table.isEmpty() && f->Origin().Column.isEmpty())
            f->SetOrigin(def.Origin);
        // A decimal field declared without a scale adopts the column's. This comes before the
        // comparison below, so such a field does not by itself force a conversion.
        if ((f->DataType() == ftFMTBcd || f->DataType() == ftBCD) && f->Size() == 0)
            f->SetSize(def.Size);
        if (source[i] != static_cast<int>(i) || StorageOf(def.DataType) != StorageOf(f->DataType())
            || def.DataType != f->DataType()
            || ((f->DataType() == ftFMTBcd || f->DataType() == ftBCD) && f->Size() != def.Size))
            identity = false;
    }
    m_rows.clear();
    m_rows.reserve(rows.size());
    // A row that needs mapping is built in a scratch buffer that then trades places with
    // the incoming row, so each row reuses the storage it came in: a fresh allocation per
    // row of a wide select costs more than fetching it.
    std::vector<TFieldValue> scratch;
    for (auto& values : rows) {
        TDataRow row;
        row.Id = NextRowId();
        // Numbered in order of arrival. The counter is not reset by a load, so later rows always
        // get higher numbers.
        row.Order = ++m_lastOrder;
        if (!identity) {
            // After a swap the scratch buffer holds the previous row's incoming values, so each
            // slot is set to null again. Calculated fields are skipped below and depend on that.
            scratch.assign(m_fields.size(), TFieldValue());
            for (size_t i = 0; i < m_fields.size(); ++i) {
                if (source[i] < 0)
                    continue;
                const TField* f = m_fields[i].get();
                const int scale
                    = (f->DataType() == ftFMTBcd || f->DataType() == ftBCD) ? f->Size() : -1;
                scratch[i] = ConvertFieldValue(
                    values[source[i]], defs[source[i]].DataType, f->DataType(), scale);
            }
            values.swap(scratch);
        }
        row.Values = std::move(values);
        m_rows.push_back(std::move(row));
    }
    rows.clear();
    CalculateAllRows();
}

// Fills the calculated fields of one row. The handler uses the ordinary field accessors: while
// m_calcTarget is set, ActiveValue and SetActiveValue work on this row instead of the edit buffer
// or current row, so the cursor need not move.
void TDataSet::DoCalcFields(std::vector<TFieldValue>* values)
{
    if (!m_hasCalcFields)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->FieldKind() != fkData)
            (*values)[i] = std::monostate();
    if (!OnCalcFields)
        return;
    const TDataSetState saved = m_state;
    // The previous target is put back even when the handler raises, so a calculation started
    // inside another one returns to the right row.
    std::vector<TFieldValue>* savedTarget = m_calcTarget;
    m_calcTarget = values;
    m_state = dsCalcFields; // silent: widgets need not see the calculation
    try {
        OnCalcFields(this);
    } catch (...) {
        m_state = saved;
        m_calcTarget = savedTarget;
        throw;
    }
    m_state = saved;
    m_calcTarget = savedTarget;
}

void TDataSet::CalculateAllRows()
{
    if (!m_hasCalcFields || !OnCalcFields)
        return;
    for (auto& row : m_rows)
        DoCalcFields(&row.Values);
}

const TFieldValue& TDataSet::ActiveValue(int fieldIndex) const
{
    // The order of the tests matters: during an edit the calculation may run on the edit buffer or
    // on a stored row, and its target has to win over both. Without a current row the shared null
    // is returned.
    if (m_calcTarget)
        return (*m_calcTarget)[fieldIndex];
    if (m_state == dsEdit || m_state == dsInsert)
        return m_editBuffer[fieldIndex];
    if (m_current < 0 || m_current >= RowCount())
        return s_null;
    return m_rows[m_current].Values[fieldIndex];
}

const TFieldValue& TDataSet::RowValue(int row, int fieldIndex) const
{
    // A grid painting the row being edited sees the values not yet posted; the other rows come
    // from storage.
    if (row == m_current && (m_state == dsEdit || m_state == dsInsert))
        return m_editBuffer[fieldIndex];
    return m_rows.at(row).Values.at(fieldIndex);
}

void TDataSet::SetActiveValue(TField* field, TFieldValue value)
{
    const int i = field->Index();
    if (m_calcTarget) {
        // A handler may write calculated fields and nothing else; a data field is refused even
        // when the dataset is in edit mode. Such writes send no signals and do not mark the record
        // as changed.
        if (field->FieldKind() == fkData)
            throw EDatabaseError(
                QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
        (*m_calcTarget)[i] = std::move(value);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(
            QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    if (field->ReadOnly())
        throw EDatabaseError(
            QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayLabel()));
    m_editBuffer[i] = std::move(value);
    // Calculated fields neither mark the record as changed nor start a new calculation. Inside
    // OnNewRecord the recalculation waits, and BeginInsertAppend runs it once after the handler.
    if (field->FieldKind() == fkData) {
        m_modified = true;
        if (!m_inNewRecord)
            DoCalcFields(&m_editBuffer);
    }
    Q_EMIT FieldChanged(field);
    Q_EMIT RowUpdated(m_current);
}

void TDataSet::SetPosition(int row)
{
    // Out-of-range rows are clamped: with 5 rows, 9 gives index 4. Nothing is signalled here, so
    // the caller has to announce the move.
    m_current = m_rows.empty() ? -1 : std::clamp(row, 0, RowCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
}

void TDataSet::DoAfterScroll()
{
    Q_EMIT Scrolled();
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert) {
        // Gives listeners the chance to write pending input into the fields, which may set
        // m_modified, so the flag is tested after it. A changed record is then posted and an
        // untouched one is cancelled.
        Q_EMIT UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

int TDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    // The row of an unposted insert already sits in m_rows but is not counted as a record.
    return RowCount() - (m_pendingInsert ? 1 : 0);
}

int TDataSet::RecNo() const
{
    if (!Active() || m_current < 0)
        return 0;
    return m_current + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (m_rows.empty())
        return;
    // Record numbers start at 1 and are clamped: with 5 rows, 0 goes to the first and 99 to the
    // last.
    const int target = std::clamp(recNo, 1, RowCount()) - 1;
    if (target == m_current)
        return;
    m_current = target;
    // Both ends are cleared even when the target is the first or last row.
    m_bof = m_eof = false;
    DoAfterScroll();
}

void TDataSet::First()
{
    CheckBrowseMode();
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    // An empty dataset gives -1 here, which is the mark for no current row.
    m_current = RowCount() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    DoAfterScroll();
}

// Returns how many rows the cursor really moved. With 10 rows and index 7, MoveBy(5) stops at
// index 9, sets the end flag and returns 2.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof) || distance == 0)
        return 0;
    // Read after CheckBrowseMode, because posting may have put the row in another place.
    const int from = m_current;
    const int target = m_current + distance;
    if (m_rows.empty()) {
        m_bof = m_eof = true;
    } else if (target >= RowCount()) {
        // The end flag is set by trying to pass the last row, not by reaching it. A loop that
        // calls Next until the end therefore still visits the last row.
        m_current = RowCount() - 1;
        m_eof = true;
        m_bof = false;
    } else if (target < 0) {
        m_current = 0;
        m_bof = true;
        m_eof = false;
    } else {
        m_current = target;
        m_bof = m_eof = false;
    }
    DoAfterScroll();
    return m_current - from;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    // Posts or cancels an edit before searching, and that stands even if nothing is found. The
    // search runs from the first row and a miss leaves the cursor where it was.
    CheckBrowseMode();
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    std::vector<TField*> fields;
    for (const QString& name : names)
        fields.push_back(FieldByName(name.trimmed()));
    QVariantList values;
    // A single key takes the value as it is; several keys need a list with one value per field, in
    // the same order.
    if (fields.size() == 1)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != static_cast<qsizetype>(fields.size()))
        throw EDatabaseError(QStringLiteral("Locate: %1 fields and %2 values")
                                 .arg(fields.size())
                                 .arg(values.size()));
    const bool caseInsensitive = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    std::vector<TFieldValue> wanted;
    for (size_t k = 0; k < fields.size(); ++k) {
        auto [v, type] = FromVariant(values[static_cast<qsizetype>(k)]);
        TField* f = fields[k];
        // A partial key for a text field is kept as text whatever type it came as. The other keys
        // are converted once, before the loop, to the type of their field.
        if (partial && IsTextType(f->DataType()))
            wanted.push_back(ConvertFieldValue(v, type, ftString));
        else
            wanted.push_back(ConvertFieldValue(v, type, f->DataType(), -1));
    }
    for (int r = 0; r < RowCount(); ++r) {
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            const TFieldValue& have = m_rows[r].Values[fields[k]->Index()];
            const TFieldValue& want = wanted[k];
            if (partial && std::holds_alternative<QString>(want)
                && std::holds_alternative<QString>(have)) {
                match = std::get<QString>(have).startsWith(std::get<QString>(want),
                    caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            } else if (std::holds_alternative<QString>(want)
                && std::holds_alternative<QString>(have)) {
                match = QString::compare(std::get<QString>(have), std::get<QString>(want),
                            caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
                    == 0;
            } else {
                // The storage is compared first because CompareFieldValues returns 0 for kinds it
                // cannot match. Two nulls have the same index and compare as 0, so searching for
                // null finds an empty field.
                match = have.index() == want.index()
                    && CompareFieldValues(have, want, fields[k]->DataType()) == 0;
            }
        }
        if (match) {
            m_current = r;
            m_bof = m_eof = false;
            DoAfterScroll();
            return true;
        }
    }
    return false;
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    if (!CanModify())
        throw EDatabaseError(
            QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    // A record being edited is settled first; if its post raises, no new row is made.
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(this);
    // Worked out after the post and BeforeInsert, as either can move the cursor. With 5 rows and
    // index 2 current, Insert uses position 2 and pushes that row down, while Append uses 5.
    const int position = append || m_current < 0 ? RowCount() : m_current;
    // Kept so that Cancel, or a failing handler below, can return to the row the user came from.
    m_rowBeforeInsert = m_current;
    TDataRow row;
    row.Id = NextRowId();
    row.Order = ++m_lastOrder;
    row.Values.resize(m_fields.size());
    // Announced before m_rows changes and again once the row is in, so a listener can prepare
    // while the old positions still hold.
    Q_EMIT RowAboutToBeInserted(position);
    m_rows.insert(m_rows.begin() + position, std::move(row));
    m_pendingInsert = true;
    m_current = position;
    m_editBuffer.assign(m_fields.size(), TFieldValue());
    m_bof = m_eof = false;
    // Written directly, so that StateChanged goes out after RowInserted, when the row, the buffer
    // and the cursor already agree.
    m_state = dsInsert;
    Q_EMIT RowInserted(position);
    Q_EMIT StateChanged();
    try {
        if (OnNewRecord) {
            m_inNewRecord = true; // calculated once the handler is done
            OnNewRecord(this);
            m_inNewRecord = false;
        }
        DoCalcFields(&m_editBuffer);
    } catch (...) {
        m_inNewRecord = false;
        // A failed new-record handler leaves no half-made row behind.
        Q_EMIT RowAboutToBeRemoved(position);
        m_rows.erase(m_rows.begin() + position);
        m_pendingInsert = false;
        m_editBuffer.clear();
        m_current = m_rowBeforeInsert;
        m_state = dsBrowse;
        m_bof = m_current <= 0;
        m_eof = m_rows.empty();
        Q_EMIT RowRemoved(position);
        Q_EMIT StateChanged();
        throw;
    }
    // Defaults filled in by OnNewRecord do not count as changes, so a new row left untouched is
    // cancelled by CheckBrowseMode and not posted.
    m_modified = false;
    DoAfterScroll();
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // With no record to edit, this starts a new one, and the rest of the method does not apply.
    if (RecordCount() == 0) {
        Append();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(
            QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    if (BeforeEdit)
        BeforeEdit(this);
    // Editing works on a copy and the stored row stays as it was until Post, so cancelling just
    // drops the buffer.
    m_editBuffer = m_rows[m_current].Values;
    m_modified = false;
    SetState(dsEdit);
}

void TDataSet::CheckRequiredFields()
{
    for (const auto& f : m_fields) {
        // Only null counts as missing, so an empty text passes. Calculated and read-only fields
        // are exempt, and the first missing field in field order ends the check.
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly()
            && std::holds_alternative<std::monostate>(m_editBuffer[f->Index()])) {
            // The user is taken to the empty field, named as the window shows it.
            const QString nome = NomeDoCampoNaTela(f.get(), true);
            throw EDatabaseError(QStringLiteral("O campo '%1' precisa ser preenchido.").arg(nome));
        }
    }
}

void TDataSet::InternalPost(int row, bool, std::vector<TFieldValue>& values)
{
    // Stores the row in memory and empties the vector it is given. Post hands over a copy, so the
    // edit buffer is not affected.
    m_rows[row].Values = std::move(values);
}

void TDataSet::InternalDelete(TDataRow&) { }

void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // Sent first, so input still pending in the widgets is in the buffer before BeforePost and the
    // required-field check look at it.
    Q_EMIT UpdateRecord();
    if (BeforePost)
        BeforePost(this);
    CheckRequiredFields();
    const bool inserted = m_state == dsInsert;
    // A copy, so that if InternalPost raises, the edit buffer and the state are intact and the
    // record can be corrected and posted again.
    std::vector<TFieldValue> values = m_editBuffer;
    InternalPost(m_current, inserted, values);
    // Calculated again from the values as stored, since InternalPost receives them by reference
    // and may have changed them.
    DoCalcFields(&m_rows[m_current].Values);
    m_editBuffer.clear();
    m_pendingInsert = false;
    m_modified = false;
    // Written directly and announced further down, after the row has its final place and the
    // cursor follows it.
    m_state = dsBrowse;
    const int before = m_current;
    m_current = PlaceRow(m_current);
    // A row that changed place shifts others with it, so listeners are told to read all rows
    // again; otherwise one row is refreshed.
    if (before != m_current)
        Q_EMIT RowsReset();
    else
        Q_EMIT RowUpdated(m_current);
    Q_EMIT StateChanged();
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    const bool inserting = m_state == dsInsert;
    m_editBuffer.clear();
    m_modified = false;
    // Has to leave the edit state together with the cleared buffer: the signals below may make
    // listeners read values, and in the edit state those would be looked up in an empty buffer.
    m_state = dsBrowse;
    if (inserting) {
        const int position = m_current;
        Q_EMIT RowAboutToBeRemoved(position);
        m_rows.erase(m_rows.begin() + position);
        m_pendingInsert = false;
        // With the new row gone, the index from before the insert is valid again. The clamp covers
        // the case where there was no current row, held as -1.
        m_current = m_rows.empty() ? -1 : std::clamp(m_rowBeforeInsert, 0, RowCount() - 1);
        m_bof = m_current <= 0;
        m_eof = m_rows.empty();
        Q_EMIT RowRemoved(position);
    } else {
        Q_EMIT RowUpdated(m_current);
    }
    Q_EMIT StateChanged();
    // Cancelling an edit leaves the cursor on the same row, so just a cancelled insert counts as a
    // scroll.
    if (inserting)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
    // A row never posted is simply given up: BeforeDelete, AfterDelete and InternalDelete do not
    // run for it.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                 .arg(objectName()));
    if (!CanModify())
        throw EDatabaseError(
            QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
    // The edit is dropped, not posted, since its record is about to go.
    if (m_state == dsEdit)
        Cancel();
    if (BeforeDelete)
        BeforeDelete(this);
    const int position = m_current;
    // Runs while the row is still in m_rows, so an error raised here leaves the row and the cursor
    // as they were.
    InternalDelete(m_rows[position]);
    Q_EMIT RowAboutToBeRemoved(position);
    m_rows.erase(m_rows.begin() + position);
    // The following row moves up into the position and becomes current: of 5 rows, deleting index
    // 2 stays at 2. Deleting index 4 steps back to 3, and deleting the last remaining row gives
    // -1.
    m_current = m_rows.empty() ? -1 : std::min(position, RowCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
    Q_EMIT RowRemoved(position);
    if (AfterDelete)
        AfterDelete(this);
    DoAfterScroll();
}

// ---------------------------------------------------------------------------
// TDataSource
// ---------------------------------------------------------------------------

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    // Setting the dataset already in place sends no signal.
    if (m_dataSet == dataSet)
        return;
    m_dataSet = dataSet;
    // Sent after the change, so a listener that asks for the dataset gets the new one.
    Q_EMIT DataSetChanged();
}
