// A clock the test sets by hand; while it lives it is the program's clock, and the
// clock in use before it is put back when it goes.
#pragma once

#include "rtl/SysUtils.h"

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

private:
    TDateTime m_now;
    IClock* m_previous;
};
