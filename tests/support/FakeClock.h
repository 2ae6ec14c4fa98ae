// A clock the test sets by hand; while it lives it is the program's clock, and the
// clock in use before it is put back when it goes.
#pragma once

#include "rtl/SysUtils.h"

#include <QList>

class FakeClock : public IClock {
public:
    explicit FakeClock(TDateTime now = TDateTime());
    FakeClock(const QDate& date, const QTime& time);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    TDateTime Now() const override { return m_now; }
    void Set(TDateTime now) { m_now = now; }
    void Set(const QDate& date, const QTime& time) { m_now = TDateTime::FromDateTime(date, time); }
    void AdvanceSeconds(double seconds) { m_now = m_now + seconds / 86400.0; }
    // A wait returns at once and moves the clock on by its length; the waits are kept.
    void Sleep(unsigned long milliseconds) override;
    const QList<unsigned long>& Sleeps() const { return m_sleeps; }

private:
    TDateTime m_now;
    IClock* m_previous;
    QList<unsigned long> m_sleeps;
};
