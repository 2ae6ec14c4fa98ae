// Exact decimals for NUMERIC/DECIMAL columns: a 64-bit unscaled integer and a scale.
// Values reach binary floating point only when a caller asks for it by name.
#include "db/FMTBcd.h"

#include "rtl/SysUtils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// The largest entry is 10^18, matching kMaxScale, so the difference of two valid scales is a legal
// index. A larger kMaxScale would need a longer table, and 10^19 does not fit int64_t.
constexpr int64_t kPow10[19] = { 1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
    100000000LL, 1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
    100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
    1000000000000000000LL };

// Not range checked: 10^38 is the last power that fits a signed 128-bit integer, so callers have
// to keep n within that.
Wide WidePow10(int n)
{
    Wide r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

[[noreturn]] void Overflow()
{
    throw EConvertError(QStringLiteral("Valor numérico fora do limite"));
}

// Rescaling, addition and negation work in 128 bits and come back through here, so a result too
// large raises EConvertError instead of wrapping.
int64_t Narrow(Wide v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        Overflow();
    return static_cast<int64_t>(v);
}

// v / 10^n rounded half away from zero.
Wide DivRound(Wide v, int n)
{
    if (n <= 0)
        return v;
    const Wide d = WidePow10(n);
    Wide q = v / d;
    const Wide r = v % d;
    // Division truncates toward zero and the remainder has the sign of v, so its absolute value is
    // compared with half the divisor. For v = -25 and n = 1: q = -2, r = -5, twice = 10, which
    // reaches d = 10 and gives -3.
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice >= d)
        q += (v < 0 ? -1 : 1);
    return q;
}

void CheckScale(int scale)
{
    if (scale < 0 || scale > TBcd::kMaxScale)
        throw EConvertError(QStringLiteral("Invalid BCD scale %1").arg(scale));
}

} // namespace

TBcd::TBcd(int64_t unscaled, int scale)
    : m_unscaled(unscaled)
    , m_scale(scale)
{
    CheckScale(scale);
}

// Works on decimal digits and a power of ten instead of multiplying the double. For 2.675 at scale
// 2 the text is 2.675e+00, digits 2675, n = 4 and pow = 0 - 3 + 2 = -1, so one digit is dropped
// and 2675 rounds to 268, that is 2.68.
TBcd TBcd::FromDouble(double value, int scale)
{
    CheckScale(scale);
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Invalid floating point value for BCD"));
    // Shortest round-trip text first, so 2.675 is the decimal 2.675 and not
    // 2.67499999... of its binary form.
    char buffer[64];
    auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, res.ptr);
    const auto ePos = text.find('e');
    const int exponent = std::stoi(text.substr(ePos + 1));
    std::string mantissa = text.substr(0, ePos);
    bool negative = false;
    if (!mantissa.empty() && mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // value = 0.d1d2... x 10^(exponent + 1) ; as an integer of digits: digits x 10^(exponent - (n -
    // 1))
    const int n = static_cast<int>(digits.size());
    int pow = exponent - (n - 1) + scale; // unscaled = digits x 10^pow
    Wide unscaled = 0;
    if (pow >= 0) {
        // n + pow is the digit count of the result; 37 digits still fit 128 bits, and Narrow
        // applies the 64-bit limit at the end.
        if (n + pow > 37)
            Overflow();
        for (char c : digits)
            unscaled = unscaled * 10 + (c - '0');
        unscaled *= WidePow10(pow);
    } else {
        const int drop = -pow;
        // Dropping more digits than there are leaves a value below 0.1, which rounds to zero. With
        // drop equal to n rounding can still give 1, as 0.6 at scale 0 does.
        if (drop > n) {
            unscaled = 0;
        } else {
            for (char c : digits)
                unscaled = unscaled * 10 + (c - '0');
            unscaled = DivRound(unscaled, drop);
        }
    }
    if (negative)
        unscaled = -unscaled;
    return TBcd(Narrow(unscaled), scale);
}

// Writes value only on success. A period is accepted besides the given separator, but only one
// separator in all, so 1.234,50 is refused.
bool TBcd::TryParse(QStringView text, TBcd& value, QChar decimalSeparator)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    Wide unscaled = 0;
    int scale = 0;
    bool seenSeparator = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong number.
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            if (seenSeparator) {
                if (scale == kMaxScale) {
                    // Digits beyond 18 places only round the last one.
                    if (c.unicode() >= u'5' && unscaled < WidePow10(37))
                        unscaled += 1;
                    // skip the rest of the fraction digits
                    for (++i; i < text.size(); ++i)
                        if (!(text[i].isDigit() && text[i].unicode() < 128))
                            return false;
                    break;
                }
                ++scale;
            }
            unscaled = unscaled * 10 + (c.unicode() - u'0');
            // Checked after each digit, so the 128-bit accumulator never comes near its own limit.
            if (unscaled > Wide(std::numeric_limits<int64_t>::max()))
                return false;
        } else if ((c == decimalSeparator || c == u'.') && !seenSeparator) {
            seenSeparator = true;
        } else {
            return false;
        }
    }
    // A lone sign or separator is not a number.
    if (!seenDigit)
        return false;
    value = TBcd(static_cast<int64_t>(negative ? -unscaled : unscaled), scale);
    return true;
}

TBcd TBcd::Parse(QStringView text, QChar decimalSeparator)
{
    TBcd value;
    if (!TryParse(text, value, decimalSeparator))
        throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(text.toString()));
    return value;
}

TBcd TBcd::Rescaled(int scale) const
{
    CheckScale(scale);
    if (scale == m_scale)
        return *this;
    // Adding places multiplies and can exceed 64 bits; removing them divides with rounding. 1.25
    // taken to scale 1 turns 125 into 13, that is 1.3.
    if (scale > m_scale)
        return TBcd(Narrow(Wide(m_unscaled) * kPow10[scale - m_scale]), scale);
    return TBcd(Narrow(DivRound(m_unscaled, m_scale - scale)), scale);
}

TBcd TBcd::Normalized() const
{
    int64_t u = m_unscaled;
    int s = m_scale;
    // 1200 at scale 3 becomes 12 at scale 1, while 1200 at scale 0 is left alone. Zero always ends
    // at scale 0.
    while (s > 0 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    return TBcd(u, s);
}

double TBcd::ToDouble() const
{
    // Through the decimal text so the nearest double is produced.
    const QByteArray text = ToFixedString(u'.').toLatin1();
    double result = 0;
    // from_chars reads a period whatever the locale, which is why the text is made with one.
    std::from_chars(text.constData(), text.constData() + text.size(), result);
    return result;
}

Currency TBcd::ToCurrency() const
{
    // Currency's raw value counts ten-thousandths, so at scale 4 the unscaled integer is that raw
    // value.
    return Currency::FromRaw(Rescaled(4).Unscaled());
}

int64_t TBcd::ToInt64() const
{
    return Narrow(DivRound(m_unscaled, m_scale));
}

QString TBcd::ToFixedString(QChar decimalSeparator) const
{
    const bool negative = m_unscaled < 0;
    // Widened before the sign is dropped, because the smallest int64_t has no positive counterpart
    // in 64 bits.
    Wide v = m_unscaled;
    if (negative)
        v = -v;
    QString digits;
    if (v == 0)
        digits = QStringLiteral("0");
    while (v > 0) {
        digits.prepend(QChar(u'0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    if (m_scale > 0) {
        // Pads so that a digit stays before the separator: 5 at scale 2 becomes 005, then 0.05.
        while (digits.size() <= m_scale)
            digits.prepend(u'0');
        digits.insert(digits.size() - m_scale, decimalSeparator);
    }
    if (negative)
        digits.prepend(u'-');
    return digits;
}

QString TBcd::ToString(QChar decimalSeparator) const
{
    return Normalized().ToFixedString(decimalSeparator);
}

int TBcd::Compare(const TBcd& a, const TBcd& b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    // Both sides are brought to the larger scale, so 1.5 and 1.50 compare equal. A 64-bit value
    // times at most 10^18 stays under 10^37, within 128 bits.
    const Wide x = Wide(a.m_unscaled) * kPow10[scale - a.m_scale];
    const Wide y = Wide(b.m_unscaled) * kPow10[scale - b.m_scale];
    return x < y ? -1 : (x > y ? 1 : 0);
}

TBcd operator+(const TBcd& a, const TBcd& b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    return TBcd(Narrow(Wide(a.m_unscaled) * kPow10[scale - a.m_scale]
                    + Wide(b.m_unscaled) * kPow10[scale - b.m_scale]),
        scale);
}

TBcd operator-(const TBcd& a, const TBcd& b)
{
    return a + (-b);
}

TBcd TBcd::operator-() const
{
    // Negated in 128 bits, so the smallest int64_t raises through Narrow. Subtraction relies on
    // this operator.
    return TBcd(Narrow(-Wide(m_unscaled)), m_scale);
}
