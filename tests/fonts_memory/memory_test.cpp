// No memory in the exported font functions: every allocation from the n-th
// on fails, for each n, while RyFonQueryInfo identifies a file of each kind
// that allocates.  The call returns 11 (or its usual result when it needed
// fewer allocations), never ends the process, leaves every text field of
// the record terminated, and the next call works.  Its own program, as the
// failing operator new replaces the allocator of the whole program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "RyApi.h"
#include "fonts/fontid_fixtures.h"
#include "support/failing_new.h"
#include "support/test_util.h"

RYTEST_FAILING_OPERATOR_NEW(std::malloc)

namespace {

const char kAfm[] =
    "StartFontMetrics 2.0\n"
    "FontName Test-Roman\n"
    "Weight Roman\n"
    "StartCharMetrics 2\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;\n"
    "EndCharMetrics\n"
    "StartKernData\nStartKernPairs 1\nKPX A space -20\nEndKernPairs\nEndKernData\n"
    "EndFontMetrics\n";

const std::string kPfa =
    "%!PS-AdobeFont-1.0: Test-Roman 001.000\n/FontName /Test-Roman def\n"
    "/Encoding StandardEncoding def\ncurrentfile eexec\n" + std::string(300, 'A') + "\n";

std::string Pfb(const std::string &clear) {
    std::string s = "\x80\x01";
    std::string len(4, '\0');
    fontid::PutLe32(&len, 0, static_cast<uint32_t>(clear.size()));
    return s + len + clear + std::string("\x80\x03", 2);
}

bool Terminated(const RyFontInfo &info) {
    return std::memchr(info.description, 0, sizeof info.description) &&
           std::memchr(info.detail, 0, sizeof info.detail) &&
           std::memchr(info.symbolSet, 0, sizeof info.symbolSet) &&
           std::memchr(info.companionPath1, 0, sizeof info.companionPath1) &&
           std::memchr(info.companionPath2, 0, sizeof info.companionPath2);
}

TEST(FontMemory, QueryInfoGivesElevenOnEveryKind) {
    rytest::TempDir dir;
    fontid::PclDescriptor bitmap;
    fontid::PclDescriptor scalable;
    scalable.format = 15;
    scalable.size = 72;
    rytest::WriteFile(dir / "test.afm", kAfm);
    rytest::WriteFile(dir / "test.inf", "MSMenuName (Test)\nVPStyle (B)\n");
    rytest::WriteFile(dir / "test.pfb", Pfb(kPfa));
    rytest::WriteFile(dir / "test.pfa", kPfa);
    rytest::WriteFile(dir / "test.pfm", fontid::PfmFile("Test"));
    rytest::WriteFile(dir / "lone.afm", kAfm);
    rytest::WriteFile(dir / "font.sfp", bitmap.File());
    rytest::WriteFile(dir / "outline.sft", scalable.File());
    rytest::WriteFile(dir / "font.dlf", fontid::DlfHeader().Bytes());
    rytest::WriteFile(dir / "metrics.fmf", fontid::FmfFile("Courier 10"));
    rytest::WriteFile(dir / "font.ttf", "ttf");
    rytest::WriteFile(dir / "font.tfm", "tfm");

    const struct {
        const char *file;
        int32_t mode;
        RyResult result;  // when memory suffices
        uint32_t kind;
    } cases[] = {
        {"test.afm", 4, 0, 2},     // AFM with INF and PFB: the metrics record
        {"lone.afm", 0, 32, 2},    // AFM without its PFB
        {"test.pfb", 2, 0, 2},     // PFB with its AFM
        {"test.pfa", 4, 0, 2},     // PFA with its PFM
        {"test.pfm", 0, 0, 25},    // the PFM image
        {"font.sfp", 0, 0, 9},     // PCL bitmap soft font
        {"outline.sft", 0, 0, 20}, // PCL scalable soft font
        {"font.dlf", 2, 32, 6},    // escape-equals font, no FMF beside it
        {"metrics.fmf", 0, 0, 23},
        {"font.ttf", 0, 0, 21},
        {"font.tfm", 0, 0, 22},
    };
    for (const auto &c : cases) {
        const std::string path = dir / c.file;
        bool failed = false, succeeded = false;
        for (long n = 0; n < 2000 && !succeeded; ++n) {
            RyFontInfo info;
            RyResult r;
            {
                rytest::FailAllocations fail(n);
                r = RyFonQueryInfo(path.c_str(), &info, c.mode, 1);
            }
            ASSERT_TRUE(r == c.result || r == RY_E_MEMORY) << c.file << " after " << n << ": " << r;
            EXPECT_TRUE(Terminated(info)) << c.file << " after " << n;
            if (r == RY_E_MEMORY) {
                failed = true;
            } else {
                succeeded = true;
                EXPECT_EQ(info.kind, c.kind) << c.file;
            }
        }
        EXPECT_TRUE(failed) << c.file << ": no allocation failure reached the result";
        EXPECT_TRUE(succeeded) << c.file;
        RyFontInfo info;
        EXPECT_EQ(RyFonQueryInfo(path.c_str(), &info, c.mode, 1), c.result) << c.file << ": the next call";
    }
}

}  // namespace
