// The platform's Currency: fixed point with four decimals.
#include "rtl/Currency.h"

#include <cfenv>
#include <cmath>
#include <stdexcept>

Currency Currency::FromDouble(double value)
{
    // Scale in extended precision so that 2.675 does not become 26749.999...
    const long double scaled = static_cast<long double>(value) * kScale;
    if (!std::isfinite(value) || std::fabs(scaled) > 9.2233720368547758e18L)
        throw std::overflow_error("Valor monetário fora do limite");
    return Currency(static_cast<int64_t>(std::nearbyintl(scaled)));
}
