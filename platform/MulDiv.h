// MulDiv: a product in 64 bits divided with rounding, as the system's helper computes it.
#pragma once

#include <cstdint>

namespace pendrel {

// Number × Numerator / Denominator rounded half away from zero; -1 when Denominator is 0 or the result overflows.
constexpr int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    int64_t P = static_cast<int64_t>(Number) * Numerator;
    int64_t D = Denominator;
    if (D < 0) {
        P = -P;
        D = -D;
    }
    const int64_t Q = (P >= 0) ? (P + D / 2) / D : -((-P + D / 2) / D);
    if (Q > INT32_MAX || Q < INT32_MIN)
        return -1;
    return static_cast<int>(Q);
}

} // namespace pendrel
