// No memory: every allocation from the n-th on fails, for each n, while an
// archive is extracted.  The call returns 11 (or succeeds when it needed
// fewer allocations), never ends the process, and the next call works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "RyApi.h"
#include "support/failing_new.h"
#include "legacy_encoders.h"
#include "zip_builder.h"
#include "zip_test_util.h"

RYTEST_FAILING_OPERATOR_NEW(std::malloc)

using namespace ziptest;

TEST(Memory, AllocationFailuresGiveElevenAndLeaveTheExtractorUsable) {
    rytest::TempDir work;
    const std::string text = SampleText(20000, 5);
    Member shrunk;
    shrunk.name = "dir/shrunk.txt";
    shrunk.content = text;
    shrunk.packed = Shrink(text);
    shrunk.method = 1;
    shrunk.versionNeeded = 10;
    const std::string archive = work / "a-path-longer-than-a-short-string.zip";
    rytest::WriteFile(archive, Build({Stored("first.txt", "first"), Deflated("sub/deep/d.txt", text),
                                      shrunk, Directory("empty/")}));
    bool succeeded = false;
    for (long n = 0; n < 400 && !succeeded; ++n) {
        rytest::TempDir out;
        RyResult r;
        {
            InDir in(out.path());
            rytest::FailAllocations fail(n);
            r = RyZipExplode(archive.c_str(), nullptr, nullptr);
        }
        ASSERT_TRUE(r == RY_OK || r == RY_E_MEMORY) << n << ": " << r;
        succeeded = r == RY_OK;
    }
    EXPECT_TRUE(succeeded);
    rytest::TempDir out;
    {
        InDir in(out.path());
        EXPECT_EQ(RyZipExplode(archive.c_str(), nullptr, nullptr), RY_OK);
    }
    EXPECT_TRUE(rytest::ReadFile(out / "dir/shrunk.txt") == text);
    EXPECT_TRUE(rytest::ReadFile(out / "sub/deep/d.txt") == text);
}

// Both exported functions with their other arguments: a pattern and a
// progress callback, an archive found by appending ".zip", and the creation
// that is not provided (it needs no memory: 32 even when none is left).
int g_progressCalls = 0;
int32_t CountProgress(const char *, uint32_t, uint32_t) {
    ++g_progressCalls;
    return 0;
}

TEST(Memory, EveryFunctionGivesElevenOrItsResult) {
    rytest::TempDir work;
    const std::string text = SampleText(5000, 9);
    rytest::WriteFile(work / "fonts.zip",
                      Build({Stored("fonts/a-font-with-a-long-name.pfb", text),
                             Deflated("fonts/b-font-with-a-long-name.pfb", text),
                             Stored("readme.txt", "not selected")}));
    const std::string fonts = work / "fonts";
    struct Case {
        const char *name;
        RyResult (*call)(const char *archive);
        RyResult result;
        bool allocates;
    } cases[] = {
        {"RyZipExplode with pattern and progress",
         [](const char *archive) { return RyZipExplode(archive, "*.PFB", CountProgress); }, 0, true},
        {"RyZipExplode of every member", [](const char *archive) { return RyZipExplode(archive, nullptr, nullptr); },
         0, true},
        {"RyZipImplode", [](const char *archive) { return RyZipImplode(archive, "a.txt", CountProgress); }, 32,
         false},
    };
    for (const Case &c : cases) {
        bool reached = false;
        for (long n = 0; n < 2000 && !reached; ++n) {
            rytest::TempDir out;
            RyResult r;
            g_progressCalls = 0;
            {
                InDir in(out.path());
                rytest::FailAllocations fail(n);
                r = c.call(fonts.c_str());
            }
            if (n == 0) {
                EXPECT_EQ(r, c.allocates ? 11u : c.result) << c.name;
            }
            ASSERT_TRUE(r == c.result || r == 11) << c.name << " n=" << n << ": " << r;
            reached = r == c.result;
            if (reached && c.allocates) {
                EXPECT_EQ(rytest::ReadFile(out / "fonts/b-font-with-a-long-name.pfb"), text) << c.name;
            }
        }
        EXPECT_TRUE(reached) << c.name;
    }
    EXPECT_EQ(g_progressCalls, 0) << "the last case reports nothing";
}
