// PCL soft font -> PFM for the PCL driver: the expected values are worked
// out by hand from the descriptor and character fields each test builds.
#include <gtest/gtest.h>

#include <cstring>

#include "builders.h"
#include "fonts/convert.h"
#include "fonts/queryinfo.h"
#include "fonts/softfont_pfm.h"
#include "support/test_util.h"

using convtest::BitmapCharacter;
using convtest::Format5Character;
using convtest::Image;
using convtest::PclFontDescriptor;
using convtest::SoftFont;

namespace {

// Extended text metrics fields by index.
enum Etm {
    kSize, kPointSize, kOrientation, kMasterHeight, kMinScale, kMaxScale, kMasterUnits, kCapHeight,
    kXHeight, kLowerAscent, kLowerDescent, kSlant, kSuperscript, kSubscript, kSuperSize, kSubSize,
    kUnderline, kUnderlineWidth, kDoubleUpper, kDoubleLower, kDoubleUpperWidth, kDoubleLowerWidth,
    kStrikeOut, kStrikeOutWidth, kKernPairs, kKernTracks
};

// Converts with the descriptor class given; the image, or a failure.
::testing::AssertionResult Convert(const std::string &font, int32_t fontClass, Image *out,
                                   uint32_t *result = nullptr) {
    std::vector<uint8_t> image;
    const RyResult r = ry::SoftFontToPfmImage(
        ry::ByteView(reinterpret_cast<const uint8_t *>(font.data()), font.size()), fontClass, "(c) Test", &image);
    if (result) *result = r;
    if (r != RY_OK) return ::testing::AssertionFailure() << "result " << r;
    out->bytes.assign(image.begin(), image.end());
    return ::testing::AssertionSuccess();
}

uint32_t ResultOf(const std::string &font, int32_t fontClass) {
    Image img;
    uint32_t r = 0;
    Convert(font, fontClass, &img, &r);
    return r;
}

BitmapCharacter Char(int16_t deltaX, int16_t top = 0, int16_t height = 0) {
    BitmapCharacter c;
    c.deltaX = deltaX;
    c.top = top;
    c.height = height;
    return c;
}

// A fixed-pitch Courier in Roman-8 with seven characters 30 dots wide.
std::string Courier(const PclFontDescriptor &d = PclFontDescriptor()) {
    SoftFont f;
    f.Descriptor(d.Bytes())
        .Character(32, Char(120).Bytes())
        .Character('x', Char(120, 20).Bytes())
        .Character('d', Char(120, 35).Bytes())
        .Character('p', Char(120, 20, 30).Bytes())
        .Character('_', Char(120, -5, 3).Bytes())
        .Character('-', Char(120, 15, 2).Bytes())
        .Character('A', Char(120).Bytes());
    return f.Bytes();
}

TEST(SoftFontPfm, FixedPitchBitmapFontWritesEveryPiece) {
    Image p;
    ASSERT_TRUE(Convert(Courier(), 0, &p));
    // Header.
    EXPECT_EQ(p.u16(0), 0x0100u);
    EXPECT_EQ(p.u32(2), p.bytes.size());
    EXPECT_EQ(p.text(6), "(c) Test");
    EXPECT_EQ(p.u16(66), 0x0080u);
    EXPECT_EQ(p.u16(68), 12u);         // 200 quarter dots x 72 / 1200
    EXPECT_EQ(p.u16(70), 300u);
    EXPECT_EQ(p.u16(72), 300u);
    EXPECT_EQ(p.u16(74), 38u);         // baseline
    EXPECT_EQ(p.s16(76), 0);           // 50 - (200 + 2) / 4
    EXPECT_EQ(p.s16(78), 12);          // 200 / 4 - 38
    EXPECT_EQ(p.u8(80), 0u);
    EXPECT_EQ(p.u16(83), 400u);
    EXPECT_EQ(p.u8(85), 0u);           // 8U
    EXPECT_EQ(p.u16(86), 30u);         // the space's width
    EXPECT_EQ(p.u16(88), 50u);         // cell height
    EXPECT_EQ(p.u8(90), 0x30u);        // M, fixed
    EXPECT_EQ(p.u16(91), 30u);
    EXPECT_EQ(p.u16(93), 30u);
    EXPECT_EQ(p.u8(95), 32u);
    // 8U translates Windows 172, 173 and 247 to "-" and 215 to "x".
    EXPECT_EQ(p.u8(96), 247u);
    EXPECT_EQ(p.u8(97), 95u);          // 127 - 32
    EXPECT_EQ(p.u8(98), 0u);
    // No width table: the extension follows the header, the face name it.
    EXPECT_EQ(p.u32(105), 147u);
    EXPECT_EQ(p.text(147), "Courier (8U)");
    EXPECT_EQ(p.u32(101), 160u);
    EXPECT_EQ(p.text(160), "PCL / HP LaserJet");
    EXPECT_EQ(p.u16(117), 30u);
    EXPECT_EQ(p.u32(119), 178u);
    for (size_t field : {123, 127, 131, 135, 143}) EXPECT_EQ(p.u32(field), 0u) << field;
    EXPECT_EQ(p.u32(139), 230u);
    // Extended text metrics.
    const int32_t etm[26] = {52, 240, 1, 50, 50, 50, 50, 38, 20, 35, 10, 0, 18,
                             -10, 50, 50, -5, 3, 1, -5, 3, 3, 13, 2, 0, 0};
    for (size_t i = 0; i < 26; ++i) EXPECT_EQ(p.s16(178 + 2 * i), etm[i]) << "field " << i;
    // Driver information.
    EXPECT_EQ(p.u16(230), 22u);
    EXPECT_EQ(p.u16(232), 1u);
    EXPECT_EQ(p.u32(234), 1413u);  // (210 + 7) / 8 x 50 + 63
    EXPECT_EQ(p.u32(238), 252u);
    EXPECT_EQ(p.u16(242), 1u);     // translation class of 8U
    EXPECT_EQ(p.bytes.substr(244, 8), std::string(8, '\0'));
    EXPECT_EQ(rytest::Escape(p.text(252)), rytest::Escape("\x1b(8U\x1b(s0p10.00h0s0b3T"));
    EXPECT_EQ(p.bytes.size(), 252u + 22u);
}

// A proportional sans serif in ISO 6 (translation class 4).
TEST(SoftFontPfm, ProportionalFontHasWidthTableAndTranslatedWidths) {
    PclFontDescriptor d;
    d.spacing = 1;
    d.symbolSet = 21;  // 0U
    d.typeface = 4;    // Helv
    d.styleLow = 1;
    d.strokeWeight = 3;
    d.heightExtended = 128;
    d.pitch = 100;
    SoftFont f;
    f.Descriptor(d.Bytes())
        .Character(32, Char(100).Bytes())
        .Character('A', Char(160).Bytes())
        .Character('a', Char(120).Bytes())
        .Character('e', Char(112).Bytes());
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    EXPECT_EQ(p.u8(80), 1u);          // style 1: italic
    EXPECT_EQ(p.u16(83), 700u);       // stroke weight 3
    EXPECT_EQ(p.u16(86), 0u);         // proportional
    EXPECT_EQ(p.u8(90), 0x21u);       // W + proportional
    EXPECT_EQ(p.u16(91), 30u);        // (25 + 40 + 30 + 28) / 4
    EXPECT_EQ(p.u16(93), 40u);
    EXPECT_EQ(p.u8(95), 32u);
    EXPECT_EQ(p.u8(96), 235u);        // "e" reaches 232 to 235
    const size_t entries = 235 - 32 + 2;
    auto width = [&](unsigned code) { return p.u16(117 + 2 * (code - 32)); };
    EXPECT_EQ(width(32), 25u);
    EXPECT_EQ(width('A'), 40u);
    EXPECT_EQ(width(33), 0u);
    for (unsigned w = 192; w <= 198; ++w) EXPECT_EQ(width(w), 40u) << w;  // A with accents
    EXPECT_EQ(width(196), 40u);
    EXPECT_EQ(width(170), 30u);   // second code "a" of 95+97, no width before
    EXPECT_EQ(width(229), 30u);
    EXPECT_EQ(width(233), 28u);
    EXPECT_EQ(width(199), 0u);    // 67 + 44: neither is in the font
    EXPECT_EQ(p.u16(117 + 2 * (entries - 1)), 0u);
    p.extension = 117 + 2 * entries;
    EXPECT_EQ(p.ext(0), 30u);
    EXPECT_EQ(p.ext(2), 0u);      // this driver's PFM has no extent table offset
    EXPECT_EQ(p.u32(105), p.extension + 30);
    EXPECT_EQ(p.text(p.extension + 30), "Helv (0U)");
    // Height 200 quarter dots with 128/256 more: 12.03 points.
    const uint32_t driver = p.ext(6);
    EXPECT_EQ(p.u16(driver + 12), 4u);
    EXPECT_EQ(rytest::Escape(p.text(p.u32(driver + 8))), rytest::Escape("\x1b(0U\x1b(s1p12.03v1s3b4T"));
}

TEST(SoftFontPfm, RomanEightTakesAccentedWidthsFromItsOwnCodes) {
    PclFontDescriptor d;
    d.spacing = 1;
    SoftFont f;
    f.Descriptor(d.Bytes()).Character('A', Char(160).Bytes()).Character(216, Char(176).Bytes());
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    auto width = [&](unsigned code) { return p.u16(117 + 2 * (code - p.u8(95))); };
    EXPECT_EQ(width(196), 44u);  // Windows 196 is font code 216 in 8U
    EXPECT_EQ(p.u8(96), 196u);   // and no Windows code 216 takes font code 216
    EXPECT_EQ(width('A'), 40u);
}

TEST(SoftFontPfm, FaceNameFromTypefaceSymbolSetAndFontName) {
    struct Case {
        uint16_t typeface, symbolSet;
        uint8_t fontType;
        const char *face;
        uint32_t charSet, translation;
    } cases[] = {
        {3, 145, 1, "Courier (PC Line) (4Q)", 183, 16},
        {5, 269, 0, "Tms Rmn (Math8) (8M)", 180, 17},
        {52, 529, 0, "Univers (16Q)", 186, 19},
        // No table row: class 17 for font type 1, 16 for font type 0.
        {3, 97, 1, "Courier (3A)", 0, 17},
        {3, 97, 0, "Courier (3A)", 0, 16},
        // Typeface numbers without an entry, or with vendor bits, give no
        // name: the descriptor's font name stands in.
        {28, 277, 1, "Courier" "          " "(8U)", 0, 1},
        {0x103, 277, 1, "Courier" "          " "(8U)", 0, 1},
    };
    for (const Case &c : cases) {
        PclFontDescriptor d;
        d.typeface = c.typeface;
        d.symbolSet = c.symbolSet;
        d.fontType = c.fontType;
        Image p;
        ASSERT_TRUE(Convert(Courier(d), 0, &p));
        EXPECT_EQ(p.text(p.u32(105)), c.face) << c.typeface;
        EXPECT_EQ(p.u8(85), c.charSet) << c.face;
        EXPECT_EQ(p.u16(p.ext(6) + 12), c.translation) << c.face;
    }
}

TEST(SoftFontPfm, StrokeWeightsAndLandscapeCharacters) {
    const std::pair<int8_t, uint32_t> weights[] = {{-7, 100}, {-5, 200}, {-3, 300}, {-1, 400}, {0, 400},
                                                   {1, 500},  {2, 600},  {3, 700},  {4, 700},  {6, 800},
                                                   {7, 900},  {8, 0},    {-8, 0}};
    for (const auto &w : weights) {
        PclFontDescriptor d;
        d.strokeWeight = w.first;
        Image p;
        ASSERT_TRUE(Convert(Courier(d), 0, &p));
        EXPECT_EQ(p.u16(83), w.second) << int(w.first);
    }
    // A landscape descriptor and character: left offset and width stand for
    // top offset and height.
    PclFontDescriptor d;
    d.orientation = 1;
    BitmapCharacter x = Char(120, 99, 99);
    x.orientation = 1;
    x.left = 22;
    x.width = 40;
    BitmapCharacter p = x;
    SoftFont f;
    f.Descriptor(d.Bytes()).Character('x', x.Bytes()).Character('p', p.Bytes());
    Image img;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &img));
    EXPECT_EQ(img.etm(kOrientation), 2);
    EXPECT_EQ(img.etm(kXHeight), 22);
    EXPECT_EQ(img.etm(kLowerDescent), 18);  // 40 - 22
}

// Descriptor format 5 (and 9): sizes in quarter dots, character blocks whose
// bytes 4, 6 and 7 add up to twice the width.
PclFontDescriptor Format5() {
    PclFontDescriptor d;
    d.format = 5;
    d.size = 72;
    d.length = 72;
    d.fontType = 0;
    d.symbolSet = 14;   // 0N: translation class 18
    d.height = 200;     // word 18
    d.word32 = 200;     // pixel height 50
    d.xHeight = 100;    // word 20
    d.orientation = 1;
    d.styleLow = 1;     // italic
    d.strokeWeight = -3;
    d.typeface = 5;     // byte 25: Tms Rmn
    d.byte30 = 0xFD;    // underline offset -3
    d.byte31 = 2;
    d.pitch = 100;
    d.extra = {{70, 0xFE}};  // subscript -2 + 1
    d.name = "Format Five";
    return d;
}

std::string Format5Font(const PclFontDescriptor &d = Format5()) {
    SoftFont f;
    f.Descriptor(d.Bytes())
        .Character('A', Format5Character(20, 4, 6))     // 15
        .Character('B', Format5Character(255, 9, 9))    // 0: byte 4 is 255
        .Character(233, Format5Character(30, 2, 2))     // 17, to Windows 233
        .Character('`', Format5Character(10, 0, 0));    // 5, to "`" and Windows 145
    return f.Bytes();
}

TEST(SoftFontPfm, Format5DescriptorPath) {
    Image p;
    ASSERT_TRUE(Convert(Format5Font(), 1, &p));
    EXPECT_EQ(p.u16(68), 12u);   // 200 x 72 / 1200
    EXPECT_EQ(p.u16(74), 38u);   // 50 x 75 / 100 = 37, remainder 50 > 33
    EXPECT_EQ(p.s16(76), 8);    // rest 12: 4 x 2 + 0
    EXPECT_EQ(p.s16(78), 4);
    EXPECT_EQ(p.u8(80), 1u);
    EXPECT_EQ(p.u16(83), 300u);
    EXPECT_EQ(p.u16(88), 50u);
    EXPECT_EQ(p.u8(90), 0x11u);  // R + proportional
    EXPECT_EQ(p.u16(91), 9u);    // (15 + 0 + 17 + 5) / 4
    EXPECT_EQ(p.u16(93), 17u);
    EXPECT_EQ(p.u8(95), 32u);
    EXPECT_EQ(p.u8(96), 233u);
    auto width = [&](unsigned code) { return p.u16(117 + 2 * (code - 32)); };
    EXPECT_EQ(width(32), 25u);   // pitch 100 / 4
    EXPECT_EQ(width('A'), 15u);
    EXPECT_EQ(width('B'), 0u);
    EXPECT_EQ(width(233), 17u);
    EXPECT_EQ(width(145), 5u);
    p.extension = 117 + 2 * (233 - 32 + 2);
    EXPECT_EQ(p.text(p.u32(105)), "Tms Rmn (0N)");
    const int32_t etm[26] = {52, 240, 2, 50, 50, 50, 50, 30, 25, 29, 9, 0, 5,
                             -1, 0, 0, -3, 2, 1, -3, 2, 2, 12, 2, 0, 0};
    for (size_t i = 0; i < 26; ++i) EXPECT_EQ(p.etm(i), etm[i]) << "field " << i;
    const uint32_t driver = p.ext(6);
    EXPECT_EQ(p.u32(driver + 4), 313u);  // (37 + 7) / 8 x 50 + 63
    EXPECT_EQ(p.u32(driver + 8), 0u);    // no selection command
    EXPECT_EQ(p.u16(driver + 12), 18u);
    EXPECT_EQ(p.bytes.size(), driver + 22u);
}

TEST(SoftFontPfm, Format5WindowsCodeTakesLargestWidthOffered) {
    // In ISO 8859-1 (class 18) Windows 145 is font code 96; a second
    // character of that code with a smaller width does not shrink it.
    SoftFont f;
    f.Descriptor(Format5().Bytes())
        .Character('`', Format5Character(20, 0, 0))
        .Character('`', Format5Character(10, 0, 0));
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 1, &p));
    EXPECT_EQ(p.u16(117 + 2 * (145 - 32)), 10u);
    EXPECT_EQ(p.u16(117 + 2 * ('`' - 32)), 5u);  // the code itself takes the last
}

TEST(SoftFontPfm, Format5InkJetSetRebuildsWidthsWhenCode255Arrives) {
    // In 16Q (translation class 19) Windows 162 is "A" with font code 139
    // over it.  Until code 255 arrives it takes the larger width offered;
    // then the table is rebuilt from the primary codes, taking the second
    // code's width where its byte 4 is the larger.
    PclFontDescriptor d = Format5();
    d.symbolSet = 529;
    SoftFont f;
    f.Descriptor(d.Bytes())
        .Character('A', Format5Character(20, 30, 30))   // 40
        .Character(139, Format5Character(25, 0, 0))     // 12, byte 4 larger
        .Character('e', Format5Character(10, 4, 4));    // 9: Windows 153
    Image before;
    ASSERT_TRUE(Convert(f.Bytes(), 1, &before));
    auto width = [](const Image &p, unsigned code) { return p.u16(117 + 2 * (code - 32)); };
    EXPECT_EQ(width(before, 162), 40u);
    EXPECT_EQ(width(before, 153), 9u);
    EXPECT_EQ(before.u8(85), 186u);
    f.Character(255, Format5Character(2, 0, 0));        // 1
    Image after;
    ASSERT_TRUE(Convert(f.Bytes(), 1, &after));
    EXPECT_EQ(width(after, 162), 12u);
    EXPECT_EQ(width(after, 153), 9u);
    EXPECT_EQ(width(after, 163), 40u);   // 65 + 138: no code 138, so the width of "A"
    EXPECT_EQ(width(after, 'A'), 40u);   // codes below 128 keep their own widths
}

TEST(SoftFontPfm, DescriptorClassChoosesWhatIsRead) {
    struct Case {
        int32_t fontClass;
        uint8_t format;
        uint32_t result;
    } cases[] = {
        {0, 0, 0}, {0, 20, 0}, {0, 5, 27}, {0, 9, 27},
        {1, 5, 0}, {1, 9, 27}, {1, 0, 27},
        {2, 5, 0}, {2, 9, 0}, {2, 0, 27},
        {3, 0, 27}, {3, 5, 27},
        {4, 0, 0}, {4, 20, 0}, {4, 10, 27},
        {5, 20, 0}, {6, 0, 27}, {-1, 0, 27},
    };
    for (const Case &c : cases) {
        PclFontDescriptor d = c.format == 5 || c.format == 9 ? Format5() : PclFontDescriptor();
        d.format = c.format;
        EXPECT_EQ(ResultOf(Courier(d), c.fontClass), c.result) << c.fontClass << "/" << int(c.format);
    }
}

TEST(SoftFontPfm, FormatFiveFontConvertsOnlyOnceIdentified) {
    rytest::TempDir dir;
    const std::string bitmap = dir / "bitmap.sfp", five = dir / "five.sfp", out = dir / "five.pfm";
    rytest::WriteFile(bitmap, Courier());
    rytest::WriteFile(five, Format5Font());
    RyFontInfo info;
    ASSERT_EQ(RyFonQueryInfo(bitmap.c_str(), &info, 0, 0), 0u);
    ASSERT_EQ(ry::LastPclFontClass(), 0);
    EXPECT_EQ(ry::ConvertSoftFontToPfm(five, out), 27u);
    EXPECT_FALSE(rytest::FileExists(out));
    ASSERT_EQ(RyFonQueryInfo(five.c_str(), &info, 0, 0), 0u);
    ASSERT_EQ(ry::LastPclFontClass(), 1);
    ASSERT_EQ(ry::ConvertSoftFontToPfm(five, out), 0u);
    Image p;
    p.bytes = rytest::ReadFile(out);
    EXPECT_EQ(p.u32(2), p.bytes.size());
    EXPECT_EQ(p.text(p.u32(105)), "Tms Rmn (0N)");
    // Back to a bitmap class for the other tests of this program.
    ASSERT_EQ(RyFonQueryInfo(bitmap.c_str(), &info, 0, 0), 0u);
}

TEST(SoftFontPfm, StreamsThatDoNotStartWithTheDescriptorAreRefused) {
    const std::string descriptor = "\x1b)s64W" + PclFontDescriptor().Bytes();
    const std::string character = "\x1b*c65E\x1b(s16W" + Char(120).Bytes();
    struct Case {
        std::string bytes;
        uint32_t result;
    } cases[] = {
        {"", 27},
        {character + descriptor, 27},            // a definition before the descriptor
        {"\x1b*c65E" + descriptor, 0},           // a code may come first
        {"\x1b*c0E" + descriptor, 27},           // code 0: not a command
        {"\x1b*cE" + descriptor, 27},            // no digits
        {"\x1b*c65D" + descriptor, 27},          // another command
        {"x" + descriptor, 27},
        {"\x1b)s0W" + descriptor, 27},
        {"\x1b)s63W" + PclFontDescriptor().Bytes().substr(0, 63), 27},  // too short to be a descriptor
        {descriptor + "garbage\x1b*c\x1b(s" + character, 0},            // skipped after it
    };
    for (const Case &c : cases) EXPECT_EQ(ResultOf(c.bytes, 0), c.result) << rytest::Escape(c.bytes);
}

TEST(SoftFontPfm, LaterDescriptorStartsAgain) {
    PclFontDescriptor second;
    second.typeface = 4;
    SoftFont f;
    f.Descriptor(PclFontDescriptor().Bytes()).Character('A', Char(400).Bytes()).Descriptor(second.Bytes());
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    EXPECT_EQ(p.u16(93), 0u);  // the character before the second descriptor is gone
    EXPECT_EQ(p.text(147), "Helv (8U)");
}

// ---------------------------------------------------------------------------
// Hostile and damaged streams
// ---------------------------------------------------------------------------

TEST(SoftFontPfm, CountsSaturateInsteadOfWrapping) {
    // 4294967360 is 2^32 + 64: a count that wrapped would end the descriptor
    // after 64 bytes and read the character after it.
    const std::string font = "\x1b)s4294967360W" + PclFontDescriptor().Bytes() + "\x1b*c65E\x1b(s16W" +
                             Char(400).Bytes();
    Image p;
    ASSERT_TRUE(Convert(font, 0, &p));
    EXPECT_EQ(p.u16(93), 0u);               // no character: the descriptor took the rest
    EXPECT_EQ(p.u32(p.ext(6) + 4), 63u);    // memory of no characters
    EXPECT_EQ(p.text(147), "Courier (8U)");
    // The same for a character code: 4294967361 is not 65.
    SoftFont f;
    f.Descriptor(PclFontDescriptor().Bytes()).Raw("\x1b*c4294967361E").Definition(Char(400).Bytes());
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    EXPECT_EQ(p.u8(95), 0u);  // code above 255: code 0
}

TEST(SoftFontPfm, CodesAbove255CountAsZero) {
    PclFontDescriptor d;
    d.spacing = 1;
    SoftFont f;
    f.Descriptor(d.Bytes()).Character('A', Char(120).Bytes()).Character(321, Char(160).Bytes());
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    EXPECT_EQ(p.u8(95), 0u);
    EXPECT_EQ(p.u16(117), 40u);             // code 0
    EXPECT_EQ(p.u16(117 + 2 * 'A'), 30u);   // not 321 - 256
}

TEST(SoftFontPfm, FieldsAreReadOnlyFromTheBytesTheCommandSupplied) {
    // A format 5 descriptor command of 64 bytes: its byte 70 (the subscript)
    // is not there and reads as 0, not from the command that follows.
    PclFontDescriptor d = Format5();
    d.length = 64;
    d.extra.clear();
    SoftFont f;
    f.Descriptor(d.Bytes()).Character('A', Format5Character(20, 4, 6));
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 1, &p));
    EXPECT_EQ(p.etm(kSubscript), 1);
    EXPECT_EQ(p.u16(93), 15u);
    // A character definition too short for the fields of a bitmap character
    // is no character; the bytes after it are not taken for its fields.
    SoftFont g;
    g.Descriptor(PclFontDescriptor().Bytes())
        .Code('A')
        .Definition(Char(160).Bytes().substr(0, 10))
        .Raw("\x1b*c66E\x1b(s16W")
        .Raw(Char(80).Bytes());
    ASSERT_TRUE(Convert(g.Bytes(), 0, &p));
    EXPECT_EQ(p.u16(91), 20u);  // only "B", 80 quarter dots
    EXPECT_EQ(p.u16(93), 20u);
}

TEST(SoftFontPfm, LongCommandsAreSkippedWhole) {
    // A character definition of 3000 bytes: its first 16 are the character,
    // the rest is dropped (even when it looks like commands), and the scan
    // goes on after it.
    std::string big = Char(160).Bytes();
    while (big.size() < 3000) big += "\x1b*c66E\x1b(s16W" + Char(400).Bytes();
    big.resize(3000);
    PclFontDescriptor d;
    d.spacing = 1;
    SoftFont f;
    f.Descriptor(d.Bytes()).Character('A', big).Character('C', Char(80).Bytes());
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    EXPECT_EQ(p.u16(93), 40u);
    EXPECT_EQ(p.u16(117 + 2 * ('A' - 32)), 40u);
    EXPECT_EQ(p.u16(117 + 2 * ('B' - 32)), 0u);
    EXPECT_EQ(p.u16(117 + 2 * ('C' - 32)), 20u);
}

TEST(SoftFontPfm, FileEndingInsideACommandKeepsWhatWasRead) {
    PclFontDescriptor d;
    d.spacing = 1;
    SoftFont f;
    f.Descriptor(d.Bytes()).Character('A', Char(160).Bytes()).Raw("\x1b*c66E\x1b(s16W").Raw(Char(80).Bytes().substr(0, 15));
    Image p;
    ASSERT_TRUE(Convert(f.Bytes(), 0, &p));
    EXPECT_EQ(p.u16(93), 40u);
    EXPECT_EQ(p.u8(96), 65u);
}

TEST(SoftFontPfm, TypefaceBytesOutsideTheTableGiveNoName) {
    // Formats 5 and 9 take the typeface from byte 25 alone: 200 is past the
    // table's 140 entries.
    PclFontDescriptor d = Format5();
    d.typeface = 200;
    Image p;
    ASSERT_TRUE(Convert(Format5Font(d), 1, &p));
    EXPECT_EQ(p.text(p.u32(105)), "Format Five (0N)");
    EXPECT_EQ(p.u8(90), 0x01u);  // no family, proportional
    d.typeface = 139;
    ASSERT_TRUE(Convert(Format5Font(d), 1, &p));
    EXPECT_EQ(p.text(p.u32(105)), "Bitstream Amerigo (0N)");
}

TEST(SoftFontPfm, FixedPitchOfZeroGivesSizeZero) {
    PclFontDescriptor d;
    d.pitch = 0;
    d.pitchExtended = 0;
    Image p;
    ASSERT_TRUE(Convert(Courier(d), 0, &p));
    EXPECT_EQ(rytest::Escape(p.text(p.u32(p.ext(6) + 8))), rytest::Escape("\x1b(8U\x1b(s0p0.00h0s0b3T"));
    // The extended byte alone still divides: 30720000 / 1.
    d.pitchExtended = 1;
    ASSERT_TRUE(Convert(Courier(d), 0, &p));
    EXPECT_EQ(rytest::Escape(p.text(p.u32(p.ext(6) + 8))), rytest::Escape("\x1b(8U\x1b(s0p307200.00h0s0b3T"));
}

TEST(SoftFontPfm, FontWithoutCharactersKeepsASaneRange) {
    PclFontDescriptor d;
    Image p;
    ASSERT_TRUE(Convert("\x1b)s64W" + d.Bytes(), 0, &p));
    EXPECT_EQ(p.u8(95), 32u);
    EXPECT_EQ(p.u8(96), 32u);
    EXPECT_EQ(p.u16(86), 30u);  // pitch 120 / 4
    EXPECT_EQ(p.u16(91), 0u);
    EXPECT_EQ(p.u32(2), p.bytes.size());
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

TEST(SoftFontPfm, ConvertsFileToFile) {
    rytest::TempDir dir;
    const std::string src = dir / "cour.sfp", out = dir / "cour.pfm";
    rytest::WriteFile(src, Courier());
    ASSERT_EQ(ry::ConvertSoftFontToPfm(src, out), 0u);
    Image expected;
    ASSERT_TRUE(Convert(Courier(), 0, &expected));
    // The file carries the library's copyright setting; the rest is the image.
    const std::string written = rytest::ReadFile(out);
    ASSERT_EQ(written.size(), expected.bytes.size());
    EXPECT_EQ(written.substr(66), expected.bytes.substr(66));
    EXPECT_EQ(ry::ConvertSoftFontToPfm(dir / "missing.sfp", dir / "x.pfm"), 3u);
    EXPECT_EQ(ry::ConvertSoftFontToPfm(src, dir / "no/such/dir.pfm"), 3u);
    rytest::WriteFile(dir / "bad.sfp", "not a font");
    EXPECT_EQ(ry::ConvertSoftFontToPfm(dir / "bad.sfp", dir / "bad.pfm"), 27u);
    EXPECT_FALSE(rytest::FileExists(dir / "bad.pfm"));
}

}  // namespace
