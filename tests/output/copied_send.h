// What the tests of copied sends share: sends of a file with a gather size
// (0: block by block) and their comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "channel_scopes.h"
#include "support/test_util.h"

namespace copytest {

constexpr size_t kGathered = size_t{1} << 20;
// Larger than one piece of the copy (8 MiB), ending in a short block.
constexpr size_t kLarge = (size_t{8} << 20) + 2049;

struct Sent {
    RyResult result;
    std::string bytes;
};

// RyDatSendFile of `in` to `out`, which holds `old` before.
inline Sent Send(const std::string &in, const std::string &out, const std::string &old, RyJobOptions options,
          int32_t append, size_t gather) {
    chantest::GatherScope scope(gather);
    rytest::WriteFile(out, old);
    const RyResult r = RyDatSendFile(in.c_str(), out.c_str(), &options, append);
    return {r, rytest::ReadFile(out)};
}

inline void ExpectSame(const Sent &copied, const Sent &blocks) {
    EXPECT_EQ(copied.result, blocks.result);
    EXPECT_EQ(copied.bytes.size(), blocks.bytes.size());
    EXPECT_TRUE(copied.bytes == blocks.bytes) << "the bytes differ";
}

struct Framing {
    uint32_t flags;
    int32_t language;
    uint16_t copies;
};
constexpr Framing kFramings[] = {
    {0, 0, 0}, {0, 5, 3}, {RY_JOB_PJL, 5, 2}, {RY_JOB_SWITCH, 3, 2}, {RY_JOB_SWITCH | RY_JOB_PJL, 0, 0}};


}  // namespace copytest
