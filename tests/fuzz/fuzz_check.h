#pragma once

#include <cstdio>
#include <cstdlib>

// A failed property aborts, so libFuzzer saves the input and stops; assert() would vanish under NDEBUG.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);                           \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
