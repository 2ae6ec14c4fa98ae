// The platform's date-time model: days since 30/12/1899 as a double, the fraction
// being the time of day. Stored dates, stamps and printed texts depend on it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days)
        : m_value(days)
    {
    }

    constexpr double Value() const { return m_value; }

    // Day 0 (30/12/1899) and the conversions to and from Qt's types.
    static QDate Epoch() { return QDate(1899, 12, 30); }
    static TDateTime FromDate(const QDate& date);
    static TDateTime FromTime(const QTime& time);
    static TDateTime FromDateTime(const QDateTime& dateTime);
    static TDateTime FromDateTime(const QDate& date, const QTime& time);

    QDate ToQDate() const;
    QTime ToQTime() const; // millisecond precision, rounded as the platform decodes
    QDateTime ToQDateTime() const;

    // Whole days (the date part) and the time of day (0 <= fraction < 1).
    double DatePart() const;
    double TimePart() const;

    friend constexpr TDateTime operator+(TDateTime a, double days)
    {
        return TDateTime(a.m_value + days);
    }
    friend constexpr TDateTime operator-(TDateTime a, double days)
    {
        return TDateTime(a.m_value - days);
    }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.m_value - b.m_value; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) = default;
    friend constexpr bool operator==(TDateTime a, TDateTime b) = default;

private:
    double m_value = 0.0;
};

// EncodeDate/EncodeTime/DecodeDate/DecodeTime as the platform names them; an
// impossible date or time raises EConvertError (rtl/SysUtils.h).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
