/*
 * Calls the utility unit's text, number, date, dialog and environment helpers with literal input
 * and compares exact results, without a database. Most tests walk a table of named rows, and
 * SCOPED_TRACE adds the row's name to a failure. What the helpers read from outside is replaced
 * for the length of a scope: the global FormatSettings by a guard object, the clock by FakeClock
 * and the answers to questions by ScriptedDialogs. Tests that set no guard expect the decimal
 * comma to be in force, so a leaked setting would break them.
 */
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QHostAddress>
#include <gtest/gtest.h>

namespace {

// Must be a named local: an unnamed temporary would restore the old settings at the end of its own
// statement, before the code under test runs.
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings& s)
        : m_saved(FormatSettings)
    {
        FormatSettings = s;
    }
    ~ScopedFormatSettings() { FormatSettings = m_saved; }

private:
    TFormatSettings m_saved;
};

// Starts from default settings and changes just the two separators, so a difference in results can
// be put down to them.
TFormatSettings PointSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    return s;
}

TEST(uLibraryText, DigitsAndIntegers)
{
    EXPECT_EQ(
        SomenteNumeros(QStringLiteral("12.345.678/0001-95")), QStringLiteral("12345678000195"));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("abc")), QString());
    EXPECT_TRUE(VerificaInteiro(QStringLiteral("42")));
    // The limits of a signed 32-bit integer: -2147483648 is the lowest value that fits, and
    // 2147483648 is one past the highest.
    EXPECT_TRUE(VerificaInteiro(QStringLiteral("-2147483648")));
    EXPECT_FALSE(VerificaInteiro(QStringLiteral("2147483648")));
    EXPECT_FALSE(VerificaInteiro(QStringLiteral("4,2")));
    EXPECT_FALSE(VerificaInteiro(QString()));
}

TEST(uLibraryText, Padding)
{
    struct Row {
        const char* name;
        // Filled while the table is built, so these rows are formatted under the decimal comma,
        // before the guard further down switches to the point.
        QString actual;
        const char* expected;
    };
    // Widths are minimums, and longer text is returned whole. The zero filler trims first, so " 42
    // " at width 5 gives 00042. The space filler doesn't trim; it pads on the left for 0, on the
    // right for 1, and returns the text unchanged for 2.
    const Row rows[] = {
        { "zeros_trimmed", CompletaZerosEsquerda(QStringLiteral(" 42 "), 5), "00042" },
        { "zeros_narrow", CompletaZerosEsquerda(QStringLiteral(" 42 "), 1), "42" },
        { "zeros_empty", CompletaZerosEsquerda(QString(), 3), "000" },
        { "spaces_left", CompletaEspacos(QStringLiteral("ab"), 0, 5), "   ab" },
        { "spaces_right", CompletaEspacos(QStringLiteral("ab"), 1, 5), "ab   " },
        { "spaces_other_side", CompletaEspacos(QStringLiteral(" ab"), 2, 5), " ab" },
        { "spaces_longer_not_cut", CompletaEspacos(QStringLiteral(" abcdef "), 1, 3), " abcdef " },
        { "aligned_value", FormataValorAlinhado(10, 2, 1234.5), "   1234,50" },
        { "aligned_rounds", FormataValorAlinhado(6, 3, 2.0005), " 2,001" },
        { "aligned_no_decimals", FormataValorAlinhado(4, 0, 7.4), "   7" },
        { "aligned_wider_value", FormataValorAlinhado(2, 2, 1234.5), "1234,50" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, QString::fromUtf8(row.expected));
    }
    ScopedFormatSettings point(PointSettings());
    EXPECT_EQ(FormataValorAlinhado(8, 2, 1234.5), QStringLiteral(" 1234.50"));
}

struct TruncRow {
    const char* name;
    int decimals;
    double value;
    int64_t raw; // ten-thousandths
};

TEST(TruncaDecimais, CutsTheValueAsItReads)
{
    // The cut works on the decimal reading of the value, not its binary form: 0.1 + 0.2 reads as
    // 0.3 and gives 3000. It goes toward zero, so -12.3456 gives -12.34. The result holds four
    // decimals, so asking for five cuts 1.234567 to 1.23456 and then rounds it to 1.2346.
    const TruncRow rows[] = {
        { "positive", 2, 12.3456, 123400 },
        { "negative_toward_zero", 2, -12.3456, -123400 },
        { "text_2675_keeps_67", 2, 2.675, 26700 },
        { "sum_reads_0_3", 1, 0.1 + 0.2, 3000 },
        { "three_decimals", 3, 1.23456, 12340 },
        { "no_separator_unchanged", 3, 15.0, 150000 },
        { "zero_decimals", 0, 9.99, 90000 },
        { "fewer_digits_than_asked", 4, 1.5, 15000 },
        { "five_decimals_rounds_to_currency", 5, 1.234567, 12346 },
        // Exponent-form values: cut as the number they are, not as their text.
        { "residue_positive", 2, 0.1 + 0.2 - 0.3, 0 },
        { "residue_negative", 2, 0.3 - (0.1 + 0.2), 0 },
        { "tiny_four_decimals", 4, 1.5e-7, 0 },
        { "tiny_1e-5", 2, 1e-5, 0 },
    };
    for (const TruncRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Raw() is the scaled integer, so the comparison is exact and free of floating-point
        // tolerance.
        EXPECT_EQ(TruncaDecimais(row.decimals, row.value).Raw(), row.raw);
    }
}

TEST(TruncaDecimais, UnderThePointDecimal)
{
    ScopedFormatSettings point(PointSettings());
    EXPECT_EQ(TruncaDecimais(2, 12.3456).Raw(), 123400);
    EXPECT_EQ(TruncaDecimais(2, -0.999).Raw(), -9900);
    // This sum leaves about 5.55E-17. Cutting that text after two decimals would yield 5.55, so
    // exponent forms need separate handling under either separator.
    EXPECT_EQ(TruncaDecimais(2, 0.1 + 0.2 - 0.3).Raw(), 0);
}

TEST(TruncaDecimais, UnreadableOrHugeValuesRaise)
{
    EXPECT_THROW(TruncaDecimais(2, std::numeric_limits<double>::quiet_NaN()), EConvertError);
    // Four fixed decimals in 64 bits end near 9.2e14, so 1e17 can't be held. The kind of exception
    // is left open here, unlike for NaN.
    EXPECT_ANY_THROW(TruncaDecimais(2, 1e17));
}

TEST(uLibraryText, FactorsFieldsAndCaptions)
{
    EXPECT_DOUBLE_EQ(RetornaFatorPercentual(QStringLiteral("P"), 10), 1.1);
    EXPECT_DOUBLE_EQ(RetornaFatorPercentual(QStringLiteral("N"), 10), 0.9);
    // The letter is case-sensitive, and an unknown one gives 0, not a neutral 1; a price
    // multiplied by it would become zero.
    EXPECT_EQ(RetornaFatorPercentual(QStringLiteral("p"), 10), 0.0);
    EXPECT_EQ(RetornaFatorPercentual(QStringLiteral("X"), 10), 0.0);

    EXPECT_EQ(RetornaCampoBarra(1, QStringLiteral("12/34/56")), 12);
    EXPECT_EQ(RetornaCampoBarra(2, QStringLiteral("12/34/56")), 34);
    EXPECT_EQ(RetornaCampoBarra(3, QStringLiteral("12/34/56")), 56);
    // A field number beyond the last one returns the last field, whereas an empty or non-numeric
    // field raises EConvertError.
    EXPECT_EQ(RetornaCampoBarra(5, QStringLiteral("12/34/56")), 56);
    EXPECT_EQ(RetornaCampoBarra(1, QStringLiteral("7")), 7);
    EXPECT_THROW(RetornaCampoBarra(2, QStringLiteral("12//56")), EConvertError);
    EXPECT_THROW(RetornaCampoBarra(1, QStringLiteral("ab/1")), EConvertError);

    EXPECT_EQ(SubstituiCaractere(QStringLiteral("1.234.567"), QStringLiteral("."), QString()),
        QStringLiteral("1234567"));
    EXPECT_EQ(SubstituiCaractere(QStringLiteral("a,b"), QStringLiteral(","), QStringLiteral("<>")),
        QStringLiteral("a<>b"));
    EXPECT_EQ(RemoveEComercial(QStringLiteral("&Sair")), QStringLiteral("Sair"));
    EXPECT_EQ(
        RemoveEComercial(QStringLiteral("Cadastrar Mesas")), QStringLiteral("Cadastrar Mesas"));
}

TEST(uLibraryText, Ean13CheckDigit)
{
    struct Row {
        const char* name;
        const char* code;
        bool valid;
    };
    // For 7891000315507 the first twelve digits, weighted 1 and 3 in turn, give 22 + 51 = 73, and
    // 7 more reach the next multiple of ten. The function returns whether the digit matches, and
    // wrong lengths or letters give false without raising.
    const Row rows[] = {
        { "valid", "7891000315507", true },
        { "valid_zero_digit", "4006381333931", true },
        { "wrong_digit", "7891000315508", false },
        { "short", "789100031550", false },
        { "long", "78910003155070", false },
        { "letters", "789100031550X", false },
        { "empty", "", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RetornaDigitoEAN13(QString::fromUtf8(row.code)), row.valid);
    }
}

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return TDateTime::FromDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(uLibraryDates, TodayAndTimeOfDayFromTheClock)
{
    FakeClock clock(QDate(2026, 3, 5), QTime(14, 30, 15));
    EXPECT_EQ(DataAtual().ToQDateTime(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    // The time of day must carry no date part, or adding it to a date would shift the day.
    EXPECT_EQ(HoraAtual().DatePart(), 0.0);
    EXPECT_EQ(HoraAtual().ToQTime(), QTime(14, 30, 15));
}

TEST(uLibraryDates, MonthBoundsKeepTheTimeOfDay)
{
    struct Row {
        const char* name;
        TDateTime in;
        QDate first;
        QDate last;
    };
    // The last row lies before day zero (1899-12-30), where a TDateTime is negative but its time
    // fraction still counts forward. Going from the 29th to the 31st crosses zero, so the fraction
    // must change sign for 10:20:30 to survive.
    const Row rows[] = {
        { "feb_1900_not_leap", At(1900, 2, 15, 10, 20, 30), QDate(1900, 2, 1), QDate(1900, 2, 28) },
        { "feb_2000_leap", At(2000, 2, 15, 10, 20, 30), QDate(2000, 2, 1), QDate(2000, 2, 29) },
        { "feb_2024_leap", At(2024, 2, 3, 10, 20, 30), QDate(2024, 2, 1), QDate(2024, 2, 29) },
        { "april", At(2026, 4, 30, 10, 20, 30), QDate(2026, 4, 1), QDate(2026, 4, 30) },
        { "december", At(2026, 12, 1, 10, 20, 30), QDate(2026, 12, 1), QDate(2026, 12, 31) },
        { "before_day_zero", At(1899, 12, 29, 10, 20, 30), QDate(1899, 12, 1),
            QDate(1899, 12, 31) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PrimeiroDiaMes(row.in).ToQDateTime(), QDateTime(row.first, QTime(10, 20, 30)));
        EXPECT_EQ(UltimoDiaMes(row.in).ToQDateTime(), QDateTime(row.last, QTime(10, 20, 30)));
    }
    EXPECT_FALSE(AnoBissexto(At(1900, 6, 1)));
    EXPECT_TRUE(AnoBissexto(At(2000, 6, 1)));
    EXPECT_TRUE(AnoBissexto(At(2024, 6, 1)));
    EXPECT_FALSE(AnoBissexto(At(2026, 6, 1)));
}

TEST(uLibraryUi, ConfirmaAsksYesNo)
{
    ScriptedDialogs dialogs;
    // Answers are scripted in the order the questions will be asked, so the first call gets Yes
    // and the second No.
    dialogs.ExpectQuestion(QStringLiteral("Confirma este registro?"), mrYes);
    dialogs.ExpectQuestion(QStringLiteral("Confirma este registro?"), mrNo);
    EXPECT_TRUE(Confirma(QStringLiteral("Confirma este registro?")));
    EXPECT_FALSE(Confirma(QStringLiteral("Confirma este registro?")));
    // An ASSERT, because front() on an empty list of requests would be undefined.
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    const TDialogRequest& r = dialogs.Requests().front();
    EXPECT_EQ(r.caption, QStringLiteral("Confirmação"));
    EXPECT_EQ(r.type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(r.buttons, TMsgDlgButtons(mbYes | mbNo));
}

TEST(uLibraryEnv, VersionAndAddress)
{
    // The version is pinned as a literal, so raising it in the build means changing this line too.
    EXPECT_EQ(RetornaVersaoExe(), QStringLiteral("16.0.0.1"));
    // The address depends on the machine running the test, so just its form is checked: text that
    // doesn't parse leaves QHostAddress without the IPv4 protocol.
    const QHostAddress ip(RetornaIPLocal());
    EXPECT_EQ(ip.protocol(), QAbstractSocket::IPv4Protocol);
}

} // namespace
