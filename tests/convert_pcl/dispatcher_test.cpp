// Modes 4, 5 and 6 through RyFonConvert: the output names the dispatcher
// derives, and the results passed up unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "builders.h"
#include "support/test_util.h"

namespace {

// Both a null and an empty target make the dispatcher build the name from the source path,
// swapping the extension: cour.sfp gives cour.PFM in mode 5, font.bin gives font.PBM in mode 4.
TEST(ConvertModes, DefaultNamesComeFromTheSource) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "cour.sfp", convtest::SampleSoftFont());
    EXPECT_EQ(RyFonConvert((dir / "cour.sfp").c_str(), nullptr, nullptr, 0, 5), 0u);
    EXPECT_TRUE(rytest::FileExists(dir / "cour.PFM"));
    rytest::WriteFile(dir / "font.bin",
                      convtest::PrinterFontRecord(1, convtest::PrinterFontHeader().Data()) +
                          convtest::PrinterFontRecord(2, convtest::PrinterFontCharacter('A', 10)));
    EXPECT_EQ(RyFonConvert((dir / "font.bin").c_str(), "", nullptr, 0, 4), 0u);
    EXPECT_TRUE(rytest::FileExists(dir / "font.PBM"));
    // Mode 6: the source only names the output; the TFM file is the record's.
    rytest::WriteFile(dir / "times.tfm", convtest::SampleTfm());
    rytest::WriteFile(dir / "times.sfs", "the font itself is not read");
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    // With 4 as the fourth argument the TFM path is taken from companionPath2; the test below
    // passes 2 and fills companionPath1 instead.
    std::strcpy(info.companionPath2, (dir / "times.tfm").c_str());
    // The sample TFM holds only the set 8U, so asking for 19U shows that the conversion falls back
    // to a set it has and writes that choice back into the record.
    std::strcpy(info.symbolSet, "19U");
    EXPECT_EQ(RyFonConvert((dir / "times.sfs").c_str(), nullptr, &info, 4, 6), 0u);
    EXPECT_STREQ(info.symbolSet, "8U");
    const std::string pfm = rytest::ReadFile(dir / "times.PFM");
    ASSERT_GT(pfm.size(), 200u);
    // The TFM spells the typeface "CGTimes", so finding "CG Times (8U)" shows that the name was
    // converted and the set actually used was appended.
    EXPECT_NE(pfm.find("CG Times (8U)"), std::string::npos);
}

TEST(ConvertModes, TargetsAndResultsPassThrough) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "cour.sfp", convtest::SampleSoftFont());
    EXPECT_EQ(RyFonConvert((dir / "cour.sfp").c_str(), (dir / "out.bin").c_str(), nullptr, 0, 5), 0u);
    EXPECT_TRUE(rytest::FileExists(dir / "out.bin"));
    // A character definition with no font descriptor before it is refused with 27.
    rytest::WriteFile(dir / "bad.sfp", "\x1b(s16W not a descriptor first");
    EXPECT_EQ(RyFonConvert((dir / "bad.sfp").c_str(), nullptr, nullptr, 0, 5), 27u);
    rytest::WriteFile(dir / "short.bin", std::string(40, '\0'));
    EXPECT_EQ(RyFonConvert((dir / "short.bin").c_str(), nullptr, nullptr, 0, 4), 9u);
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    // The source cour.sfp exists, so the 27 for kind 2 can only come from the absent companion
    // file. Kind 3 and a null record both give 1.
    std::strcpy(info.companionPath1, (dir / "missing.tfm").c_str());
    EXPECT_EQ(RyFonConvert((dir / "cour.sfp").c_str(), nullptr, &info, 2, 6), 27u);
    EXPECT_EQ(RyFonConvert((dir / "cour.sfp").c_str(), nullptr, &info, 3, 6), 1u);
    EXPECT_EQ(RyFonConvert((dir / "cour.sfp").c_str(), nullptr, nullptr, 2, 6), 1u);
    EXPECT_FALSE(rytest::FileExists(dir / "bad.PFM"));
    EXPECT_FALSE(rytest::FileExists(dir / "short.PBM"));
}

}  // namespace
