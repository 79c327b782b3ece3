/*
 * Order and clamp helpers for int32_t values.
 */
#pragma once
#include <cstdint>

inline int32_t LargerOf(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t SmallerOf(int32_t a, int32_t b) { return a < b ? a : b; }

inline int32_t KeepInRange(int32_t value, int32_t low, int32_t high) {
    /* Swapped bounds still work: (5, 10, 0) becomes the range 0 to 10 and gives 5. */
    if (low > high) {
        int32_t t = low;
        low = high;
        high = t;
    }
    if (value < low) return low;
    if (value > high) return high;
    return value;
}
