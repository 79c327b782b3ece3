#pragma once
// A broken promise of a parser is a crash for libFuzzer, which keeps the input.
#include <cstdio>
#include <cstdlib>

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}
