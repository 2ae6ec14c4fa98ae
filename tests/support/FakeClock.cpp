// A clock the test sets by hand; while it lives it is the program's clock, and the
// clock in use before it is put back when it goes.
#include "support/FakeClock.h"

FakeClock::FakeClock(TDateTime now)
    : m_now(now)
    , m_previous(Clock())
{
    SetClock(this);
}

FakeClock::FakeClock(const QDate& date, const QTime& time)
    : FakeClock(TDateTime::FromDateTime(date, time))
{
}

FakeClock::~FakeClock()
{
    SetClock(m_previous);
}

void FakeClock::Sleep(unsigned long milliseconds)
{
    m_sleeps << milliseconds;
    AdvanceSeconds(milliseconds / 1000.0);
}
