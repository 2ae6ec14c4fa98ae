#include "rtl/Currency.h"

#include <gtest/gtest.h>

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
