// PCL soft font descriptors and escape-equals font headers: classification,
// listing lines, the PCL font class, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fontid_fixtures.h"
#include "fonts/escequals.h"
#include "fonts/softfont.h"
#include "support/test_util.h"

namespace {

using fontid::DlfHeader;
using fontid::PclDescriptor;

RyFontInfo Cleared() {
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    return info;
}

RyResult Parse(const PclDescriptor &d, RyFontInfo *info, size_t length = 0,
               ry::PclFontFacts *facts = nullptr) {
    const std::string bytes = d.Bytes(length);
    return ry::ParsePclFontHeader(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), info,
                                  facts);
}

std::string Line(const DlfHeader &h) {
    const std::string bytes = h.Bytes();
    return ry::FormatDownloadFontHeader(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// A descriptor of each known format and size pair: its kind, and the class
// that travels in its facts.
TEST(PclDescriptor, ClassifiesEveryKnownFormat) {
    struct Case {
        uint8_t format;
        uint16_t size;
        uint32_t kind;
        int32_t fontClass;
    };
    const Case cases[] = {
        {0, 64, 9, 0},   {5, 72, 11, 1},  {5, 74, 11, 1},  {5, 92, 11, 1},  {9, 72, 11, 2},
        {9, 74, 11, 2},  {9, 92, 11, 2},  {12, 72, 11, 2}, {12, 92, 11, 2}, {10, 80, 17, 4},
        {11, 88, 18, 4}, {15, 72, 20, 4}, {20, 68, 8, 4},
    };
    for (const Case &c : cases) {
        PclDescriptor d;
        d.format = c.format;
        d.size = c.size;
        RyFontInfo info = Cleared();
        ry::PclFontFacts facts;
        facts.fontClass = 99;
        EXPECT_EQ(Parse(d, &info, 0, &facts), RY_OK) << int(c.format) << "/" << c.size;
        EXPECT_EQ(info.kind, c.kind) << int(c.format) << "/" << c.size;
        EXPECT_TRUE(facts.classified);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.fontClass, c.fontClass) << int(c.format) << "/" << c.size;
    }
}

TEST(PclDescriptor, UnknownPairsAndFontTypesAreRefused) {
    // Format 10 of size 72 matches no row: 27, not classified.
    PclDescriptor wrongSize;
    wrongSize.format = 10;
    wrongSize.size = 72;
    RyFontInfo info = Cleared();
    ry::PclFontFacts facts;
    EXPECT_EQ(Parse(wrongSize, &info, 0, &facts), RY_E_UNSUPPORTED_FILE);
    EXPECT_FALSE(facts.classified);
    EXPECT_EQ(info.kind, 0u);

    const struct {
        uint8_t format;
        uint16_t size;
    } unknown[] = {{0, 65}, {0, 0}, {1, 64}, {5, 64}, {15, 80}, {20, 64}, {255, 0xffff}};
    for (const auto &u : unknown) {
        PclDescriptor d;
        d.format = u.format;
        d.size = u.size;
        info = Cleared();
        EXPECT_EQ(Parse(d, &info, 0, &facts), RY_E_UNSUPPORTED_FILE) << int(u.format) << "/" << u.size;
        EXPECT_FALSE(facts.classified) << int(u.format) << "/" << u.size;
    }

    // Size 64, format 0: font types 0-2 and 10/11 are fonts, others are not;
    // a rejected font type is still classified (class 0 here, kind filled).
    for (int type : {0, 1, 2, 10, 11}) {
        PclDescriptor d;
        d.fontType = static_cast<uint8_t>(type);
        info = Cleared();
        EXPECT_EQ(Parse(d, &info), RY_OK) << type;
        EXPECT_EQ(info.kind, 9u);
    }
    for (int type : {3, 5, 9, 12, 255}) {
        PclDescriptor d;
        d.fontType = static_cast<uint8_t>(type);
        info = Cleared();
        facts.fontClass = 99;
        EXPECT_EQ(Parse(d, &info, 0, &facts), RY_E_UNSUPPORTED_FILE) << type;
        EXPECT_TRUE(facts.classified) << type;
        EXPECT_EQ(facts.fontClass, 0) << type;
        EXPECT_EQ(info.kind, 9u) << type;
        EXPECT_STREQ(info.description, "") << type;
    }
}

// The facts of a descriptor as its bytes give them, and the listing lines
// formatted from facts alone.
TEST(PclDescriptor, FactsThenListing) {
    PclDescriptor d;
    d.spacing = 1;
    d.symbolSet = 629;
    d.height = 210;
    d.style = 1;
    d.strokeWeight = 3;
    d.typeface = 0x1005;
    d.vendor = 'T';
    d.fontNumber = 0x012345;
    d.name = "Times";
    const std::string bytes = d.Bytes();
    ry::PclFontFacts f;
    ASSERT_EQ(ry::ParsePclDescriptor(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &f),
              RY_OK);
    EXPECT_EQ(f.descriptorSize, 64);
    EXPECT_EQ(f.headerFormat, 0);
    EXPECT_EQ(f.fontType, 1);
    EXPECT_EQ(f.spacing, 1);
    EXPECT_EQ(f.symbolSet, 629);
    EXPECT_EQ(f.height, 210);
    EXPECT_EQ(f.style, 1);
    EXPECT_EQ(f.strokeWeight, 3);
    EXPECT_EQ(f.typeface, 0x1005);
    EXPECT_EQ(f.vendor, 'T');
    EXPECT_EQ(f.fontNumber, 0x012345u);
    EXPECT_EQ(f.name, "Times");
    EXPECT_FALSE(f.hasResolution);

    const ry::PclListing listing = ry::FormatPclListing(f);
    EXPECT_EQ(listing.description, "TimesBdIt [12.6 Pt.] (Windows 3.1 Latin 1)");
    EXPECT_EQ(listing.detail, "Ven:1  Typ:5  Fon:T74565");
    EXPECT_EQ(listing.symbolSet, "19U");

    // Formatting needs no bytes: a scalable unbound font built as facts.
    ry::PclFontFacts scalable;
    scalable.classified = true;
    scalable.kind = 18;
    scalable.fontType = 10;
    scalable.name = "Univers";
    const ry::PclListing outline = ry::FormatPclListing(scalable);
    EXPECT_EQ(outline.description, "Univers           [Outline]  (unbound)");
    EXPECT_EQ(outline.symbolSet, "");
}

TEST(PclDescriptor, BitmapListingLine) {
    PclDescriptor d;  // Courier, 200 quarter dots, Roman-8, weight 0, upright
    RyFontInfo info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_STREQ(info.description, "Courier     [12.0 Pt.] (Roman-8)");
    EXPECT_STREQ(info.symbolSet, "8U");
    EXPECT_STREQ(info.detail, "Ven:1  Typ:5  Fon:B123");
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.xResolution, 0);
    EXPECT_EQ(info.yResolution, 0);

    struct Case {
        int8_t weight;
        uint8_t style;
        const char *text;  // the four weight columns
    };
    const Case weights[] = {
        {3, 1, "BdIt"}, {0, 0, "    "}, {-7, 0, "  Ut"}, {7, 2, "UkAl"}, {-1, 3, "  Sl"},
        {1, 1, "SbIt"}, {8, 0, "    "}, {-8, 1, "  It"}, {-3, 0x81, "LtIt"}, {5, 2, "BkAl"},
    };
    for (const Case &c : weights) {
        PclDescriptor w;
        w.strokeWeight = c.weight;
        w.style = c.style;
        info = Cleared();
        ASSERT_EQ(Parse(w, &info), RY_OK);
        EXPECT_EQ(std::string(info.description), std::string("Courier") + c.text + " [12.0 Pt.] (Roman-8)")
            << int(c.weight) << "/" << int(c.style);
    }

    // Sizes: height x 18 / 300, rounded to a tenth.
    const struct {
        uint16_t height;
        const char *size;
    } heights[] = {{200, "12.0"}, {210, "12.6"}, {40, " 2.4"}, {0, " 0.0"}, {1000, "60.0"}, {65535, "3932.1"}};
    for (const auto &h : heights) {
        PclDescriptor s;
        s.height = h.height;
        info = Cleared();
        ASSERT_EQ(Parse(s, &info), RY_OK);
        EXPECT_EQ(std::string(info.description), std::string("Courier     [") + h.size + " Pt.] (Roman-8)");
    }

    // A long name keeps its first 13 characters; proportional spacing sets 0x04.
    PclDescriptor longName;
    longName.name = "ABCDEFGHIJKLMNOP";
    longName.spacing = 1;
    info = Cleared();
    ASSERT_EQ(Parse(longName, &info), RY_OK);
    EXPECT_STREQ(info.description, "ABCDEFGHIJKLM     [12.0 Pt.] (Roman-8)");
    EXPECT_EQ(info.flags, 0x04u);
}

TEST(PclDescriptor, ResolutionSpecifiedBitmap) {
    PclDescriptor d;
    d.format = 20;
    d.size = 68;
    d.height = 400;
    d.xResolution = 600;
    d.yResolution = 600;
    RyFontInfo info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_EQ(info.kind, 8u);
    EXPECT_EQ(info.xResolution, 600);
    EXPECT_EQ(info.yResolution, 600);
    EXPECT_STREQ(info.description, "Courier     [12.0 Pt.] (Roman-8)");

    // The Y resolution divides: 0 is refused, not divided by; kind and
    // resolutions stay filled in.
    d.yResolution = 0;
    info = Cleared();
    EXPECT_EQ(Parse(d, &info), RY_E_UNSUPPORTED_FILE);
    EXPECT_STREQ(info.description, "");
    EXPECT_EQ(info.kind, 8u);
    EXPECT_EQ(info.xResolution, 600);
    EXPECT_EQ(info.yResolution, 0);

    // Cut off before the resolutions (64 or 66 bytes): refused.
    d.yResolution = 600;
    for (size_t length : {64, 65, 66, 67}) {
        info = Cleared();
        EXPECT_EQ(Parse(d, &info, length), RY_E_UNSUPPORTED_FILE) << length;
    }
    info = Cleared();
    EXPECT_EQ(Parse(d, &info, 68), RY_OK);
}

TEST(PclDescriptor, ScalableAndUnboundListingLines) {
    PclDescriptor d;
    d.format = 10;
    d.size = 80;
    d.name = "Univers";
    d.symbolSet = 629;  // 19U
    RyFontInfo info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_EQ(info.kind, 17u);
    EXPECT_STREQ(info.description, "Univers           [Outline]  (Windows 3.1 Latin 1)");
    EXPECT_STREQ(info.symbolSet, "19U");

    // 16 name bytes without a NUL are all kept, then padded to 17.
    d.name = "ABCDEFGHIJKLMNOP";
    d.format = 15;
    d.size = 72;
    d.symbolSet = 97;  // 3A: no name in the table
    info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_STREQ(info.description, "ABCDEFGHIJKLMNOP  [Outline]  (3A)");

    // Unbound: no symbol set.
    d.format = 11;
    d.size = 88;
    d.fontType = 10;
    d.name = "Univers";
    info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_EQ(info.kind, 18u);
    EXPECT_STREQ(info.description, "Univers           [Outline]  (unbound)");
    EXPECT_STREQ(info.symbolSet, "");

    // An unbound bitmap font says so too.
    PclDescriptor bitmap;
    bitmap.fontType = 11;
    info = Cleared();
    ASSERT_EQ(Parse(bitmap, &info), RY_OK);
    EXPECT_STREQ(info.description, "Courier     [12.0 Pt.] (unbound)");
}

TEST(PclDescriptor, LinePrinterTypefaceMark) {
    struct Case {
        uint8_t format;
        uint16_t size;
        uint16_t typeface;
        const char *name;
        bool marked;
    };
    const Case cases[] = {
        {0, 64, 4096, "Courier", true},        // vendor 1, value 0
        {0, 64, 0, "Courier", true},
        {0, 64, 0x1200, "Courier", true},      // bits 0-8 zero, bit 9 set
        {0, 64, 4096, "Line Printer", false},
        {0, 64, 4096, "Line PrinterX", false},
        {0, 64, 4097, "Courier", false},
        {0, 64, 0x100, "Courier", false},      // bit 8 set
        {20, 68, 4096, "Courier", false},      // kind 8
        {5, 72, 4096, "Courier", false},       // kind 11
        {10, 80, 4096, "Courier", false},      // scalable
    };
    for (const Case &c : cases) {
        PclDescriptor d;
        d.format = c.format;
        d.size = c.size;
        d.typeface = c.typeface;
        d.name = c.name;
        RyFontInfo info = Cleared();
        ASSERT_EQ(Parse(d, &info), RY_OK);
        const std::string text = info.description;
        const bool marked = text.size() >= 6 && text.compare(text.size() - 6, 6, " *TF:0") == 0;
        EXPECT_EQ(marked, c.marked) << c.name << " " << c.typeface << " " << text;
    }
}

TEST(PclDescriptor, DetailText) {
    PclDescriptor d;
    d.vendor = 0;  // no vendor letter
    d.fontNumber = 0xabcdef;
    d.typeface = 0xf123;
    RyFontInfo info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_STREQ(info.detail, "Ven:15  Typ:291  Fon:?11259375");
    d.vendor = 0x80 | 'T';  // bit 7 is not part of the letter
    info = Cleared();
    ASSERT_EQ(Parse(d, &info), RY_OK);
    EXPECT_STREQ(info.detail, "Ven:15  Typ:291  Fon:T11259375");
}

TEST(PclDescriptor, SymbolSetTextsAndNames) {
    const struct {
        uint16_t value;
        const char *text;
        const char *name;  // null: not in the table
    } cases[] = {
        {629, "19U", "Windows 3.1 Latin 1"}, {277, "8U", "Roman-8"}, {341, "10U", "PC-8"},
        {97, "3A", nullptr},                 {0, "0@", nullptr},     {65535, "2047_", nullptr},
        {14, "0N", "ISO 8859-1 Latin 1"},    {18540, "579L", "Wingdings"}, {12, "0L", "Line Draw-7"},
    };
    for (const auto &c : cases) {
        char text[6];
        ry::FormatSymbolSet(c.value, text);
        EXPECT_STREQ(text, c.text);
        const char *name = ry::SymbolSetName(text);
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.text;
        } else {
            EXPECT_EQ(name, nullptr) << c.text;
        }
    }
}

TEST(SplitTenths, RoundsHalvesUpwards) {
    const struct {
        double value;
        uint32_t whole, tenths;
    } cases[] = {{12.34, 12, 3}, {12.25, 12, 3}, {12.97, 13, 0}, {0.0, 0, 0},   {0.05, 0, 1},
                 {0.04, 0, 0},   {9.95, 10, 0},  {1225 * 0.01, 12, 3},           {-3.0, 0, 0},
                 {1e30, 4294967295u, 9}};
    for (const auto &c : cases) {
        uint32_t whole = 99, tenths = 99;
        ry::SplitTenths(c.value, &whole, &tenths);
        EXPECT_EQ(whole, c.whole) << c.value;
        EXPECT_EQ(tenths, c.tenths) << c.value;
    }
}

TEST(PclSoftFontFile, OpensOnlyDescriptorCommands) {
    rytest::TempDir dir;
    PclDescriptor d;
    const struct {
        std::string bytes;
        bool accepted;
    } cases[] = {
        {d.File(), true},
        {"\x1b)s64W" + d.Bytes(), true},
        {"\x1b)s12345W" + d.Bytes(), true},    // W is the ninth byte
        {"\x1b)s123456W" + d.Bytes(), false},  // W too late
        {"\x1b)sW" + d.Bytes(), true},
        {"\x1b(s64W" + d.Bytes(), false},
        {"x\x1b)s64W" + d.Bytes(), false},
        {"\x1b)s", false},
        {"", false},
        {"\x1b)s6W", true},                    // accepted; the descriptor is then too short
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string path = dir / ("f" + std::to_string(n++) + ".sfp");
        rytest::WriteFile(path, c.bytes);
        ry::os::File file;
        EXPECT_EQ(ry::OpenPclSoftFont(path, &file), c.accepted) << rytest::Escape(c.bytes.substr(0, 12));
        EXPECT_EQ(file.IsOpen(), c.accepted);
        if (!c.accepted) continue;
        RyFontInfo info = Cleared();
        const RyResult r = ry::ReadPclFontHeader(file, &info);
        if (c.bytes.size() > 64) {
            EXPECT_EQ(r, RY_OK);
            EXPECT_STREQ(info.description, "Courier     [12.0 Pt.] (Roman-8)");
        } else {
            EXPECT_EQ(r, RY_E_UNSUPPORTED_FILE);
        }
    }
}

TEST(PclSoftFontFile, ShortAndLyingDescriptorsAreRefused) {
    rytest::TempDir dir;
    PclDescriptor d;
    // Every cut of the first 64 descriptor bytes is too short.
    for (size_t keep : {0, 1, 2, 3, 32, 63}) {
        const std::string path = dir / "cut.sfp";
        rytest::WriteFile(path, "\x1b)s64W" + d.Bytes().substr(0, keep));
        ry::os::File file;
        ASSERT_TRUE(ry::OpenPclSoftFont(path, &file));
        RyFontInfo info = Cleared();
        EXPECT_EQ(ry::ReadPclFontHeader(file, &info), RY_E_UNSUPPORTED_FILE) << keep;
    }
    // The count in the command and the size field may lie; only the size
    // field classifies, and nothing past the bytes present is read.
    const std::string path = dir / "lie.sfp";
    rytest::WriteFile(path, "\x1b)s9999W" + d.Bytes());
    ry::os::File file;
    ASSERT_TRUE(ry::OpenPclSoftFont(path, &file));
    RyFontInfo info = Cleared();
    EXPECT_EQ(ry::ReadPclFontHeader(file, &info), RY_OK);
    EXPECT_EQ(info.kind, 9u);
}

TEST(PclSoftFontFile, StreamEndsAfterTheDescriptorFields) {
    // The reader leaves the stream after the 64 descriptor bytes (68 for
    // format 20), where the character data of a 64/68-byte descriptor starts.
    rytest::TempDir dir;
    PclDescriptor bitmap;
    PclDescriptor resolution;
    resolution.format = 20;
    resolution.size = 68;
    for (const PclDescriptor *d : {&bitmap, &resolution}) {
        const std::string path = dir / "font.sfp";
        const std::string bytes = d->File(2);
        rytest::WriteFile(path, bytes);
        ry::os::File file;
        ASSERT_TRUE(ry::OpenPclSoftFont(path, &file));
        const int64_t start = file.Tell();
        EXPECT_EQ(start, static_cast<int64_t>(bytes.find('W') + 1));
        RyFontInfo info = Cleared();
        ASSERT_EQ(ry::ReadPclFontHeader(file, &info), RY_OK);
        EXPECT_EQ(file.Tell(), start + (d->format == 20 ? 68 : 64));
        char next[3] = {};
        ASSERT_EQ(file.Read(next, 3), 3u);
        EXPECT_EQ(std::string(next, 3), "\x1b*c");
    }
}

TEST(DownloadFontHeader, ProportionalLines) {
    DlfHeader h;  // type 1, flags 0, 12 points, code page 850, L = 58
    EXPECT_EQ(Line(h), "Courier" + std::string(15, ' ') + " Typo  12.0 point  cp: 850 ");
    h.flags = 2;
    h.letter = 2;  // B
    h.pointSize = 1025;
    EXPECT_EQ(Line(h), "Courier" + std::string(15, ' ') + " PS    10.3 point  cp: 850B");
    // L - 36 between 0 and 24 gives the name length; control bytes become spaces.
    h.flags = 0;
    h.letter = 0;
    h.pointSize = 1200;
    h.length = 44;
    h.name = "Cou\x01rier";
    EXPECT_EQ(Line(h), "Cou rier Typo" + std::string(13, ' ') + "  12.0 point  cp: 850 ");
    h.length = 40;
    EXPECT_EQ(Line(h), "Cou  Typo" + std::string(17, ' ') + "  12.0 point  cp: 850 ");
    // Type 10: the name is cut to 20, no letter.
    DlfHeader r;
    r.type = 10;
    r.length = 30;  // out of range: 24 bytes
    r.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    r.pointSize = 950;
    EXPECT_EQ(Line(r), "ABCDEFGHIJKLMNOPQRST Typo    9.5 point  Referenced  cp: 850");
}

TEST(DownloadFontHeader, FixedPitchLines) {
    DlfHeader h;
    h.flags = 1;
    h.width = 6000;  // 72000 / 6000 = 12 characters per inch
    h.letter = 1;
    // L = 58: a 22-byte name padded to 26.
    EXPECT_EQ(Line(h), "Courier" + std::string(19, ' ') + "   12.0 pitch  cp: 850A");
    // L = 30: 24 name bytes, the two past the block count as zeros (spaces).
    h.length = 30;
    EXPECT_EQ(Line(h), "Courier" + std::string(19, ' ') + "   12.0 pitch  cp: 850A");
    h.name = std::string(22, 'N');
    EXPECT_EQ(Line(h), std::string(22, 'N') + std::string(7, ' ') + "12.0 pitch  cp: 850A");
    // A character width of 0 leaves the pitch empty instead of dividing by it.
    h.width = 0;
    EXPECT_EQ(Line(h), std::string(22, 'N') + std::string(12, ' ') + "pitch  cp: 850A");

    DlfHeader r;
    r.type = 10;
    r.flags = 1;
    r.pointSize = 7200;  // the character width: 10 cpi
    r.codePage = 437;
    EXPECT_EQ(Line(r), "Courier" + std::string(19, ' ') + "   10.0 pitch  Referenced  cp: 437 ");
}

TEST(DownloadFontHeader, OtherFormsGiveNoText) {
    DlfHeader good;
    std::string bytes = good.Bytes();
    const std::string variants[] = {
        "",
        bytes.substr(0, 5),
        "\x1c" + bytes.substr(1),
        bytes.substr(0, 1) + "-" + bytes.substr(2),
        bytes.substr(0, 4) + "2" + bytes.substr(5),
        bytes.substr(0, 5) + "\x02" + bytes.substr(6),
        bytes.substr(0, 6 + 33),  // fewer than 34 block bytes
    };
    for (const std::string &v : variants)
        EXPECT_EQ(ry::FormatDownloadFontHeader(reinterpret_cast<const uint8_t *>(v.data()), v.size()), "")
            << rytest::Escape(v.substr(0, 8));
    DlfHeader firstByte;
    firstByte.first = 1;
    EXPECT_EQ(Line(firstByte), "");
    DlfHeader referenced;
    referenced.type = 10;
    referenced.first = 0;
    EXPECT_EQ(Line(referenced), "");
    referenced.first = -1;
    referenced.blockBytes = 13;
    EXPECT_EQ(Line(referenced), "");
    // 34 block bytes suffice: the missing ones count as zeros (empty name).
    DlfHeader shortBlock;
    shortBlock.blockBytes = 34;
    EXPECT_EQ(Line(shortBlock), std::string(22, ' ') + " Typo  12.0 point  cp: 850 ");
    referenced.blockBytes = 14;
    EXPECT_EQ(Line(referenced), std::string(20, ' ') + " Typo    0.0 point  Referenced  cp: 850");
}

TEST(DownloadFontHeader, StreamReaderCutsToCapacity) {
    rytest::TempDir dir;
    const std::string path = dir / "font.dlf";
    DlfHeader h;
    rytest::WriteFile(path, h.Bytes());
    ry::os::File file;
    ASSERT_TRUE(file.Open(path, "rb"));
    char small[10];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(ry::ReadDownloadFontHeader(file, small, sizeof small), small);
    EXPECT_STREQ(small, "Courier  ");
    char full[80];
    ry::ReadDownloadFontHeader(file, full, sizeof full);  // reads from the start again
    EXPECT_EQ(std::string(full), Line(h));
}

TEST(FmfDescription, TextWithinTheHeader) {
    rytest::TempDir dir;
    const std::string path = dir / "font.fmf";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {fontid::FmfFile("Courier 10"), "Courier 10"},
        {fontid::FmfFile("Courier 10", 184), "Courier 10"},
        {fontid::FmfFile("Courier 10", 183), ""},
        {fontid::FmfFile(""), ""},
        // No NUL before byte 184: the text ends there, cut to 79.
        {fontid::FmfFile(std::string(132, 'A'), 184), std::string(79, 'A')},
    };
    for (const auto &c : cases) {
        rytest::WriteFile(path, c.bytes);
        ry::os::File file;
        ASSERT_TRUE(file.Open(path, "rb"));
        EXPECT_EQ(ry::ReadFmfDescription(file), c.text);
    }
    rytest::WriteFile(path, fontid::FmfFile(std::string(132, 'A'), 184));
    ry::os::File file;
    ASSERT_TRUE(file.Open(path, "rb"));
    EXPECT_EQ(ry::ReadFmfDescription(file, 1000), std::string(132, 'A'));
}

}  // namespace
