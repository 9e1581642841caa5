// PFM acceptance and the AFM text written from PFM files, on built fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <sstream>

#include "fonts/pfm.h"
#include "pfm_builder.h"
#include "platform/platform.h"
#include "support/test_util.h"

namespace {

using pfmtest::PfmBuilder;
using pfmtest::SampleFont;

std::string Afm(const std::string &pfm, uint32_t *rc = nullptr) {
    std::string out;
    uint32_t r = ry::PfmToAfmText(
        ry::ByteView(reinterpret_cast<const uint8_t *>(pfm.data()), pfm.size()), &out);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0u);
    return out;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The character lines of an AFM text, in order.
std::vector<std::string> CharLines(const std::string &afm) {
    std::vector<std::string> out;
    for (const std::string &l : Lines(afm))
        if (l.rfind("C ", 0) == 0) out.push_back(l);
    return out;
}

bool Has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool Accepted(const std::string &pfm, uint64_t length) {
    return ry::PfmAccepted(ry::ByteView(reinterpret_cast<const uint8_t *>(pfm.data()), pfm.size()),
                           length);
}

// ReadPfm gives the facts of the bytes as they stand; WriteAfmText writes
// from facts alone (texts with line ends made single lines there).
TEST(PfmFacts, ReadThenWrite) {
    PfmBuilder b = SampleFont();
    b.withKern = true;
    b.kerns = {{'V' * 256 + 'A', -80}, {'B' * 256 + 'A', 0}};
    b.charSet = 2;
    const std::string pfm = b.Build();
    ry::PfmFacts f;
    ASSERT_EQ(ry::ReadPfm(ry::ByteView(reinterpret_cast<const uint8_t *>(pfm.data()), pfm.size()),
                          pfm.size(), &f),
              RY_OK);
    EXPECT_EQ(f.copyright, "Test fonts");
    EXPECT_EQ(f.ascent, 898);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.charSet, 2);
    EXPECT_EQ(f.pitchAndFamily, 0x11);
    EXPECT_EQ(f.averageWidth, 400);
    EXPECT_EQ(f.maxWidth, 1000);
    EXPECT_EQ(f.firstChar, 32);
    EXPECT_EQ(f.lastChar, 255);
    EXPECT_TRUE(f.hasFaceName);
    EXPECT_EQ(f.faceName, "Times");
    EXPECT_EQ(f.fontName, "Times-Roman");
    EXPECT_EQ(f.capHeight, 662);
    EXPECT_EQ(f.lowerDescent, 217);
    EXPECT_EQ(f.width[31], 0u);
    EXPECT_EQ(f.width[65], 365u);
    EXPECT_EQ(f.width[255], 555u);
    EXPECT_TRUE(f.hasKernTable);
    ASSERT_EQ(f.kernPairs.size(), 2u) << "pairs of amount 0 are facts too";
    EXPECT_EQ(f.kernPairs[0].first, 'A');
    EXPECT_EQ(f.kernPairs[0].second, 'V');
    EXPECT_EQ(f.kernPairs[0].amount, -80);

    std::string fromFacts;
    ry::WriteAfmText(f, &fromFacts);
    EXPECT_EQ(fromFacts, Afm(pfm));
    const std::vector<std::string> lines = Lines(fromFacts);
    EXPECT_TRUE(Has(lines, "StartKernPairs 1"));
    EXPECT_TRUE(Has(lines, "KPX A V -80"));

    // Facts made by hand: a text with a line end stays on its line.
    ry::PfmFacts hand;
    hand.copyright = "one\nStartKernData";
    hand.fontName = "Hand-Made";
    hand.firstChar = hand.lastChar = 65;
    hand.width[65] = 500;
    hand.charSet = 2;
    std::string text;
    ry::WriteAfmText(hand, &text);
    EXPECT_TRUE(Has(Lines(text), "Comment one StartKernData"));
    EXPECT_TRUE(Has(Lines(text), "FullName Hand Made"));
    EXPECT_TRUE(Has(Lines(text), "C  65 ; WX  500 ;")) << text;
    EXPECT_EQ(text.find("\nStartKernData"), std::string::npos);
}

TEST(PfmAccept, BothBranchesAndTheirLimits) {
    PfmBuilder b = SampleFont();
    std::string good = b.Build();
    ASSERT_GE(good.size(), 256u);
    EXPECT_TRUE(Accepted(good, good.size()));
    EXPECT_FALSE(Accepted(good, good.size() + 1));  // size field disagrees

    struct Case {
        uint32_t faceOffset;
        bool accepted;
    } faces[] = {{34, false}, {35, true}, {2047, true}, {2048, false}, {0, false}};
    for (const Case &c : faces) {
        std::string f = good;
        PfmBuilder::Put32(&f, 105, c.faceOffset);
        EXPECT_EQ(Accepted(f, f.size()), c.accepted) << c.faceOffset;
    }

    // Second branch: the file is 32 bytes longer than its size field says
    // and the word at 117 is 0; the face offset is then not limited.
    std::string padded = good + std::string(32, '\0');
    PfmBuilder::Put16(&padded, 117, 0);
    PfmBuilder::Put32(&padded, 105, 5000);
    EXPECT_TRUE(Accepted(padded, padded.size()));
    PfmBuilder::Put16(&padded, 117, 30);
    EXPECT_FALSE(Accepted(padded, padded.size()));

    // Too short, whatever the header says.
    std::string tiny = good.substr(0, 255);
    PfmBuilder::Put32(&tiny, 2, 255);
    EXPECT_FALSE(Accepted(tiny, tiny.size()));
    EXPECT_FALSE(ry::PfmAccepted(ry::ByteView()));
}

TEST(PfmToAfm, HeaderOfAProportionalAnsiFont) {
    PfmBuilder b = SampleFont();
    std::string afm = Afm(b.Build());
    const std::string expected =
        "StartFontMetrics 2.0\n"
        "Comment Test fonts\n"
        "FontName Times-Roman\n"
        "EncodingScheme AdobeStandardEncoding\n"
        "FullName Times Roman\n"
        "FamilyName Times\n"
        "Weight Medium\n"
        "IsFixedPitch false\n"
        "FontBBox -100 -222 1010 903\n"
        "CapHeight 662\n"
        "XHeight 450\n"
        "Descender -217\n"
        "Ascender 683\n"
        "StartCharMetrics ";
    EXPECT_EQ(afm.substr(0, expected.size()), expected);
    EXPECT_NE(afm.find("\nEndCharMetrics\nEndFontMetrics\n"), std::string::npos);
    EXPECT_EQ(afm.find("StartKernData"), std::string::npos);  // no kerning table
}

TEST(PfmToAfm, WeightNames) {
    struct Case {
        uint16_t weight;
        const char *name;
    } cases[] = {{0, "Medium"}, {1, "Light"},  {324, "Light"}, {325, "Medium"},
                 {475, "Medium"}, {476, "Bold"}, {700, "Bold"}};
    for (const Case &c : cases) {
        PfmBuilder b = SampleFont();
        b.weight = c.weight;
        EXPECT_TRUE(Has(Lines(Afm(b.Build())), std::string("Weight ") + c.name)) << c.weight;
    }
}

TEST(PfmToAfm, FixedPitchFromPitchBitOrEqualWidths) {
    PfmBuilder b = SampleFont();
    b.averageWidth = b.maxWidth = 600;  // pitch bit set, but widths equal
    auto lines = Lines(Afm(b.Build()));
    EXPECT_TRUE(Has(lines, "IsFixedPitch true"));
    EXPECT_TRUE(Has(lines, "FontBBox -20 -222 610 903"));

    PfmBuilder c = SampleFont();
    c.pitchAndFamily = 0x30;  // pitch bit clear
    lines = Lines(Afm(c.Build()));
    EXPECT_TRUE(Has(lines, "IsFixedPitch true"));
}

TEST(PfmToAfm, StandardCodesNamesAndDroppedCodes) {
    PfmBuilder b = SampleFont();
    b.widths[138] = b.widths[32];  // class 2 (kept unless as wide as the space)
    std::string afm = Afm(b.Build());
    auto chars = CharLines(afm);
    // quoteleft has standard code 96; quoteright has none but is always kept.
    EXPECT_TRUE(Has(chars, "C  96 ; WX  445 ; N quoteleft ;"));
    EXPECT_TRUE(Has(chars, "C  -1 ; WX  446 ; N quoteright ;"));
    EXPECT_TRUE(Has(chars, "C  169 ; WX  339 ; N quotesingle ;"));
    // 94 and 136 share standard code 94: the later code wins it, the earlier
    // one follows with -1.
    EXPECT_TRUE(Has(chars, "C  94 ; WX  436 ; N asciicircum ;"));
    EXPECT_TRUE(Has(chars, "C  -1 ; WX  394 ; N asciicircum ;"));
    EXPECT_TRUE(Has(chars, "C  -1 ; WX  449 ; N bullet1 ;"));
    EXPECT_TRUE(Has(chars, "C  -1 ; WX  460 ; N reqspace ;"));
    // Class 0 codes without a standard code are dropped, and so is a class 2
    // code as wide as the space.
    for (const std::string &l : chars) {
        EXPECT_EQ(l.find("W81"), std::string::npos) << l;
        EXPECT_EQ(l.find("W8d"), std::string::npos) << l;
        EXPECT_EQ(l.find("Scaron"), std::string::npos) << l;
    }
    // Standard-coded lines come first, by standard code, then the -1 lines.
    size_t firstMinus = 0;
    while (firstMinus < chars.size() && chars[firstMinus].rfind("C  -1", 0) != 0) ++firstMinus;
    int previous = -1;
    for (size_t i = 0; i < firstMinus; ++i) {
        int code = std::atoi(chars[i].c_str() + 2);
        EXPECT_GT(code, previous);
        previous = code;
    }
    for (size_t i = firstMinus; i < chars.size(); ++i) EXPECT_EQ(chars[i].rfind("C  -1", 0), 0u);
    // The declared count: 224 codes, less the dropped ones (128, 129, 131,
    // 141 to 144, 157, 158 of class 0, and 138), which the lines match.
    EXPECT_NE(afm.find("StartCharMetrics 214\n"), std::string::npos);
    EXPECT_EQ(chars.size(), 214u);
}

TEST(PfmToAfm, FontSpecificListsOwnCodesWithoutNames) {
    PfmBuilder b = SampleFont();
    b.charSet = 2;
    b.fontName = "Symbol";
    b.widths[100] = 0;  // not written, still counted
    std::string afm = Afm(b.Build());
    EXPECT_NE(afm.find("EncodingScheme FontSpecific\n"), std::string::npos);
    EXPECT_NE(afm.find("StartCharMetrics 224\n"), std::string::npos);
    auto chars = CharLines(afm);
    EXPECT_EQ(chars.size(), 223u);
    EXPECT_EQ(chars.front(), "C  32 ; WX  332 ;");
    EXPECT_EQ(chars.back(), "C  255 ; WX  555 ;");
}

TEST(PfmToAfm, KerningPairsWithoutZeroAmounts) {
    PfmBuilder b = SampleFont();
    b.withKern = true;
    b.kerns = {{'V' * 256 + 'A', -80}, {'T' * 256 + 'A', 0}, {146 * 256 + 146, -40},
               {'o' * 256 + 'T', 12}};
    auto lines = Lines(Afm(b.Build()));
    auto at = std::find(lines.begin(), lines.end(), "StartKernData");
    ASSERT_NE(at, lines.end());
    std::vector<std::string> section(at, lines.end());
    std::vector<std::string> expected = {"StartKernData",   "StartKernPairs 3",
                                         "KPX A V -80",     "KPX quoteright quoteright -40",
                                         "KPX T o 12",      "EndKernPairs",
                                         "EndKernData",     "EndFontMetrics"};
    EXPECT_EQ(section, expected);
}

TEST(PfmToAfm, CopyrightFieldIsSixtyBytes) {
    PfmBuilder b = SampleFont();
    b.copyright = std::string(60, 'c');  // fills the field: no NUL
    std::string pfm = b.Build();
    // The bytes after the field (type 0x0081) must not join the notice.
    auto lines = Lines(Afm(pfm));
    EXPECT_EQ(lines[1], "Comment " + std::string(60, 'c'));

    b.copyright = "Line one\nFontName Evil\rX";
    lines = Lines(Afm(b.Build()));
    EXPECT_EQ(lines[1], "Comment Line one FontName Evil X");
    EXPECT_EQ(lines[2], "FontName Times-Roman");
}

TEST(PfmToAfm, NoFaceNameNoFamilyLine) {
    PfmBuilder b = SampleFont();
    b.withFace = false;
    std::string pfm = b.Build() + std::string(32, '\0');  // second acceptance branch
    PfmBuilder::Put16(&pfm, 117, 0);
    std::string afm = Afm(pfm);
    EXPECT_EQ(afm.find("FamilyName"), std::string::npos);
    EXPECT_NE(afm.find("FullName Times Roman\nWeight Medium\n"), std::string::npos);
}

TEST(PfmToAfm, NoExtentTableMeansAverageWidthEverywhere) {
    PfmBuilder b = SampleFont();
    b.withExtent = false;
    b.averageWidth = b.maxWidth = 600;
    auto chars = CharLines(Afm(b.Build()));
    ASSERT_FALSE(chars.empty());
    for (const std::string &l : chars) EXPECT_NE(l.find("WX  600 ;"), std::string::npos) << l;
}

// Offsets and counts that point past the bytes of the file give 27.
TEST(PfmToAfm, PiecesOutsideTheFileAreRefused) {
    struct Case {
        const char *what;
        size_t field;  // 32-bit offset field to overwrite, or 0
        uint32_t value;
    } cases[] = {
        {"extended metrics past the end", 119, 0xfffffff0u},
        {"extended metrics cut", 119, 0},  // set below to size - 10
        {"extent table past the end", 123, 100000},
        {"driver information past the end", 139, 0x7fffffffu},
        {"pair-kerning table past the end", 131, 4000000000u},
    };
    for (const Case &c : cases) {
        PfmBuilder b = SampleFont();
        std::string pfm = b.Build();
        uint32_t value = c.value ? c.value : static_cast<uint32_t>(pfm.size() - 10);
        PfmBuilder::Put32(&pfm, c.field, value);
        uint32_t rc = 0;
        std::string out = Afm(pfm, &rc);
        EXPECT_EQ(rc, 27u) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }

    // A kerning count far larger than the table.
    PfmBuilder k = SampleFont();
    k.withKern = true;
    k.kerns = {{'V' * 256 + 'A', -80}};
    std::string pfm = k.Build();
    PfmBuilder::Put16(&pfm, k.kernOffset, 60000);
    uint32_t rc = 0;
    Afm(pfm, &rc);
    EXPECT_EQ(rc, 27u);

    // An extent table that starts inside but runs past the end.
    PfmBuilder e = SampleFont();
    pfm = e.Build();
    PfmBuilder::Put32(&pfm, 123, static_cast<uint32_t>(pfm.size() - 100));
    Afm(pfm, &rc);
    EXPECT_EQ(rc, 27u);

    // Last character below the first.
    PfmBuilder r = SampleFont();
    pfm = r.Build();
    pfm[95] = static_cast<char>(200);
    pfm[96] = static_cast<char>(100);
    Afm(pfm, &rc);
    EXPECT_EQ(rc, 27u);

    // A face name in the second branch whose offset lies past the end.
    PfmBuilder f = SampleFont();
    pfm = f.Build() + std::string(32, '\0');
    PfmBuilder::Put16(&pfm, 117, 0);
    PfmBuilder::Put32(&pfm, 105, 1u << 30);
    Afm(pfm, &rc);
    EXPECT_EQ(rc, 27u);
    EXPECT_EQ(ry::PfmFaceName(ry::ByteView(reinterpret_cast<const uint8_t *>(pfm.data()),
                                           pfm.size())),
              "");
}

TEST(PfmToAfm, NamesRunningToTheEndOfTheFileStopThere) {
    PfmBuilder b = SampleFont();
    b.withExtent = false;
    b.fontName = std::string(100, 'N');
    std::string pfm = b.Build();
    // Cut the file right after the font name's characters, before its NUL.
    pfm.resize(b.driverOffset + b.fontName.size());
    ASSERT_GE(pfm.size(), 256u);
    PfmBuilder::Put32(&pfm, 2, static_cast<uint32_t>(pfm.size()));
    std::string afm = Afm(pfm);
    EXPECT_NE(afm.find("FontName " + b.fontName + "\n"), std::string::npos);
}

TEST(PfmFile, ConvertWritesCrLfTextBesideTheSource) {
    rytest::TempDir dir;
    PfmBuilder b = SampleFont();
    b.withKern = true;
    b.kerns = {{'V' * 256 + 'A', -80}};
    rytest::WriteFile(dir / "times.pfm", b.Build());
    ASSERT_EQ(ry::ConvertPfmToAfm(dir / "times.pfm", ""), 0u);
    std::string disk = rytest::ReadFile(dir / "times.AFM");
    ASSERT_FALSE(disk.empty());
    // Every line ends in CR LF and the text is the one built in memory.
    std::string expected = Afm(b.Build());
    std::string crlf;
    for (char c : expected) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(disk, crlf);

    ASSERT_EQ(ry::ConvertPfmToAfm(dir / "times.pfm", dir / "other.afm"), 0u);
    EXPECT_EQ(rytest::ReadFile(dir / "other.afm"), crlf);

    std::string face;
    EXPECT_EQ(ry::ReadPfmFaceName(dir / "TIMES.PFM", &face), 0u);  // any letter case
    EXPECT_EQ(face, "Times");
}

TEST(PfmFile, ConvertFailures) {
    rytest::TempDir dir;
    EXPECT_EQ(ry::ConvertPfmToAfm(dir / "missing.pfm", dir / "out.afm"), 27u);
    EXPECT_FALSE(rytest::FileExists(dir / "out.afm"));

    rytest::WriteFile(dir / "short.pfm", std::string(255, '\0'));
    EXPECT_EQ(ry::ConvertPfmToAfm(dir / "short.pfm", dir / "out.afm"), 27u);
    rytest::WriteFile(dir / "text.pfm", std::string(4000, 'a'));
    EXPECT_EQ(ry::ConvertPfmToAfm(dir / "text.pfm", dir / "out.afm"), 27u);
    EXPECT_FALSE(rytest::FileExists(dir / "out.afm"));

    rytest::WriteFile(dir / "good.pfm", SampleFont().Build());
    EXPECT_EQ(ry::ConvertPfmToAfm(dir / "good.pfm", dir / "no/such/dir/out.afm"), 3u);

    std::string face = "old";
    EXPECT_EQ(ry::ReadPfmFaceName(dir / "text.pfm", &face), 27u);
    EXPECT_EQ(face, "");
}

// Only a regular file is read as a PFM file: opening a FIFO would wait for a
// writer, a device could give bytes without end.
TEST(PfmFile, SourceThatIsNoRegularFile) {
    rytest::TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir / "sub.pfm"));
    EXPECT_EQ(ry::ConvertPfmToAfm(dir / "sub.pfm", dir / "out.afm"), 27u);
    EXPECT_FALSE(rytest::FileExists(dir / "out.afm"));
    RYTEST_NEEDS_POSIX_HOST("a FIFO");
    const std::string fifo = dir / "pipe.pfm";
    ASSERT_EQ(rytest::Shell("mkfifo '" + fifo + "'"), 0);
    auto convert = std::async(std::launch::async, [&] { return ry::ConvertPfmToAfm(fifo, dir / "out.afm"); });
    if (convert.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the FIFO";
        // Release the blocked open: a writer that ends at once.
        if (std::FILE *writer = std::fopen(fifo.c_str(), "w")) std::fclose(writer);
    }
    EXPECT_EQ(convert.get(), 27u);
    EXPECT_FALSE(rytest::FileExists(dir / "out.afm"));
}

TEST(PfmFile, WriteFailuresGiveSeven) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "good.pfm", SampleFont().Build());
    // The text goes to a temporary file beside the target (named after it),
    // renamed into place only when written whole.
    for (ry::os::FaultPoint point : {ry::os::FaultPoint::Write, ry::os::FaultPoint::Flush,
                                     ry::os::FaultPoint::Close, ry::os::FaultPoint::Rename}) {
        ry::os::SetFaultHook([point](ry::os::FaultPoint p, const std::string &path) {
            return p == point && path.find("out.afm") != std::string::npos;
        });
        EXPECT_EQ(ry::ConvertPfmToAfm(dir / "good.pfm", dir / "out.afm"), 7u);
        ry::os::SetFaultHook(nullptr);
        EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"good.pfm"});
    }
    // A failing read of the PFM file is an unusable PFM file.
    ry::os::SetFaultHook([](ry::os::FaultPoint p, const std::string &) {
        return p == ry::os::FaultPoint::Read;
    });
    EXPECT_EQ(ry::ConvertPfmToAfm(dir / "good.pfm", dir / "out2.afm"), 27u);
    ry::os::SetFaultHook(nullptr);
    EXPECT_FALSE(rytest::FileExists(dir / "out2.afm"));
}

}  // namespace
