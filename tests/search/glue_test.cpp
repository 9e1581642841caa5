// Glue file reader: the line rules, the two sections, the font blocks and
// their keyword lines, and the limits of the file reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "search/glue.h"
#include "support/test_util.h"

namespace {

ry::GlueFile Parse(const std::string &text) {
    return ry::ParseGlueText(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

const char kCourierBlock[] =
    "[PCL fonts]\n"
    "{O}\n"
    "FONT = Courier\n"
    "/font file = C:\\F\\COUR.SFP\n"
    "/tfm = C:\\F\\COU0000S.TFM\n"
    "/symset = 19U\n"
    "/resource = x 900\n";

TEST(GlueFile, FontBlockGivesEveryField) {
    const ry::GlueFile glue = Parse(kCourierBlock);
    ASSERT_EQ(glue.entries.size(), 1u);
    EXPECT_EQ(glue.cartridges, 0u);
    EXPECT_EQ(glue.fonts, 1u);
    const ry::GlueEntry &e = glue.entries[0];
    EXPECT_EQ(e.fontPath, "C:\\F\\COUR.SFP");
    EXPECT_EQ(e.tfmPath, "C:\\F\\COU0000S.TFM");
    EXPECT_EQ(e.symbolSet, "19U");
    EXPECT_EQ(e.resource, 900u);
}

// The resource line: the fourth item counts only when the line holds
// exactly four (a comment after ";" not counted).
TEST(GlueFile, ResourceNeedsExactlyFourItems) {
    struct Case {
        const char *line;
        uint32_t resource;
    } cases[] = {
        {"/resource = x 900", 900},
        {"/resource = 900", 0},
        {"/resource = x 900 ; the memory it takes", 900},
        {"/resource = x 900 more", 0},
        {"/resource\t=\tx\t1200", 1200},
        {"/resource = x 12kb", 12},
        {"/resource = x big", 0},
        {"/resource = x 99999999999", 4294967295u},
        {"/resource", 0},
    };
    for (const Case &c : cases) {
        const std::string text = std::string("[PCL fonts]\n{O}\nFONT = A\n/font file = A.SFP\n") + c.line + "\n";
        const ry::GlueFile glue = Parse(text);
        ASSERT_EQ(glue.entries.size(), 1u) << c.line;
        EXPECT_EQ(glue.entries[0].resource, c.resource) << c.line;
    }
}

TEST(GlueFile, CartridgeLinesGiveTheirSecondItem) {
    const ry::GlueFile glue = Parse(
        "[Cartridge]\n"
        "{ C:\\CART\\ONE.SFP Cartridge One }\n"
        "{C:\\CART\\TWO.SFP}\n");
    ASSERT_EQ(glue.entries.size(), 2u);
    EXPECT_EQ(glue.cartridges, 2u);
    EXPECT_EQ(glue.fonts, 0u);
    EXPECT_EQ(glue.entries[0].fontPath, "C:\\CART\\ONE.SFP");
    EXPECT_EQ(glue.entries[1].fontPath, "C:\\CART\\TWO.SFP");
    EXPECT_EQ(glue.entries[0].tfmPath, "");
    EXPECT_EQ(glue.entries[0].resource, 0u);
}

// A line beginning with F ends a block: a /tfm line after the next FONT
// line belongs to that font.
TEST(GlueFile, BlockEndsAtTheNextFontLine) {
    const ry::GlueFile glue = Parse(
        "[PCL fonts]\n{O}\n"
        "FONT = First\n/font file = FIRST.SFP\n"
        "FONT = Second\n/font file = SECOND.SFP\n/tfm = SECOND.TFM\n");
    ASSERT_EQ(glue.entries.size(), 2u);
    EXPECT_EQ(glue.entries[0].fontPath, "FIRST.SFP");
    EXPECT_EQ(glue.entries[0].tfmPath, "");
    EXPECT_EQ(glue.entries[1].fontPath, "SECOND.SFP");
    EXPECT_EQ(glue.entries[1].tfmPath, "SECOND.TFM");

    // "F" anywhere at a line start ends it, and "{" or "[" end both the block
    // and the list of fonts.
    const ry::GlueFile stopped = Parse(
        "[PCL fonts]\n{O}\n"
        "FONT = A\nFoo\n/tfm = A.TFM\n"
        "FONT = B\n{X}\n/tfm = B.TFM\nFONT = C\n");
    ASSERT_EQ(stopped.entries.size(), 2u);
    EXPECT_EQ(stopped.entries[0].tfmPath, "");
    EXPECT_EQ(stopped.entries[1].tfmPath, "");
}

TEST(GlueFile, FirstKeywordLineOfABlockCounts) {
    const ry::GlueFile glue = Parse(
        "[PCL fonts]\n{O}\nFONT = A\n"
        "/tfm =\n"               // too few items: no value, and no second look
        "/tfm = LATER.TFM\n"
        "/symset = 8U\n/symset = 19U\n");
    ASSERT_EQ(glue.entries.size(), 1u);
    EXPECT_EQ(glue.entries[0].tfmPath, "");
    EXPECT_EQ(glue.entries[0].symbolSet, "8U");
}

TEST(GlueFile, LastLineWithoutLineFeedIsLost) {
    const ry::GlueFile glue = Parse("[Cartridge]\n{ A.SFP one }\n{ B.SFP two }");
    ASSERT_EQ(glue.entries.size(), 1u);
    EXPECT_EQ(glue.entries[0].fontPath, "A.SFP");
    const ry::GlueFile font = Parse("[PCL fonts]\n{O}\nFONT = A\n/tfm = A.TFM");
    ASSERT_EQ(font.entries.size(), 1u);
    EXPECT_EQ(font.entries[0].tfmPath, "");
    EXPECT_TRUE(Parse("[PCL fonts]\n{O}\nFONT = A").entries.empty());
}

TEST(GlueFile, FontSectionWithoutOpeningLineHasNoFonts) {
    const ry::GlueFile glue = Parse(
        "[PCL fonts]\nFONT = A\n/font file = A.SFP\n"
        "[Cartridge]\n{ CART.SFP c }\n");
    ASSERT_EQ(glue.entries.size(), 1u);
    EXPECT_EQ(glue.cartridges, 1u);
    EXPECT_EQ(glue.entries[0].fontPath, "CART.SFP");
    // "{O}" past another section header is not looked for.
    EXPECT_TRUE(Parse("[PCL fonts]\n[Other]\n{O}\nFONT = A\n").entries.empty());
}

// Sections are found from the start in any order; cartridges come first.
TEST(GlueFile, CartridgesBeforeFontsWhateverTheOrder) {
    const ry::GlueFile glue = Parse(
        "; a comment\n"
        "[PCL fonts]\n{O}\nFONT = F1\n/font file = F1.SFP\nFONT = F2\n/font file = F2.SFP\n"
        "[Cartridge]\n{ C1.SFP one }\n; between\n\n{ C2.SFP two }\n[End]\n{ C3.SFP three }\n");
    ASSERT_EQ(glue.entries.size(), 4u);
    EXPECT_EQ(glue.cartridges, 2u);
    EXPECT_EQ(glue.fonts, 2u);
    const char *expected[] = {"C1.SFP", "C2.SFP", "F1.SFP", "F2.SFP"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(glue.entries[i].fontPath, expected[i]) << i;
}

TEST(GlueFile, LineRules) {
    // CR LF ends, spaces around, tabs between items, comments after ";".
    const ry::GlueFile glue = Parse(
        "   [PCL fonts]  \r\n"
        "{O}\r\n"
        "  FONT = Univers\r\n"
        "\t; not a comment line, but it matches nothing\r\n"
        "   /font file\t=\tC:\\Program Files\\Fonts\\UNIVERS MEDIUM.SFP   ; where it lives\r\n"
        "/tfm = U.TFM}\r\n"
        "/symset = 579L\x7f\x01\r\n");
    ASSERT_EQ(glue.entries.size(), 1u);
    EXPECT_EQ(glue.entries[0].fontPath, "C:\\Program Files\\Fonts\\UNIVERS MEDIUM.SFP");
    EXPECT_EQ(glue.entries[0].tfmPath, "U.TFM");
    EXPECT_EQ(glue.entries[0].symbolSet, "579L");

    // Keywords are compared by prefix and letter case.
    const ry::GlueFile cased = Parse(
        "[PCL fonts]\n{O}\nfont = a\nFONTS = b\n/FONT FILE = X.SFP\n/font file2 Y.SFP\n");
    ASSERT_EQ(cased.entries.size(), 1u);  // FONTS opens an entry, font does not
    EXPECT_EQ(cased.entries[0].fontPath, "Y.SFP");  // "/font file", then "2" as the second item
}

TEST(GlueFile, FieldsThatWouldNotFit) {
    const std::string longPath = "C:\\" + std::string(257, 'P');  // 260 characters
    const std::string fits = "/" + std::string(258, 'Q');         // 259
    ry::GlueFile glue = Parse("[Cartridge]\n{ " + longPath + " x }\n{ " + fits + " y }\n");
    ASSERT_EQ(glue.entries.size(), 2u);
    // Lines hold 99 characters: the rest of a longer line is not read.
    EXPECT_EQ(glue.entries[0].fontPath, "C:\\" + std::string(94, 'P'));
    EXPECT_EQ(glue.entries[1].fontPath, "/" + std::string(96, 'Q'));

    glue = Parse("[PCL fonts]\n{O}\nFONT = A\n/symset = 10U123\n");
    ASSERT_EQ(glue.entries.size(), 1u);
    EXPECT_EQ(glue.entries[0].symbolSet, "");  // a longer item gives no symbol set

    // Binary junk: NULs end a line's text, nothing reads past the bytes.
    const char junk[] = "[Cartridge]\n{ A.SFP\0B.SFP x }\n{\n";
    glue = Parse(std::string(junk, sizeof junk - 1));
    ASSERT_EQ(glue.entries.size(), 2u);
    EXPECT_EQ(glue.entries[0].fontPath, "A.SFP");
    EXPECT_EQ(glue.entries[1].fontPath, "");
    EXPECT_TRUE(Parse("").entries.empty());
    EXPECT_TRUE(Parse("\n\n\n").entries.empty());
}

TEST(GlueFile, ReaderRefusesWhatItMustNotRead) {
    rytest::TempDir dir;
    EXPECT_TRUE(ry::ReadGlueFile(dir / "GLUE.TXT").entries.empty());

    // Found in any letter case.
    rytest::WriteFile(dir / "glue.txt", kCourierBlock);
    EXPECT_EQ(ry::ReadGlueFile(dir / "GLUE.TXT").entries.size(), 1u);

    // Up to 1 MiB is read; one byte more and the file counts as unreadable.
    std::string big = kCourierBlock;
    big.resize(ry::kMaxGlueFile, '\n');
    rytest::WriteFile(dir / "big.txt", big);
    EXPECT_EQ(ry::ReadGlueFile(dir / "big.txt").entries.size(), 1u);
    big += "\n";
    rytest::WriteFile(dir / "big.txt", big);
    EXPECT_TRUE(ry::ReadGlueFile(dir / "big.txt").entries.empty());

    // A directory or a FIFO is not opened (a FIFO without a writer would
    // block the reader).
    ASSERT_TRUE(std::filesystem::create_directory(rytest::HostPath(dir / "dir.txt")));
    EXPECT_TRUE(ry::ReadGlueFile(dir / "dir.txt").entries.empty());
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    auto read = std::async(std::launch::async, [&] { return ry::ReadGlueFile(dir / "fifo.txt").entries.size(); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked on a FIFO";
    EXPECT_EQ(read.get(), 0u);
#endif
}

}  // namespace
