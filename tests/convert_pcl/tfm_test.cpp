// Tagged font metrics -> PFM for the scalable-font PCL driver.  Expected
// values are worked out by hand from the tags each test builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "builders.h"
#include "fonts/convert.h"
#include "fonts/tfm.h"
#include "support/test_util.h"

using convtest::Image;
using convtest::Tfm;

namespace {

constexpr uint16_t kCount = 200;  // glyphs in the width list

std::vector<int> Widths(size_t n = kCount) {
    std::vector<int> w;
    for (size_t g = 0; g < n; ++g) w.push_back(static_cast<int>(300 + g));
    return w;
}

// Code c has glyph c - 32 for the printable codes, none below 32; 256 codes.
std::vector<uint16_t> Glyphs(size_t n = 256) {
    std::vector<uint16_t> g;
    for (size_t c = 0; c < n; ++c) g.push_back(c < 32 ? 65535 : static_cast<uint16_t>(c - 32));
    return g;
}

struct FontSpec {
    bool bigEndian = false;
    int pitch = 0;
    uint8_t weight = 127;
    uint8_t structure = 0;
    uint8_t widthType = 100;
    uint8_t serif = 20;
    int slant = 0;
    std::string typeface = "ITCGaramondBdIt";
    std::string selection = "4101";
    std::vector<Tfm::SymbolSet> sets = {{"Windows 3.1 Latin 1", "19U", Glyphs()}, {"PS Text", "10J", Glyphs(200)}};
    std::vector<uint16_t> skip;  // tags left out
};

Tfm Build(const FontSpec &s) {
    Tfm t(s.bigEndian);
    auto want = [&](uint16_t tag) { return std::find(s.skip.begin(), s.skip.end(), tag) == s.skip.end(); };
    if (want(403)) t.RawEntry(403, convtest::kShort, kCount, 0);
    if (want(406)) t.Rational(406, 3, 2);
    if (want(407)) t.Rational(407, 25, 2);
    if (want(408)) t.Rational(408, 8782, 1);
    t.Byte(410, s.structure).Byte(411, s.weight).Short(412, s.pitch).Short(413, s.slant);
    t.Byte(414, s.widthType).Byte(415, s.serif).Text(417, s.typeface);
    if (want(419)) t.Rational(419, 1000, 3);
    t.Short(420, 900).Short(422, 100).Short(423, 1440).Short(424, 1000).Short(427, 1500).Short(428, 400);
    t.Short(429, -200).Short(430, 100);
    t.Short(405, 7).Short(500, 9);  // tags the conversion does not use
    if (want(433)) t.Shorts(433, Widths());
    if (want(442)) t.Text(442, s.selection);
    if (want(404)) t.SymbolSets(s.sets);
    return t;
}

struct Result {
    RyResult code = 0;
    Image pfm;
    std::string used;
};

Result Convert(const std::string &file, const std::string &symbolSet = "19U", uint32_t memory = 123456) {
    Result r;
    std::vector<uint8_t> image;
    r.code = ry::TfmToPfmImage(ry::ByteView(reinterpret_cast<const uint8_t *>(file.data()), file.size()),
                               symbolSet, memory, "(c) Test", &image, &r.used);
    r.pfm.bytes.assign(image.begin(), image.end());
    return r;
}

TEST(TfmPfm, ProportionalFontInWindowsLatin1) {
    Result r = Convert(Build(FontSpec()).Bytes());
    ASSERT_EQ(r.code, 0u);
    const Image &p = r.pfm;
    EXPECT_EQ(r.used, "19U");
    EXPECT_EQ(p.u16(0), 0x0100u);
    EXPECT_EQ(p.u32(2), p.bytes.size());
    EXPECT_EQ(p.text(6), "(c) Test");
    EXPECT_EQ(p.u16(66), 0x0080u);
    EXPECT_EQ(p.u16(68), 12u);     // 25 / 2
    EXPECT_EQ(p.u16(70), 300u);
    EXPECT_EQ(p.u16(72), 300u);
    EXPECT_EQ(p.u16(74), 13u);     // 1440 x 2 / (72 x 3)
    EXPECT_EQ(p.u16(76), 0u);
    EXPECT_EQ(p.u16(78), 16u);     // 100 / 6
    EXPECT_EQ(p.u8(80), 0u);
    EXPECT_EQ(p.u16(83), 400u);    // weight value 127
    EXPECT_EQ(p.u8(85), 0u);
    EXPECT_EQ(p.u16(86), 0u);
    EXPECT_EQ(p.u16(88), 0u);
    EXPECT_EQ(p.u8(90), 0x21u);    // serif style 20
    EXPECT_EQ(p.u16(91), 333u);    // 1000 / 3
    EXPECT_EQ(p.u16(93), 900u);
    EXPECT_EQ(p.u8(95), 0u);
    EXPECT_EQ(p.u8(96), 255u);
    EXPECT_EQ(p.u8(97), 127u);
    EXPECT_EQ(p.u8(98), 32u);
    EXPECT_EQ(p.u32(101), 661u);   // 2 x 255 + 151
    EXPECT_EQ(p.u32(105), 684u);
    // 257 widths at 117: glyph c - 32 is 300 + c - 32 units wide.
    EXPECT_EQ(p.u16(117), 0u);                 // code 0: no glyph
    EXPECT_EQ(p.u16(117 + 2 * 31), 0u);
    EXPECT_EQ(p.u16(117 + 2 * 32), 300u);
    EXPECT_EQ(p.u16(117 + 2 * 'A'), 333u);
    EXPECT_EQ(p.u16(117 + 2 * 231), 499u);     // glyph 199, the last
    EXPECT_EQ(p.u16(117 + 2 * 232), 0u);       // glyph 200: past the list
    EXPECT_EQ(p.u16(117 + 2 * 256), 0u);       // the closing entry
    EXPECT_EQ(p.u16(631), 30u);
    const uint32_t etmAt = 684 + sizeof "ITC Garamond (19U)";
    EXPECT_EQ(p.u32(633), etmAt);
    EXPECT_EQ(p.u32(637), 117u);   // extent table
    for (size_t field : {641, 645, 649, 657}) EXPECT_EQ(p.u32(field), 0u) << field;
    EXPECT_EQ(p.u32(653), etmAt + 52);
    EXPECT_EQ(p.text(661), "PCL5 / HP LaserJet III");
    EXPECT_EQ(p.text(684), "ITC Garamond (19U)");
    const int32_t etm[26] = {52,   250,  0,   5625, 1800, -9202, 8782, 1440, 1000, 1500, 400, 0, 440,
                             -400, 8782, 8782, -200, 100, -200,  0,    100,  100,  500,  250, 0, 0};
    for (size_t i = 0; i < 26; ++i) EXPECT_EQ(p.s16(etmAt + 2 * i), etm[i]) << "field " << i;
    const uint32_t driver = etmAt + 52;
    EXPECT_EQ(p.u16(driver), 22u);
    EXPECT_EQ(p.u16(driver + 2), 1u);
    EXPECT_EQ(p.u32(driver + 4), 123456u);
    EXPECT_EQ(p.u32(driver + 8), driver + 22);
    EXPECT_EQ(p.u16(driver + 12), 17u);
    EXPECT_EQ(p.bytes.substr(driver + 14, 8), std::string(8, '\0'));
    const std::string selection = "\x1b(19U\x1b(s1p4s0b4101T\x1b(s#HEIGHTV";
    EXPECT_EQ(rytest::Escape(p.text(driver + 22)), rytest::Escape(selection));
    EXPECT_EQ(p.bytes.size(), driver + 22 + selection.size() + 1);
}

TEST(TfmPfm, FixedPitchFontHasNoWidthTable) {
    FontSpec s;
    s.pitch = 60;
    Result r = Convert(Build(s).Bytes());
    ASSERT_EQ(r.code, 0u);
    const Image &p = r.pfm;
    EXPECT_EQ(p.u16(86), 60u);
    EXPECT_EQ(p.u8(90), 0x30u);
    EXPECT_EQ(p.u32(101), 147u);
    EXPECT_EQ(p.u32(105), 170u);
    EXPECT_EQ(p.u16(117), 30u);
    EXPECT_EQ(p.u32(123), 0u);  // no extent table
    EXPECT_EQ(p.text(147), "PCL5 / HP LaserJet III");
    EXPECT_EQ(p.text(170), "ITC Garamond (19U)");
    const std::string selection = p.text(p.u32(p.u32(139) + 8));
    EXPECT_EQ(rytest::Escape(selection), rytest::Escape("\x1b(19U\x1b(s0p4s0b4101T\x1b(s#PITCHH"));
}

TEST(TfmPfm, BothByteOrdersGiveTheSameFile) {
    FontSpec s;
    const Result little = Convert(Build(s).Bytes());
    s.bigEndian = true;
    const Result big = Convert(Build(s).Bytes());
    ASSERT_EQ(little.code, 0u);
    ASSERT_EQ(big.code, 0u);
    EXPECT_EQ(little.pfm.bytes, big.pfm.bytes);
}

TEST(TfmPfm, SymbolSetFallsBackTo10LThenToTheFirst) {
    struct Case {
        std::vector<std::string> ids;
        std::string requested, used;
        uint32_t last;
        uint32_t translation;
    } cases[] = {
        {{"19U", "10L"}, "19U", "19U", 255, 17},
        {{"8U", "10L"}, "19U", "10L", 255, 17},   // 332: the list's last code
        {{"8U", "0N"}, "19U", "8U", 254, 17},
        {{"8U", "0U"}, "0U", "0U", 127, 16},
        {{"5M", "0U"}, "", "5M", 254, 6},
        {{"1U"}, "1U", "1U", 127, 7},
        {{"8M"}, "8M", "8M", 254, 3},
        {{"15U"}, "15U", "15U", 127, 16},
        {{"6J"}, "6J", "6J", 248, 17},
        {{"10J"}, "10J", "10J", 251, 17},
        {{"579L"}, "579L", "579L", 255, 17},
    };
    for (const Case &c : cases) {
        FontSpec s;
        s.sets.clear();
        for (const std::string &id : c.ids) s.sets.push_back({"set", id, Glyphs()});
        Result r = Convert(Build(s).Bytes(), c.requested);
        ASSERT_EQ(r.code, 0u) << c.used;
        EXPECT_EQ(r.used, c.used);
        EXPECT_EQ(r.pfm.u8(96), c.last) << c.used;
        EXPECT_EQ(r.pfm.text(r.pfm.u32(105)), "ITC Garamond (" + c.used + ")");
        Image p = r.pfm;
        p.extension = 117 + 2 * (c.last + 2);
        EXPECT_EQ(p.u16(p.ext(6) + 12), c.translation) << c.used;
        EXPECT_EQ(rytest::Escape(p.text(p.ext(6) + 22).substr(0, 2 + c.used.size())), rytest::Escape("\x1b(" + c.used));
    }
    // The last code never passes the list: 19U with a list of 100 codes.
    FontSpec s;
    s.sets = {{"short", "19U", Glyphs(100)}};
    Result r = Convert(Build(s).Bytes());
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pfm.u8(96), 99u);
    EXPECT_EQ(r.pfm.u32(101), 2u * 99 + 151);
}

TEST(TfmPfm, ConversionWritesTheSymbolSetUsedBack) {
    rytest::TempDir dir;
    FontSpec s;
    s.sets = {{"set", "8U", Glyphs()}, {"set", "10L", Glyphs()}};
    rytest::WriteFile(dir / "font.tfm", Build(s).Bytes());
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.companionPath1, (dir / "font.tfm").c_str());
    std::strcpy(info.symbolSet, "19U");
    info.printerMemory = 4242;
    ASSERT_EQ(ry::ConvertTfmToPfm(dir / "font.pfm", &info, 2), 0u);
    EXPECT_STREQ(info.symbolSet, "10L");
    Image p;
    p.bytes = rytest::ReadFile(dir / "font.pfm");
    EXPECT_EQ(p.u32(2), p.bytes.size());
    EXPECT_EQ(p.text(p.u32(105)), "ITC Garamond (10L)");
    p.extension = 117 + 2 * (255 + 2);
    EXPECT_EQ(p.u32(p.ext(6) + 4), 4242u);
    // fontType 4 reads companionPath2; 2 and 4 are the only types.
    std::memset(info.companionPath1, 0, sizeof info.companionPath1);
    std::strcpy(info.companionPath2, (dir / "font.tfm").c_str());
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "four.pfm", &info, 4), 0u);
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "two.pfm", &info, 2), 27u);
    for (int type : {0, 1, 3, 5, -2}) EXPECT_EQ(ry::ConvertTfmToPfm(dir / "bad.pfm", &info, type), 1u) << type;
    EXPECT_FALSE(rytest::FileExists(dir / "two.pfm"));
    EXPECT_FALSE(rytest::FileExists(dir / "bad.pfm"));
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "x.pfm", nullptr, 2), 1u);
}

TEST(TfmPfm, FaceNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"ITCGaramondBdIt", "ITC Garamond"},
        {"CGTimesBd", "CG Times"},
        {"CG Times", "CG Times"},
        {"VGCUniversBold", "VGC Univers"},
        {"ITCLSCaslonIt", "ITC LSC Caslon"},
        {"ITCL&CHairline", "ITC L&C Hairline"},
        {"ItalianOldStyle", "Italian Old Style"},  // "It" begins a word here
        {"Univers  Md", "Univers"},
        {"HelveticaOb", "Helvetica"},
        {"OliveAntiquaRg", "Olive"},
        {"CourierBOLD", "Courier"},
        {"TimesNewRmnItalic", "Times New"},
        {"AVeryLongTypefaceNameHere", "AVery Long Typeface Na"},  // cut to 19 first
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(ry::NormaliseTfmTypeface(c.first), c.second) << c.first;
}

TEST(TfmPfm, WeightStyleAndFamily) {
    struct Case {
        uint8_t weight, structure, widthType, serif;
        int slant;
        uint32_t pfmWeight;
        const char *style;  // style number, "s", stroke weight, "b"
        uint32_t family;
    } cases[] = {
        {127, 0, 100, 20, 0, 400, "4s0b", 0x21},
        {187, 0, 100, 0, 0, 700, "4s4b", 0x11},
        {0, 0, 10, 150, -100, 50, "17s-7b", 0x41},
        {17, 0x2B, 50, 255, 0, 50, "168s-6b", 0x01},
        {18, 7, 140, 37, 0, 100, "0s-6b", 0x11},
        {137, 8, 200, 169, 1, 500, "57s1b", 0x21},
        {255, 0, 255, 254, 0, 900, "28s8b", 0x41},
    };
    for (const Case &c : cases) {
        FontSpec s;
        s.weight = c.weight;
        s.structure = c.structure;
        s.widthType = c.widthType;
        s.serif = c.serif;
        s.slant = c.slant;
        Result r = Convert(Build(s).Bytes());
        ASSERT_EQ(r.code, 0u);
        EXPECT_EQ(r.pfm.u16(83), c.pfmWeight) << int(c.weight);
        EXPECT_EQ(r.pfm.u8(80), c.slant != 0 ? 1u : 0u);
        EXPECT_EQ(r.pfm.u8(90), c.family) << int(c.serif);
        Image p = r.pfm;
        p.extension = 117 + 514;
        const std::string sel = p.text(p.u32(p.ext(6) + 8));
        EXPECT_NE(sel.find(std::string("1p") + c.style + "4101T"), std::string::npos) << rytest::Escape(sel);
    }
}

TEST(TfmPfm, WidthListHoldsAsManyEntriesAsTag403Says) {
    // 403 announces 100 glyphs, 433 holds 200: glyphs 100 and up have no width.
    std::string file = Build([] {
                           FontSpec s;
                           s.skip = {403};
                           return s;
                       }())
                           .RawEntry(403, convtest::kShort, 100, 0)
                           .Bytes();
    Result r = Convert(file);
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pfm.u16(117 + 2 * 131), 399u);  // glyph 99
    EXPECT_EQ(r.pfm.u16(117 + 2 * 132), 0u);    // glyph 100
    // Without 403 the width list is all of 433.
    FontSpec s;
    s.skip = {403};
    r = Convert(Build(s).Bytes());
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pfm.u16(117 + 2 * 132), 400u);
}

TEST(TfmPfm, LaterDirectoriesOverwriteEarlierTags) {
    Tfm t = Build(FontSpec());
    t.NextDirectory().Short(423, 720).Text(417, "Univers");
    Result r = Convert(t.Bytes());
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pfm.u16(74), 6u);  // 720 x 2 / 216
    EXPECT_EQ(r.pfm.text(684), "Univers (19U)");
}

// ---------------------------------------------------------------------------
// Damaged and hostile files
// ---------------------------------------------------------------------------

uint32_t FirstDirectory(const std::string &file) {
    return static_cast<uint8_t>(file[4]) | static_cast<uint8_t>(file[5]) << 8 | static_cast<uint8_t>(file[6]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(file[7])) << 24;
}

TEST(TfmPfm, DirectoryChainThatLoopsIsReadOnce) {
    Tfm t = Build(FontSpec());
    const uint32_t first = FirstDirectory(t.Bytes());
    t.LastNext(first);  // the only directory points back at itself
    Result r = Convert(t.Bytes());
    EXPECT_EQ(r.code, 0u);
    // Two directories pointing at each other.
    Tfm u = Build(FontSpec());
    u.NextDirectory().Short(423, 720);
    u.LastNext(FirstDirectory(u.Bytes()));
    r = Convert(u.Bytes());
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.pfm.u16(74), 6u);
}

TEST(TfmPfm, EverythingTheFileSaysLiesInsideIt) {
    auto with = [](const std::function<void(Tfm &)> &change, FontSpec s = FontSpec()) {
        for (uint16_t tag : {433, 442, 404}) s.skip.push_back(tag);
        Tfm t = Build(s);
        change(t);
        return t.Bytes();
    };
    auto complete = [](Tfm &t) { t.Shorts(433, Widths()).Text(442, "4101").SymbolSets(FontSpec().sets); };
    EXPECT_EQ(Convert(with(complete)).code, 0u);
    const struct {
        const char *what;
        std::function<void(Tfm &)> change;
    } cases[] = {
        {"widths past the end", [&](Tfm &t) { complete(t); t.RawEntry(433, convtest::kSShort, 10, 0x7FFFFFF0); }},
        // 0x40000001 longs are 4 bytes in 32-bit arithmetic: they must not be
        // taken for a value standing in the entry.
        {"count x size wraps", [&](Tfm &t) { complete(t); t.RawEntry(433, convtest::kLong, 0x40000001, 0); }},
        {"shorts wrap", [&](Tfm &t) { complete(t); t.RawEntry(433, convtest::kSShort, 0x80000001u, 0); }},
        // 0x20000000 rationals are 0 bytes in 32-bit arithmetic: the first
        // would be read from the entry itself and the one after it.
        {"rationals wrap", [&](Tfm &t) { complete(t); t.RawEntry(407, convtest::kRational, 0x20000000u, 12).Short(999, 1); }},
        {"text past the end", [&](Tfm &t) { complete(t); t.RawEntry(417, convtest::kAscii, 64, 0xFFFFFF00u); }},
        {"rational past the end", [&](Tfm &t) { complete(t); t.RawEntry(407, convtest::kRational, 1, 0xFFFFFFF9u); }},
        {"symbol sets past the end", [&](Tfm &t) { complete(t); t.RawEntry(404, convtest::kByte, 28, 0x10000); }},
        {"glyph list past the end",
         [](Tfm &t) {
             t.Shorts(433, Widths()).Text(442, "4101");
             Tfm::SymbolSet s{"set", "19U", Glyphs()};
             s.listOutside = true;
             t.SymbolSets({s});
         }},
        {"empty glyph list",
         [](Tfm &t) { t.Shorts(433, Widths()).Text(442, "4101").SymbolSets({{"set", "19U", {}}}); }},
        {"identifier outside the file",
         [&](Tfm &t) {
             t.Shorts(433, Widths()).Text(442, "4101");
             t.Add({404, convtest::kByte, 14, t.U32(0) + t.U32(0xFFFFFF00u) + t.U32(0) + t.U16(5)});
         }},
    };
    for (const auto &c : cases) EXPECT_EQ(Convert(with(c.change)).code, 27u) << c.what;
    // A first directory outside the file, or a directory running past it.
    std::string file = Build(FontSpec()).Bytes();
    file.replace(4, 4, std::string("\xF0\xFF\xFF\x7F", 4));
    EXPECT_EQ(Convert(file).code, 27u);
    file = Build(FontSpec()).Bytes();
    EXPECT_EQ(Convert(file.substr(0, file.size() - 2)).code, 27u);
    for (const char *mark : {"", "I", "IM", "XX", "ii"}) {
        std::string f = Build(FontSpec()).Bytes();
        f.replace(0, 2, mark);
        EXPECT_EQ(Convert(f).code, 27u) << mark;
    }
}

TEST(TfmPfm, MissingTagsAndZeroDivisorsAreRefused) {
    for (uint16_t tag : {404, 433, 406, 407, 408, 419}) {
        FontSpec s;
        s.skip = {tag};
        EXPECT_EQ(Convert(Build(s).Bytes()).code, 27u) << tag;
    }
    const struct {
        uint16_t tag;
        uint32_t num, den;
    } zeros[] = {{406, 0, 2}, {406, 3, 0}, {407, 25, 0}, {408, 8782, 0}, {419, 1000, 0}};
    for (const auto &z : zeros) {
        Tfm t = Build(FontSpec());
        t.NextDirectory().Rational(z.tag, z.num, z.den);
        EXPECT_EQ(Convert(t.Bytes()).code, 27u) << z.tag << " " << z.num << "/" << z.den;
    }
    // A scale of 0 points divides nothing and is taken.
    Tfm t = Build(FontSpec());
    t.NextDirectory().Rational(407, 0, 1);
    EXPECT_EQ(Convert(t.Bytes()).code, 0u);
}

TEST(TfmPfm, ValuesOfTheSelectionCommandMustHaveTheirForm) {
    const struct {
        std::string selection, identifier;
        uint32_t result;
    } cases[] = {
        {"4101", "19U", 0},
        {"", "19U", 0},
        {"4101\x1b&l0O", "19U", 27},   // a second printer command
        {"41a", "19U", 27},
        {"-4101", "19U", 27},
        {std::string(22, '1'), "19U", 0},
        {std::string(23, '1'), "19U", 27},
        {"4101", "19u", 27},           // a lowercase letter joins the next command
        {"4101", "U", 27},
        {"4101", "19", 27},
        {"4101", "8U\x1b", 27},
        {"4101", "1\x1b(U", 27},
        {"4101", "1234U", 0},
        {"4101", "12345U", 27},        // cut to five characters: "12345"
    };
    for (const auto &c : cases) {
        FontSpec s;
        s.selection = c.selection;
        s.sets = {{"set", c.identifier, Glyphs()}};
        Result r = Convert(Build(s).Bytes(), c.identifier);
        EXPECT_EQ(r.code, c.result) << rytest::Escape(c.selection) << " " << rytest::Escape(c.identifier);
    }
}

TEST(TfmPfm, LongIdentifierNeverOverrunsTheRecord) {
    rytest::TempDir dir;
    FontSpec s;
    s.sets = {{"set", "1234567890U", Glyphs()}};
    rytest::WriteFile(dir / "font.tfm", Build(s).Bytes());
    RyFontInfo info;
    std::memset(&info, 0x55, sizeof info);
    std::strcpy(info.companionPath1, (dir / "font.tfm").c_str());
    std::strcpy(info.symbolSet, "19U");
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "font.pfm", &info, 2), 27u);
    EXPECT_STREQ(info.symbolSet, "19U");
    EXPECT_EQ(static_cast<uint8_t>(info.companionPath1[sizeof info.companionPath1 - 1]), 0x55);
    EXPECT_FALSE(rytest::FileExists(dir / "font.pfm"));
}

TEST(TfmPfm, UnreadableFilesGive27) {
    rytest::TempDir dir;
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.companionPath1, (dir / "missing.tfm").c_str());
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "out.pfm", &info, 2), 27u);
    rytest::WriteFile(dir / "text.tfm", "StartFontMetrics 2.0\n");
    std::strcpy(info.companionPath1, (dir / "text.tfm").c_str());
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "out.pfm", &info, 2), 27u);
    std::strcpy(info.companionPath1, dir.path().c_str());
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "out.pfm", &info, 2), 27u);
    EXPECT_FALSE(rytest::FileExists(dir / "out.pfm"));
    // A good file and a target that cannot be created.
    rytest::WriteFile(dir / "font.tfm", Build(FontSpec()).Bytes());
    std::strcpy(info.companionPath1, (dir / "font.tfm").c_str());
    EXPECT_EQ(ry::ConvertTfmToPfm(dir / "no/such/out.pfm", &info, 2), 3u);
}

}  // namespace
