// Font downloads to file destinations: the exact bytes of every form with
// every framing and download target, the argument and identification
// refusals, the server password, hostile PFB segment chains, and the
// channel's failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "RyApi.h"
#include "download_fixtures.h"
#include "platform/platform.h"
#include "support/test_util.h"

using namespace dltest;
using namespace rytest;

namespace {

// One font file and the payload a printer gets for it, per language.
struct FontCase {
    const char *name;      // file name (its extension chooses the reader)
    // Full contents written to disk before the download; the name repeats for font.pfb, so one
    // file body can be expected under two languages.
    std::string file;
    int32_t language;
    std::string payload;   // the bytes between the leading and closing framing
};

// The payload depends on the file form and the language together. A .pfa or .pfb under language 2
// goes out as PPDS blocks holding the file bytes as they are, PFB segment headers included, while
// under 3 or 5 it becomes PostScript text between ExitServer() and kTrailer. The numbers 12, 300
// and 7 written into the payloads must stay equal to those set in FontOptions, or the comparisons
// break.
std::vector<FontCase> FontCases() {
    const std::string bitmap = PclBitmapFont();
    fontid::PclDescriptor d20;
    d20.format = 20;
    d20.size = 68;
    const std::string resolution = d20.File(2);
    fontid::PclDescriptor d5;
    d5.format = 5;
    d5.size = 74;
    const std::string other = d5.File(1);
    fontid::PclDescriptor d10;
    d10.format = 10;
    d10.size = 80;
    d10.fontType = 10;
    const std::string unboundish = d10.File(1);
    const std::string scalable = PclScalableFont();
    const std::string dlf = DlfFont();
    const std::string pfa = PfaFont();
    const std::string pfb = PfbFont();
    // The binary part is 2 x 2048 + 904 = 5000 bytes, so the PPDS form of this font needs several
    // blocks, with a short one at the end.
    const std::string big = PfbFont(rytest::Pattern(2 * 2048 + 904 - 0, 5));
    return {
        {"bitmap.sfp", bitmap, 5, PclFontId(12) + bitmap + kMakePermanent},
        {"resolution.sfp", resolution, 5, PclFontId(12) + resolution + kMakePermanent},
        {"other.sfp", other, 4, PclFontId(12) + other + kMakePermanent},
        {"intelli.sfp", unboundish, 1, PclFontId(12) + unboundish + kMakePermanent},
        {"scalable.sfs", scalable, 5, PclFontId(12) + scalable + kMakePermanent},
        {"font.dlf", dlf, 2, DlfNumber(12) + dlf},
        {"font.pfa", pfa, 3, ExitServer() + pfa + kTrailer},
        {"font.pfb", pfb, 3, ExitServer() + PfbAsText(pfb) + kTrailer},
        {"font.pfb", pfb, 5, ExitServer() + PfbAsText(pfb) + kTrailer},
        {"ppds.pfb", big, 2, PpdsBlocks(big, 12, 300, 7)},
        {"ppds.pfa", pfa, 2, PpdsBlocks(pfa, 12, 300, 7)},
    };
}

// Shared options for the tests in this file. Callers that need another font number, PPDS value or
// copy count change the returned copy, so no state passes from one download to the next.
RyJobOptions FontOptions(uint32_t flags, int32_t language) {
    RyJobOptions o = Options(flags, language, 0, "Font job");
    o.resourceId = 12;
    o.ppdsValue1 = 300;
    o.ppdsValue2 = 7;
    return o;
}

// Fails reads or writes of one file while a condition holds.
class FaultScope {
public:
    // The hook is global to the process and the lambdas given to it capture locals by reference.
    // Declare the scope after those locals: it is then destroyed first and the hook is gone before
    // they are. Two scopes must not overlap, because the inner destructor clears the hook
    // altogether and does not restore the outer one.
    explicit FaultScope(ry::os::FaultHook hook) { ry::os::SetFaultHook(std::move(hook)); }
    ~FaultScope() { ry::os::SetFaultHook(nullptr); }
};

// Fault hooks compare the path they receive with this resolved form. Comparing with the spelling
// the test passed in could miss the file, and the fault would then not fire.
std::string HostPath(const std::string &path) { return ry::os::ResolvePath(path); }

// Runs 11 font cases x 4 framings x 5 targets = 220 downloads and compares whole files, so a stray
// or missing byte between framing and payload shows up.
TEST(FontDownload, EveryFormWithEveryFramingAndTarget) {
    TempDir dir;
    const uint32_t framings[] = {0, RY_JOB_PJL, RY_JOB_SWITCH, RY_JOB_PJL | RY_JOB_SWITCH};
    for (const FontCase &c : FontCases()) {
        const std::string font = dir / c.name;
        WriteFile(font, c.file);
        for (uint32_t flags : framings) {
            for (int32_t target : {1, 2, 3, 4, 5}) {
                SCOPED_TRACE(testing::Message() << c.name << " language " << c.language << " flags " << flags
                                                << " target " << target);
                RyJobOptions o = FontOptions(flags, c.language);
                const std::string out = dir / "out.prn";
                // Downloads append to an existing file, so output left from the previous round
                // would come before the new bytes.
                unlink(out.c_str());
                ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, target), 0u);
                const std::string expected = Lead(o, target) + c.payload + Tail(o, target);
                const std::string got = ReadFile(out);
                // The whole strings are compared, but only the first 400 bytes of each are
                // printed. A difference further in still fails although the two printed texts look
                // the same.
                if (got != expected) {
                    ADD_FAILURE() << "got " << Escape(got.substr(0, 400)) << "\nexpected "
                                  << Escape(expected.substr(0, 400));
                }
            }
        }
    }
}

// Target 3 with a storage prefix and 3 copies puts the commands in a fixed order: language switch,
// copies, prefix, storage on, font, storage off. The prefix string is given its length of 6
// because it contains a zero byte that would otherwise end it early.
TEST(FontDownload, StoragePrefixAndCopiesOnlyWhereTheyBelong) {
    TempDir dir;
    const std::string font = dir / "bitmap.sfp";
    const std::string file = PclBitmapFont();
    WriteFile(font, file);
    RyJobOptions o = FontOptions(RY_JOB_SWITCH, 5);
    o.storagePrefix = 2;
    o.copies = 3;
    const std::string out = dir / "out.prn";
    ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 3), 0u);
    const std::string expected = SwitchCommand(5) + "\x1b&l3X" + std::string("\x1b[K\x01\x00\x01", 6) +
                                 StorageSwitch('1') + PclFontId(12) + file + kMakePermanent + StorageSwitch('2');
    EXPECT_EQ(Escape(ReadFile(out)), Escape(expected));
    // Target 1: no prefix, no storage commands; PJL never carries copies.
    unlink(out.c_str());
    // Assigning a fresh set of options drops the first half's settings. The prefix and copies are
    // then set again on purpose, to show that they leave no trace in the output here.
    o = FontOptions(RY_JOB_PJL, 5);
    o.storagePrefix = 2;
    o.copies = 3;
    // With no message, the PJL header expected below has nothing between the opening kUel and the
    // ENTER LANGUAGE line.
    o.message = nullptr;
    ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 0u);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(kUel + "@PJL ENTER LANGUAGE = PCL\n" + PclFontId(12) + file +
                                            kMakePermanent + kPjlEnd));
}

// The number command grows with the font number: up to 99 it takes one byte (99 is 63), from 100
// on two bytes, high byte first (300 is 01 2c). The length after the equals sign is low byte
// first, 03 00 or 04 00. The values 99 and 100 pin both sides of the change, and 0 is an ordinary
// number.
TEST(FontDownload, FontNumberCommandsAndPpdsBlocks) {
    TempDir dir;
    const std::string dlf = dir / "font.dlf";
    WriteFile(dlf, DlfFont(100));
    const std::string out = dir / "out.prn";
    struct {
        uint16_t id;
        std::string prefix;
    } ids[] = {
        {99, std::string("\x1b=\x03\x00\x31\x08\x63", 7)},
        {100, std::string("\x1b=\x04\x00\x31\x0e\x00\x64", 8)},
        {300, std::string("\x1b=\x04\x00\x31\x0e\x01\x2c", 8)},
        {0, std::string("\x1b=\x03\x00\x31\x08\x00", 7)},
    };
    for (const auto &c : ids) {
        RyJobOptions o = FontOptions(0, 2);
        o.resourceId = c.id;
        unlink(out.c_str());
        ASSERT_EQ(RyFonDownload(dlf.c_str(), out.c_str(), &o, 1), 0u);
        EXPECT_EQ(Escape(ReadFile(out).substr(0, c.prefix.size())), Escape(c.prefix)) << c.id;
        // After the number command the DLF file follows unchanged, with nothing added behind it.
        EXPECT_EQ(ReadFile(out).substr(c.prefix.size()), ReadFile(dlf));
    }

    // A Type 1 file of 2 x 2048 + 904 bytes: three blocks.
    const std::string pfa = dir / "big.pfa";
    // The padding brings the text to exactly 5000 bytes, whatever the length of Type1Text().
    const std::string text = Type1Text() + std::string(2 * 2048 + 904 - Type1Text().size(), 'x');
    WriteFile(pfa, text);
    RyJobOptions o = FontOptions(0, 2);
    // Two different bytes, 12 and 34, make a swapped byte order in the number command visible.
    o.resourceId = 0x1234;
    unlink(out.c_str());
    ASSERT_EQ(RyFonDownload(pfa.c_str(), out.c_str(), &o, 1), 0u);
    const std::string got = ReadFile(out);
    // An 8-byte number command, three 14-byte block headers and 5000 data bytes: 8 + 42 + 5000 =
    // 5050.
    ASSERT_EQ(got.size(), 8u + 3 * 14 + text.size());
    EXPECT_EQ(Escape(got.substr(0, 8)), Escape(std::string("\x1b=\x04\x00\x41\x0e\x12\x34", 8)));
    // A full block takes 14 + 2048 = 2062 bytes, so the headers start at 8, 2070 and 4132.
    const size_t starts[] = {8, 8 + 14 + 2048, 8 + 2 * (14 + 2048)};
    // The count in a header is the data length plus 8: 2048 + 8 = 2056 for the full blocks and 904
    // + 8 = 912 for the last.
    const unsigned counts[] = {2056, 2056, 912};
    // The byte is 2 while further blocks follow and 1 in the final one.
    const unsigned last[] = {2, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const std::string h = got.substr(starts[i], 14);
        SCOPED_TRACE(i);
        // The count is stored low byte first, unlike the two PPDS values below, which are high
        // byte first. The casts keep bytes from 0x80 up from being sign-extended.
        EXPECT_EQ(static_cast<unsigned char>(h[2]) | static_cast<unsigned char>(h[3]) << 8, counts[i]);
        EXPECT_EQ(Escape(h.substr(4, 4)), Escape(std::string("A\x01\x01\x00", 4)));
        // The first PPDS value is sent less 256, so 300 becomes 44. The second, 7, is sent as
        // given.
        EXPECT_EQ(static_cast<unsigned char>(h[8]) << 8 | static_cast<unsigned char>(h[9]), 44);
        EXPECT_EQ(static_cast<unsigned char>(h[10]) << 8 | static_cast<unsigned char>(h[11]), 7);
        EXPECT_EQ(static_cast<unsigned char>(h[12]), last[i]);
        EXPECT_EQ(h[13], '\0');
    }
    // A PPDS value below 256 wraps in its 16 bits.
    o.ppdsValue1 = 10;
    unlink(out.c_str());
    ASSERT_EQ(RyFonDownload(pfa.c_str(), out.c_str(), &o, 1), 0u);
    // 10 - 256 = -246, which in 16 bits is 65290, or ff 0a. The offset is the 8-byte number
    // command plus 8 bytes into the first block header.
    EXPECT_EQ(Escape(ReadFile(out).substr(8 + 8, 2)), Escape("\xff\x0a"));
}

// Bytes 0a and ff must come out as 0AFF, which checks both the leading zero and the capitals. The
// segment headers themselves do not reach the output.
TEST(FontDownload, BinarySegmentsAsCapitalHexadecimal) {
    TempDir dir;
    const std::string font = dir / "hex.pfb";
    const std::string pfb = Pfb().Text(Type1Text()).Binary(std::string("\x0a\xff", 2)).End().bytes;
    WriteFile(font, pfb);
    RyJobOptions o = FontOptions(0, 3);
    const std::string out = dir / "out.prn";
    ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 0u);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(ExitServer() + Type1Text() + "0AFF" + kTrailer));
}

// Both the text already in the file and the first download must survive the second one, so a job
// can be collected from several calls.
TEST(FontDownload, AFileDestinationIsAppendedTo) {
    TempDir dir;
    const std::string font = dir / "bitmap.sfp";
    WriteFile(font, PclBitmapFont());
    const std::string out = dir / "out.prn";
    WriteFile(out, "before|");
    RyJobOptions o = FontOptions(0, 5);
    ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 0u);
    ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 0u);
    const std::string one = PclFontId(12) + PclBitmapFont() + kMakePermanent;
    EXPECT_TRUE(ReadFile(out) == "before|" + one + one);
}

// The results fall into three groups: 1 for bad arguments, 2 for a font file that does not exist,
// 27 for one that exists but is not a font that can be sent. In each case the destination must not
// even be created, which means these checks come before the channel opens it.
TEST(FontDownload, RefusedBeforeAnythingIsSent) {
    TempDir dir;
    const std::string font = dir / "bitmap.sfp";
    WriteFile(font, PclBitmapFont());
    WriteFile(dir / "readme.txt", "not a font");
    WriteFile(dir / "noise.bin", rytest::Pattern(3000, 4));
    WriteFile(dir / "empty.sfp", "");
    WriteFile(dir / "metrics.afm", "StartFontMetrics 4.1\nFontName Test\nEndFontMetrics\n");
    WriteFile(dir / "font.fmf", fontid::FmfFile("Metrics only"));
    // A valid segment chain is not enough: without a font name in the text the file is not
    // identified.
    WriteFile(dir / "noname.pfb", Pfb().Text("%!PS no name here\n").End().bytes);
    // A directory with a font extension exists, so it gives 27 and not the 2 of a missing file.
    mkdir((dir / "folder.sfp").c_str(), 0755);
    const std::string out = dir / "out.prn";
    // Used once as destination and once as font. Both give 1, so the length counts as an argument
    // error; as a font it would otherwise look like a missing file, which is 2.
    const std::string longPath = dir / std::string(261, 'n');
    RyJobOptions good = FontOptions(RY_JOB_PJL, 5);
    RyJobOptions lang0 = FontOptions(RY_JOB_PJL, 0);
    RyJobOptions lang6 = FontOptions(RY_JOB_PJL, 6);
    struct Case {
        std::string font;
        const char *destination;
        RyJobOptions *options;
        int32_t target;
        RyResult expected;
    } cases[] = {
        {font, out.c_str(), &good, 0, 1},
        {font, out.c_str(), &good, 6, 1},
        {font, out.c_str(), &lang0, 1, 1},
        {font, out.c_str(), &lang6, 1, 1},
        {font, out.c_str(), nullptr, 1, 1},
        {font, nullptr, &good, 1, 1},
        {font, longPath.c_str(), &good, 1, 1},
        {longPath, out.c_str(), &good, 1, 1},
        {dir / "missing.sfp", out.c_str(), &good, 1, 2},
        {dir / "readme.txt", out.c_str(), &good, 1, 27},
        {dir / "noise.bin", out.c_str(), &good, 1, 27},
        {dir / "empty.sfp", out.c_str(), &good, 1, 27},
        {dir / "folder.sfp", out.c_str(), &good, 1, 27},
        {dir / "metrics.afm", out.c_str(), &good, 1, 27},
        {dir / "font.fmf", out.c_str(), &good, 1, 27},
        {dir / "noname.pfb", out.c_str(), &good, 1, 27},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font.substr(c.font.rfind('/') + 1) + " target " + std::to_string(c.target));
        EXPECT_EQ(RyFonDownload(c.font.c_str(), c.destination, c.options, c.target), c.expected);
        // The test itself never creates this file, so its existence after any case would mean that
        // case opened the channel.
        EXPECT_FALSE(FileExists(out)) << "nothing is sent";
    }
    // Stands outside the table because a std::string cannot be built from a null pointer.
    EXPECT_EQ(RyFonDownload(nullptr, out.c_str(), &good, 1), 1u);
}

// Unlike the refusals above, a TrueType file passes identification, so the channel is already open
// when the form turns out not to be downloadable. The output is then a complete but empty job,
// opening and closing framing with nothing between.
TEST(FontDownload, TrueTypeGets27AfterTheFraming) {
    TempDir dir;
    const std::string font = dir / "face.ttf";
    WriteFile(font, std::string("\x00\x01\x00\x00", 4) + rytest::Pattern(200));
    const std::string out = dir / "out.prn";
    RyJobOptions o = FontOptions(RY_JOB_PJL, 5);
    EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 2), 27u);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(Lead(o, 2) + Tail(o, 2)));
}

TEST(FontDownload, MissingCompanionsDoNotStopADownload) {
    TempDir dir;
    const std::string font = dir / "times.pfa";
    WriteFile(font, PfaFont());
    const std::string dlf = dir / "font.dlf";
    WriteFile(dlf, DlfFont());
    const std::string out = dir / "out.prn";
    for (int32_t mode : {2, 4}) {
        RyFontInfo info;
        // Shows first that the companion file really is missing in this mode: the query reports
        // 32. The download below uses the same mode and must still give 0.
        ASSERT_EQ(RyFonQueryInfo(font.c_str(), &info, mode, 0), 32u);
        RyJobOptions o = FontOptions(0, 3);
        o.fontQueryMode = mode;
        unlink(out.c_str());
        EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 0u) << mode;
        EXPECT_EQ(ReadFile(out), ExitServer() + PfaFont() + kTrailer);
    }
    RyJobOptions o = FontOptions(0, 2);
    o.fontQueryMode = 2;  // no FMF beside the DLF font
    unlink(out.c_str());
    EXPECT_EQ(RyFonDownload(dlf.c_str(), out.c_str(), &o, 1), 0u);
}

// The expected text is made from a download under the default password by replacing just the
// password, so any other change in the output fails the comparison.
TEST(FontDownload, ServerPasswordChangesOnlyTheHeaderText) {
    TempDir dir;
    const std::string font = dir / "font.pfb";
    const std::string pfb = PfbFont();
    WriteFile(font, pfb);
    const std::string out = dir / "out.prn";
    // Takes new options and a new output file each time, so two results differ only through the
    // password setting.
    auto download = [&] {
        RyJobOptions o = FontOptions(RY_JOB_PJL, 3);
        unlink(out.c_str());
        EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 0u);
        return ReadFile(out);
    };
    const std::string before = download();
    ASSERT_EQ(RyGenSetServerPassword("123456789012345"), 0u);
    const std::string changed = download();
    std::string expected = before;
    // The search text is 18 characters long. The loop ends because the replacement no longer
    // contains a password of 0 followed by a line end.
    for (size_t at; (at = expected.find("BeginExitServer 0\n")) != std::string::npos;)
        expected.replace(at, 18, "BeginExitServer 123456789012345\n");
    const size_t at = expected.find("begin   0   exitserver");
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, 22, "begin   123456789012345   exitserver");
    EXPECT_EQ(Escape(changed), Escape(expected));
    EXPECT_NE(changed.find(ExitServer("123456789012345")), std::string::npos);

    // Accepted passwords are 1 to 15 digits and nothing else: the 15 digits used above pass, while
    // 16 digits, a sign, a leading space or trailing text are refused.
    const char *invalid[] = {"", "1234567890123456", "12a", "-1", " 1", "1 exitserver", "(0)"};
    for (const char *p : invalid) EXPECT_EQ(RyGenSetServerPassword(p), 1u) << p;
    EXPECT_EQ(RyGenSetServerPassword(nullptr), 1u);
    EXPECT_EQ(Escape(download()), Escape(changed)) << "the refused texts left the setting alone";
    // The setting outlives the call and the test. Without this reset, later tests that expect the
    // default ExitServer() text would fail.
    ASSERT_EQ(RyGenSetServerPassword("0"), 0u);
    EXPECT_EQ(download(), before);
}

// PFB programs whose segment lengths do not describe the file.
TEST(FontDownload, LyingSegmentLengths) {
    TempDir dir;
    const std::string text = Type1Text();
    const std::string data = rytest::Pattern(600, 8);
    const std::string tail = "cleartomark\n";
    // Segment() takes the type, the data and the length to claim for it. A length that runs past
    // the end of the file, even by one byte (601 for 600), or a header cut after its type gives
    // 27. An unknown type, a byte that starts no segment, an end segment or a lone marker just
    // ends the chain: what came before is sent and what follows is ignored. Segments of length
    // zero are passed over and the chain goes on.
    struct Case {
        const char *name;
        std::string pfb;
        RyResult expected;
        std::string sent;  // the program part of the stream when 0
    } cases[] = {
        {"binary longer than the file", Pfb().Text(text).Segment(2, data, 601).bytes, 27, ""},
        {"text longer than the file", Pfb().Text(text).Segment(1, tail, 100000).bytes, 27, ""},
        {"absurd length", Pfb().Text(text).Segment(2, data, 0xffffffffu).End().bytes, 27, ""},
        {"first segment too long", Pfb().Segment(1, text, text.size() + 1).bytes, 27, ""},
        {"header cut after the type", Pfb().Text(text).bytes + "\x80\x02\x10", 27, ""},
        {"zero lengths", Pfb().Text(text).Binary("").Text("").Binary(data).End().bytes, 0, text + Hex(data)},
        {"no end segment", Pfb().Text(text).Binary(data).bytes, 0, text + Hex(data)},
        {"unknown type", Pfb().Text(text).Segment(5, data).Binary(data).End().bytes, 0, text},
        {"not a segment start", Pfb().Text(text).bytes + "garbage" + Pfb().Binary(data).bytes, 0, text},
        {"data after the end", Pfb().Text(text).End().bytes + Pfb().Segment(2, data, 0xffffff).bytes, 0, text},
        {"lone marker at the end", Pfb().Text(text).bytes + "\x80", 0, text},
    };
    const std::string out = dir / "out.prn";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string font = dir / "lie.pfb";
        WriteFile(font, c.pfb);
        RyJobOptions o = FontOptions(RY_JOB_PJL, 3);
        unlink(out.c_str());
        EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 2), c.expected);
        // An accepted chain still gets the full PostScript and job framing, even where it ended
        // early.
        if (c.expected == 0) {
            EXPECT_EQ(Escape(ReadFile(out)), Escape(Lead(o, 2) + ExitServer() + c.sent + kTrailer + Tail(o, 2)));
        } else {
            EXPECT_FALSE(FileExists(out)) << "nothing is sent";
        }
    }
}

// Fonts cut at every length: either refused with 27 and nothing sent, or
// sent as far as they go.
TEST(FontDownload, FontsCutAtEveryLength) {
    TempDir dir;
    const std::string out = dir / "out.prn";
    struct Kind {
        const char *name;
        std::string file;
        int32_t language;
        // Builds the expected payload from the cut file, so an accepted cut must be sent exactly
        // as far as it goes.
        std::function<std::string(const std::string &)> payload;
    } kinds[] = {
        {"cut.sfp", PclBitmapFont(2), 5,
         [](const std::string &f) { return PclFontId(12) + f + kMakePermanent; }},
        {"cut.dlf", DlfFont(40), 2, [](const std::string &f) { return DlfNumber(12) + f; }},
        {"cut.pfb", Pfb().Text(Type1Text()).Binary(rytest::Pattern(90, 2)).Text("0000\ncleartomark\n").End().bytes,
         3, [](const std::string &f) { return ExitServer() + PfbAsText(f) + kTrailer; }},
        {"cut.pfa", PfaFont(), 2, [](const std::string &f) { return PpdsBlocks(f, 12, 300, 7); }},
    };
    for (const Kind &k : kinds) {
        size_t accepted = 0;
        // The range includes 0, an empty file, and the full size, the uncut font.
        for (size_t n = 0; n <= k.file.size(); ++n) {
            SCOPED_TRACE(testing::Message() << k.name << " cut at " << n);
            const std::string cut = k.file.substr(0, n);
            const std::string font = dir / k.name;
            WriteFile(font, cut);
            RyJobOptions o = FontOptions(0, k.language);
            unlink(out.c_str());
            const RyResult r = RyFonDownload(font.c_str(), out.c_str(), &o, 1);
            if (r == 0) {
                ++accepted;
                EXPECT_TRUE(ReadFile(out) == k.payload(cut));
            } else {
                EXPECT_EQ(r, 27u);
                EXPECT_FALSE(FileExists(out));
            }
        }
        // Guards against an empty success: if every length were refused, the comparison of sent
        // bytes would never have run.
        EXPECT_GT(accepted, 0u) << k.name;
    }
    // A PFB cut inside a segment is refused; cut on a segment boundary it
    // is sent up to there.
    const std::string pfb = PfbFont(rytest::Pattern(300, 6));
    const std::string text = Type1Text();
    // (A lone 0x80 after a segment is no text or binary segment: the
    // chain ends quietly there too.)
    const size_t ends[] = {6 + text.size(), 6 + text.size() + 6 + 300, pfb.size() - 2};
    // Starts one byte short of the first boundary, so the first cut falls inside the text segment
    // and must be refused.
    for (size_t n = 6 + text.size() - 1; n < pfb.size(); ++n) {
        const std::string font = dir / "edge.pfb";
        WriteFile(font, pfb.substr(0, n));
        RyJobOptions o = FontOptions(0, 3);
        unlink(out.c_str());
        bool boundary = false;
        // One byte past a boundary leaves a lone 0x80 and is accepted as well. Two bytes past it
        // leave a marker and a type without a length, which gives 27.
        for (size_t end : ends) boundary = boundary || n == end || n == end + 1;
        EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), boundary ? 0u : 27u) << n;
    }
}

// Since destinations are appended to, a font sent to itself would be changed while it is read. The
// check has to see through another letter case, a "./" in the path, a symbolic link and a hard
// link; a hard link has a path of its own, so comparing paths cannot find it.
TEST(FontDownload, TheFontFileIsNeverItsOwnDestination) {
    TempDir dir;
    const std::string font = dir / "self.sfp";
    const std::string file = PclBitmapFont();
    WriteFile(font, file);
    ASSERT_EQ(symlink(font.c_str(), (dir / "link.prn").c_str()), 0);
    ASSERT_EQ(link(font.c_str(), (dir / "hard.prn").c_str()), 0);
    const std::string spellings[] = {font, dir / "SELF.SFP", dir / "./self.sfp", dir / "link.prn",
                                     dir / "hard.prn"};
    for (const std::string &destination : spellings) {
        RyJobOptions o = FontOptions(RY_JOB_PJL, 5);
        EXPECT_EQ(RyFonDownload(font.c_str(), destination.c_str(), &o, 1), 1u) << destination;
        // The result alone is not enough: the font must also be untouched, without framing
        // appended before the refusal.
        EXPECT_TRUE(ReadFile(font) == file) << destination;
    }
    // The network path never opens the destination.
    RyJobOptions o = FontOptions(0, 5);
    o.port = 9100;
    // With a port set, the same name as font and destination is no argument error. Which other
    // result comes back is left open.
    EXPECT_NE(RyFonDownload(font.c_str(), font.c_str(), &o, 1), 1u);
    EXPECT_TRUE(ReadFile(font) == file);
}

// Write failures of a file destination are 7 (never 14), at any point.
TEST(FontDownload, ShortWritesAre7) {
    TempDir dir;
    for (const FontCase &c : FontCases()) {
        const std::string font = dir / c.name;
        WriteFile(font, c.file);
        const std::string out = dir / "out.prn";
        const std::string host = HostPath(out);
        // From write number failAt on, every write to the output fails. Moving that point from 1
        // to 12 reaches the opening framing, the payload and the closing framing in turn, as far
        // as the job has that many writes.
        for (int failAt = 1; failAt <= 12; ++failAt) {
            SCOPED_TRACE(testing::Message() << c.name << " write " << failAt);
            int writes = 0;
            FaultScope faults([&](ry::os::FaultPoint point, const std::string &path) {
                // The order of the conditions matters: the counter goes up only for writes to the
                // output file, not for reads or other files.
                return point == ry::os::FaultPoint::Write && path == host && ++writes >= failAt;
            });
            RyJobOptions o = FontOptions(RY_JOB_PJL | RY_JOB_SWITCH, c.language);
            unlink(out.c_str());
            const RyResult r = RyFonDownload(font.c_str(), out.c_str(), &o, 2);
            // A short job may finish before write failAt is reached. No fault fired then, and the
            // download must succeed.
            if (writes >= failAt) EXPECT_EQ(r, 7u);
            else EXPECT_EQ(r, 0u);
        }
    }
    const std::string font = dir / "font.pfb";
    RyJobOptions o = FontOptions(RY_JOB_PJL, 3);
    // /dev/full is a Linux device that refuses writes for lack of space, so this checks a real
    // system error without the hook. The font file is the one left by the loop.
    EXPECT_EQ(RyFonDownload(font.c_str(), "/dev/full", &o, 1), 7u);
}

// A read failure once sending has begun is 6; the closing framing follows.
TEST(FontDownload, ReadFailuresAre6) {
    TempDir dir;
    const std::string out = dir / "out.prn";
    for (const FontCase &c : FontCases()) {
        SCOPED_TRACE(c.name);
        const std::string font = dir / c.name;
        WriteFile(font, c.file);
        const std::string host = HostPath(font);
        // Reads fail once the channel has created the destination.
        FaultScope faults([&](ry::os::FaultPoint point, const std::string &path) {
            // The output file serves as the signal that identification is over. Reads before that
            // succeed, otherwise the font would be refused before sending began.
            return point == ry::os::FaultPoint::Read && path == host && rytest::FileExists(out);
        });
        RyJobOptions o = FontOptions(RY_JOB_PJL, c.language);
        // Needed for the hook as well: an output file left from the previous font would make the
        // identification reads fail too.
        unlink(out.c_str());
        EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 4), 6u);
        const std::string got = ReadFile(out);
        EXPECT_EQ(got.substr(0, Lead(o, 4).size()), Lead(o, 4));
        EXPECT_EQ(got.substr(got.size() - Tail(o, 4).size()), Tail(o, 4));
        // The commands that complete a font must be absent after a read failure, so the printer is
        // not told to keep or finish a partial font. The job framing around it is still closed.
        EXPECT_EQ(got.find(kMakePermanent), std::string::npos);
        EXPECT_EQ(got.find(kTrailer), std::string::npos);
    }
}

TEST(FontDownload, DestinationThatCannotBeOpenedIs3) {
    TempDir dir;
    const std::string font = dir / "bitmap.sfp";
    WriteFile(font, PclBitmapFont());
    RyJobOptions o = FontOptions(RY_JOB_PJL, 5);
    const std::string out = dir / "no-such-dir/out.prn";
    EXPECT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), 3u);
    // A directory that exists gives the same 3 as a path through a missing one.
    EXPECT_EQ(RyFonDownload(font.c_str(), dir.path().c_str(), &o, 1), 3u);
}

}  // namespace

namespace {

// A file that changes size while it is sent: the PPDS blocks stop at the
// size the open file had, and a file that shrank ends in 6 with nothing
// stale sent.
TEST(FontDownload, PpdsBlocksFollowTheOpenFile) {
    TempDir dir;
    const std::string font = dir / "moving.pfa";
    // 5000 bytes make blocks of 2048, 2048 and 904, so a change of size after the first block
    // still matters.
    const std::string text = Type1Text() + std::string(5000 - Type1Text().size(), 'q');
    const std::string out = dir / "out.prn";
    const std::string host = HostPath(font);
    for (bool shrink : {true, false}) {
        SCOPED_TRACE(shrink ? "shrinks" : "grows");
        WriteFile(font, text);
        bool changed = false;
        FaultScope faults([&](ry::os::FaultPoint point, const std::string &path) {
            // Acts once, on the first read of the font after the output exists, and returns false
            // below so that the read itself goes ahead on the changed file.
            if (point == ry::os::FaultPoint::Read && path == host && rytest::FileExists(out) && !changed) {
                changed = true;
                // At 3000 bytes the first block is still whole, but the second finds only 952 of
                // its 2048 bytes.
                if (shrink) EXPECT_EQ(truncate(font.c_str(), 3000), 0);
                else WriteFile(font, text + std::string(3000, 'g'));
            }
            return false;
        });
        RyJobOptions o = FontOptions(0, 2);
        unlink(out.c_str());
        const RyResult r = RyFonDownload(font.c_str(), out.c_str(), &o, 1);
        // Without this, a hook that never fired would let the growing case pass without testing
        // anything.
        ASSERT_TRUE(changed);
        const std::string got = ReadFile(out);
        if (shrink) {
            EXPECT_EQ(r, 6u);
            // The number command and the one whole block read before the end.
            EXPECT_EQ(got.size(), 8u + 14 + 2048);
            EXPECT_TRUE(got.substr(8 + 14) == text.substr(0, 2048));
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_TRUE(got == PpdsBlocks(text, 12, 300, 7)) << "the size at the open, not the grown file";
        }
    }
}

}  // namespace
