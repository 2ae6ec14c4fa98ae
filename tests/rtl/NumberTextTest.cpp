/*
 * Pins how numbers turn into text and back, mostly through tables whose rows are run under both
 * the decimal comma and the decimal point. Printing comes first, in general form and through
 * masks, then strict parsing of floats and integers, and finally trimming and letter case. Calls
 * without a settings argument follow the current settings, which these tests expect to use the
 * comma. One large comparison runs plain masks against equivalent general ones, so the two paths
 * check each other without a table of expected texts.
 */
#include "RtlTestUtil.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// One value with its expected text under each separator; the name appears only in failure traces.
struct FloatRow {
    const char* name;
    double value;
    const char* comma;
    const char* point;
};

TEST(FloatToStr, GeneralFormUnderBothSettings)
{
    // Output is rounded to 15 significant digits, so 0.1 + 0.2, stored as 0.30000000000000004,
    // prints as 0,3. Fixed notation holds up to 15 integer digits and down to 0.0001; 1e15 and
    // 1e-5 switch to an exponent, written without a plus sign or padding. Nothing is snapped to
    // zero: 0.1 + 0.2 - 0.3 prints its tiny residue.
    const FloatRow rows[] = {
        { "sum_residue_hidden", 0.1 + 0.2, "0,3", "0.3" },
        { "one_and_half", 1.5, "1,5", "1.5" },
        { "zero", 0.0, "0", "0" },
        { "integer", 100.0, "100", "100" },
        { "negative", -2.5, "-2,5", "-2.5" },
        { "text_2675", 2.675, "2,675", "2.675" },
        { "no_thousands", 1234567.891, "1234567,891", "1234567.891" },
        { "one_third", 1.0 / 3.0, "0,333333333333333", "0.333333333333333" },
        { "two_thirds_rounded", 2.0 / 3.0, "0,666666666666667", "0.666666666666667" },
        { "fifteen_digits_fixed", 999999999999999.0, "999999999999999", "999999999999999" },
        { "1e15_exponent", 1e15, "1E15", "1E15" },
        { "huge", 123456789012345678.0, "1,23456789012346E17", "1.23456789012346E17" },
        { "1e100", 1e100, "1E100", "1E100" },
        { "1e-4_fixed", 0.0001, "0,0001", "0.0001" },
        { "small_fixed", 0.00012345, "0,00012345", "0.00012345" },
        { "1e-5_exponent", 1e-5, "1E-5", "1E-5" },
        { "residue", 0.1 + 0.2 - 0.3, "5,55111512312578E-17", "5.55111512312578E-17" },
        { "negative_tiny", -1.5e-7, "-1,5E-7", "-1.5E-7" },
        // A tie at the 16th digit goes away from zero (round-half-even would give ...344).
        { "tie_away_from_zero", 123456789012344.5, "123456789012345", "123456789012345" },
        { "nan", std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN" },
        { "infinity", -std::numeric_limits<double>::infinity(), "-INF", "-INF" },
    };
    for (const FloatRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FloatToStr(row.value, TFormatSettings::PtBR()), QString::fromUtf8(row.comma));
        EXPECT_EQ(FloatToStr(row.value, PointSettings()), QString::fromUtf8(row.point));
    }
}

TEST(FloatToStr, FollowsTheCurrentSettings)
{
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    // The override must come after the first check, which relies on the comma.
    ScopedFormatSettings point(PointSettings());
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
}

struct MaskRow {
    const char* name;
    const char* mask;
    double value;
    const char* comma;
    const char* point;
};

// Rounding follows the decimal text, not the exact binary value: 2.675 is stored slightly below
// that figure, yet two decimals give 2,68. A result that rounds to zero loses its minus sign, and
// with three sections it moves to the third, so 0.0001 prints zero.
TEST(FormatFloat, MasksTheSystemUses)
{
    // A comma anywhere among the digit places turns on grouping by thousands, wherever it stands:
    // ###,###0.00 still prints 999.999 as 1.000,00. A # prints no padding zero, so 0.5 under #.##
    // gives ,5. At 1e20 the mask is dropped for the exponent form.
    const MaskRow rows[] = {
        { "two_decimals_text_rounding", "0.00", 2.675, "2,68", "2.68" },
        { "two_decimals_1005", "0.00", 1.005, "1,01", "1.01" },
        { "two_decimals_negative", "0.00", -12.3456, "-12,35", "-12.35" },
        { "two_decimals_zero", "0.00", 0.0, "0,00", "0.00" },
        { "negative_rounds_to_zero", "0.00", -0.001, "0,00", "0.00" },
        { "three_decimals", "0.000", 1.5, "1,500", "1.500" },
        { "four_decimals", "0.0000", 3.14159265, "3,1416", "3.1416" },
        { "grouped", "##,##0.00", 1234567.891, "1.234.567,89", "1,234,567.89" },
        { "grouped_small", "##,##0.00", 0.5, "0,50", "0.50" },
        { "grouped_negative", "###,##0.00", -1234.5, "-1.234,50", "-1,234.50" },
        { "grouped_three", "###,###,###0.000", 1234.5, "1.234,500", "1,234.500" },
        { "grouped_carry", "#,##0.00", 999.995, "1.000,00", "1,000.00" },
        { "grouped_millions", "#,##0.00", 12345678.9, "12.345.678,90", "12,345,678.90" },
        { "no_decimals_mask", "0.", 5.4, "5", "5" },
        { "no_decimals_mask_rounds", "0.", 5.5, "6", "6" },
        { "optional_digits", "#.##", 0.5, ",5", ".5" },
        { "zero_filled", "00000", 42.0, "00042", "00042" },
        { "quoted_literal", "'R$ '#,##0.00", 1234.5, "R$ 1.234,50", "R$ 1,234.50" },
        { "negative_section", "0.00;(0.00)", -1.5, "(1,50)", "(1.50)" },
        { "zero_section", "0.00;(0.00);'zero'", 0.0001, "zero", "zero" },
        { "huge_falls_back", "0.00", 1e20, "1E20", "1E20" },
        // The amount masks built from the PAF-ECF decimal count (2 to 5 decimals).
        { "amount_2", "###,###,###,##0.00", 12345678.9, "12.345.678,90", "12,345,678.90" },
        { "amount_2_small", "###,###,###,##0.00", 0.5, "0,50", "0.50" },
        { "amount_3", "###,###,###,###0.000", 1234.5, "1.234,500", "1,234.500" },
        { "amount_3_carry", "###,###,###,###0.000", 999.9999, "1.000,000", "1,000.000" },
        { "amount_4", "###,###,###,####0.0000", -1234.5, "-1.234,5000", "-1,234.5000" },
        { "amount_5", "###,###,###,#####0.00000", 1e12 + 0.25, "1.000.000.000.000,25000",
            "1,000,000,000,000.25000" },
        { "amount_5_zero", "###,###,###,#####0.00000", 0.0, "0,00000", "0.00000" },
        { "rate", "###,###0.00", 999.999, "1.000,00", "1,000.00" },
    };
    for (const MaskRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The mask is the same in both calls: its point and comma are only marks, and the settings
        // choose the characters printed.
        const QString mask = QString::fromUtf8(row.mask);
        EXPECT_EQ(
            FormatFloat(mask, row.value, TFormatSettings::PtBR()), QString::fromUtf8(row.comma));
        EXPECT_EQ(FormatFloat(mask, row.value, PointSettings()), QString::fromUtf8(row.point));
    }
}

TEST(FormatFloat, MaskBuiltFromDecimalCount)
{
    for (int decimals = 0; decimals <= 4; ++decimals) {
        SCOPED_TRACE(decimals);
        // With no decimals the mask is a zero and a bare point, and the result must be 7 without a
        // trailing separator.
        const QString mask = QStringLiteral("0.") + QString(decimals, u'0');
        const QString text = FormatFloat(mask, 7.0);
        EXPECT_EQ(text,
            decimals == 0 ? QStringLiteral("7") : QStringLiteral("7,") + QString(decimals, u'0'));
    }
}

// Plain masks ("0", "0.00", "0.000" ...) take a short path; the same mask with an optional
// leading digit ("#0.00") prints the same characters through the general one.
TEST(FormatFloat, PlainMasksMatchTheGeneralPath)
{
    // The fixed values sit where two paths could part: signed zero, ties such as 0.005, products
    // just off a round figure (4.35 * 100 is 434.99999999999994), both sides of 1e15, and the
    // smallest positive double.
    std::vector<double> valores { 0.0, -0.0, 0.005, 0.0049999999, 0.015, 1.005, 2.675, 9.995,
        999.995, -0.001, -0.005, 0.5, 1.5, 2.5, -2.5, 1e-10, 123456789012345.67, 99999999999999.995,
        999999999999999999.0, 1e17 + 1, 0.1 + 0.2, 1234.5, 3.14159265, 4.35 * 100, 1.0 / 3, 2.0 / 3,
        -12.3456,
        // Exact cents and thousandths, near the edges of the short cut for them.
        1e-6, 0.000015, 0.29, 0.57, 1.15, 8.325, 9999999999999.99, 99999999999999.9,
        999999999999999.0, 999999999999999.4, 1e15, -999999999999999.0, 5e-324, 0.000001 * 3 };
    // Amounts and quantities as the tax files hold them: products, sums and shares.
    std::uint64_t x = 88172645463325252ull;
    // The shifts form a xorshift generator with a fixed seed, so each run tests the same numbers
    // and a failure can be repeated. Every round adds three values, 60,000 in total.
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Amounts run from 0 to 99999.99 and quantities from 0 to 99.999, each taken from
        // different bits of x.
        const double centavos = double(x % 10000000) / 100;
        const double quantidade = double((x >> 24) % 100000) / 1000;
        valores.push_back(centavos * quantidade);
        // The divisor runs from 1 to 7, so it is never zero, and thirds or sevenths give endless
        // decimals.
        valores.push_back(centavos / (1 + double((x >> 40) % 7)));
        valores.push_back(-centavos * 0.18);
    }
    for (int casas = 0; casas <= 5; ++casas) {
        const QString simples
            = casas == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(casas, u'0');
        const QString geral = u'#' + simples;
        for (double v : valores) {
            // Seventeen digits identify a double exactly, so the trace shows the very value that
            // failed.
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(simples).arg(v, 0, 'g', 17).toStdString());
            // ASSERT stops at the first mismatch; a single fault could otherwise report thousands
            // of failures.
            ASSERT_EQ(FormatFloat(simples, v, TFormatSettings::PtBR()).toStdString(),
                FormatFloat(geral, v, TFormatSettings::PtBR()).toStdString());
            ASSERT_EQ(FormatFloat(simples, v, PointSettings()).toStdString(),
                FormatFloat(geral, v, PointSettings()).toStdString());
        }
    }
}

// The value counts only when ok is true; refused rows carry a filler 0.
struct ParseFloatRow {
    const char* name;
    const char* text;
    bool ok;
    double value;
};

TEST(StrToFloat, StrictUnderTheDecimalComma)
{
    // Parsing is stricter than printing: 1.234,5 is refused although FormatFloat writes grouped
    // amounts that way. Blanks around the number and a trailing separator are accepted.
    const ParseFloatRow rows[] = {
        { "comma", "1,5", true, 1.5 },
        { "blanks_around", " 2,5 ", true, 2.5 },
        { "negative", "-3", true, -3 },
        { "exponent", "1,5E3", true, 1500 },
        { "negative_exponent", "5,5E-2", true, 0.055 },
        { "trailing_separator", "12,", true, 12 },
        { "point_refused", "1.5", false, 0 },
        { "thousands_refused", "1.234,5", false, 0 },
        { "letters", "abc", false, 0 },
        { "empty", "", false, 0 },
        { "half_exponent", "1E", false, 0 },
        { "two_separators", "1,2,3", false, 0 },
    };
    for (const ParseFloatRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromUtf8(row.text);
        if (row.ok) {
            EXPECT_DOUBLE_EQ(StrToFloat(text, TFormatSettings::PtBR()), row.value);
        } else {
            // The exception is caught by hand because its message matters too: it must quote the
            // text as given, blanks or emptiness included.
            try {
                StrToFloat(text, TFormatSettings::PtBR());
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("'%1' não é um número válido").arg(text));
            }
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1.5"), PointSettings()), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("x"), 9.5), 9.5);
}

TEST(StrToFloat, ReadsBackWhatFloatToStrWrites)
{
    for (const double v :
        { 0.1 + 0.2, 2.675, -1234567.891, 1e-5, 123456789012345678.0, 1.0 / 3.0 }) {
        SCOPED_TRACE(v);
        const double back = StrToFloat(FloatToStr(v));
        // The texts are compared, not the doubles, since printing drops digits: 0.1 + 0.2 prints
        // as 0,3 and reads back as 0.3, a different double with the same text.
        EXPECT_EQ(FloatToStr(back), FloatToStr(v));
    }
}

struct ParseIntRow {
    const char* name;
    const char* text;
    bool ok;
    int value;
};

TEST(StrToInt, StrictThirtyTwoBit)
{
    // A blank is accepted before the number but not after it. The lowest value is spelled
    // -2147483647 - 1 because the literal 2147483648 does not fit an int before the minus is
    // applied.
    const ParseIntRow rows[] = {
        { "plain", "42", true, 42 },
        { "leading_blank", " 42", true, 42 },
        { "negative", "-7", true, -7 },
        { "plus", "+7", true, 7 },
        { "hex_dollar", "$FF", true, 255 },
        { "hex_0x", "0x10", true, 16 },
        { "max", "2147483647", true, 2147483647 },
        { "min", "-2147483648", true, -2147483647 - 1 },
        { "trailing_blank", "42 ", false, 0 },
        { "letters", "abc", false, 0 },
        { "empty", "", false, 0 },
        { "overflow", "2147483648", false, 0 },
        { "decimal", "1,5", false, 0 },
        { "sign_only", "-", false, 0 },
    };
    for (const ParseIntRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromUtf8(row.text);
        int value = 0;
        // Only the success flag is checked here; StrToInt below checks the value itself.
        EXPECT_EQ(TryStrToInt(text, value), row.ok);
        if (row.ok) {
            EXPECT_EQ(StrToInt(text), row.value);
        } else {
            try {
                StrToInt(text);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                EXPECT_EQ(
                    e.Message(), QStringLiteral("'%1' não é um número inteiro válido").arg(text));
            }
            // No row yields -99, so getting it back proves that the default was used.
            EXPECT_EQ(StrToIntDef(text, -99), -99);
        }
    }
    EXPECT_EQ(
        StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(IntToStr(-12), QStringLiteral("-12"));
}

TEST(Text, TrimAndCase)
{
    EXPECT_EQ(Trim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
    // UpperCase changes only a to z and leaves ç and ã as they are, while AnsiUpperCase raises
    // accented letters too.
    EXPECT_EQ(UpperCase(QStringLiteral("ação")), QStringLiteral("AçãO"));
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("ação")), QStringLiteral("AÇÃO"));
    EXPECT_EQ(LowerCase(QStringLiteral("ABC")), QStringLiteral("abc"));
}

} // namespace
