// No memory in RyFonConvert: every allocation from the n-th on fails, for
// each n, in the AFM/INF to PFM and PSM conversions and PFM to AFM.  The call
// returns 11 (or 0 once it had all it needed), leaves no file under the
// target name (mode 2: the PSM file, after a complete PFM file) and no
// temporary file, and the next call works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RyApi.h"
#include "support/failing_new.h"
#include "support/test_util.h"

namespace {

const char kAfm[] =
    "StartFontMetrics 2.0\n"
    "FontName Test-Roman\n"
    "Weight Bold\n"
    "IsFixedPitch false\n"
    "FontBBox -10 -200 900 800\n"
    "StartCharMetrics 4\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;\n"
    "C 86 ; WX 700 ; N V ; B 15 0 706 674 ;\n"
    "C 183 ; WX 350 ; N bullet ; B 40 196 310 466 ;\n"
    "EndCharMetrics\n"
    "StartKernData\nStartKernPairs 1\nKPX A V -80\nEndKernPairs\nEndKernData\n"
    "EndFontMetrics\n";

TEST(ConvertMemory, ElevenAndNoFileOnEveryAllocation) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "test.afm", kAfm);
    rytest::WriteFile(dir / "test.inf", "MSMenuName (Test)\nSerif true\n");
    ASSERT_EQ(RyFonConvert((dir / "test.afm").c_str(), (dir / "test.pfm").c_str(), nullptr, 0, 1), 0u);
    ASSERT_EQ(rytest::Shell("mkdir '" + dir.path() + "/out'"), 0);
    const std::string out = dir / "out";
    const struct {
        std::string source, target;
        int32_t mode;
        std::vector<std::string> written;  // the complete output's names
    } cases[] = {
        {dir / "test.afm", out + "/a.pfm", 1, {"a.pfm"}},
        {dir / "test.afm", out + "/b", 2, {"b.PFM", "b.PSM"}},
        {dir / "test.pfm", out + "/c.afm", 3, {"c.afm"}},
    };
    for (const auto &c : cases) {
        bool failed = false, succeeded = false;
        for (long n = 0; n < 5000 && !succeeded; ++n) {
            RyResult r;
            {
                rytest::FailAllocations fail(n);
                r = RyFonConvert(c.source.c_str(), c.target.c_str(), nullptr, 0, c.mode);
            }
            ASSERT_TRUE(r == RY_OK || r == RY_E_MEMORY) << c.mode << " after " << n << ": " << r;
            std::vector<std::string> names = rytest::ListDir(out);
            if (r == RY_E_MEMORY) {
                failed = true;
                // Mode 2 writes its PFM file whole before the PSM file.
                const bool pfmOnly = names.size() == 1 && names[0] == c.written[0] && c.mode == 2;
                ASSERT_TRUE(names.empty() || pfmOnly) << c.mode << " after " << n << ": " << names.size();
                for (const std::string &name : names) std::remove((out + "/" + name).c_str());
            } else {
                succeeded = true;
                EXPECT_EQ(names, c.written);
            }
        }
        EXPECT_TRUE(failed) << c.mode;
        EXPECT_TRUE(succeeded) << c.mode;
        EXPECT_EQ(RyFonConvert(c.source.c_str(), c.target.c_str(), nullptr, 0, c.mode), 0u) << c.mode << ": the next call";
        for (const std::string &name : rytest::ListDir(out)) std::remove((out + "/" + name).c_str());
    }
}

}  // namespace
