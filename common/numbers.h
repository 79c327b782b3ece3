#pragma once
#include <cmath>
#include <cstdint>

inline int32_t LargerOf(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t SmallerOf(int32_t a, int32_t b) { return a < b ? a : b; }

inline int32_t KeepInRange(int32_t value, int32_t low, int32_t high) {
    if (low > high) {
        int32_t t = low;
        low = high;
        high = t;
    }
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Nearest integer, halves to even, whatever the floating-point rounding mode.
// Saturates at the 64-bit range; NaN gives 0.
inline int64_t RoundHalfEven(double value) {
    if (value != value) return 0;
    double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    if (whole >= 9223372036854775807.0) return INT64_MAX;
    if (whole <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(whole);
}

// `value` clamped to the 32-bit range.
inline int32_t SaturateToInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}
