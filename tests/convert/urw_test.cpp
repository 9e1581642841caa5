// The URW fonts as real data: AFM and INF to PFM through RyFonConvert,
// every field checked against the AFM file it came from; the same fonts'
// PFM files written by fontforge from the .pfb programs, compared field by
// field; and the way back, PFM to AFM, keeping what a PFM file can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "RyApi.h"
#include "fonts/afm.h"
#include "fonts/afm_reference.h"
#include "pfm_fields.h"
#include "platform/platform.h"
#include "support/test_util.h"
#include "urw_set.h"

namespace {

using afmtest::ParseReference;
using afmtest::Reference;
using converttest::PfmFields;
using converttest::UrwFont;
namespace etm = converttest;

// What the conversion must make of one AFM file and its INF file, worked out
// here from the AFM text on its own terms.
struct Model {
    int width[256];
    int top[256], bottom[256];
    std::vector<PfmFields::Pair> pairs;  // sorted
    int weight = 400, slant = 0, family = 0;
    bool proportional = false;
    long average = 0;
    int maxWidth = 0;
    int boxTop = 0, boxBottom = 0;
    int underlinePosition = 0, underlineThickness = 0;
    std::string fontName, face;
    int charSet = 0;
};

int Tenths(const std::string &angle) {
    const bool negative = !angle.empty() && angle[0] == '-';
    const size_t start = negative ? 1 : 0;
    const size_t dot = angle.find('.');
    int value = std::stoi(angle.substr(start, dot - start)) * 10;
    if (dot != std::string::npos && dot + 1 < angle.size()) value += angle[dot + 1] - '0';
    return negative ? -value : value;
}

Model MakeModel(const UrwFont &font) {
    Model m;
    Reference r = ParseReference(font.afm);
    m.fontName = r.keys["FontName"];
    m.face = r.keys["FamilyName"];
    m.charSet = m.fontName.rfind("Symbol", 0) == 0 || m.fontName == "ZapfDingbats" ? 2 : 0;
    static const std::map<std::string, int> kWeights = {
        {"Light", 300}, {"Book", 400}, {"Medium", 400}, {"Roman", 400}, {"Regular", 400},
        {"Italic", 400}, {"Bold", 700}, {"Demi", 700}, {"Black", 700}, {"Heavy", 700}};
    auto w = kWeights.find(r.keys["Weight"]);
    m.weight = w == kWeights.end() ? 400 : w->second;
    m.slant = Tenths(r.keys["ItalicAngle"]);
    m.proportional = r.keys["IsFixedPitch"] != "true";
    m.family = font.pi ? 0x50 : font.serif ? 0x10 : 0x20;
    m.underlinePosition = std::stoi(r.keys["UnderlinePosition"]);
    m.underlineThickness = std::stoi(r.keys["UnderlineThickness"]);
    std::istringstream box(r.keys["FontBBox"]);
    int llx, lly, urx, ury;
    box >> llx >> lly >> urx >> ury;
    m.boxTop = ury;
    m.boxBottom = lly;

    // Codes: from the glyph names, or for pi fonts from the C field.
    for (int c = 0; c < 256; ++c) m.width[c] = -1, m.top[c] = m.bottom[c] = 0;
    for (const auto &line : r.charLines) {
        const afmtest::Glyph &g = r.glyphs[line.second];
        const int code = font.pi ? line.first : ry::GlyphCodeFromName(line.second.c_str());
        if (code < 1 || code > 255) continue;
        m.width[code] = g.width;
        m.top[code] = g.ury;
        m.bottom[code] = g.lly;
    }
    // Codes without a glyph take the bullet's metrics; the required space,
    // the soft hyphen and the overbar take the space's, the hyphen's and the
    // bullet's.
    const int bw = m.width[149], bt = m.top[149], bb = m.bottom[149];
    for (int c = 0; c < 256; ++c)
        if (m.width[c] == -1) m.width[c] = bw, m.top[c] = bt, m.bottom[c] = bb;
    auto copy = [&m](int to, int from) {
        m.width[to] = m.width[from], m.top[to] = m.top[from], m.bottom[to] = m.bottom[from];
    };
    copy(160, 32);
    copy(173, 45);
    m.width[175] = bw, m.top[175] = bt, m.bottom[175] = bb;
    if (!m.proportional)
        for (int c = 33; c <= 255; ++c) m.width[c] = m.width[32];
    // A font without a bullet leaves those codes without metrics: width 0.
    unsigned long sum = 0;
    for (int c = 0; c < 256; ++c) {
        if (m.width[c] == -1) m.width[c] = 0;
        sum += static_cast<unsigned>(m.width[c]);
        if (c >= 32) m.maxWidth = std::max(m.maxWidth, m.width[c]);
    }
    m.average = static_cast<long>((sum & 0xffffffffu) >> 8);

    // Pairs: the declared number of KPX lines, 1024 at most, in file order,
    // an unknown glyph name giving code 0.
    for (const afmtest::Kern &k : r.kerns) {
        if (static_cast<long>(m.pairs.size()) >= std::min<long>(r.declaredPairs, 1024)) break;
        const uint32_t key = static_cast<uint32_t>(ry::GlyphCodeFromName(k.second.c_str()) * 256 +
                                                   ry::GlyphCodeFromName(k.first.c_str()));
        m.pairs.push_back(PfmFields::Pair{key, k.amount});
    }
    std::sort(m.pairs.begin(), m.pairs.end());
    return m;
}

class UrwFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new rytest::TempDir;
        fonts_ = new std::vector<UrwFont>(converttest::MakeUrwSet(dir_->path()));
        ry::os::MakeDirectory(*dir_ / "out");
        ry::os::MakeDirectory(*dir_ / "back");
        ry::os::MakeDirectory(*dir_ / "refused");
        std::vector<std::string> pfbs;
        for (const UrwFont &f : *fonts_) pfbs.push_back(f.pfbPath);
        fontforgeStatus_ = pfbs.empty() ? -1 : converttest::FontForgePfm(pfbs);
    }
    static void TearDownTestSuite() {
        delete fonts_;
        delete dir_;
    }
    static std::string Ours(const UrwFont &f) { return *dir_ / ("out/" + f.name + ".pfm"); }
    static std::string Theirs(const UrwFont &f) { return *dir_ / (f.name + ".pfm"); }
    void SetUp() override {
        ASSERT_GE(fonts_->size(), 35u) << "fonts-urw-base35 and t1utils are needed";
        for (const UrwFont &f : *fonts_) {
            if (!rytest::FileExists(Ours(f))) {
                ASSERT_EQ(RyFonConvert(f.afmPath.c_str(), Ours(f).c_str(), nullptr, 0, 1), 0u) << f.name;
            }
        }
    }
    static rytest::TempDir *dir_;
    static std::vector<UrwFont> *fonts_;
    static int fontforgeStatus_;
};
rytest::TempDir *UrwFonts::dir_ = nullptr;
std::vector<UrwFont> *UrwFonts::fonts_ = nullptr;
int UrwFonts::fontforgeStatus_ = 0;

// The package's AFM files longer than the reader's limit give 37 and no file.
TEST_F(UrwFonts, FilesPastTheLimitAreRefused) {
    int refused = 0;
    for (const UrwFont &f : *fonts_) {
        if (f.whole) continue;
        const std::string whole = *dir_ / (f.name.substr(0, f.name.size() - 4) + "-whole.afm");
        const std::string target = *dir_ / "refused/whole.pfm";
        EXPECT_EQ(RyFonConvert(whole.c_str(), target.c_str(), nullptr, 0, 1), 37u) << whole;
        EXPECT_EQ(RyFonConvert(whole.c_str(), target.c_str(), nullptr, 0, 2), 37u) << whole;
        ++refused;
    }
    EXPECT_EQ(rytest::ListDir(*dir_ / "refused"), std::vector<std::string>{});
    EXPECT_EQ(refused, 29);
}

TEST_F(UrwFonts, EveryFieldFromTheAfmFile) {
    int trimmed = 0, kerned = 0;
    for (const UrwFont &f : *fonts_) {
        SCOPED_TRACE(f.name);
        const Model m = MakeModel(f);
        PfmFields p(rytest::ReadFile(Ours(f)));
        EXPECT_EQ(p.fileSize(), p.bytes.size());
        EXPECT_EQ(p.type(), 0x81u);
        EXPECT_EQ(p.device(), "PostScript");
        EXPECT_EQ(p.face(), m.face);
        EXPECT_EQ(p.driver(), m.fontName);
        EXPECT_EQ(p.weight(), static_cast<uint32_t>(m.weight));
        EXPECT_EQ(p.italic(), m.slant != 0 ? 1u : 0u);
        EXPECT_EQ(p.Etm(etm::kEtmSlant), m.slant);
        EXPECT_EQ(p.charSet(), static_cast<uint32_t>(m.charSet));
        EXPECT_EQ(p.pitchAndFamily(), static_cast<uint32_t>(m.family + (m.proportional ? 1 : 0)));
        EXPECT_EQ(p.ascent(), static_cast<uint32_t>(m.boxTop));
        EXPECT_EQ(p.pixelHeight(), static_cast<uint32_t>(m.boxTop - m.boxBottom));
        EXPECT_EQ(p.internalLeading(), static_cast<uint32_t>(std::max(0, m.boxTop - m.boxBottom - 1000)));
        EXPECT_EQ(p.Etm(etm::kEtmCapHeight), m.top['H']);
        EXPECT_EQ(p.Etm(etm::kEtmXHeight), m.top['x']);
        EXPECT_EQ(p.Etm(etm::kEtmLowerAscent), m.top['d']);
        EXPECT_EQ(p.Etm(etm::kEtmLowerDescent), -m.bottom['p']);
        EXPECT_EQ(p.Etm(etm::kEtmUnderlineOffset), m.underlinePosition);
        EXPECT_EQ(p.Etm(etm::kEtmUnderlineWidth), m.underlineThickness);
        EXPECT_EQ(p.averageWidth(), static_cast<uint32_t>(m.average));
        EXPECT_EQ(p.maxWidth(), static_cast<uint32_t>(m.maxWidth));
        EXPECT_EQ(p.firstChar(), 32u);
        EXPECT_EQ(p.lastChar(), 255u);
        std::vector<int> widths = p.Widths();
        ASSERT_EQ(widths.size(), 256u);
        for (int c = 32; c <= 255; ++c) EXPECT_EQ(widths[c], m.width[c]) << "code " << c;
        std::vector<PfmFields::Pair> pairs = p.Pairs();
        EXPECT_EQ(p.Etm(etm::kEtmKernPairs), static_cast<int>(pairs.size()));
        for (size_t i = 1; i < pairs.size(); ++i) EXPECT_LE(pairs[i - 1].key, pairs[i].key) << "sorted by key";
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, m.pairs);
        EXPECT_TRUE(p.ok);
        trimmed += f.trimmed;
        kerned += !pairs.empty();
    }
    // The trimmed files still hold more pairs than the record's 1024.
    EXPECT_EQ(trimmed, 29);
    EXPECT_EQ(kerned, 29);
}

// Mode 2: the PSM file of every font beside its PFM file, with the weighted
// average width and the same widths and pairs.
TEST_F(UrwFonts, PsmFilesBesideThePfmFiles) {
    const int factors[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                             56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
    for (const UrwFont &f : *fonts_) {
        SCOPED_TRACE(f.name);
        const std::string base = *dir_ / ("out/" + f.name + "-2");
        ASSERT_EQ(RyFonConvert(f.afmPath.c_str(), (base + ".x").c_str(), nullptr, 0, 2), 0u);
        PfmFields pfm(rytest::ReadFile(base + ".PFM"));
        PfmFields psm(rytest::ReadFile(base + ".PSM"));
        EXPECT_EQ(pfm.bytes, rytest::ReadFile(Ours(f)));
        const Model m = MakeModel(f);
        psm.extension = m.proportional ? 567 : 117;
        EXPECT_EQ(psm.type(), 0x8280u);
        EXPECT_EQ(psm.fileSize(), psm.bytes.size());
        EXPECT_EQ(psm.Raw(psm.faceOffset(), 32).substr(0, m.face.size()), m.face);
        EXPECT_EQ(psm.Raw(psm.driverOffset(), 32).substr(0, m.fontName.size()), m.fontName);
        long sum = 166L * m.width[32];
        for (int i = 0; i < 26; ++i) sum += static_cast<long>(m.width['a' + i]) * factors[i];
        EXPECT_EQ(psm.averageWidth(), static_cast<uint32_t>((sum / 1000) & 0xffff));
        EXPECT_EQ(psm.extentOffset(), m.proportional ? 117u : 0u);
        if (m.proportional) {
            for (int c = 32; c <= 255; ++c) EXPECT_EQ(psm.u16(117 + 2 * (c - 32)), static_cast<uint32_t>(m.width[c]));
        }
        std::vector<PfmFields::Pair> a = psm.Pairs(), b = pfm.Pairs();
        EXPECT_EQ(a, b);
    }
}

// fontforge as the independent writer: the fields both define, compared.
// Where the two differ, the row says which PFM field and why; every other
// field and code must agree exactly.
TEST_F(UrwFonts, AgreesWithFontForge) {
    ASSERT_EQ(fontforgeStatus_, 0) << "fontforge-nox is needed";
    // Width table entries (extent table, 16-bit widths by Windows code) that
    // may differ, and why.
    struct WidthRule {
        std::set<int> codes;
        bool piOnly;
        const char *why;
    } widthRules[] = {
        {{127, 129, 141, 142, 143, 144, 157, 158}, false,
         "codes without a character in the Windows ANSI set: fontforge writes 0, the converter "
         "gives them the bullet's width (the space's in a fixed-pitch font)"},
        {{128, 181}, false,
         "Euro and mu: the converter's glyph-name table has no Euro and names code 181 "
         "\"micro\", which these fonts call \"mu\"; those codes get the bullet's width"},
        {{94, 126, 136, 152}, false,
         "the converter's table puts the accents circumflex and tilde at 94 and 126 and has no "
         "name for 136 and 152 (bullet's width); fontforge puts asciicircum and asciitilde at 94 "
         "and 126 and the accents at 136 and 152"},
        {{175}, false,
         "the overbar code always takes the bullet's metrics in the converter; fontforge writes "
         "the glyph it encodes there (macron, or the dingbat of code 175)"},
        {{160, 173}, true,
         "pi fonts take their codes from the C field: fontforge writes the glyphs at 160 and 173, "
         "the converter gives 160 the space's width and 173 the hyphen-position glyph's (code 45)"},
    };
    // P052-Italic: fontforge writes 0 for underscore, bar and brokenbar,
    // which the AFM file gives widths (C 95 WX 500, C 124 WX 606, brokenbar
    // WX 606); the converter writes the AFM's widths.
    const std::set<int> p052Italic = {95, 124, 166};

    int comparedPairs = 0;
    for (const UrwFont &f : *fonts_) {
        SCOPED_TRACE(f.name);
        const Model m = MakeModel(f);
        PfmFields ours(rytest::ReadFile(Ours(f)));
        ASSERT_TRUE(rytest::FileExists(Theirs(f)));
        PfmFields ff(rytest::ReadFile(Theirs(f)));
        ASSERT_EQ(ff.version(), 0x100u);
        ASSERT_EQ(ff.fileSize(), ff.bytes.size());

        // Fields both define the same way.
        EXPECT_EQ(ours.type(), ff.type());
        EXPECT_EQ(ours.points(), ff.points());
        EXPECT_EQ(ours.vres(), ff.vres());
        EXPECT_EQ(ours.hres(), ff.hres());
        EXPECT_EQ(ours.italic(), ff.italic());
        EXPECT_EQ(ours.underline(), ff.underline());
        EXPECT_EQ(ours.strikeOut(), ff.strikeOut());
        EXPECT_EQ(ours.maxWidth(), ff.maxWidth());
        EXPECT_EQ(ours.firstChar(), ff.firstChar());
        EXPECT_EQ(ours.device(), ff.device());
        EXPECT_EQ(ours.face(), ff.face());
        EXPECT_EQ(ours.driver(), ff.driver());
        for (int i : {etm::kEtmSize, etm::kEtmPointSize, etm::kEtmOrientation, etm::kEtmMasterHeight,
                      etm::kEtmMinScale, etm::kEtmMaxScale, etm::kEtmMasterUnits, etm::kEtmUnderlineWidth,
                      etm::kEtmKernTracks}) {
            EXPECT_EQ(ours.Etm(i), ff.Etm(i)) << "extended metrics value " << i;
        }
        // Weight: both write 400 for Regular, Roman, Book and Italic and 700
        // for Bold.  The converter knows three classes (Light 300, Demi 700,
        // Medium 400); fontforge writes the finer ones (200, 600, 500).
        const std::string weight = converttest::AfmValue(f.afm, "Weight");
        const std::map<std::string, uint32_t> ffWeights = {{"Light", 200}, {"Demi", 600}, {"Medium", 500}};
        EXPECT_EQ(ff.weight(), ffWeights.count(weight) ? ffWeights.at(weight) : ours.weight()) << weight;
        // Character set: fontforge marks the pi fonts as symbol fonts (2);
        // the converter decides by the font name alone (Symbol..., ZapfDingbats),
        // which these URW names are not, so it writes 0.
        EXPECT_EQ(ff.charSet(), f.pi ? 2u : ours.charSet());
        // Last character: fontforge stops at the last code the pi fonts
        // encode (254); the converter always covers 32..255.
        EXPECT_EQ(ff.lastChar(), f.pi ? 254u : ours.lastChar());
        // Pitch and family: the pitch bit agrees; the family class comes from
        // the INF file in the converter (serif: roman 0x10, else swiss 0x20,
        // pi: decorative 0x50) and from the font's own classification in
        // fontforge (modern 0x30 for the typewriter face, roman for the pi
        // fonts and URW Gothic).
        EXPECT_EQ(ours.pitchAndFamily() & 1, ff.pitchAndFamily() & 1);
        // Extended metrics from the glyph boxes: cap height (top of "H"),
        // x-height (top of "x"), lower-case descent (bottom of "p") agree for
        // the text fonts; fontforge leaves them 0 in the pi fonts, and for
        // the chancery face (Z003) takes the AFM's CapHeight line (573)
        // rather than the H box (678) and its own lower-case ascent (678,
        // the converter's d box gives 677).
        if (!f.pi) {
            EXPECT_EQ(ours.Etm(etm::kEtmXHeight), ff.Etm(etm::kEtmXHeight));
            EXPECT_EQ(ours.Etm(etm::kEtmLowerDescent), ff.Etm(etm::kEtmLowerDescent));
            if (f.name.rfind("Z003", 0) != 0) {
                EXPECT_EQ(ours.Etm(etm::kEtmCapHeight), ff.Etm(etm::kEtmCapHeight));
                EXPECT_EQ(ours.Etm(etm::kEtmLowerAscent), ff.Etm(etm::kEtmLowerAscent));
            } else {
                EXPECT_EQ(ff.Etm(etm::kEtmCapHeight), 573);
                EXPECT_EQ(std::abs(ours.Etm(etm::kEtmLowerAscent) - ff.Etm(etm::kEtmLowerAscent)), 1);
            }
        } else {
            EXPECT_EQ(ff.Etm(etm::kEtmCapHeight), 0);
            EXPECT_EQ(ff.Etm(etm::kEtmXHeight), 0);
        }
        // Slant: the converter takes the AFM's ItalicAngle in tenths;
        // fontforge measures the outlines, so its angle may be a few tenths
        // steeper (-153 for the AFM's -15.0 in Nimbus Roman Bold Italic).
        EXPECT_LE(std::abs(ours.Etm(etm::kEtmSlant) - ff.Etm(etm::kEtmSlant)), 9);
        EXPECT_EQ(ours.Etm(etm::kEtmSlant) == 0, ff.Etm(etm::kEtmSlant) == 0);
        // Underline offset: the converter writes the AFM's UnderlinePosition
        // as it stands (negative below the baseline); fontforge writes the
        // distance below the baseline (positive).
        EXPECT_EQ(ours.Etm(etm::kEtmUnderlineOffset), -ff.Etm(etm::kEtmUnderlineOffset));
        // Not compared, each side following its own rule:
        //  ascent, internal leading, pixel height: the font box top and
        //    height in the converter; fontforge writes an ascent near the cap
        //    height and a pixel height of 1000;
        //  external leading (0 / 196), default character (117, the bullet
        //    after the first character / 0);
        //  average width: the mean of all 256 entries in the converter,
        //    fontforge's own average;
        //  superscript, subscript, their sizes, double underline and
        //    strike-out values: fixed values in the converter, scaled from
        //    the x-height and underline in fontforge;
        //  layout: fontforge writes the device name before the extended
        //    metrics; both point at their pieces through the offsets.

        // Widths.
        std::vector<int> ow = ours.Widths(), fw = ff.Widths();
        ASSERT_EQ(fw.size(), 256u);
        for (int c = 32; c <= static_cast<int>(ff.lastChar()); ++c) {
            if (ow[c] == fw[c]) continue;
            const WidthRule *rule = nullptr;
            for (const WidthRule &r : widthRules)
                if (r.codes.count(c) && (!r.piOnly || f.pi)) rule = &r;
            const bool quirk = f.name == "P052-Italic-cut" && p052Italic.count(c) && fw[c] == 0;
            EXPECT_TRUE(rule || quirk) << "code " << c << ": ours " << ow[c] << ", fontforge " << fw[c];
            if (rule == &widthRules[0]) {
                EXPECT_EQ(fw[c], 0) << c;
            }
        }

        // Kerning: fontforge keeps 512 pairs (in order of the first
        // character's code), the converter 1024 (in the AFM file's order);
        // every pair fontforge wrote that the converter also holds has the
        // same amount, and here the converter holds all of them.
        std::vector<PfmFields::Pair> op = ours.Pairs(), fp = ff.Pairs();
        EXPECT_EQ(ff.Etm(etm::kEtmKernPairs), static_cast<int>(fp.size()));
        EXPECT_EQ(fp.size(), m.pairs.empty() ? 0u : 512u);
        std::map<uint32_t, int> amounts;
        for (const auto &p : op) amounts[p.key] = p.amount;
        for (const auto &p : fp) {
            auto at = amounts.find(p.key);
            ASSERT_NE(at, amounts.end()) << "pair " << std::hex << p.key;
            EXPECT_EQ(at->second, p.amount) << "pair " << std::hex << p.key;
            ++comparedPairs;
        }
    }
    EXPECT_EQ(comparedPairs, 29 * 512);
}

// AFM -> PFM -> AFM keeps the metrics a PFM file holds.
TEST_F(UrwFonts, RoundTripThroughPfm) {
    for (const UrwFont &f : *fonts_) {
        SCOPED_TRACE(f.name);
        const std::string back = *dir_ / ("back/" + f.name + ".afm");
        ASSERT_EQ(RyFonConvert(Ours(f).c_str(), back.c_str(), nullptr, 0, 3), 0u);
        const Model m = MakeModel(f);
        Reference original = ParseReference(f.afm);
        Reference again = ParseReference(rytest::ReadFile(back));
        EXPECT_EQ(again.keys["FontName"], original.keys["FontName"]);
        EXPECT_EQ(again.keys["FamilyName"], original.keys["FamilyName"]);
        EXPECT_EQ(again.keys["Weight"], m.weight == 700 ? "Bold" : m.weight == 300 ? "Light" : "Medium");
        EXPECT_EQ(again.keys["IsFixedPitch"], m.proportional && m.average != m.maxWidth ? "false" : "true");
        EXPECT_EQ(again.keys["CapHeight"], std::to_string(m.top['H']));
        EXPECT_EQ(again.keys["XHeight"], std::to_string(m.top['x']));
        EXPECT_EQ(again.keys["Ascender"], std::to_string(m.top['d']));
        EXPECT_EQ(again.keys["Descender"], std::to_string(m.bottom['p']));
        std::istringstream box(again.keys["FontBBox"]);
        int llx, lly, urx, ury;
        box >> llx >> lly >> urx >> ury;
        EXPECT_EQ(urx, m.maxWidth + 10);
        EXPECT_EQ(ury, m.boxTop + 5);
        EXPECT_EQ(lly, -5 + m.bottom['p']);
        // The AFM writer counts the codes it keeps, and writes a line for
        // those with a width: the pi fonts have codes without a glyph
        // (width 0), counted but not written.
        if (f.pi) {
            EXPECT_LE(static_cast<long>(again.charLines.size()), again.declaredChars);
        } else {
            EXPECT_EQ(static_cast<long>(again.charLines.size()), again.declaredChars);
        }

        // Every glyph the reader's table knows comes back with its width
        // (pi fonts: by code, as their glyphs have no Windows names).
        int widths = 0;
        for (const auto &entry : again.glyphs) {
            const int code = ry::GlyphCodeFromName(entry.first.c_str());
            if (f.pi || code == 0 || code == 94 || code == 126) continue;  // 94, 126: asciicircum/tilde in the AFM writer
            if (!original.glyphs.count(entry.first)) continue;
            EXPECT_EQ(entry.second.width, m.proportional ? original.glyphs[entry.first].width : m.width[32]) << entry.first;
            ++widths;
        }
        if (!f.pi) {
            EXPECT_GT(widths, 180);
        }
        // Kerning: every pair written back between two known glyphs is a
        // pair of the original with its amount; none is lost but pairs
        // with an unknown side (code 0) and zero amounts.
        std::map<std::pair<std::string, std::string>, int> pairs;
        for (const afmtest::Kern &k : original.kerns) pairs.emplace(std::make_pair(k.first, k.second), k.amount);
        // Codes the AFM writer names otherwise than the fonts do (asciicircum,
        // asciitilde, bullet1, reqspace, syllable, overbar, mu) and code 0
        // (a glyph the reader's table lacks) are not looked up.
        const std::set<uint32_t> renamed = {0, 94, 126, 149, 160, 173, 175, 181};
        size_t known = 0;
        for (const auto &p : m.pairs)
            if (!renamed.count(p.key & 0xff) && !renamed.count(p.key >> 8) && p.amount != 0) ++known;
        size_t matched = 0;
        for (const afmtest::Kern &k : again.kerns) {
            auto at = pairs.find({k.first, k.second});
            if (at == pairs.end()) continue;
            EXPECT_EQ(k.amount, at->second) << k.first << " " << k.second;
            ++matched;
        }
        EXPECT_EQ(matched, known);
        if (!m.pairs.empty()) {
            EXPECT_EQ(static_cast<long>(again.kerns.size()), again.declaredPairs);
            EXPECT_GT(matched, 500u);
        } else {
            EXPECT_TRUE(again.kerns.empty());
        }
    }
}

}  // namespace
