// Exact decimals for NUMERIC/DECIMAL columns: a 64-bit unscaled integer and a scale.
// Values reach binary floating point only when a caller asks for it by name.
#pragma once

#include "rtl/Currency.h"

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstdint>

class TBcd {
public:
    static constexpr int kMaxScale = 18;

    constexpr TBcd() = default;
    // value = unscaled / 10^scale; raises EConvertError for a scale outside 0..18.
    TBcd(int64_t unscaled, int scale);

    static TBcd FromInt(int64_t value) { return TBcd(value, 0); }
    static TBcd FromCurrency(Currency value) { return TBcd(value.Raw(), 4); }
    // Explicit and lossy by nature: the shortest decimal text of the double,
    // rounded half away from zero to `scale` places.
    static TBcd FromDouble(double value, int scale);
    // Digits with an optional sign and one decimal separator ('.' or the one given);
    // blanks around are ignored. Bad text raises EConvertError.
    static TBcd Parse(QStringView text, QChar decimalSeparator = u'.');
    static bool TryParse(QStringView text, TBcd& value, QChar decimalSeparator = u'.');

    constexpr int64_t Unscaled() const { return m_unscaled; }
    constexpr int Scale() const { return m_scale; }
    bool IsZero() const { return m_unscaled == 0; }

    // Same value with another number of places, rounded half away from zero;
    // raises EConvertError when it does not fit 64 bits.
    TBcd Rescaled(int scale) const;
    // Trailing zeros of the fraction removed.
    TBcd Normalized() const;

    double ToDouble() const;
    Currency ToCurrency() const; // rounded half away from zero to 4 places
    int64_t ToInt64() const; // rounded half away from zero

    // Shortest text: no trailing zeros in the fraction, no thousands separator.
    QString ToString(QChar decimalSeparator = u'.') const;
    // Exactly `Scale()` decimals.
    QString ToFixedString(QChar decimalSeparator = u'.') const;

    friend bool operator==(const TBcd& a, const TBcd& b) { return Compare(a, b) == 0; }
    friend bool operator!=(const TBcd& a, const TBcd& b) { return Compare(a, b) != 0; }
    friend bool operator<(const TBcd& a, const TBcd& b) { return Compare(a, b) < 0; }
    friend bool operator>(const TBcd& a, const TBcd& b) { return Compare(a, b) > 0; }
    friend bool operator<=(const TBcd& a, const TBcd& b) { return Compare(a, b) <= 0; }
    friend bool operator>=(const TBcd& a, const TBcd& b) { return Compare(a, b) >= 0; }
    static int Compare(const TBcd& a, const TBcd& b);

    friend TBcd operator+(const TBcd& a, const TBcd& b);
    friend TBcd operator-(const TBcd& a, const TBcd& b);
    TBcd operator-() const;

private:
    int64_t m_unscaled = 0;
    int m_scale = 0;
};
Q_DECLARE_METATYPE(TBcd)
