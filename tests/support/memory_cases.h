// A table of exported functions run with allocations failing (see
// failing_new.h): each gives its no-memory value or its normal result,
// the first failed allocation gives the no-memory value, and once enough
// allocations are allowed the normal result comes back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "support/failing_new.h"

namespace rytest {

struct MemoryCase {
    const char *name;
    // Runs the function with n allocations allowed (-1: all) and gives its
    // result (a list or text as a number chosen by the case).
    std::function<int64_t(long)> call;
    int64_t result;    // with enough memory
    int64_t noMemory;  // its no-memory value
    bool allocates;    // false: it needs no memory at all
};

inline void RunMemoryCases(const std::vector<MemoryCase> &cases) {
    for (const MemoryCase &c : cases) {
        bool reached = false;
        for (long n = 0; n < 5000 && !reached; ++n) {
            const int64_t r = c.call(n);
            if (n == 0 && c.allocates) {
                EXPECT_EQ(r, c.noMemory) << c.name << ": the first allocation failed";
                EXPECT_GT(g_allocationsAsked, 0) << c.name;
            }
            if (n == 0 && !c.allocates) {
                EXPECT_EQ(g_allocationsAsked, 0) << c.name << " allocates";
            }
            ASSERT_TRUE(r == c.result || r == c.noMemory) << c.name << " n=" << n << ": " << r;
            reached = r == c.result;
        }
        EXPECT_TRUE(reached) << c.name;
        EXPECT_EQ(c.call(-1), c.result) << c.name << ": without failures";
    }
}

}  // namespace rytest
