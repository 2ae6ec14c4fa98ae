/*
 * Checks the conversions between TDateTime and text in both directions, and the clock behind Now,
 * Date and Time. A TDateTime counts days from 30/12/1899, with the time of day as the fraction.
 * Expected texts follow the Brazilian settings unless PointSettings, month first with '-', is
 * passed. Where the result depends on today, a FakeClock stands in for the system clock as long as
 * it is in scope. Text that cannot be read must raise EConvertError, and most of those cases also
 * check the Portuguese message.
 */
#include "RtlTestUtil.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

// Parts left out are zero, so a date alone means midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TDateTime::FromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// One value with its text under each of the two settings: `comma` for PtBR, `point` for
// PointSettings.
struct DateTextRow {
    const char* name;
    TDateTime value;
    const char* comma;
    const char* point;
};

TEST(DateTimeToStr, DateAloneAtMidnightUnderBothSettings)
{
    // The time is printed unless it is exactly midnight. Before day zero the fraction still counts
    // forward from midnight: -1.25 is day -1, 29/12/1899, plus a quarter of a day, 06:00, and not
    // 18:00 of the day before.
    const DateTextRow rows[] = {
        { "day_zero", TDateTime(0), "30/12/1899", "12-30-1899" },
        { "time_only", TDateTime(0.5), "30/12/1899 12:00:00", "12-30-1899 12:00:00" },
        { "time_only_evening", EncodeTime(18, 5, 9, 0), "30/12/1899 18:05:09",
            "12-30-1899 18:05:09" },
        { "midnight", At(2026, 3, 5), "05/03/2026", "03-05-2026" },
        { "with_time", At(2026, 3, 5, 7, 8, 9), "05/03/2026 07:08:09", "03-05-2026 07:08:09" },
        // A millisecond past midnight is not midnight.
        { "one_msec", At(2026, 3, 5, 0, 0, 0, 1), "05/03/2026 00:00:00", "03-05-2026 00:00:00" },
        { "before_day_zero", TDateTime(-1.25), "29/12/1899 06:00:00", "12-29-1899 06:00:00" },
    };
    for (const DateTextRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DateTimeToStr(row.value, TFormatSettings::PtBR()), QString::fromUtf8(row.comma));
        EXPECT_EQ(DateTimeToStr(row.value, PointSettings()), QString::fromUtf8(row.point));
    }
}

TEST(DateTimeToStr, DateAndTimeParts)
{
    const TDateTime v = At(2026, 3, 5, 7, 8, 9);
    EXPECT_EQ(DateToStr(v), QStringLiteral("05/03/2026"));
    EXPECT_EQ(TimeToStr(v), QStringLiteral("07:08:09"));
    // Unlike DateTimeToStr, TimeToStr prints midnight too.
    EXPECT_EQ(TimeToStr(TDateTime(0)), QStringLiteral("00:00:00"));
}

struct FormatRow {
    const char* name;
    const char* format;
    const char* expected;
};

TEST(FormatDateTime, LettersSeparatorsAndLiterals)
{
    // Month 3 and minute 8 differ, so a mix-up of the two meanings of "mm" would show; 45
    // milliseconds tell "zzz" (045) from "z" (45).
    const TDateTime v = At(2026, 3, 5, 7, 8, 9, 45);
    // "mm" is the month, except right after the hour, where it is the minutes: "hh:mm" gives
    // 07:08. Text inside single or double quotes is copied as it stands, so the letters of "Dia"
    // and 'de' are not taken for format letters.
    const FormatRow rows[] = {
        { "full", "dd/mm/yyyy hh:nn:ss.zzz", "05/03/2026 07:08:09.045" },
        { "short_letters", "d/m/yy h:n:s z", "5/3/26 7:8:9 45" },
        { "upper_case_letters", "DD/MM/YYYY", "05/03/2026" },
        { "stamp", "yyyymmdd", "20260305" },
        { "sql_literal", "mm/dd/yyyy", "03/05/2026" },
        { "minutes_after_hour", "hh:mm", "07:08" },
        { "quoted", "\"Dia\" dd 'de' mm", "Dia 05 de 03" },
        { "c", "c", "05/03/2026 07:08:09" },
        { "short_date_letters", "ddddd", "05/03/2026" },
        { "long_time", "tt", "07:08:09" },
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            FormatDateTime(QString::fromUtf8(row.format), v), QString::fromUtf8(row.expected));
    }
    // '/' and ':' print the separators of the settings.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm hh:nn"), v, PointSettings()),
        QStringLiteral("05-03 07:08"));
}

TEST(StrToDate, ShortDateOrderAndErrors)
{
    // Fixes the current year, which a date without one takes: "15/02" becomes 15/02/2026.
    FakeClock clock(QDate(2026, 6, 1), QTime(10, 0));
    EXPECT_EQ(StrToDate(QStringLiteral("15/02/2000")).ToQDate(), QDate(2000, 2, 15));
    EXPECT_EQ(StrToDate(QStringLiteral(" 1/2/2000 ")).ToQDate(), QDate(2000, 2, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("15/02")).ToQDate(), QDate(2026, 2, 15));
    EXPECT_EQ(StrToDate(QStringLiteral("15/02/00")).ToQDate(), QDate(2000, 2, 15));
    // Two-digit years may fall in different centuries: 00 is read as 2000, but 80 as 1980.
    EXPECT_EQ(StrToDate(QStringLiteral("15/02/80")).ToQDate(), QDate(1980, 2, 15));
    EXPECT_EQ(
        StrToDate(QStringLiteral("02-15-2000"), PointSettings()).ToQDate(), QDate(2000, 2, 15));
    EXPECT_EQ(StrToDate(QStringLiteral("15/02/2000")).TimePart(), 0.0);

    // In order: a day the month lacks, no date at all, empty text, a character left over, the
    // wrong separator and a month past 12.
    for (const char* bad : { "31/02/2000", "abc", "", "15/02/2000x", "15-02-2000", "15/13/2000" }) {
        SCOPED_TRACE(bad);
        try {
            StrToDate(QString::fromUtf8(bad));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message quotes the text as it was given, so empty input shows as two quotes with
            // nothing between them.
            EXPECT_EQ(e.Message(),
                QStringLiteral("'%1' não é uma data válida").arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(StrToTime, HoursMinutesSeconds)
{
    EXPECT_EQ(StrToTime(QStringLiteral("13:45")).ToQTime(), QTime(13, 45));
    EXPECT_EQ(StrToTime(QStringLiteral("13:45:30")).ToQTime(), QTime(13, 45, 30));
    EXPECT_EQ(StrToTime(QStringLiteral("13:45:30")).DatePart(), 0.0);
    // An hour without minutes is refused as well, not read as 13:00.
    for (const char* bad : { "25:00", "13", "ab:cd", "13:60" }) {
        SCOPED_TRACE(bad);
        try {
            StrToTime(QString::fromUtf8(bad));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(),
                QStringLiteral("'%1' não é uma hora válida").arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(StrToDateTime, DateWithOptionalTime)
{
    EXPECT_EQ(StrToDateTime(QStringLiteral("15/02/2000 13:45:30")).ToQDateTime(),
        QDateTime(QDate(2000, 2, 15), QTime(13, 45, 30)));
    EXPECT_EQ(StrToDateTime(QStringLiteral("15/02/2000")).ToQDateTime(),
        QDateTime(QDate(2000, 2, 15), QTime(0, 0)));
    // A time alone is accepted and lands on day zero, so the value is just the fraction of the
    // day.
    EXPECT_EQ(StrToDateTime(QStringLiteral("10:30")).Value(), EncodeTime(10, 30, 0, 0).Value());
    // What DateTimeToStr writes reads back.
    const TDateTime v = At(2026, 3, 5, 7, 8, 9);
    // Holds because `v` has whole seconds; the text carries no milliseconds.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)).ToQDateTime(), v.ToQDateTime());
    EXPECT_THROW(StrToDateTime(QStringLiteral("15/02/2000 xx")), EConvertError);
    try {
        StrToDateTime(QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        // The wording differs from that of StrToDate: it names both date and time.
        EXPECT_EQ(e.Message(), QStringLiteral("'x' não é uma data e hora válida"));
    }
}

TEST(Clock, NowDateAndTimeComeFromTheInstalledClock)
{
    // Kept to check, after the block, that the end of the FakeClock puts the earlier clock back.
    IClock* const system = Clock();
    {
        FakeClock clock(QDate(2026, 12, 31), QTime(23, 59, 30));
        EXPECT_EQ(Now().ToQDateTime(), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
        EXPECT_EQ(Date().ToQDateTime(), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        EXPECT_EQ(Time().DatePart(), 0.0);
        EXPECT_EQ(Time().ToQTime(), QTime(23, 59, 30));
        // 23:59:30 plus 45 seconds is 00:00:15 of the next day, which also turns the year.
        clock.AdvanceSeconds(45);
        EXPECT_EQ(Date().ToQDate(), QDate(2027, 1, 1));
    }
    EXPECT_EQ(Clock(), system);
}

TEST(TDateTime, ImpossibleDateRaisesConvertError)
{
    // 2000 is a leap year, so February goes up to 29 and 30 is the first day refused.
    EXPECT_THROW(EncodeDate(2000, 2, 30), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

} // namespace
