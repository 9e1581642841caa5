// The converted files reach the disk whole or not at all: a failed write,
// flush, close or rename gives 36 and leaves the target as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "builders.h"
#include "fonts/convert.h"
#include "platform/platform.h"
#include "support/test_util.h"

namespace {

// Clears the process-wide hook however the test is left, even by an exception, so that no later
// test meets injected faults.
struct FaultReset {
    ~FaultReset() { ry::os::SetFaultHook(nullptr); }
};

// One conversion of each kind, writing `target`.
struct Conversion {
    const char *name;
    // Writes its own source into the directory under a name starting with "font.", then converts
    // it to `target`. The tests below rely on that prefix and on there being exactly one source
    // file.
    std::function<RyResult(const rytest::TempDir &, const std::string &target)> run;
};

std::vector<Conversion> Conversions() {
    return {
        {"soft font",
         [](const rytest::TempDir &dir, const std::string &target) {
             convtest::SoftFont f;
             convtest::BitmapCharacter c;
             f.Descriptor(convtest::PclFontDescriptor().Bytes()).Character('A', c.Bytes());
             rytest::WriteFile(dir / "font.sfp", f.Bytes());
             return ry::ConvertSoftFontToPfm(dir / "font.sfp", target);
         }},
        {"printer font",
         [](const rytest::TempDir &dir, const std::string &target) {
             rytest::WriteFile(dir / "font.bin",
                               convtest::PrinterFontRecord(1, convtest::PrinterFontHeader().Data()) +
                                   convtest::PrinterFontRecord(2, convtest::PrinterFontCharacter('A', 10)));
             return ry::ConvertPrinterFontToPbm(dir / "font.bin", target);
         }},
        {"tfm",
         [](const rytest::TempDir &dir, const std::string &target) {
             convtest::Tfm t;
             std::vector<int> widths(10, 500);
             std::vector<uint16_t> glyphs(128, 1);
             t.Rational(406, 1, 1).Rational(407, 12, 1).Rational(408, 8782, 1).Rational(419, 500, 1);
             t.Short(412, 0).Text(417, "Univers").Shorts(433, widths).Text(442, "4148");
             t.SymbolSets({{"set", "19U", glyphs}});
             rytest::WriteFile(dir / "font.tfm", t.Bytes());
             RyFontInfo info;
             std::memset(&info, 0, sizeof info);
             std::strcpy(info.companionPath1, (dir / "font.tfm").c_str());
             // Matches the identifier stored in the file just built, so no fallback to another set
             // is involved here.
             std::strcpy(info.symbolSet, "19U");
             return ry::ConvertTfmToPfm(target, &info, 2);
         }},
    };
}

// Runs every conversion against every fault point, three times four cases, each in a fresh
// directory so that leftovers of one case cannot hide in the next.
TEST(ConvertedFiles, FailuresKeepTheOldTargetWhole) {
    FaultReset reset;
    for (const Conversion &c : Conversions()) {
        for (ry::os::FaultPoint point : {ry::os::FaultPoint::Write, ry::os::FaultPoint::Flush,
                                         ry::os::FaultPoint::Close, ry::os::FaultPoint::Rename}) {
            rytest::TempDir dir;
            const std::string target = dir / "out.pfm";
            rytest::WriteFile(target, "the old metrics");
            // Fails just the chosen step, whatever the path, and lets the others through, so a
            // Rename case gets past write, flush and close first.
            ry::os::SetFaultHook([point](ry::os::FaultPoint p, const std::string &) { return p == point; });
            EXPECT_EQ(c.run(dir, target), 36u) << c.name << " " << static_cast<int>(point);
            // The hook goes before the checks, so reading the target and listing the directory run
            // without faults.
            ry::os::SetFaultHook(nullptr);
            EXPECT_EQ(rytest::ReadFile(target), "the old metrics") << c.name;
            // No temporary file is left beside it.
            for (const std::string &name : rytest::ListDir(dir.path()))
                EXPECT_TRUE(name == "out.pfm" || name.rfind("font.", 0) == 0) << c.name << ": " << name;
        }
    }
}

TEST(ConvertedFiles, SuccessReplacesTheTarget) {
    for (const Conversion &c : Conversions()) {
        rytest::TempDir dir;
        const std::string target = dir / "out.pfm";
        // The old content is a long run of filler, so a target overwritten in place without
        // truncation would keep a tail that its size field does not count.
        rytest::WriteFile(target, std::string(5000, 'x'));
        ASSERT_EQ(c.run(dir, target), 0u) << c.name;
        const std::string written = rytest::ReadFile(target);
        // Guards the indexing of bytes 2 to 5 below.
        ASSERT_GE(written.size(), 6u);
        // The size field is little-endian: bytes A0 02 00 00 give 0xA0 + 0x200 = 672. Going
        // through uint8_t keeps bytes above 0x7F from sign-extending, and the top byte is widened
        // to unsigned before its shift by 24.
        const uint32_t size = static_cast<uint8_t>(written[2]) | static_cast<uint8_t>(written[3]) << 8 |
                              static_cast<uint8_t>(written[4]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(written[5])) << 24;
        EXPECT_EQ(size, written.size()) << c.name;  // never the old bytes past the end
        // The source and the target; a temporary file left behind would make three.
        EXPECT_EQ(rytest::ListDir(dir.path()).size(), 2u) << c.name;
    }
}

// A target that cannot be opened at all gives 3, apart from the 36 for a failure once writing is
// under way. The source is written to the existing directory both times, so only the target path
// is at fault.
TEST(ConvertedFiles, TargetThatCannotBeCreatedGives3) {
    for (const Conversion &c : Conversions()) {
        rytest::TempDir dir;
        EXPECT_EQ(c.run(dir, dir / "missing/out.pfm"), 3u) << c.name;
        EXPECT_EQ(c.run(dir, dir.path()), 3u) << c.name;  // a directory
    }
}

}  // namespace
