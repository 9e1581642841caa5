// Record-structured printer fonts -> PBM metrics.  Expected values are
// worked out by hand from the records each test builds.
#include <gtest/gtest.h>

#include "builders.h"
#include "fonts/convert.h"
#include "fonts/printerfont_pbm.h"
#include "support/test_util.h"

using convtest::Image;
using convtest::PrinterFontCharacter;
using convtest::PrinterFontHeader;
using convtest::PrinterFontRecord;

namespace {

// Holds the converter's return code beside the bytes it produced. Tests check code first, because
// the field checks below only mean something after a successful conversion.
struct Result {
    RyResult code = 0;
    Image pbm;
};

// Runs the in-memory conversion, so most tests need no files. The bytes are copied even when the
// call fails; the caller must look at code before reading pbm.
Result Convert(const std::string &file) {
    Result r;
    std::vector<uint8_t> image;
    r.code = ry::PrinterFontToPbmImage(ry::ByteView(reinterpret_cast<const uint8_t *>(file.data()), file.size()),
                                       &image);
    r.pbm.bytes.assign(image.begin(), image.end());
    return r;
}

// Builds one type 1 header record followed by a type 2 record for each code and width pair. Order
// and duplicates are kept, which the record limit test relies on.
std::string Font(const PrinterFontHeader &h, const std::vector<std::pair<uint8_t, uint16_t>> &chars) {
    std::string f = PrinterFontRecord(1, h.Data());
    for (const auto &c : chars) f += PrinterFontRecord(2, PrinterFontCharacter(c.first, c.second));
    return f;
}

TEST(PrinterFontPbm, FixedPitchFontIs288Bytes) {
    PrinterFontHeader h;
    // Flag 1 makes the font fixed pitch, so no width table is written and every later block sits
    // at a constant offset: 117 + 30 + 52 + 32 + 20 + 37 = 288.
    h.flags = 1;
    Result r = Convert(Font(h, {{32, 30}, {'A', 30}, {'B', 30}}));
    ASSERT_EQ(r.code, 0u);
    const Image &p = r.pbm;
    ASSERT_EQ(p.bytes.size(), 288u);
    EXPECT_EQ(p.u16(0), 0x0200u);
    EXPECT_EQ(p.u32(2), 288u);
    EXPECT_EQ(p.bytes.substr(6, 60), std::string(60, '\0'));
    EXPECT_EQ(p.u16(66), 0x0080u);
    EXPECT_EQ(p.u16(68), 12u);      // 1200 / 100
    EXPECT_EQ(p.u16(70), 1200u);
    EXPECT_EQ(p.u16(72), 1200u);
    EXPECT_EQ(p.u16(74), 40u);      // 10 x 4
    EXPECT_EQ(p.u16(88), 224u);     // (60 - 4) x 4
    EXPECT_EQ(p.u16(76), 24u);      // 224 - 1200 / 6
    // The two leading fields must add up to 1200 / 6 / 5 = 40; 24 is already there, so 16 is
    // added.
    EXPECT_EQ(p.u16(78), 16u);      // raised to reach 200 / 5
    EXPECT_EQ(p.u8(80), 0u);
    EXPECT_EQ(p.u16(83), 400u);     // class 5
    EXPECT_EQ(p.u8(85), 0u);
    EXPECT_EQ(p.u16(86), 30u);      // 1800 / 60
    EXPECT_EQ(p.u8(90), 0x30u);
    EXPECT_EQ(p.u16(91), 30u);
    EXPECT_EQ(p.u16(93), 30u);
    EXPECT_EQ(p.u8(95), 32u);
    EXPECT_EQ(p.u8(96), 66u);
    // Bytes 97 and 98 are stored relative to the first character in byte 95, so they shift
    // whenever the first character does.
    EXPECT_EQ(p.u8(97), 14u);       // 46 - 32
    EXPECT_EQ(p.u8(98), 0u);
    EXPECT_EQ(p.u32(101), 231u);
    EXPECT_EQ(p.u32(105), 199u);
    EXPECT_EQ(p.u32(109), 0u);
    EXPECT_EQ(p.u32(113), 0u);
    // Extension, extended text metrics.
    const uint32_t ext[8] = {30, 147, 0, 0, 0, 0, 251, 0};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(p.ext(i), ext[i]) << i;
    EXPECT_EQ(p.u16(147), 52u);
    EXPECT_EQ(p.u16(151), 3u);
    // The 26 words fill the 52-byte block at 147. Words 0 and 2 were checked above, at 147 and
    // 151; the rest must stay zero.
    for (size_t i = 0; i < 26; ++i)
        if (i != 0 && i != 2) {
            EXPECT_EQ(p.u16(147 + 2 * i), 0u) << i;
        }
    // Fixed fields.
    EXPECT_EQ(p.bytes.substr(199, 32), "Courier" + std::string(25, '\0'));
    // Each text field has a fixed size and is padded with NULs, so comparing the whole field also
    // catches leftover bytes: 16 characters plus 4 here, 11 plus 26 in the next.
    EXPECT_EQ(p.bytes.substr(231, 20), "Avo LaserPrinter" + std::string(4, '\0'));
    EXPECT_EQ(p.bytes.substr(251, 37), "12345,3,678" + std::string(26, '\0'));
}

TEST(PrinterFontPbm, ProportionalFontHasWidthTable) {
    PrinterFontHeader h;
    h.italic = 1;
    h.weightClass = 7;
    std::vector<std::pair<uint8_t, uint16_t>> chars;
    // Width is twice the code, so each table entry has a distinct, predictable value: 64 for the
    // space, 130 for 'A', 252 for code 126.
    for (unsigned c = 32; c <= 126; ++c) chars.push_back({static_cast<uint8_t>(c), static_cast<uint16_t>(c * 2)});
    Result r = Convert(Font(h, chars));
    ASSERT_EQ(r.code, 0u);
    Image &p = r.pbm;
    // The 95 codes from 32 to 126 take 96 two-byte entries, one more than the codes, which gives
    // 288 + 192 = 480.
    ASSERT_EQ(p.bytes.size(), 480u);  // a 192-byte width table
    EXPECT_EQ(p.u32(2), 480u);
    EXPECT_EQ(p.u8(80), 1u);
    // The weight is (class - 1) x 100, so class 7 gives 600, just as class 5 gives 400 in the
    // fixed-pitch test.
    EXPECT_EQ(p.u16(83), 600u);
    EXPECT_EQ(p.u16(86), 0u);
    EXPECT_EQ(p.u16(93), 252u);
    EXPECT_EQ(p.u16(91), 126u);       // half the largest
    // The low digit 1 marks proportional spacing. The fixed-pitch font has the same driver number
    // but gets 0x30, so there the pitch decides the family and not the number.
    EXPECT_EQ(p.u8(90), 0x11u);       // 12345 >> 12 is 3
    EXPECT_EQ(p.u8(95), 32u);
    EXPECT_EQ(p.u8(96), 126u);
    EXPECT_EQ(p.u16(117), 64u);
    EXPECT_EQ(p.u16(117 + 2 * ('A' - 32)), 130u);
    EXPECT_EQ(p.u16(117 + 2 * 94), 252u);
    // The extra entry after the last character is zero.
    EXPECT_EQ(p.u16(117 + 2 * 95), 0u);
    // The width table pushes the extension back by 192 bytes. Image has to be told, or ext() would
    // read width entries as offsets.
    p.extension = 117 + 192;
    EXPECT_EQ(p.ext(1), 147u + 192);
    EXPECT_EQ(p.ext(2), 0u);
    EXPECT_EQ(p.ext(6), 251u + 192);
    EXPECT_EQ(p.u32(105), 199u + 192);
    EXPECT_EQ(p.u32(101), 231u + 192);
    EXPECT_EQ(p.text(199 + 192), "Courier");
    EXPECT_EQ(p.text(231 + 192), "Avo LaserPrinter");
}

TEST(PrinterFontPbm, FamilyFromTheFirstDriverNumber) {
    // The top four bits of the number choose the family: 0x9FFF >> 12 is 9, which gives 0x41. Both
    // 3 and 15 give 0x11.
    const std::pair<uint16_t, uint32_t> cases[] = {
        {0x0123, 0x31}, {0x8000, 0x21}, {0x9FFF, 0x41}, {0xA001, 0x51}, {0x3039, 0x11}, {0xF000, 0x11}};
    for (const auto &c : cases) {
        PrinterFontHeader h;
        h.firstNumber = c.first;
        Result r = Convert(Font(h, {{'A', 10}}));
        ASSERT_EQ(r.code, 0u);
        EXPECT_EQ(r.pbm.u8(90), c.second) << c.first;
    }
}

TEST(PrinterFontPbm, FaceNameAndDriverText) {
    // Only a style suffix at the end of the name is dropped: "Courier Italic Bold" loses "Bold"
    // but keeps "Italic". The flags also set the middle number of the driver text.
    const struct {
        uint8_t flags;
        const char *face, *name, *driver;
    } cases[] = {
        {0, "Courier Bold Italic", "Courier", "12345,3,678"},
        {2, "Courier Italic Bold", "Courier Italic", "12345,2,678"},
        {3, "Times Bold", "Times", "12345,1,678"},
        {1, "Letter Gothic", "Letter Gothic", "12345,3,678"},
        {0, "123456789012345678901234", "123456789012345678901234", "12345,3,678"},
    };
    for (const auto &c : cases) {
        PrinterFontHeader h;
        h.flags = c.flags;
        h.face = c.face;
        Result r = Convert(Font(h, {{'A', 10}}));
        ASSERT_EQ(r.code, 0u);
        const Image &p = r.pbm;
        EXPECT_EQ(p.text(p.u32(105)), c.name);
        // The driver text follows the 32-byte face name and the 20-byte device name, hence 52.
        // Going through the stored face offset works with or without a width table.
        EXPECT_EQ(p.text(p.u32(105) + 52), c.driver) << int(c.flags);
    }
}

TEST(PrinterFontPbm, FirstCharacterAndSpaceWidth) {
    PrinterFontHeader h;
    // Lowest code 33: the table starts at 32, whose width comes from the pitch.
    Result r = Convert(Font(h, {{33, 12}, {40, 20}}));
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.u8(95), 32u);
    EXPECT_EQ(r.pbm.u8(97), 14u);
    EXPECT_EQ(r.pbm.u16(117), 30u);  // 1800 / 60
    EXPECT_EQ(r.pbm.u16(119), 12u);
    // Codes 32 to 40 need nine entries and the closing one makes ten, so the table adds 20 bytes.
    EXPECT_EQ(r.pbm.bytes.size(), 288u + 2 * (40 - 32 + 2));
    // Lowest code 34 stays.
    r = Convert(Font(h, {{34, 12}, {40, 20}}));
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.u8(95), 34u);
    EXPECT_EQ(r.pbm.u8(97), 12u);
    // A first character above the space makes the difference negative; -2 is stored in the byte as
    // 254.
    EXPECT_EQ(r.pbm.u8(98), static_cast<uint8_t>(32 - 34));
    EXPECT_EQ(r.pbm.u16(117), 12u);
    // A space of its own keeps its width.
    r = Convert(Font(h, {{32, 7}, {40, 20}}));
    EXPECT_EQ(r.pbm.u16(117), 7u);
}

TEST(PrinterFontPbm, EmptyFaceNameWritesNothing) {
    rytest::TempDir dir;
    PrinterFontHeader h;
    h.face = "";
    rytest::WriteFile(dir / "font.bin", Font(h, {{'A', 10}}));
    // Success does not imply an output file: an empty face name returns 0 and creates nothing.
    EXPECT_EQ(ry::ConvertPrinterFontToPbm(dir / "font.bin", dir / "font.pbm"), 0u);
    EXPECT_FALSE(rytest::FileExists(dir / "font.pbm"));
}

TEST(PrinterFontPbm, ConvertsFileToFile) {
    rytest::TempDir dir;
    const std::string font = Font(PrinterFontHeader(), {{'A', 10}, {'B', 12}});
    rytest::WriteFile(dir / "font.bin", font);
    ASSERT_EQ(ry::ConvertPrinterFontToPbm(dir / "font.bin", dir / "font.pbm"), 0u);
    EXPECT_EQ(rytest::ReadFile(dir / "font.pbm"), Convert(font).pbm.bytes);
    // An input that cannot be opened and an output path whose directory does not exist both return
    // 3.
    EXPECT_EQ(ry::ConvertPrinterFontToPbm(dir / "missing.bin", dir / "x.pbm"), 3u);
    EXPECT_EQ(ry::ConvertPrinterFontToPbm(dir / "font.bin", dir / "no/such/x.pbm"), 3u);
}

// ---------------------------------------------------------------------------
// Damaged and hostile files
// ---------------------------------------------------------------------------

TEST(PrinterFontPbm, ShortHeaderIsAnError) {
    const std::string whole = PrinterFontRecord(1, PrinterFontHeader().Data());
    for (size_t n : {size_t{0}, size_t{11}, size_t{12}, whole.size() - 1}) {
        EXPECT_EQ(Convert(whole.substr(0, n)).code, 9u) << n;
    }
    // A complete header with no character records is already a valid font.
    EXPECT_EQ(Convert(whole).code, 0u);
    rytest::TempDir dir;
    rytest::WriteFile(dir / "short.bin", whole.substr(0, 50));
    EXPECT_EQ(ry::ConvertPrinterFontToPbm(dir / "short.bin", dir / "short.pbm"), 9u);
    // A failed conversion must not leave an output file behind.
    EXPECT_FALSE(rytest::FileExists(dir / "short.pbm"));
}

TEST(PrinterFontPbm, RecordLengthsNeverLeadBackwards) {
    // Lengths of 0 and 1 are less than what is read: the next record starts
    // right after the bytes read.
    PrinterFontHeader h;
    std::string f = PrinterFontRecord(1, h.Data(), 0);
    f += PrinterFontRecord(2, PrinterFontCharacter('A', 10), 0);
    // A record of another type, with no content, adds no character and must not stop the scan.
    f += PrinterFontRecord(7, "", 1);
    f += PrinterFontRecord(2, PrinterFontCharacter('C', 14), 1);
    f += PrinterFontRecord(2, PrinterFontCharacter('D', 16), 23);
    f += PrinterFontRecord(2, PrinterFontCharacter('E', 18));
    Result r = Convert(f);
    ASSERT_EQ(r.code, 0u);
    // Looks up a width relative to the first character stored in the image: with 'A' first, 'C' is
    // entry 2, at offset 121.
    auto width = [&](char c) { return r.pbm.u16(117 + 2 * (c - r.pbm.u8(95))); };
    EXPECT_EQ(r.pbm.u8(95), 'A' + 0u);
    EXPECT_EQ(width('A'), 10u);
    EXPECT_EQ(width('C'), 14u);
    EXPECT_EQ(width('D'), 16u);
    EXPECT_EQ(width('E'), 18u);
    EXPECT_EQ(r.pbm.u8(96), 'E' + 0u);
    // A length past the end of the file ends the records.
    f = PrinterFontRecord(1, h.Data()) + PrinterFontRecord(2, PrinterFontCharacter('A', 10), 0xFFFFFFFFll) +
        PrinterFontRecord(2, PrinterFontCharacter('B', 10));
    r = Convert(f);
    ASSERT_EQ(r.code, 0u);
    // 'A' itself was read before its length was applied, so it counts; 'B' behind it is never
    // reached.
    EXPECT_EQ(r.pbm.u8(96), 'A' + 0u);
}

TEST(PrinterFontPbm, ContinuationRecordsAreSkipped) {
    PrinterFontHeader h;
    std::string f = PrinterFontRecord(1, h.Data());
    // The third argument 1 announces continuation records. The filler after the character fields
    // must not disturb the width of 'A'.
    f += PrinterFontRecord(2, PrinterFontCharacter('A', 10, 1) + std::string(30, 'x'));
    f += PrinterFontRecord(3, std::string("\x01\x02", 2) + std::string(100, '\x1b'));
    // A first byte of 0 ends the run that the 1 before it kept open. The explicit length 2 is
    // needed because the string would otherwise stop at its leading NUL.
    f += PrinterFontRecord(3, std::string("\x00\x02", 2) + std::string(10, '\x1b'));
    f += PrinterFontRecord(2, PrinterFontCharacter('B', 12));
    Result r = Convert(f);
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.u8(95), 'A' + 0u);
    EXPECT_EQ(r.pbm.u16(117), 10u);
    EXPECT_EQ(r.pbm.u16(119), 12u);
    // Continuations promised up to the end of the file end there.
    std::string g = PrinterFontRecord(1, h.Data()) + PrinterFontRecord(2, PrinterFontCharacter('A', 10, 1)) +
                    PrinterFontRecord(3, std::string("\x01\x02", 2)) + PrinterFontRecord(3, std::string("\x01", 1));
    r = Convert(g);
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.u8(96), 'A' + 0u);
}

TEST(PrinterFontPbm, AtMost256RecordsAfterTheHeader) {
    PrinterFontHeader h;
    // Repeated codes are allowed and each counts towards the limit. 'Z' is record 257 here and is
    // ignored; with one 'A' erased it becomes record 256 and is read.
    std::vector<std::pair<uint8_t, uint16_t>> chars(256, {'A', 10});
    chars.push_back({'Z', 10});
    Result r = Convert(Font(h, chars));
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.u8(96), 'A' + 0u);
    chars.erase(chars.begin());
    r = Convert(Font(h, chars));
    EXPECT_EQ(r.pbm.u8(96), 'Z' + 0u);
}

TEST(PrinterFontPbm, ProportionalFontWithoutPrintableCodesHasATable) {
    // Codes 1 to 5 only: the first character is 32, and the table still
    // runs from it to at least itself.
    PrinterFontHeader h;
    Result r = Convert(Font(h, {{1, 5}, {2, 5}, {5, 8}}));
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.u8(95), 32u);
    EXPECT_EQ(r.pbm.u8(96), 32u);
    // The table holds code 32 and the closing entry, so 4 bytes are added to 288. The space takes
    // its width of 30 from the pitch.
    EXPECT_EQ(r.pbm.bytes.size(), 292u);
    EXPECT_EQ(r.pbm.u32(2), 292u);
    EXPECT_EQ(r.pbm.u16(117), 30u);
    EXPECT_EQ(r.pbm.u16(119), 0u);
    // No character records at all.
    r = Convert(PrinterFontRecord(1, h.Data()));
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pbm.bytes.size(), 292u);
}

}  // namespace
