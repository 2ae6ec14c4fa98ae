// Exact decimals: text both ways, rescaling with rounding, doubles only on request.
#include "db/FMTBcd.h"

#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// One text with its expected parts: the value is unscaled divided by 10 to the power of scale, and
// shortest is what ToString gives back.
struct ParseRow {
    const char* name;
    const char* text;
    QChar separator;
    int64_t unscaled;
    int scale;
    const char* shortest;
};

// Parsing keeps the decimals as typed, so "1234,50" is 123450 with scale 2, while ToString drops
// trailing zeros and prints 1234.5.
const ParseRow kParseRows[] = {
    { "integer", "42", u'.', 42, 0, "42" },
    { "negative_fraction", "-0.05", u'.', -5, 2, "-0.05" },
    { "comma_separator", "1234,50", u',', 123450, 2, "1234.5" },
    { "blanks_and_plus", "  +7.250 ", u'.', 7250, 3, "7.25" },
    { "fifteen_digits_two_places", "9999999999999.99", u'.', 999999999999999, 2,
        "9999999999999.99" },
    { "eighteen_places", "0.123456789012345678", u'.', 123456789012345678, 18,
        "0.123456789012345678" },
};

TEST(TBcd, ParsesAndPrints)
{
    for (const ParseRow& row : kParseRows) {
        SCOPED_TRACE(row.name);
        const TBcd value = TBcd::Parse(QString::fromLatin1(row.text), row.separator);
        EXPECT_EQ(value.Unscaled(), row.unscaled);
        EXPECT_EQ(value.Scale(), row.scale);
        EXPECT_EQ(value.ToString(), QString::fromLatin1(row.shortest));
    }
}

TEST(TBcd, RefusesBadText)
{
    // Exponents and a lone sign are refused, and the last text, with twenty digits, exceeds what
    // 64 bits can hold.
    for (const char* text : { "", "abc", "1.2.3", "1e5", "-", "99999999999999999999" }) {
        SCOPED_TRACE(text);
        TBcd value;
        EXPECT_FALSE(TBcd::TryParse(QString::fromLatin1(text), value));
        EXPECT_THROW(TBcd::Parse(QString::fromLatin1(text)), EConvertError);
    }
}

TEST(TBcd, RescalesHalfAwayFromZero)
{
    // 12.345 becomes 12.35 and -12.345 becomes -12.35: a half moves away from zero on both sides.
    EXPECT_EQ(TBcd(12345, 3).Rescaled(2), TBcd(1235, 2));
    EXPECT_EQ(TBcd(-12345, 3).Rescaled(2), TBcd(-1235, 2));
    EXPECT_EQ(TBcd(12344, 3).Rescaled(2).Unscaled(), 1234);
    // Going to more places multiplies: 0.5 becomes 500 thousandths. The same step overflows for
    // INT64_MAX below, which raises instead of wrapping.
    EXPECT_EQ(TBcd(5, 1).Rescaled(3).Unscaled(), 500);
    EXPECT_EQ(TBcd(125, 2).ToFixedString(u','), QStringLiteral("1,25"));
    EXPECT_EQ(TBcd(-5, 3).ToFixedString(), QStringLiteral("-0.005"));
    EXPECT_THROW(TBcd(INT64_MAX, 0).Rescaled(2), EConvertError);
}

TEST(TBcd, FromDoubleUsesTheShortestDecimal)
{
    // 2.675 is 2.67499999... in binary; as money it is 2.68.
    EXPECT_EQ(TBcd::FromDouble(2.675, 2), TBcd(268, 2));
    EXPECT_EQ(TBcd::FromDouble(-2.675, 2), TBcd(-268, 2));
    // The sum is 0.30000000000000004 as a double; two places drop the tail.
    EXPECT_EQ(TBcd::FromDouble(0.1 + 0.2, 2), TBcd(30, 2));
    EXPECT_EQ(TBcd::FromDouble(1e-9, 3), TBcd(0, 3));
    EXPECT_EQ(TBcd::FromDouble(123456789.125, 2), TBcd(12345678913, 2));
}

TEST(TBcd, ComparesAcrossScalesAndConverts)
{
    // Equality goes by value, not by stored digits: 1.50 equals 1.5.
    EXPECT_EQ(TBcd(150, 2), TBcd(15, 1));
    EXPECT_LT(TBcd(-1, 0), TBcd(5, 3));
    EXPECT_EQ(TBcd(1999, 3) + TBcd(1, 0), TBcd(2999, 3));
    EXPECT_EQ(TBcd(123456, 3).ToCurrency(), Currency::FromRaw(1234560));
    // Currency holds four decimals, so 1.23455 rounds to 1.2346, which is 12346 raw.
    EXPECT_EQ(TBcd(123455, 5).ToCurrency(), Currency::FromRaw(12346));
    EXPECT_EQ(TBcd::FromCurrency(Currency::FromRaw(-15000)), TBcd(-15, 1));
    EXPECT_DOUBLE_EQ(TBcd(1005, 2).ToDouble(), 10.05);
    // Conversion to an integer rounds -2.5 to -3 instead of cutting it to -2.
    EXPECT_EQ(TBcd(-25, 1).ToInt64(), -3);
}

} // namespace
