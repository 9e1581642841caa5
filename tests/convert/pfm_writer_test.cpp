// The PFM writer on built records: the layout of both forms, every header,
// extension and extended text metrics field, the copyright setting, and the
// writes that fail without touching the target.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fonts/pfm.h"
#include "fonts/pfm_writer.h"
#include "pfm_fields.h"
#include "platform/platform.h"
#include "support/test_util.h"

namespace {

using converttest::PfmFields;
using ry::PfmForm;

// A record as the AFM reader leaves it for a Times-like font: distinct widths
// per code, the boxes the extended metrics take, no kerning pairs.
std::unique_ptr<ry::RyFontMetrics> Times() {
    auto m = std::make_unique<ry::RyFontMetrics>();
    // Zeroing the whole record gives the fields not set below a known value: no slant, no kerning
    // pairs, and a NUL after any shorter name. Later tests rely on this when they fill a name up
    // to its last byte.
    std::memset(m.get(), 0, sizeof *m);
    m->firstChar = 32;
    m->lastChar = 255;
    m->averageWidth = 401;
    m->maxWidth = 1000;
    m->pitchAndFamily = 0x10;
    m->underlinePosition = -100;
    m->underlineThickness = 50;
    m->proportional = 1;
    std::strcpy(m->fontName, "Times-Roman");
    std::strcpy(m->menuName, "Times");
    m->weight = 400;
    // The second value is the top and the fourth the bottom, so the box is 898 + 218 = 1116 units
    // high. The header tests expect that as the pixel height, with 1116 - 1000 = 116 as internal
    // leading.
    m->fontBox = {-168, 898, 1000, -218};
    // Each code gets its own width (296 at code 32, 965 at code 255), so a table shifted by even
    // one entry fails the comparison.
    for (int c = 0; c < 256; ++c) m->chars[c].width = 200 + 3 * c;
    // These four box edges feed the extended metrics: the tops of H, x and d, and the bottom of p
    // with its sign turned, so -217 is written as 217.
    m->chars['H'].top = 662;
    m->chars['x'].top = 450;
    m->chars['d'].top = 683;
    m->chars['p'].bottom = -217;
    return m;
}

// Fills the first n pairs with ascending keys, from 0x5641, and distinct amounts, from -80. The
// count is not checked here, so n must stay within kMaxKernPairs.
void AddPairs(ry::RyFontMetrics *m, int n) {
    for (int i = 0; i < n; ++i) m->kernPairs[i] = ry::RyKernPair{static_cast<uint16_t>(0x5641 + i), static_cast<int16_t>(-80 + i)};
    m->kernPairCount = n;
}

// Builds the image in memory and wraps it for reading by field, with the notice passed as an
// argument instead of taken from the setting. The status check is an EXPECT because gtest's ASSERT
// macros need a function returning void.
PfmFields Build(const ry::RyFontMetrics &m, PfmForm form, const std::string &copyright = "Test notice") {
    std::vector<uint8_t> image;
    EXPECT_EQ(ry::BuildPfmImage(m, form, copyright, &image), RY_OK);
    return PfmFields(std::string(image.begin(), image.end()));
}

// The pieces follow one another without gaps, so each offset is the previous one plus a size: 147
// + 52 bytes of metrics = 199, + 11 for "PostScript" and its NUL = 210, + 6 = 216, + 12 = 228, +
// 224 two-byte widths = 676.
TEST(PfmWriter, PostScriptFormLayout) {
    auto m = Times();
    PfmFields f = Build(*m, PfmForm::kPostScript);
    EXPECT_EQ(f.bytes.size(), 676u);
    EXPECT_EQ(f.fileSize(), 676u);
    EXPECT_EQ(f.extensionSize(), 30u);
    EXPECT_EQ(f.etmOffset(), 147u);
    EXPECT_EQ(f.deviceOffset(), 199u);
    EXPECT_EQ(f.faceOffset(), 210u);
    EXPECT_EQ(f.driverOffset(), 216u);
    EXPECT_EQ(f.extentOffset(), 228u);
    // With no pairs in the record there is no kerning table, and its offset stays zero.
    EXPECT_EQ(f.kernOffset(), 0u);
    EXPECT_EQ(f.originOffset(), 0u);
    EXPECT_EQ(f.trackOffset(), 0u);
    EXPECT_EQ(f.reserved(), 0u);
    EXPECT_EQ(f.device(), "PostScript");
    EXPECT_EQ(f.face(), "Times");
    EXPECT_EQ(f.driver(), "Times-Roman");
    std::vector<int> widths = f.Widths();
    for (int c = 32; c <= 255; ++c) EXPECT_EQ(widths[c], 200 + 3 * c) << c;
    // The library's own reader takes the file.
    ry::ByteView view(reinterpret_cast<const uint8_t *>(f.bytes.data()), f.bytes.size());
    EXPECT_TRUE(ry::PfmAccepted(view));
    EXPECT_EQ(ry::PfmFaceName(view), "Times");

    // The kerning table goes at the end, where the file stopped before: a two-byte count and ten
    // four-byte pairs, 676 + 2 + 40 = 718.
    AddPairs(m.get(), 10);
    PfmFields k = Build(*m, PfmForm::kPostScript);
    EXPECT_EQ(k.fileSize(), 718u);
    EXPECT_EQ(k.bytes.size(), 718u);
    EXPECT_EQ(k.kernOffset(), 676u);
    EXPECT_EQ(k.Etm(converttest::kEtmKernPairs), 10);
    auto pairs = k.Pairs();
    // An ASSERT, since the loop below indexes ten entries and would read past a shorter list.
    ASSERT_EQ(pairs.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pairs[i].key, 0x5641u + i);
        EXPECT_EQ(pairs[i].amount, -80 + i);
    }
    // The key keeps the first character in its low byte: A (0x41) then V.
    EXPECT_EQ(static_cast<uint8_t>(k.bytes[678]), 0x41);
    EXPECT_EQ(static_cast<uint8_t>(k.bytes[679]), 0x56);
}

// Both forms are built from one record, so the rows where the expected values differ (type,
// external leading, pixel width) show what depends on the form alone.
TEST(PfmWriter, HeaderFieldsOfBothForms) {
    auto m = Times();
    PfmFields ps = Build(*m, PfmForm::kPostScript);
    PfmFields psm = Build(*m, PfmForm::kPsm);
    // In a proportional PSM file the width table stands between the header and the extension: 117
    // + 225 * 2 = 567. The reader has to be told this before any field found through the extension
    // is read.
    psm.extension = 567;
    struct Row {
        const char *field;
        uint32_t ps, psm;
        uint32_t wantPs, wantPsm;
    } rows[] = {
        {"version", ps.version(), psm.version(), 0x0100, 0x0100},
        {"type", ps.type(), psm.type(), 0x0081, 0x8280},
        {"points", ps.points(), psm.points(), 10, 10},
        {"vres", ps.vres(), psm.vres(), 300, 300},
        {"hres", ps.hres(), psm.hres(), 300, 300},
        {"ascent", ps.ascent(), psm.ascent(), 898, 898},
        {"internal leading", ps.internalLeading(), psm.internalLeading(), 116, 116},
        {"external leading", ps.externalLeading(), psm.externalLeading(), 0, 196},
        {"italic", ps.italic(), psm.italic(), 0, 0},
        {"underline", ps.underline(), psm.underline(), 0, 0},
        {"strike-out", ps.strikeOut(), psm.strikeOut(), 0, 0},
        {"weight", ps.weight(), psm.weight(), 400, 400},
        {"char set", ps.charSet(), psm.charSet(), 0, 0},
        {"pixel width", ps.pixelWidth(), psm.pixelWidth(), 1000, 0},
        {"pixel height", ps.pixelHeight(), psm.pixelHeight(), 1116, 1116},
        {"pitch and family", ps.pitchAndFamily(), psm.pitchAndFamily(), 0x11, 0x11},
        {"average width", ps.averageWidth(), psm.averageWidth(), 401, 401},
        {"max width", ps.maxWidth(), psm.maxWidth(), 1000, 1000},
        {"first char", ps.firstChar(), psm.firstChar(), 32, 32},
        {"last char", ps.lastChar(), psm.lastChar(), 255, 255},
        {"default char", ps.defaultChar(), psm.defaultChar(), 117, 117},
        {"break char", ps.breakChar(), psm.breakChar(), 0, 0},
        {"width bytes", ps.widthBytes(), psm.widthBytes(), 0, 0},
        {"bits pointer", ps.bitsPointer(), psm.bitsPointer(), 0, 0},
        {"bits offset", ps.bitsOffset(), psm.bitsOffset(), 0, 0},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.ps, r.wantPs) << r.field;
        EXPECT_EQ(r.psm, r.wantPsm) << r.field;
    }
}

// Internal leading is the box height above 1000 units and never below zero: 1075 + 299 = 1374
// gives 374, while 900 gives 0. A slant of either sign sets italic to 1, and the proportional flag
// is added to the family as the low bit, 0x20 becoming 0x21.
TEST(PfmWriter, MetricsTakenFromTheRecord) {
    struct Case {
        int32_t top, bottom, italicAngle, family, proportional;
        uint32_t ascent, height, leading, italic, pitchAndFamily;
    } cases[] = {
        {900, -200, 0, 0x20, 1, 900, 1100, 100, 0, 0x21},
        {700, -200, 0, 0x20, 0, 700, 900, 0, 0, 0x20},
        {1000, 0, -120, 0x10, 1, 1000, 1000, 0, 1, 0x11},
        {1075, -299, 125, 0x50, 0, 1075, 1374, 374, 1, 0x50},
        {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x01},  // no INF file: no family class
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.italicAngle);
        auto m = Times();
        m->fontBox.top = c.top;
        m->fontBox.bottom = c.bottom;
        m->italicAngle = c.italicAngle;
        m->pitchAndFamily = c.family;
        m->proportional = c.proportional;
        for (PfmForm form : {PfmForm::kPostScript, PfmForm::kPsm}) {
            PfmFields f = Build(*m, form);
            EXPECT_EQ(f.ascent(), c.ascent);
            EXPECT_EQ(f.pixelHeight(), c.height);
            EXPECT_EQ(f.internalLeading(), c.leading);
            EXPECT_EQ(f.italic(), c.italic);
            EXPECT_EQ(f.pitchAndFamily(), c.pitchAndFamily);
            // The extension moves to 567 only when a width table precedes it; a fixed-pitch PSM
            // file keeps it at 117, right after the header.
            if (form == PfmForm::kPsm) f.extension = c.proportional ? 567 : 117;
            // The header reduces the angle to a flag, but the extended metrics keep its value and
            // sign.
            EXPECT_EQ(f.Etm(converttest::kEtmSlant), c.italicAngle);
        }
    }
}

TEST(PfmWriter, ExtendedTextMetrics) {
    auto m = Times();
    // Odd values: the halvings truncate toward zero.
    m->underlinePosition = -151;
    m->underlineThickness = 51;
    m->italicAngle = -97;
    AddPairs(m.get(), 3);
    // Values 16 to 21 come from the underline: position -151 and thickness 51 are written as they
    // stand, then -151 / 2 = -75, the full -151 again, and 51 / 2 = 25 twice. Rounding down would
    // give -76 instead. Value 24 is the number of pairs added above.
    const int want[26] = {52,   240, 0,   1000, 3,  1000, 1000, 662, 450, 683, 217, -97,  -500,
                          250,  500, 500, -151, 51, -75,  -151, 25,  25,  500, 100, 3,    0};
    for (PfmForm form : {PfmForm::kPostScript, PfmForm::kPsm}) {
        PfmFields f = Build(*m, form);
        if (form == PfmForm::kPsm) f.extension = 567;
        for (int i = 0; i < 26; ++i) EXPECT_EQ(f.Etm(i), want[i]) << "value " << i;
    }
}

// Unlike the PostScript form, names here have fields of fixed size, so the offsets do not depend
// on their length: 567 + 30 = 597 for the device, + 20 = 617 for the face, + 32 = 649 for the
// metrics, + 52 = 701 for the pixel widths.
TEST(PfmWriter, PsmFormLayoutProportional) {
    auto m = Times();
    m->chars[32].width = 250;
    m->chars[33].width = 1000;
    m->chars[34].width = 333;
    m->chars[35].width = 9;
    std::strcpy(m->fontName, "Times-Roman");
    AddPairs(m.get(), 2);
    PfmFields f = Build(*m, PfmForm::kPsm);
    f.extension = 567;
    EXPECT_EQ(f.extensionSize(), 30u);
    EXPECT_EQ(f.extentOffset(), 117u);
    // 225 entries: the widths of 32..255 and a closing zero.
    for (int c = 32; c <= 255; ++c) EXPECT_EQ(f.u16(117 + 2 * (c - 32)), static_cast<uint32_t>(m->chars[c].width)) << c;
    // The closing zero fills bytes 565 and 566, which brings the extension to 567.
    EXPECT_EQ(f.u16(117 + 448), 0u);
    EXPECT_EQ(f.deviceOffset(), 597u);
    EXPECT_EQ(f.Raw(597, 20), std::string("Avo LaserPrinter\0\0\0\0", 20));
    EXPECT_EQ(f.faceOffset(), 617u);
    EXPECT_EQ(f.Raw(617, 32), "Times" + std::string(27, '\0'));
    EXPECT_EQ(f.etmOffset(), 649u);
    // Pixel widths at 10 points and 300 dpi, right after the metrics, with
    // no offset pointing at them.
    const uint32_t pixels[] = {10, 41, 13, 0};
    // Each entry takes four bytes and is truncated twice: 333 * 416 / 1000 = 138, then / 10 = 13.
    // Width 9 gives 3 and then 0, so a narrow glyph may have no pixels at all.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.u32(701 + 4 * i), pixels[i]) << i;
    // The last entry, for code 255: 965 * 416 / 1000 = 401, then 40.
    EXPECT_EQ(f.u32(701 + 4 * 223), static_cast<uint32_t>((200 + 3 * 255) * 416 / 1000 / 10));
    EXPECT_EQ(f.driverOffset(), 701u + 896);
    // The name is padded to 32 bytes; after the zero byte, 0x20 and 0xff are the first and last
    // codes, 32 and 255.
    EXPECT_EQ(f.Raw(1597, 37), "Times-Roman" + std::string(21, '\0') + std::string("\0\x20\xff\x03\x33", 5));
    EXPECT_EQ(f.kernOffset(), 1597u + 37);
    EXPECT_EQ(f.fileSize(), 1634u + 2 + 8);
    EXPECT_EQ(f.bytes.size(), f.fileSize());
    EXPECT_EQ(f.Pairs().size(), 2u);
    EXPECT_EQ(f.Etm(converttest::kEtmKernPairs), 2);
}

// Without the 450-byte width table and the 896 bytes of pixel widths, the 1634 bytes that precede
// the kerning table in the proportional layout shrink to 288. The pixel width field, zero in a
// proportional PSM file, now holds the record's maximum width.
TEST(PfmWriter, PsmFormFixedPitchHasNoWidthTables) {
    auto m = Times();
    m->proportional = 0;
    PfmFields f = Build(*m, PfmForm::kPsm);
    EXPECT_EQ(f.extentOffset(), 0u);
    EXPECT_EQ(f.pixelWidth(), 1000u);
    EXPECT_EQ(f.deviceOffset(), 147u);
    EXPECT_EQ(f.faceOffset(), 167u);
    EXPECT_EQ(f.etmOffset(), 199u);
    EXPECT_EQ(f.driverOffset(), 251u);
    EXPECT_EQ(f.fileSize(), 288u);
    EXPECT_EQ(f.bytes.size(), 288u);
    EXPECT_EQ(f.pitchAndFamily(), 0x10u);
}

TEST(PfmWriter, NameFieldsCutOrNulTerminated) {
    auto m = Times();
    const std::string face(32, 'F'), font(40, 'N');
    std::strcpy(m->menuName, face.c_str());
    std::strcpy(m->fontName, font.c_str());
    PfmFields psm = Build(*m, PfmForm::kPsm);
    // A 32-character face name fills its field without a NUL; the font name
    // is cut at 32 bytes, followed by the zero byte and the range.
    EXPECT_EQ(psm.Raw(617, 32), face);
    // 0x34 is 52, the size that opens the extended metrics, so the full face field has not pushed
    // them along.
    EXPECT_EQ(psm.Raw(649, 2), std::string("\x34\x00", 2));  // the metrics follow at once
    EXPECT_EQ(psm.Raw(1597, 33), std::string(32, 'N') + std::string(1, '\0'));
    // The PostScript form keeps whole names (79 characters at most in the
    // record), each with its NUL.
    const std::string longest(79, 'L');
    // The face keeps its 32 characters from above, while the 79-character name and its NUL take 80
    // bytes, which is where the width table must begin.
    std::strcpy(m->fontName, longest.c_str());
    PfmFields ps = Build(*m, PfmForm::kPostScript);
    EXPECT_EQ(ps.face(), face);
    EXPECT_EQ(ps.driver(), longest);
    EXPECT_EQ(ps.extentOffset(), ps.driverOffset() + 80);
    // A record name without its NUL ends at the field's end.
    std::memset(m->fontName, 'X', sizeof m->fontName);
    PfmFields full = Build(*m, PfmForm::kPostScript);
    EXPECT_EQ(full.driver(), std::string(80, 'X'));
}

// WritePfm takes no notice argument and uses the one last set through RyGenSetCopyright, so these
// cases go through a real file. The field is always 60 bytes: a 25-character notice is followed by
// 35 zero bytes, and one of 60 fills it with no NUL.
TEST(PfmWriter, CopyrightFieldFromTheSetting) {
    auto m = Times();
    rytest::TempDir dir;
    const std::string path = dir / "t.pfm";
    struct Case {
        std::string notice;
        std::string field;
    } cases[] = {
        {"Copyright 2026 Test Fonts", "Copyright 2026 Test Fonts" + std::string(35, '\0')},
        {std::string(60, 'c'), std::string(60, 'c')},
        {"", std::string(60, '\0')},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(RyGenSetCopyright(c.notice.c_str()), 0u);
        ASSERT_EQ(ry::WritePfm(*m, path, PfmForm::kPostScript), RY_OK);
        PfmFields f(rytest::ReadFile(path));
        EXPECT_EQ(f.copyright(), c.field);
        EXPECT_EQ(f.type(), 0x81u) << "the field ends where the type begins";
    }
    // A notice the setting refuses leaves the last one.
    EXPECT_EQ(RyGenSetCopyright(std::string(61, 'x').c_str()), 1u);
    EXPECT_EQ(RyGenSetCopyright("bad\nline"), 1u);
    ASSERT_EQ(ry::WritePfm(*m, path, PfmForm::kPsm), RY_OK);
    // The file still carries the notice of the loop's last case, so the order of the cases matters
    // here.
    EXPECT_EQ(PfmFields(rytest::ReadFile(path)).copyright(), std::string(60, '\0'));
    // The setting outlives the calls that use it, so a notice is put back for whatever writes a
    // file later in the same process.
    ASSERT_EQ(RyGenSetCopyright("Copyright (c) the RyApi developers"), 0u);
}

// Each bad value is put right before the next is tried, so every refusal has a single cause.
TEST(PfmWriter, RecordsOutsideTheFormAreRefused) {
    auto m = Times();
    std::vector<uint8_t> image;
    m->lastChar = 256;
    EXPECT_EQ(ry::BuildPfmImage(*m, PfmForm::kPostScript, "", &image), RY_E_ARGUMENT);
    m->lastChar = 255;
    m->firstChar = -1;
    EXPECT_EQ(ry::BuildPfmImage(*m, PfmForm::kPsm, "", &image), RY_E_ARGUMENT);
    m->firstChar = 32;
    // Only the count is raised; AddPairs would have stored that many pairs in the array.
    m->kernPairCount = ry::kMaxKernPairs + 1;
    EXPECT_EQ(ry::BuildPfmImage(*m, PfmForm::kPostScript, "", &image), RY_E_ARGUMENT);
    // The largest record fits the image.
    AddPairs(m.get(), ry::kMaxKernPairs);
    // One byte less than the array leaves the final NUL in place, giving the longest properly
    // ended names.
    std::memset(m->fontName, 'N', sizeof m->fontName - 1);
    std::memset(m->menuName, 'M', sizeof m->menuName - 1);
    for (PfmForm form : {PfmForm::kPostScript, PfmForm::kPsm}) {
        ASSERT_EQ(ry::BuildPfmImage(*m, form, std::string(60, 'c'), &image), RY_OK);
        EXPECT_LE(image.size(), ry::kMaxPfmImage);
    }
}

// A write that fails anywhere leaves the old file whole and no temporary
// file behind; only a file written whole is renamed over the target.
TEST(PfmWriter, FailedWritesKeepTheOldTarget) {
    auto m = Times();
    rytest::TempDir dir;
    const std::string target = dir / "times.pfm";
    rytest::WriteFile(target, "old contents");
    for (ry::os::FaultPoint point : {ry::os::FaultPoint::Write, ry::os::FaultPoint::Flush,
                                     ry::os::FaultPoint::Close, ry::os::FaultPoint::Rename}) {
        SCOPED_TRACE(static_cast<int>(point));
        // The hook makes a step fail by returning true. It looks for the target's name anywhere in
        // the path, so a temporary file whose name contains it is hit as well, and other files are
        // left alone.
        ry::os::SetFaultHook([point](ry::os::FaultPoint p, const std::string &path) {
            return p == point && path.find("times.pfm") != std::string::npos;
        });
        EXPECT_EQ(ry::WritePfm(*m, target, PfmForm::kPostScript), RY_E_WRITE);
        // Removed before the checks, so that reading the target and listing the directory run
        // without injected faults.
        ry::os::SetFaultHook(nullptr);
        EXPECT_EQ(rytest::ReadFile(target), "old contents");
        EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"times.pfm"});
    }
    // The same call succeeds once the hook is gone, and the new size shows that the old contents
    // were replaced.
    ASSERT_EQ(ry::WritePfm(*m, target, PfmForm::kPostScript), RY_OK);
    EXPECT_EQ(rytest::ReadFile(target).size(), 676u);

    // Files that cannot be created.
    EXPECT_EQ(ry::WritePfm(*m, dir / "missing/times.pfm", PfmForm::kPostScript), RY_E_OPEN);
    // A directory already holding the target's name counts as a failure to open, not to write.
    ASSERT_EQ(rytest::Shell("mkdir '" + dir.path() + "/sub.pfm'"), 0);
    EXPECT_EQ(ry::WritePfm(*m, dir / "sub.pfm", PfmForm::kPostScript), RY_E_OPEN);
    // A full device: the final flush fails.
    if (rytest::FileExists("/dev/full")) {
        EXPECT_EQ(ry::WritePfm(*m, "/dev/full", PfmForm::kPsm), RY_E_WRITE);
    }
}

}  // namespace
