// The platform's date-time model: days since 30/12/1899, fraction = time of day.
#include "rtl/TDateTime.h"

#include "rtl/SysUtils.h"

#include <cmath>

namespace {
// Converts between Qt's date and time types and a signed count of days from TDateTime::Epoch(), in
// both directions. The whole part and the fraction are always split by truncation toward zero, so
// the encoding and decoding routines must treat negative values alike. The Encode functions check
// their arguments before building a value, and the Decode functions read back through ToQDate and
// ToQTime.
constexpr qint64 kMsecPerDay = 86400000;

// Time of day in milliseconds, rounded as the platform decodes a fraction.
qint64 MsecOfDay(double value)
{
    const double frac = std::fabs(value - std::trunc(value));
    qint64 ms = static_cast<qint64>(std::llround(frac * kMsecPerDay));
    // A fraction just short of a full day can round up to 86400000, which is no valid QTime.
    // 1.9999999999 is therefore read as 23:59:59.999 of day 1 and never carries into day 2, which
    // keeps it in step with ToQDate.
    if (ms >= kMsecPerDay)
        ms = kMsecPerDay - 1;
    return ms;
}
} // namespace

TDateTime TDateTime::FromDate(const QDate& date)
{
    return TDateTime(static_cast<double>(Epoch().daysTo(date)));
}

TDateTime TDateTime::FromTime(const QTime& time)
{
    return TDateTime(static_cast<double>(time.msecsSinceStartOfDay()) / kMsecPerDay);
}

TDateTime TDateTime::FromDateTime(const QDate& date, const QTime& time)
{
    // Before day 0 the platform keeps the time fraction positive in magnitude:
    // -1.25 is 29/12/1899 06:00.
    const double days = static_cast<double>(Epoch().daysTo(date));
    const double frac = FromTime(time).Value();
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

TDateTime TDateTime::FromDateTime(const QDateTime& dateTime)
{
    return FromDateTime(dateTime.date(), dateTime.time());
}

double TDateTime::DatePart() const
{
    return std::trunc(m_value);
}

double TDateTime::TimePart() const
{
    return std::fabs(m_value - std::trunc(m_value));
}

QDate TDateTime::ToQDate() const
{
    // Truncation, not floor: -1.25 must give day -1, while floor would give -2. As a result -0.25
    // and 0.25 both read as day 0 at 06:00.
    return Epoch().addDays(static_cast<qint64>(std::trunc(m_value)));
}

QTime TDateTime::ToQTime() const
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(MsecOfDay(m_value)));
}

QDateTime TDateTime::ToQDateTime() const
{
    return QDateTime(ToQDate(), ToQTime());
}

TDateTime EncodeDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return TDateTime::FromDate(date);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    // Checked here because an invalid QTime would otherwise pass silently as midnight. Hour 24 and
    // second 60 are refused.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return TDateTime::FromTime(QTime(hour, minute, second, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate date = value.ToQDate();
    year = date.year();
    month = date.month();
    day = date.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    const QTime time = value.ToQTime();
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    msec = time.msec();
}
