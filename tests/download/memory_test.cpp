// No memory while downloading: every allocation from the n-th on fails, for
// each n, during a font download of every form and a demonstration
// download of every form.  The call gives 11 (or 0 once it needed fewer
// allocations), never ends the process or leaks, and the next call works.
// (operator new is replaced for this whole program; it fails only while a
// FailAllocations object is armed.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "RyApi.h"
#include "download_fixtures.h"
#include "support/failing_new.h"
#include "support/test_util.h"

RYTEST_FAILING_OPERATOR_NEW(std::malloc)

using namespace dltest;

namespace {

TEST(DownloadMemory, EveryAllocationFailureIs11) {
    rytest::TempDir dir;
    struct Font {
        const char *name;
        std::string file;
        int32_t language;
    } fonts[] = {
        {"bitmap.sfp", PclBitmapFont(), RY_LANG_PCL},
        {"font.dlf", DlfFont(), RY_LANG_PCL},
        {"font.pfa", PfaFont(), RY_LANG_POSTSCRIPT},
        {"font.pfb", PfbFont(), RY_LANG_POSTSCRIPT},
        {"ppds.pfb", PfbFont(), RY_LANG_PPDS},
    };
    const std::string out = dir / "out.prn";
    for (const Font &f : fonts) {
        SCOPED_TRACE(f.name);
        const std::string font = dir / f.name;
        rytest::WriteFile(font, f.file);
        RyJobOptions o = rytest::Options(RY_JOB_PJL | RY_JOB_SWITCH, f.language, 0, "Memory");
        const RyJobOptions saved = o;
        bool completed = false;
        int failures = 0;
        for (long n = 0; n < 400 && !completed; ++n) {
            unlink(out.c_str());
            RyResult r;
            {
                rytest::FailAllocations fail(n);
                r = RyFonDownload(font.c_str(), out.c_str(), &o, RY_DEVICE_FLASH1);
            }
            ASSERT_TRUE(r == RY_E_MEMORY || r == RY_OK) << "allocation " << n << ": " << r;
            completed = r == RY_OK;
            failures += r == RY_E_MEMORY;
            o = saved;
        }
        EXPECT_TRUE(completed);
        EXPECT_GT(failures, 2) << "the download allocates";
        unlink(out.c_str());
        EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, RY_DEVICE_FLASH1), RY_OK);
    }

    const std::string page = dir / "page.pcl";
    rytest::WriteFile(page, rytest::Pattern(5000));
    for (int32_t kind = RY_DEMO_POSTSCRIPT; kind <= RY_DEMO_FRAMING; ++kind) {
        SCOPED_TRACE(kind);
        RyDemoInfo d;
        std::memset(&d, 0, sizeof d);
        d.kind = kind;
        d.device = RY_DEVICE_DISK1;
        bool completed = false;
        int failures = 0;
        for (long n = 0; n < 400 && !completed; ++n) {
            RyJobOptions o = rytest::Options(RY_JOB_PJL, 0, 0, "Memory");
            RyResult r;
            {
                rytest::FailAllocations fail(n);
                r = RyDemDownload(page.c_str(), out.c_str(), &o, &d);
            }
            ASSERT_TRUE(r == RY_E_MEMORY || r == RY_OK) << "allocation " << n << ": " << r;
            completed = r == RY_OK;
            failures += r == RY_E_MEMORY;
        }
        EXPECT_TRUE(completed);
        EXPECT_GT(failures, 2) << "the download allocates";
    }
}

}  // namespace
