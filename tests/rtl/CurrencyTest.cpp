#include "rtl/Currency.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(Currency, RoundsToTenThousandths)
{
    struct Row {
        const char* name;
        double in;
        int64_t raw;
    };
    const Row rows[] = {
        { "exact", 12.34, 123400 },
        { "decimal_residue", 2.675, 26750 },
        // The nearest doubles to these "ties" lie just above and just below them.
        { "tie_double_above", 0.00005, 1 },
        { "tie_double_below", 0.00015, 1 },
        { "negative", -12.3456, -123456 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Currency::FromDouble(row.in).Raw(), row.raw);
    }
}

// Beyond what four decimals in 64 bits hold (922.337.203.685.477,5807) the value is
// refused, with a message the user can read.
TEST(Currency, AValueBeyondItsRangeIsRefusedInPortuguese)
{
    for (const double valor : { 999999999999999.0, -1e15, std::nan("") }) {
        SCOPED_TRACE(valor);
        try {
            Currency::FromDouble(valor);
            ADD_FAILURE() << "taken";
        } catch (const std::overflow_error& e) {
            EXPECT_STREQ(e.what(), "Valor monetário fora do limite");
        }
    }
    // The largest 14-digit quantity fits.
    EXPECT_EQ(Currency::FromDouble(99999999999999.0).Raw(), 999999999999990000);
}
