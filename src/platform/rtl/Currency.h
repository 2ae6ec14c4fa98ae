// The platform's Currency: a signed 64-bit count of ten-thousandths. Money never
// travels as binary floating point once it is a Currency.
#pragma once

#include <QString>
#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;
    // From a double, rounded to the nearest ten-thousandth (ties to even, as the
    // platform's conversion does).
    static Currency FromDouble(double value);
    static constexpr Currency FromRaw(int64_t tenThousandths) { return Currency(tenThousandths); }
    static constexpr Currency FromInt(int64_t units) { return Currency(units * kScale); }

    constexpr int64_t Raw() const { return m_raw; }
    double ToDouble() const { return static_cast<double>(m_raw) / kScale; }

    friend constexpr Currency operator+(Currency a, Currency b) { return Currency(a.m_raw + b.m_raw); }
    friend constexpr Currency operator-(Currency a, Currency b) { return Currency(a.m_raw - b.m_raw); }
    constexpr Currency operator-() const { return Currency(-m_raw); }
    Currency& operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency& operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    friend constexpr auto operator<=>(Currency a, Currency b) = default;
    friend constexpr bool operator==(Currency a, Currency b) = default;

private:
    constexpr explicit Currency(int64_t raw) : m_raw(raw) {}
    int64_t m_raw = 0;
};
