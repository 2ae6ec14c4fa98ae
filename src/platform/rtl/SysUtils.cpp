// The platform's system routines: exceptions, regional settings, number and date
// text conversions, the clock, and the file and path helpers beside the executable.
#include "rtl/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

// Converts numbers, dates and times to text and back under a TFormatSettings, and gives access to
// the clock and the file system. The overloads without a settings argument read this global on
// each call, so changing it changes their results from then on. Floating-point values become
// decimal digits that are rounded as digits and only then laid out, plainly or by a mask. Date
// reading is layered: scanners advance a position, the TryStrTo functions insist that the whole
// text was used and return false otherwise, and the StrTo functions turn that false into
// EConvertError. The clock is replaceable and also supplies the year for dates typed without one.
TFormatSettings FormatSettings;

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

Exception::Exception(const QString& message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{
}

void Exception::SetMessage(const QString& message)
{
    // The text is held twice, as a QString and as UTF-8 bytes, so both must be replaced together
    // or the two forms would disagree.
    m_message = message;
    m_utf8 = message.toUtf8();
}

// Leaves the current operation by throwing EAbort with no text; control does not come back to the
// caller.
void Abort()
{
    throw EAbort();
}

namespace {

// Shared exit of the StrTo functions: puts the refused text in the place of %1 and throws. It
// never returns, so the code after a call runs only with a value that was read successfully.
[[noreturn]] void ConvertError(const QString& pattern, const QString& text)
{
    throw EConvertError(pattern.arg(text));
}

const QString kInvalidInteger = QStringLiteral("'%1' não é um número inteiro válido");
const QString kInvalidFloat = QStringLiteral("'%1' não é um número válido");
const QString kInvalidDate = QStringLiteral("'%1' não é uma data válida");
const QString kInvalidTime = QStringLiteral("'%1' não é uma hora válida");
const QString kInvalidDateTime = QStringLiteral("'%1' não é uma data e hora válida");

// Rounds a digit string (value = 0.digits x 10^exponent) to `keep` digits, half away
// from zero, as the platform rounds decimal text.
void RoundDigits(QByteArray& digits, int& exponent, int keep)
{
    if (keep >= digits.size())
        return;
    // A negative count means the value is below a tenth of the last place kept, so it cannot round
    // up to it: 0.06 with no decimals has exponent -1, keep is -1, and the result is zero, shown
    // as an empty string.
    if (keep < 0) {
        digits.clear();
        return;
    }
    // Only the first dropped digit decides; the later ones cannot change a half-away-from-zero
    // result. It has to be read before truncate removes it.
    const bool up = digits.at(keep) >= '5';
    digits.truncate(keep);
    if (up) {
        // The carry walks left through the nines: "1299" kept to 3 digits turns the last 9 into 0,
        // the 2 into 3, and leaves "13" after the zeros are dropped.
        int i = keep - 1;
        while (i >= 0 && digits.at(i) == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            digits[i] = static_cast<char>(digits.at(i) + 1);
        } else {
            // Every kept digit was 9, or none was kept, so the value grows to the next power of
            // ten: 0.999 kept to 2 digits becomes "10" with the exponent one higher, that is 1.0.
            // With keep 0, 0.6 becomes "1" with exponent 1.
            digits.prepend('1');
            digits.truncate(keep > 0 ? keep : 1);
            ++exponent;
        }
    }
    // Trailing zeros carry no value here because the exponent holds the magnitude. An empty string
    // is how callers recognise a value that rounded to zero.
    while (!digits.isEmpty() && digits.endsWith('0'))
        digits.chop(1);
}

QString Zeros(int count)
{
    return count > 0 ? QString(count, u'0') : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers as text
// ---------------------------------------------------------------------------

// The decimal digits come the platform's way: the exact binary value is first
// rounded to 18 significant digits and that text is then rounded, half away from
// zero, to `precision` digits. So 2.675 (2.67499999999999982...) reads "2,675" and
// 0.1 + 0.2 (0.30000000000000004...) reads "0,3".
TFloatRec FloatToDecimal(double value, int precision)
{
    TFloatRec rec;
    if (std::isnan(value)) {
        rec.Nan = true;
        return rec;
    }
    if (std::isinf(value)) {
        rec.Infinite = true;
        rec.Negative = value < 0;
        return rec;
    }
    // Zero leaves with no digits and before Negative is set, so minus zero never shows a sign.
    if (value == 0)
        return rec;
    precision = std::clamp(precision, 1, 18);
    rec.Negative = value < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value)); // d.ddddddddddddddddde+XX
    // The character at index 1 is the decimal point and is skipped whatever it is, which keeps the
    // C locale out of the result. One digit before it and 17 after it make the 18.
    QByteArray digits;
    digits.append(buf[0]);
    digits.append(buf + 2, 17);
    // The text has the form d.ddd while the record means 0.ddd, hence the extra 1: 1234.5 is
    // written 1.2345e+03 and gives digits "12345" with exponent 4.
    int exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    RoundDigits(digits, exponent, precision);
    // RoundDigits returns early when nothing has to be cut, as with precision 18, and then leaves
    // the trailing zeros for this loop.
    while (digits.endsWith('0'))
        digits.chop(1);
    rec.Digits = digits;
    rec.Exponent = exponent;
    return rec;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

QString FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings);
}

// General format with 15 significant digits. With the value written as
// 0.ddd x 10^E, fixed notation is used while -3 <= E <= 15, that is, for values
// from 0.0001 up to 15 integer digits (0,0001 and 999999999999999 stay fixed);
// anything smaller or larger is d,ddE<exp> with no '+' and no leading zeros in the
// exponent: 1E-5, 1E15, 1,23456789012346E17.
QString FloatToStr(double value, const TFormatSettings& settings)
{
    const TFloatRec rec = FloatToDecimal(value, 15);
    if (rec.Nan)
        return QStringLiteral("NAN");
    if (rec.Infinite)
        return rec.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Tested before the sign is written, so zero is plain "0".
    if (rec.Digits.isEmpty())
        return QStringLiteral("0");

    const QString digits = QString::fromLatin1(rec.Digits);
    const int n = static_cast<int>(digits.size());
    const int e = rec.Exponent;
    QString out = rec.Negative ? QStringLiteral("-") : QString();
    // The exponent shown is one less than e because a digit moves in front of the separator: 1E15
    // is held as 0.1 x 10^16, so e is 16 and the text ends in 15.
    if (e > 15 || e < -3) {
        out += digits.at(0);
        if (n > 1)
            out += settings.DecimalSeparator + digits.mid(1);
        out += u'E';
        out += QString::number(e - 1);
    } else if (e <= 0) {
        // For 0.0001 the digits are "1" and e is -3, so three zeros go between the separator and
        // the digit.
        out += u'0' + QString(settings.DecimalSeparator) + Zeros(-e) + digits;
    } else if (n <= e) {
        // All digits are to the left of the separator; the stripped zeros are put back, so 1200 is
        // "12" with e 4 and gets two zeros.
        out += digits + Zeros(e - n);
    } else {
        out += digits.left(e) + settings.DecimalSeparator + digits.mid(e);
    }
    return out;
}

namespace {

// Cuts a mask at the semicolons outside quotes. The quote marks stay in the sections because
// ScanMask and RenderSection need them to tell literal text from placeholders. The result has at
// least one entry, even for an empty mask, so index 0 is valid.
QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// What ScanMask learns about one section: the index of its decimal point (-1 for none), the
// placeholders on each side, and how many digits must be printed on each side even when they are
// zeros.
struct MaskInfo {
    int dot = -1;
    int intPlaceholders = 0;
    int minInt = 0;
    int fracPlaceholders = 0;
    int minFrac = 0;
    bool thousands = false;
};

MaskInfo ScanMask(const QString& section)
{
    MaskInfo info;
    int firstZero = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"' || c == u'\'') {
            // Quoted text is jumped over so that a 0, point or comma inside it does not count. A
            // quote left open runs to the end of the section.
            const int close = section.indexOf(c, i + 1);
            i = close < 0 ? static_cast<int>(section.size()) : close;
        } else if (c == u'0' || c == u'#') {
            if (info.dot < 0) {
                // Everything from the first 0 up to the point is mandatory, later # marks
                // included. "#,##0" has four placeholders with the first 0 at index 3, so minInt
                // is 4 - 3 = 1.
                if (c == u'0' && firstZero < 0)
                    firstZero = info.intPlaceholders;
                ++info.intPlaceholders;
            } else {
                ++info.fracPlaceholders;
                // The last 0 wins, so the decimals before it are mandatory too: "0.0#" gives
                // minFrac 1, while "0.#0" gives 2.
                if (c == u'0')
                    info.minFrac = info.fracPlaceholders;
            }
        } else if (c == u'.' && info.dot < 0) {
            info.dot = i;
        } else if (c == u',') {
            info.thousands = true;
        }
    }
    info.minInt = firstZero < 0 ? 0 : info.intPlaceholders - firstZero;
    return info;
}

// Digits are placed right-aligned on the integer placeholders; digits beyond them
// go out at the first one. Grouping follows the digits, not the mask's commas.
QString RenderSection(const QString& section, const MaskInfo& info, const QString& intDigits,
    const QString& fracDigits, bool minus, const TFormatSettings& settings)
{
    const int len = static_cast<int>(intDigits.size());
    QString out;
    auto emitDigit = [&](int idx) {
        out += intDigits.at(idx);
        // The separator follows a digit when the number of digits still to come is a non-zero
        // multiple of three: 1234567 gets one with six left and another with three left.
        if (info.thousands && idx < len - 1 && (len - 1 - idx) % 3 == 0)
            out += settings.ThousandSeparator;
    };
    auto emitAllInt = [&] {
        for (int idx = 0; idx < len; ++idx)
            emitDigit(idx);
    };
    int intSeen = 0;
    int fracSeen = 0;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        const bool inInt = info.dot < 0 || i < info.dot;
        if (c == u'"' || c == u'\'') {
            const int close = section.indexOf(c, i + 1);
            const int end = close < 0 ? static_cast<int>(section.size()) : close;
            // Quoted text is copied without its quote marks, and i is moved to the closing one so
            // the loop goes on after it.
            out += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (i == info.dot) {
            // With no placeholder before the point, as in ".00", the integer digits have no
            // position of their own and are all written here.
            if (info.intPlaceholders == 0)
                emitAllInt();
            // Optional decimals may all have been trimmed, and then the separator goes too: 5
            // under "0.##" reads "5".
            if (!fracDigits.isEmpty())
                out += settings.DecimalSeparator;
        } else if (c == u'0' || c == u'#') {
            if (inInt) {
                const int k = intSeen++;
                // Index of the digit belonging to this placeholder when both are aligned on the
                // right. For 12345 under "00" the first placeholder gets index 3 and prints digits
                // 0 to 3, and the second prints digit 4. A negative index means the number is
                // shorter than the mask, and nothing is printed.
                const int idx = len - info.intPlaceholders + k;
                if (k == 0) {
                    for (int j = 0; j <= idx; ++j)
                        emitDigit(j);
                } else if (idx >= 0) {
                    emitDigit(idx);
                }
            } else {
                const int j = fracSeen++;
                if (j < fracDigits.size())
                    out += fracDigits.at(j);
            }
        } else if (c == u',') {
            // grouping flag, nothing to print here
        } else {
            out += c;
        }
    }
    // A section with neither placeholder nor point writes the integer digits after its text.
    if (info.intPlaceholders == 0 && info.dot < 0)
        emitAllInt();
    // The sign goes before the whole section, literal text included: -1 under "R$ 0.00" reads "-R$
    // 1,00".
    return minus ? u'-' + out : out;
}

// The number of decimals of a plain mask ("0", "0.00", "0.000" ...), or -1 for any other.
int CasasDeMascaraSimples(const QString& format)
{
    const qsizetype n = format.size();
    // The length limit of 20 allows at most 18 decimals, the most FormatFloatDigitos produces. Two
    // characters cannot be a plain mask: "0." and "00" are left to the general path.
    if (n == 0 || n == 2 || n > 20 || format.at(0) != u'0')
        return -1;
    if (n == 1)
        return 0;
    if (format.at(1) != u'.')
        return -1;
    for (qsizetype i = 2; i < n; ++i)
        if (format.at(i) != u'0')
            return -1;
    return int(n - 2);
}

// FormatFloat of a plain mask: the digits below with the sign and the separator put in.
QString FormatFloatSimples(double value, int casas, const TFormatSettings& settings)
{
    char digitos[kFormatFloatDigitos];
    bool negativo = false;
    const int n = FormatFloatDigitos(value, casas, digitos, negativo);
    char16_t out[kFormatFloatDigitos + 2];
    int k = 0;
    if (negativo)
        out[k++] = u'-';
    // The digits arrive as one run without a separator, and the last `casas` of them are the
    // decimals.
    const int inteiros = n - casas;
    for (int i = 0; i < inteiros; ++i)
        out[k++] = char16_t(digitos[i]);
    if (casas > 0) {
        out[k++] = settings.DecimalSeparator.unicode();
        for (int i = inteiros; i < n; ++i)
            out[k++] = char16_t(digitos[i]);
    }
    return QString(reinterpret_cast<const QChar*>(out), k);
}

} // namespace

// The same characters as the general path (15 significant digits rounded half up, then
// the mask's decimals rounded half up) without building the mask's sections: the tax
// files format millions of amounts this way.
//
// Most amounts are a whole number of cents or thousandths held as the double nearest to
// it: when k / 10^casas (k below 10^15) gives back the very same double, that decimal is
// the 15-digit form of the value (the double lies within 1.2 units of the 16th significant
// digit from it, far from the half unit of the 15th that rounding would need) and it has
// no more than the mask's decimals: k is the answer without writing the value out.
int FormatFloatDigitos(double value, int casas, char* saida, bool& negativo)
{
    static constexpr double kEscala[] = { 1, 10, 100, 1000, 10000, 100000, 1000000 };
    // The count returned follows the clamped number of decimals, so a caller that splits the
    // digits by its own `casas` must stay within 0 to 18.
    casas = std::clamp(casas, 0, 18);
    if (casas < int(std::size(kEscala))) {
        const double escalado = value * kEscala[casas];
        // Keeps k within 15 digits and within the range of llround. A NaN fails both comparisons
        // and does not enter either.
        if (escalado > -1e15 && escalado < 1e15) {
            const auto k = static_cast<qint64>(std::llround(escalado));
            // The proof that nothing was lost: 19.9 with 2 decimals gives k = 1990, and 1990 / 100
            // is the same double. 0.001 gives k = 0, which does not divide back to it, so that
            // value takes the slower path.
            if (static_cast<double>(k) / kEscala[casas] == value) {
                negativo = k < 0;
                char buf[20];
                const auto fim = std::to_chars(buf, buf + sizeof buf, negativo ? -k : k).ptr;
                const int n = int(fim - buf);
                // Guarantees one integer digit before the decimals: 0.05 with 2 decimals has k =
                // 5, gets two zeros and comes out as "005". The output has no terminator; its
                // length is the return value.
                const int zeros = std::max(0, casas + 1 - n);
                std::memset(saida, '0', size_t(zeros));
                std::memcpy(saida + zeros, buf, size_t(n));
                return zeros + n;
            }
        }
    }

    // Digits of |value| to 18 significant places, as "%.17e" writes them.
    char digitos[24];
    int n = 0;
    int e = 0;
    if (value != 0) {
        char buf[40];
        const auto fim = std::to_chars(
            buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17)
                             .ptr;
        digitos[n++] = buf[0];
        std::memcpy(digitos + n, buf + 2, 17);
        n += 17;
        const char* expoente = static_cast<const char*>(std::memchr(buf, 'e', fim - buf)) + 1;
        // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is
        // read as part of the number.
        if (*expoente == '+')
            ++expoente;
        std::from_chars(expoente, fim, e);
        // Moves from the d.ddd form to 0.ddd, the convention of the index arithmetic below.
        e += 1;
    }
    // Round the digit string half up so that `keep` digits remain, trailing zeros dropped.
    auto arredonda = [&](int keep) {
        if (keep >= n)
            return;
        if (keep < 0) {
            n = 0;
            return;
        }
        const bool sobe = digitos[keep] >= '5';
        n = keep;
        if (sobe) {
            int i = keep - 1;
            while (i >= 0 && digitos[i] == '9') {
                digitos[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++digitos[i];
            } else {
                // All kept digits were nines and are now zeros, so a single 1 with the exponent
                // raised stands for the whole result.
                digitos[0] = '1';
                n = 1;
                ++e;
            }
        }
        while (n > 0 && digitos[n - 1] == '0')
            --n;
    };
    // Two roundings, in this order. 2.675 is held as 2.67499999999999982; 15 digits turn it into
    // 2.675, and only then does cutting to two decimals give 2.68 instead of 2.67.
    arredonda(15);
    while (n > 0 && digitos[n - 1] == '0')
        --n;
    // The exponent must be read after the first rounding, which may have raised it by a carry. e +
    // casas is the number of digits from the first significant one to the last decimal wanted.
    arredonda(e + casas);

    // The sign depends on the digits left after rounding, so -0.001 with 2 decimals is reported as
    // a plain zero.
    negativo = value < 0 && n > 0;
    int k = 0;
    if (n > 0 && e > 0) {
        // Positions past the stored digits are the zeros stripped earlier, as in 1200 held as "12"
        // with e 4.
        for (int i = 0; i < e; ++i)
            saida[k++] = i < n ? digitos[i] : '0';
    } else {
        saida[k++] = '0';
    }
    for (int j = 0; j < casas; ++j) {
        // The index is negative for the zeros just after the separator: 0.05 is "5" with e -1, so
        // the first decimal has index -1 and prints 0, and the second has index 0 and prints 5.
        const int idx = e + j;
        saida[k++] = (n > 0 && idx >= 0 && idx < n) ? digitos[idx] : '0';
    }
    return k;
}

QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, FormatSettings);
}

// Masks round half away from zero on the 15-digit decimal form of the value, the
// same digits FloatToStr shows: 2.675 with "0.00" gives "2,68".
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings)
{
    // Without a mask, or for values a mask is not applied to (NaN, infinities and magnitudes from
    // 1e18 up), the general notation is used.
    if (format.isEmpty() || std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e18)
        return FloatToStr(value, settings);
    if (const int casas = CasasDeMascaraSimples(format); casas >= 0)
        return FormatFloatSimples(value, casas, settings);

    const QStringList sections = SplitSections(format);
    QString section = sections.at(0);
    bool useSign = true;
    // A negative value with a non-empty second section uses that section, which must supply its
    // own sign text; no minus is added. An empty second section falls back to the first one with a
    // minus.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        useSign = false;
    }
    MaskInfo info = ScanMask(section);

    TFloatRec rec = FloatToDecimal(value, 15);
    // Keeps the integer digits plus the decimals of the mask: 1234.567 has exponent 4, so two
    // decimals keep 6 digits and give 1234.57.
    RoundDigits(rec.Digits, rec.Exponent, rec.Exponent + info.fracPlaceholders);
    // The zero section is chosen after rounding, so 0.004 under a two-decimal mask counts as zero.
    // The mask data must be read again because the section has changed.
    if (rec.Digits.isEmpty() && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
        info = ScanMask(section);
    }

    const QString digits = QString::fromLatin1(rec.Digits);
    const int n = static_cast<int>(digits.size());
    const int e = rec.Exponent;
    QString intDigits;
    if (!digits.isEmpty() && e > 0)
        intDigits = digits.left(e) + Zeros(e - n);
    // Brings in the leading zeros the mask demands: 7 under "000" becomes "007", and 0.5 under
    // "0.0" gets its integer zero here.
    if (intDigits.size() < info.minInt)
        intDigits = Zeros(info.minInt - static_cast<int>(intDigits.size())) + intDigits;
    QString fracDigits;
    for (int j = 0; j < info.fracPlaceholders; ++j) {
        const int idx = e + j;
        fracDigits += (!digits.isEmpty() && idx >= 0 && idx < n) ? digits.at(idx) : QChar(u'0');
    }
    // Drops only zeros on optional places: 2.5 under "0.0#" starts as "50" and ends as "5".
    while (fracDigits.size() > info.minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    // A value that rounded to zero has no digits left and shows no minus.
    const bool minus = useSign && rec.Negative && !rec.Digits.isEmpty();
    return RenderSection(section, info, intDigits, fracDigits, minus, settings);
}

// Integers: leading blanks, an optional sign, decimal digits or hexadecimal after
// '$' or '0x'; nothing may follow.
bool TryStrToInt64(const QString& text, qint64& value)
{
    int i = 0;
    const int size = static_cast<int>(text.size());
    while (i < size && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < size && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < size && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < size && text.at(i) == u'0'
        && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Refuses an empty text, a lone sign, and a hexadecimal prefix with nothing after it.
    if (i >= size)
        return false;
    quint64 magnitude = 0;
    // The negative side reaches one further than the positive, so the lowest qint64, whose
    // magnitude does not fit a positive qint64, can still be read.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < size; ++i) {
        const char16_t ch = text.at(i).unicode();
        int digit = -1;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        if (digit < 0 || digit >= base)
            return false;
        // Tests before multiplying, so the accumulator cannot overflow. For a positive number
        // ending at 9223372036854775807, the last step compares 922337203685477580 with (limit -
        // 7) / 10, which is equal and passes; a final 8 fails.
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    // Negates in unsigned arithmetic, where the magnitude of the lowest value is representable,
    // and converts afterwards.
    value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

// Reads at 64 bits first, so a number that is valid but too large for int is refused rather than
// cut. `value` is written only on success.
bool TryStrToInt(const QString& text, int& value)
{
    qint64 wide = 0;
    if (!TryStrToInt64(text, wide) || wide < std::numeric_limits<int>::min()
        || wide > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(wide);
    return true;
}

int StrToInt(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        ConvertError(kInvalidInteger, text);
    return value;
}

qint64 StrToInt64(const QString& text)
{
    qint64 value = 0;
    if (!TryStrToInt64(text, value))
        ConvertError(kInvalidInteger, text);
    return value;
}

// Gives the default for text that is not a number and also for numbers outside the int range.
int StrToIntDef(const QString& text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

// Floating point: blanks around, an optional sign, digits with at most one decimal
// separator of the settings (the other punctuation is refused), an optional
// exponent. No thousands separators.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings)
{
    const QString t = text.trimmed();
    std::string c;
    int i = 0;
    const int size = static_cast<int>(t.size());
    if (i < size && (t.at(i) == u'+' || t.at(i) == u'-')) {
        // Only the minus is copied, since from_chars refuses a leading plus. The text is rebuilt
        // in `c` with a point as separator, so parsing depends on the settings given and not on
        // the process locale.
        if (t.at(i) == u'-')
            c += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool separator = false;
    for (; i < size; ++i) {
        const QChar ch = t.at(i);
        if (ch >= u'0' && ch <= u'9') {
            c += static_cast<char>(ch.unicode());
            ++mantissaDigits;
        } else if (ch == settings.DecimalSeparator && !separator) {
            separator = true;
            c += '.';
        } else {
            break;
        }
    }
    // A lone separator or sign is no number, but digits on one side are enough: with a comma as
    // separator, ",5" and "5," are both accepted.
    if (mantissaDigits == 0)
        return false;
    if (i < size && (t.at(i) == u'e' || t.at(i) == u'E')) {
        c += 'e';
        ++i;
        if (i < size && (t.at(i) == u'+' || t.at(i) == u'-')) {
            c += static_cast<char>(t.at(i).unicode());
            ++i;
        }
        int expDigits = 0;
        for (; i < size && t.at(i) >= u'0' && t.at(i) <= u'9'; ++i, ++expDigits)
            c += static_cast<char>(t.at(i).unicode());
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a thousands separator or a second decimal one, makes the whole
    // text invalid.
    if (i != size)
        return false;
    double parsed = 0;
    const auto result = std::from_chars(c.data(), c.data() + c.size(), parsed);
    // A magnitude the double cannot represent, such as 1E999, is reported by from_chars as an
    // error and refused instead of being returned as infinity.
    if (result.ec != std::errc() || result.ptr != c.data() + c.size() || std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(text, value, FormatSettings);
}

double StrToFloat(const QString& text, const TFormatSettings& settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        ConvertError(kInvalidFloat, text);
    return value;
}

double StrToFloat(const QString& text)
{
    return StrToFloat(text, FormatSettings);
}

double StrToFloatDef(const QString& text, double defaultValue)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : defaultValue;
}

// ---------------------------------------------------------------------------
// Dates and times as text
// ---------------------------------------------------------------------------

namespace {

// Fills with zeros on the left up to the width; a longer number is kept whole, not cut.
QString Pad(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// Compares the decoded fields rather than the fraction itself, so the test works at millisecond
// resolution, the same resolution the formatter prints.
bool TimeIsMidnight(TDateTime value)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    return h == 0 && n == 0 && s == 0 && ms == 0;
}

// Walks the format and appends to `out`, treating runs of the same letter, in either case, as one
// token. The c, t and ddddd tokens expand into formats from the settings by calling itself.
// `depth` stops that at two levels, so a regional format that contains one of those tokens cannot
// recurse without end.
void AppendFormat(QString& out, const QString& format, TDateTime value,
    const TFormatSettings& settings, int depth)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    QChar lastToken;
    const int size = static_cast<int>(format.size());
    for (int i = 0; i < size;) {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const int close = format.indexOf(c, i + 1);
            const int end = close < 0 ? size : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar token = c.toUpper();
        // The separators leave through continue and so do not touch lastToken, which is what lets
        // the m in "hh:mm" still see the h before it.
        if (c == u'/') {
            out += settings.DateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += settings.TimeSeparator;
            ++i;
            continue;
        }
        if (!(token >= u'A' && token <= u'Z')) {
            out += c;
            ++i;
            continue;
        }
        int count = 1;
        while (i + count < size && format.at(i + count).toUpper() == token)
            ++count;
        QChar effective = token;
        // An m run is the month unless the previous letter token was h, when it means minutes: in
        // "dd/mm hh:mm" the first is the month and the second the minutes.
        if (token == u'M' && lastToken == u'H')
            effective = u'N';
        switch (effective.unicode()) {
        case u'D':
            if (count >= 5) {
                if (depth < 2)
                    AppendFormat(out, settings.ShortDateFormat, value, settings, depth + 1);
            } else {
                out += Pad(day, count >= 2 ? 2 : 1);
            }
            break;
        case u'M':
            out += Pad(month, count >= 2 ? 2 : 1);
            break;
        case u'Y':
            out += count <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        case u'H':
            out += Pad(hour, count >= 2 ? 2 : 1);
            break;
        case u'N':
            out += Pad(minute, count >= 2 ? 2 : 1);
            break;
        case u'S':
            out += Pad(second, count >= 2 ? 2 : 1);
            break;
        case u'Z':
            out += Pad(msec, count >= 2 ? 3 : 1);
            break;
        case u'C':
            if (depth < 2) {
                AppendFormat(out, settings.ShortDateFormat, value, settings, depth + 1);
                // The time is left out at exact midnight, so a pure date prints without a row of
                // zeros.
                if (!TimeIsMidnight(value)) {
                    out += u' ';
                    AppendFormat(out, settings.LongTimeFormat, value, settings, depth + 1);
                }
            }
            break;
        case u'T':
            if (depth < 2)
                AppendFormat(out, count >= 2 ? settings.LongTimeFormat : settings.ShortTimeFormat,
                    value, settings, depth + 1);
            break;
        default:
            // Letters with no meaning here are copied as typed, the whole run at once.
            out += format.mid(i, count);
            break;
        }
        lastToken = token;
        i += count;
    }
}

// The order of day, month and year in the short date format.
QString DateOrder(const QString& shortDateFormat)
{
    // Takes the first appearance of each letter: "dd/MM/yyyy" gives DMY and "yyyy-mm-dd" gives
    // YMD. A format lacking one of the three falls back to DMY, so callers can index three letters
    // without checking.
    QString order;
    for (const QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

// Reads up to nine digits from pos, the most that fit an int without overflow. A tenth digit stays
// unread and makes the caller fail on it. `length` tells "24" from "0024", which ScanDate needs
// for the century.
bool ScanNumber(const QString& text, int& pos, int& value, int& length)
{
    const int start = pos;
    value = 0;
    while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9' && pos - start < 9) {
        value = value * 10 + (text.at(pos).unicode() - '0');
        ++pos;
    }
    length = pos - start;
    return length > 0;
}

bool ScanDate(const QString& text, int& pos, TDateTime& value, const TFormatSettings& settings)
{
    int numbers[3] = { 0, 0, 0 };
    int lengths[3] = { 0, 0, 0 };
    int count = 0;
    while (count < 3) {
        if (!ScanNumber(text, pos, numbers[count], lengths[count]))
            return false;
        ++count;
        // Stops after the third number or where no date separator follows. A separator with no
        // digits after it fails on the next turn, so "12/05/" is refused.
        if (count == 3 || pos >= text.size() || text.at(pos) != settings.DateSeparator)
            break;
        ++pos;
    }
    if (count < 2)
        return false;
    const QString order = DateOrder(settings.ShortDateFormat);
    int year = 0, month = 0, day = 0;
    int yearLength = 4;
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order.at(k) == u'D')
                day = numbers[k];
            else if (order.at(k) == u'M')
                month = numbers[k];
            else {
                year = numbers[k];
                yearLength = lengths[k];
            }
        }
    } else {
        // With two numbers the year is the current one, and day and month keep their relative
        // order from the short format: YMD reads "05/12" as 12 May. yearLength stays 4, so the
        // century rule below is skipped.
        const QString dm = QString(order).remove(u'Y');
        day = dm.at(0) == u'D' ? numbers[0] : numbers[1];
        month = dm.at(0) == u'D' ? numbers[1] : numbers[0];
        year = Date().ToQDate().year();
    }
    // Years typed with one or two digits go into a window of a hundred years. With the current
    // year 2024 and a window of 50 the base is 1974: 80 becomes 1980, while 30 becomes 1930, falls
    // below the base and moves to 2030. A year typed as "0080" is taken literally.
    if (yearLength <= 2 && year <= 99) {
        const int currentYear = Date().ToQDate().year();
        const int centuryBase = currentYear - settings.TwoDigitYearCenturyWindow;
        year += centuryBase / 100 * 100;
        if (settings.TwoDigitYearCenturyWindow > 0 && year < centuryBase)
            year += 100;
    }
    const QDate date(year, month, day);
    // QDate rejects impossible days such as 31 February.
    if (!date.isValid() || year < 1)
        return false;
    value = TDateTime::FromDate(date);
    return true;
}

// Hours and minutes are required, seconds are optional, and milliseconds are read only after
// seconds, behind the decimal separator. A bare number is therefore not a time.
bool ScanTime(const QString& text, int& pos, TDateTime& value, const TFormatSettings& settings)
{
    int hour = 0, minute = 0, second = 0, msec = 0, length = 0;
    if (!ScanNumber(text, pos, hour, length))
        return false;
    if (pos >= text.size() || text.at(pos) != settings.TimeSeparator)
        return false;
    ++pos;
    if (!ScanNumber(text, pos, minute, length))
        return false;
    if (pos < text.size() && text.at(pos) == settings.TimeSeparator) {
        ++pos;
        if (!ScanNumber(text, pos, second, length))
            return false;
        if (pos < text.size() && text.at(pos) == settings.DecimalSeparator) {
            ++pos;
            if (!ScanNumber(text, pos, msec, length))
                return false;
        }
    }
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return false;
    value = TDateTime::FromTime(QTime(hour, minute, second, msec));
    return true;
}

void SkipBlanks(const QString& text, int& pos)
{
    while (pos < text.size() && text.at(pos) == u' ')
        ++pos;
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    QString out;
    // An empty format means "c": the short date, followed by the time unless it is midnight.
    AppendFormat(out, format.isEmpty() ? QStringLiteral("c") : format, value, settings, 0);
    return out;
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings);
}

QString DateToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}
QString DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings);
}

QString TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}
QString TimeToStr(TDateTime value)
{
    return TimeToStr(value, FormatSettings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}
QString DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, FormatSettings);
}

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    int pos = 0;
    SkipBlanks(text, pos);
    TDateTime parsed;
    if (!ScanDate(text, pos, parsed, settings))
        return false;
    SkipBlanks(text, pos);
    // Text after the date, a time included, makes this fail; `value` is assigned only once
    // everything was consumed.
    if (pos != text.size())
        return false;
    value = parsed;
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    int pos = 0;
    SkipBlanks(text, pos);
    TDateTime parsed;
    if (!ScanTime(text, pos, parsed, settings))
        return false;
    SkipBlanks(text, pos);
    if (pos != text.size())
        return false;
    value = parsed;
    return true;
}

// A date, optionally followed by blanks and a time; or a time alone (day zero).
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    int pos = 0;
    SkipBlanks(text, pos);
    TDateTime date;
    // The time is read again from the start of the text, because ScanDate has already moved pos.
    // In "12:30" it stops after the 12 for lack of a date separator and reports failure.
    if (!ScanDate(text, pos, date, settings))
        return TryStrToTime(text, value, settings);
    SkipBlanks(text, pos);
    TDateTime time;
    if (pos < text.size()) {
        if (!ScanTime(text, pos, time, settings))
            return false;
        SkipBlanks(text, pos);
        if (pos != text.size())
            return false;
    }
    // For days before day zero the integer part carries the sign and the fraction still counts
    // forward in the day, so the time is subtracted: day -2 at 06:00 is -2.25, not -1.75.
    value = date.Value() >= 0 ? TDateTime(date.Value() + time.Value())
                              : TDateTime(date.Value() - time.Value());
    return true;
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
    TDateTime value;
    if (!TryStrToDate(text, value, settings))
        ConvertError(kInvalidDate, text);
    return value;
}
TDateTime StrToDate(const QString& text)
{
    return StrToDate(text, FormatSettings);
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings)
{
    TDateTime value;
    if (!TryStrToTime(text, value, settings))
        ConvertError(kInvalidTime, text);
    return value;
}
TDateTime StrToTime(const QString& text)
{
    return StrToTime(text, FormatSettings);
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    TDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        ConvertError(kInvalidDateTime, text);
    return value;
}
TDateTime StrToDateTime(const QString& text)
{
    return StrToDateTime(text, FormatSettings);
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

QString TrimLeft(const QString& text)
{
    int start = 0;
    // Cuts the space and the control characters below it, tabs and line ends included. Other
    // Unicode blanks, such as the no-break space, are kept, unlike with QString::trimmed.
    while (start < text.size() && text.at(start).unicode() <= u' ')
        ++start;
    return text.mid(start);
}

QString TrimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.left(end);
}

QString Trim(const QString& text)
{
    return TrimLeft(TrimRight(text));
}

// Changes only a to z, so accented letters stay as they are; AnsiUpperCase converts those too.
QString UpperCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString LowerCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

QString AnsiUpperCase(const QString& text)
{
    return text.toUpper();
}

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

void IClock::Sleep(unsigned long milliseconds)
{
    // Really blocks the calling thread; SystemClock adds no version of its own.
    QThread::msleep(milliseconds);
}

namespace {

class SystemClock : public IClock {
public:
    TDateTime Now() const override { return TDateTime::FromDateTime(QDateTime::currentDateTime()); }
};

SystemClock gSystemClock;
// The clock behind Now, Date, Time and Sleep. It is never null, since SetClock puts the system
// clock back when given null. The pointer is not owned, so a clock set here must outlive its use.
IClock* gClock = &gSystemClock;

} // namespace

void SetClock(IClock* clock)
{
    gClock = clock ? clock : &gSystemClock;
}
IClock* Clock()
{
    return gClock;
}

TDateTime Now()
{
    return gClock->Now();
}
// The whole-day part of the current moment. Date and Time each read the clock, so a pair of calls
// can fall on either side of midnight; code needing both parts should split a single Now.
TDateTime Date()
{
    return TDateTime(gClock->Now().DatePart());
}
TDateTime Time()
{
    return TDateTime(gClock->Now().TimePart());
}
void Sleep(unsigned long milliseconds)
{
    gClock->Sleep(milliseconds);
}

// ---------------------------------------------------------------------------
// Files and paths
// ---------------------------------------------------------------------------

namespace {

// Empty means no folder was set, and ExeDir then uses the real location of the executable.
QString gExeDir;

QString DefaultExeDir()
{
    // applicationDirPath needs the application object, so before that exists the folder is found
    // through the /proc link to the running executable, resolved to its real path.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

qsizetype LastDelimiter(const QString& fileName)
{
    return std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
}

} // namespace

// The result ends in a delimiter, which ExePath relies on when it appends a relative name
// directly.
QString ExeDir()
{
    return IncludeTrailingPathDelimiter(gExeDir.isEmpty() ? DefaultExeDir() : gExeDir);
}

void SetExeDir(const QString& folder)
{
    gExeDir = folder;
}

QString ExePath(const QString& windowsRelative)
{
    QString path = windowsRelative;
    // Backslashes are turned first, so the test for an absolute path and the join see one kind of
    // separator. Absolute paths keep their location and only relative ones go under ExeDir.
    path.replace(u'\\', u'/');
    if (!QDir::isAbsolutePath(path))
        path = ExeDir() + path;
    return QDir::toNativeSeparators(path);
}

bool FileExists(const QString& fileName)
{
    const QFileInfo info(fileName);
    // A folder with that name does not count as a file.
    return info.exists() && !info.isDir();
}

bool DeleteFile(const QString& fileName)
{
    return QFile::remove(fileName);
}

bool RenameFile(const QString& oldName, const QString& newName)
{
    // A request or answer renamed into place must never replace one still there.
    if (QFileInfo::exists(newName))
        return false;
    return QFile::rename(oldName, newName);
}

bool CopyFile(const QString& existingName, const QString& newName, bool failIfExists)
{
    if (!FileExists(existingName))
        return false;
    // QFile::copy does not overwrite, so an existing target has to be removed first; if
    // overwriting is not allowed or the removal fails, nothing is copied.
    if (QFileInfo::exists(newName)) {
        if (failIfExists || !QFile::remove(newName))
            return false;
    }
    return QFile::copy(existingName, newName);
}

// Starts the program and returns without waiting for it; the result tells only whether it started.
// The whole string is the program name, with no arguments split from it, and the window mode is
// ignored.
bool WinExec(const QString& fileName, int /*cmdShow*/)
{
    return QProcess::startDetached(fileName, QStringList());
}

bool DirectoryExists(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// Creates the missing parent folders as well, and succeeds if the folder already exists.
bool ForceDirectories(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

// With no delimiter LastDelimiter gives -1, so the cut starts at 0 and the whole name is returned;
// ExtractFilePath gives an empty string in the same case.
QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(LastDelimiter(fileName) + 1);
}

QString ExtractFilePath(const QString& fileName)
{
    return fileName.left(LastDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot before the last delimiter belongs to a folder: "dados.v1/nota" has no extension. The
    // result includes the dot.
    return dot > LastDelimiter(fileName) ? fileName.mid(dot) : QString();
}

// The new extension must bring its own dot, and an empty one just removes the old. A name without
// an extension gets it appended.
QString ChangeFileExt(const QString& fileName, const QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot > LastDelimiter(fileName) ? fileName.left(dot) : fileName;
    return base + extension;
}

// Accepts either kind of slash as already terminated, so none is doubled; an empty folder gives
// the separator alone.
QString IncludeTrailingPathDelimiter(const QString& folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + QDir::separator();
}
