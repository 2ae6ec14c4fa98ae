/*
 * Pins TDateTime's number format: whole days counted from a day zero, with the fraction giving the
 * time of day.
 */
#include "rtl/TDateTime.h"

#include <gtest/gtest.h>

TEST(TDateTime, DayZeroIs30December1899)
{
    EXPECT_EQ(TDateTime(0).ToQDate(), QDate(1899, 12, 30));
    EXPECT_EQ(TDateTime::FromDate(QDate(1900, 1, 1)).Value(), 2.0);
}

TEST(TDateTime, FractionIsTimeOfDay)
{
    const TDateTime t = TDateTime::FromDateTime(QDate(2026, 12, 12), QTime(18, 0));
    EXPECT_DOUBLE_EQ(t.TimePart(), 0.75);
    EXPECT_EQ(t.ToQTime(), QTime(18, 0));
    // The fraction's size counts forward from midnight even below zero, so 0.25 gives 06:00.
    EXPECT_EQ(TDateTime(-1.25).ToQDate(), QDate(1899, 12, 29));
    EXPECT_EQ(TDateTime(-1.25).ToQTime(), QTime(6, 0));
}
