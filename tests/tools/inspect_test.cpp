// The job inspector: jobs the library writes are listed command by command at
// their offsets; hand-built streams of every command class; hostile streams
// end in a "malformed" item and data, never a read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RyApi.h"
#include "download/download_fixtures.h"
#include "fonts/fontid_fixtures.h"
#include "inspect.h"
#include "support/test_util.h"

namespace {

using ryapi_tool::Item;

std::vector<Item> Items(const std::string &bytes, bool showSecrets = false, bool *clean = nullptr) {
    std::vector<Item> items;
    ryapi_tool::InspectOptions options;
    options.showSecrets = showSecrets;
    const bool ok = ryapi_tool::InspectBytes(bytes, options, [&](const Item &item) { items.push_back(item); });
    if (clean) *clean = ok;
    return items;
}

// "type@offset" for each item, in order.
std::vector<std::string> Outline(const std::vector<Item> &items) {
    std::vector<std::string> out;
    for (const auto &i : items) out.push_back(i.type + "@" + std::to_string(i.offset));
    return out;
}

// Items cover the stream without gaps or overlaps (malformed markers are
// zero-length notes where something stops making sense).
void ExpectCovered(const std::vector<Item> &items, size_t size) {
    uint64_t at = 0;
    for (const auto &i : items) {
        if (i.type == "malformed") continue;
        EXPECT_EQ(i.offset, at) << i.type << " " << i.summary;
        at = i.offset + i.length;
    }
    EXPECT_EQ(at, size);
}

std::string Sent(RyJobOptions options, const std::string &payload) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "in.pcl", payload);
    EXPECT_EQ(RyDatSendFile((dir / "in.pcl").c_str(), (dir / "out.prn").c_str(), &options, 0), RY_OK);
    return rytest::ReadFile(dir / "out.prn");
}

TEST(Inspect, PjlFramedSendIsListedAtItsOffsets) {
    const std::string page = "\x1b" "E\x1b&l0O" "Hello\f";
    const std::string job = Sent(rytest::Options(RY_JOB_PJL, 5, 2, "Printing"), page);
    const auto items = Items(job);
    const size_t data = job.find(page);
    ASSERT_NE(data, std::string::npos);
    const size_t end = data + page.size();
    const size_t rdy = job.find("@PJL RDYMSG DISPLAY = \"\"");
    EXPECT_EQ(Outline(items), (std::vector<std::string>{
                                  "uel@0", "pjl@9", "pjl@" + std::to_string(job.find("@PJL SET COPIES")),
                                  "language@" + std::to_string(job.find("@PJL ENTER")), "data@" + std::to_string(data),
                                  "uel@" + std::to_string(end), "pjl@" + std::to_string(rdy),
                                  "pjl@" + std::to_string(job.find("@PJL RESET")), "uel@" + std::to_string(job.size() - 9)}));
    EXPECT_EQ(items[1].fields["command"], "RDYMSG");
    EXPECT_EQ(items[1].fields["variables"]["DISPLAY"], "Printing");
    EXPECT_EQ(items[2].fields["variables"]["COPIES"], "2");
    EXPECT_EQ(items[3].fields["language"], "PCL");
    EXPECT_EQ(items[4].length, page.size());
    ExpectCovered(items, job.size());
}

TEST(Inspect, SwitchFramedSendShowsTheIdentifierByteCopiesAndEnd) {
    RyJobOptions options = rytest::Options(RY_JOB_SWITCH, 5, 3);
    options.switchId = 0x35;
    const std::string job = Sent(options, "page");
    const auto items = Items(job);
    EXPECT_EQ(Outline(items),
              (std::vector<std::string>{"language-switch@0", "copies@8", "data@13", "switch-end@17"}));
    EXPECT_EQ(items[0].fields["identifier"], 0x35);
    EXPECT_EQ(items[0].fields["language"], "PCL");
    EXPECT_EQ(items[1].fields["copies"], 3);
    ExpectCovered(items, job.size());
    options.switchId = 0x31;  // the library keeps the byte: put it back
    Sent(options, "x");
}

TEST(Inspect, StorageCommandsOfTheLibraryInBothFramings) {
    rytest::TempDir dir;
    RyJobOptions options = rytest::Options(RY_JOB_PJL | RY_JOB_SWITCH, 5);
    options.storagePrefix = 2;
    ASSERT_EQ(RyGenResource(2, (dir / "r.prn").c_str(), &options, 3), RY_OK);
    const std::string job = rytest::ReadFile(dir / "r.prn");
    const auto items = Items(job);
    std::vector<std::string> types;
    for (const auto &i : items) types.push_back(i.type);
    EXPECT_NE(std::find(types.begin(), types.end(), "storage-prefix"), types.end()) << rytest::Escape(job);
    bool target = false, command = false;
    for (const auto &i : items) {
        if (i.type == "pjl" && i.fields["variables"].contains("QDOWNLOADTARGET"))
            target = i.fields["variables"]["QDOWNLOADTARGET"] == "flash2";
        if (i.type == "storage") command = i.fields["command"] == "1";
    }
    EXPECT_TRUE(target) << rytest::Escape(job);
    EXPECT_TRUE(command) << rytest::Escape(job);
    ExpectCovered(items, job.size());
}

TEST(Inspect, PclFontDownloadWithIdCharactersAndPermanence) {
    fontid::PclDescriptor d;
    const std::string font = d.File(3);
    const std::string job = "\x1b*c42D" + font + "\x1b*c5F";
    const auto items = Items(job);
    ASSERT_EQ(Outline(items), (std::vector<std::string>{"font-id@0", "font@6",
                                                        "font-control@" + std::to_string(6 + font.size())}));
    EXPECT_EQ(items[0].fields["id"], 42);
    EXPECT_EQ(items[1].fields["characters"], 3);
    EXPECT_EQ(items[1].fields["id"], 42);
    EXPECT_EQ(items[1].fields["headerFormat"], 0);
    EXPECT_EQ(items[1].length, font.size());
    EXPECT_EQ(items[2].fields["control"], 5);
    EXPECT_NE(items[2].summary.find("make permanent"), std::string::npos);
    ExpectCovered(items, job.size());

    // Fields combined in one command give one item (a fuzzer found two items
    // over the same bytes).
    const auto combined = Items("\x1b*c7d5F\x1b*c1f2F");
    ASSERT_EQ(Outline(combined), (std::vector<std::string>{"font-id@0", "font-control@7"}));
    EXPECT_EQ(combined[0].fields["id"], 7);
    EXPECT_EQ(combined[0].fields["control"], 5);
    EXPECT_EQ(combined[1].fields["control"], 2);
}

TEST(Inspect, MacroDefinitionCallAndOverlayCommands) {
    const std::string body = "\x1b&a100h100V" "FORM";
    const std::string job = "\x1b&f12y0X\x1b&f3y3x12Y" + body + "\x1b&f1X\x1b&f12y10X\x1b&f12y4X";
    const auto items = Items(job);
    ASSERT_EQ(items.size(), 6u) << ::testing::PrintToString(Outline(items));
    EXPECT_EQ(items[0].type, "macro");
    EXPECT_EQ(items[0].fields["id"], 12);
    EXPECT_EQ(items[0].fields["controls"][0], 0);
    EXPECT_EQ(items[1].fields["controls"][0], 3);  // call macro 3, then select 12 again
    EXPECT_EQ(items[2].type, "data");
    EXPECT_EQ(items[3].fields["definedBytes"], 10 + body.size());  // the call command and the body
    EXPECT_EQ(items[4].fields["controls"][0], 10);
    EXPECT_EQ(items[5].fields["controls"][0], 4);
    ExpectCovered(items, job.size());
    // A cursor push in the same group is page data, not a macro command.
    EXPECT_EQ(Outline(Items("\x1b&f0S")), (std::vector<std::string>{"data@0"}));
}

TEST(Inspect, PpdsMacroAndOverlayCommands) {
    std::string job = std::string("\x1b[l\xeb\x03\x01\x01\x2c", 8) + std::string(1000, 'x');
    job += std::string("\x1b[l\x03\x00\x05\x01\x2c", 8) + std::string("\x1b[l\x01\x00\x06", 6);
    const auto items = Items(job);
    ASSERT_EQ(Outline(items), (std::vector<std::string>{"macro-define@0", "overlay@1008", "overlay@1016"}));
    EXPECT_EQ(items[0].fields["id"], 300);
    EXPECT_EQ(items[0].fields["bytes"], 1000);
    EXPECT_EQ(items[1].fields["enable"], true);
    EXPECT_EQ(items[2].fields["enable"], false);
    ExpectCovered(items, job.size());
}

TEST(Inspect, EscapeEqualsFontNumbersAndBlocks) {
    std::string block(14, '\0');
    block[0] = 0x1b, block[1] = '=', block[2] = 8 + 5, block[3] = 0, block[4] = 'A', block[5] = 1, block[6] = 1;
    block[12] = 1;
    const std::string job = std::string("\x1b=\x03\x00\x31\x08\x63", 7) + std::string("\x1b=\x04\x00\x41\x0e\x01\x2c", 8) +
                            block + "12345";
    const auto items = Items(job);
    ASSERT_EQ(Outline(items), (std::vector<std::string>{"font-number@0", "font-number@7", "font-block@15"}));
    EXPECT_EQ(items[0].fields["id"], 99);
    EXPECT_EQ(items[1].fields["id"], 300);
    EXPECT_EQ(items[1].fields["form"], "ppds-type1");
    EXPECT_EQ(items[2].fields["bytes"], 5);
    EXPECT_EQ(items[2].fields["last"], true);
    ExpectCovered(items, job.size());
}

TEST(Inspect, ExitserverPasswordIsMaskedUnlessAsked) {
    const std::string header =
        "%% BeginExitServer 7316\n% Adobe Type 1 download\r\n\r\n serverdict begin   7316   exitserver  \n"
        "%% EndExitServer\n";
    const std::string job = header + "%!PS-AdobeFont-1.0: NimbusSans-Regular 1.00\n/FontName /NimbusSans-Regular def\n" +
                            "currentfile eexec\n" + "%!\x04";
    const auto masked = Items(job);
    ASSERT_GE(masked.size(), 2u);
    EXPECT_EQ(masked[0].type, "exitserver");
    EXPECT_EQ(masked[0].length, header.size());
    EXPECT_EQ(masked[0].fields["password"], "****");
    EXPECT_EQ(masked[0].summary.find("7316"), std::string::npos);
    EXPECT_EQ(masked[1].type, "type1-font");
    EXPECT_EQ(masked[1].fields["name"], "NimbusSans-Regular");
    EXPECT_EQ(Items(job, true)[0].fields["password"], "7316");

    const auto overlay = Items("serverdict begin 0 exitserver /FORM1 {\nshowpage\n} def\n");
    ASSERT_GE(overlay.size(), 1u);
    EXPECT_EQ(overlay[0].fields["name"], "FORM1");
    EXPECT_EQ(overlay[0].fields["password"], "****");
}

TEST(Inspect, StoredFileHeaders) {
    std::string header = std::string("\x1b[D\x00\x07\x01\x09", 7) + std::string("DEMO.PCL\0\0\0\0", 12);
    header += std::string("\x00\x00\x00\x04", 4);
    const auto items = Items(header + "abcd" + "/writefile (%disk1%12.p5macro) (w) file def\n");
    ASSERT_EQ(Outline(items), (std::vector<std::string>{"stored-file@0", "storage-file@27"}));
    EXPECT_EQ(items[0].fields["name"], "DEMO.PCL");
    EXPECT_EQ(items[0].fields["bytes"], 4);
    EXPECT_EQ(items[1].fields["file"], "%disk1%12.p5macro");
}

TEST(Inspect, MalformedStreamsStopMakingSenseWithinTheirBytes) {
    struct Case {
        const char *name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"descriptor past the end", "\x1b)s64W" + std::string(10, 'x')},
        {"character past the end", "\x1b(s900W" + std::string(10, 'x')},
        {"raster past the end", "\x1b*b4000000000W" + std::string(3, 'x')},
        {"PJL line without end", "\x1b%-12345X@PJL SET COPIES = 2"},
        {"escape cut off", "\x1b&f12"},
        {"PPDS macro past the end", std::string("\x1b[l\xff\xff\x01\x00\x01", 8) + "abc"},
        {"stored file past the end", std::string("\x1b[D\x00\x01\x00\x00", 7) + std::string(12, 'N') + "\xff\xff\xff\xff"},
        {"descriptor larger than any", "\x1b)s99999999W" + std::string(100, 'x')},
        {"thousands of digits", "\x1b*c" + std::string(5000, '9') + "D"},
    };
    for (const auto &c : cases) {
        bool clean = true;
        const auto items = Items(c.bytes, false, &clean);
        EXPECT_FALSE(clean) << c.name;
        bool marked = false;
        for (const auto &i : items) marked |= i.type == "malformed";
        EXPECT_TRUE(marked) << c.name;
        ExpectCovered(items, c.bytes.size());
    }
}

TEST(Inspect, EveryPrefixOfAFramedFontJobIsHandled) {
    fontid::PclDescriptor d;
    const std::string job = Sent(rytest::Options(RY_JOB_PJL, 5, 0, "Font"), "\x1b*c7D" + d.File(2) + "\x1b*c5F");
    for (size_t n = 0; n <= job.size(); ++n) {
        const std::string prefix = job.substr(0, n);
        ExpectCovered(Items(prefix), n);
    }
}

}  // namespace

namespace {

// The item types of a listing, in order.
std::vector<std::string> Types(const std::vector<Item> &items) {
    std::vector<std::string> out;
    for (const auto &i : items) out.push_back(i.type);
    return out;
}

// True when `wanted` appears in `types` in this order (others may lie between).
bool InOrder(const std::vector<std::string> &types, const std::vector<std::string> &wanted) {
    size_t at = 0;
    for (const auto &t : types)
        if (at < wanted.size() && t == wanted[at]) ++at;
    return at == wanted.size();
}

const Item *First(const std::vector<Item> &items, const std::string &type) {
    for (const auto &i : items)
        if (i.type == type) return &i;
    return nullptr;
}

TEST(InspectLibraryJobs, FontDownloadsOfEveryKindNameTheirCommands) {
    struct Case {
        const char *name;
        std::string file;      // written as font.<ext>
        const char *ext;
        uint32_t flags;
        int32_t language;
        int32_t target;
        std::vector<std::string> wanted;
    };
    const std::vector<Case> cases = {
        {"PCL bitmap, PJL, flash", dltest::PclBitmapFont(), "sfp", RY_JOB_PJL, 5, 2,
         {"uel", "pjl", "language", "uel", "pjl", "font-id", "font", "font-control", "uel", "pjl", "uel"}},
        {"PCL scalable, switch, disk", dltest::PclScalableFont(), "sfs", RY_JOB_SWITCH, 5, 4,
         {"language-switch", "storage", "font-id", "font", "font-control", "storage"}},
        {"escape-equals font", dltest::DlfFont(), "dlf", 0, 5, 1, {"font-number"}},
        {"Type 1 PFA for PostScript", dltest::PfaFont(), "pfa", RY_JOB_PJL, 3, 1,
         {"uel", "pjl", "language", "exitserver", "type1-font", "data", "uel"}},
        {"Type 1 PFB for PostScript", dltest::PfbFont(), "pfb", 0, 3, 1, {"exitserver", "type1-font", "data"}},
        {"Type 1 for PPDS", dltest::PfaFont() + std::string(5000, 'A'), "pfa", 0, 2, 1,
         {"font-number", "font-block", "font-block", "font-block"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rytest::TempDir dir;
        const std::string font = dir / (std::string("font.") + c.ext), out = dir / "job.prn";
        rytest::WriteFile(font, c.file);
        RyJobOptions o = rytest::Options(c.flags, c.language, 0, "Font");
        o.resourceId = 12;
        ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, c.target), RY_OK);
        const std::string job = rytest::ReadFile(out);
        bool clean = false;
        const auto items = Items(job, false, &clean);
        EXPECT_TRUE(clean);
        EXPECT_TRUE(InOrder(Types(items), c.wanted)) << ::testing::PrintToString(Types(items));
        ExpectCovered(items, job.size());
        if (const Item *id = First(items, "font-id")) {
            EXPECT_EQ(id->fields["id"], 12);
        }
        if (const Item *pcl = First(items, "font")) {
            EXPECT_GE(pcl->fields["characters"].get<int>(), 2);
        }
        if (const Item *ps = First(items, "exitserver")) {
            EXPECT_EQ(ps->fields["password"], "****");
        }
        if (const Item *t1 = First(items, "type1-font")) {
            EXPECT_EQ(t1->fields["name"], "TestFont");
        }
        if (c.language == 2) {
            uint64_t bytes = 0;
            for (const auto &i : items)
                if (i.type == "font-block") bytes += i.fields["bytes"].get<uint64_t>();
            EXPECT_EQ(bytes, c.file.size());
            EXPECT_EQ(items.back().fields["last"], true);
        }
    }
}

TEST(InspectLibraryJobs, MacroCreatedAndDownloadedAndAnOverlay) {
    rytest::TempDir dir;
    const std::string print = dir / "page.prn", macro = dir / "form.mac", job = dir / "job.prn";
    rytest::WriteFile(print, "\x1b%-12345X@PJL ENTER LANGUAGE = PCL\n\x1b" "E\x1b&a100h100VLetterhead\f\x1b" "E\x1b%-12345X");
    RyJobOptions o = rytest::Options(0, 5);
    o.resourceId = 12;
    RyMacroInfo info;
    std::memset(&info, 0, sizeof info);
    info.device = 1;
    ASSERT_EQ(RyMacCreate(print.c_str(), macro.c_str(), &o, &info), RY_OK);
    const auto created = Items(rytest::ReadFile(macro));
    EXPECT_TRUE(InOrder(Types(created), {"macro", "data", "macro"})) << ::testing::PrintToString(Types(created));
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.front().fields["id"], 12);
    EXPECT_TRUE(created.back().fields.contains("definedBytes"));

    ASSERT_EQ(RyMacDownload(print.c_str(), job.c_str(), &o, &info, 2, 29), RY_OK);
    const auto stored = Items(rytest::ReadFile(job));
    ASSERT_TRUE(InOrder(Types(stored), {"macro", "data", "macro", "macro"})) << ::testing::PrintToString(Types(stored));
    EXPECT_EQ(stored.back().fields["controls"][0], 10);  // made permanent

    // A PostScript overlay: named by its comment line when created, stored
    // by an exitserver procedure of that name when downloaded.
    RyJobOptions ps = rytest::Options(0, 3);
    RyMacroInfo overlay;
    std::memset(&overlay, 0, sizeof overlay);
    std::strcpy(overlay.name, "FORM1");
    overlay.flags = 0x02;
    overlay.device = 1;
    rytest::WriteFile(dir / "page.ps", "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont 72 72 moveto (Hi) show showpage\n");
    ASSERT_EQ(RyMacCreate((dir / "page.ps").c_str(), (dir / "form.ps").c_str(), &ps, &overlay), RY_OK);
    const auto psItems = Items(rytest::ReadFile(dir / "form.ps"));
    const Item *named = First(psItems, "overlay-name");
    ASSERT_NE(named, nullptr) << ::testing::PrintToString(Types(psItems));
    EXPECT_EQ(named->fields["name"], "FORM1");
    ASSERT_EQ(RyMacDownload((dir / "page.ps").c_str(), job.c_str(), &ps, &overlay, 2, 29), RY_OK);
    const auto psJob = Items(rytest::ReadFile(job));
    const Item *exit = First(psJob, "exitserver");
    ASSERT_NE(exit, nullptr) << ::testing::PrintToString(Types(psJob)) << rytest::Escape(rytest::ReadFile(job));
    EXPECT_EQ(exit->fields["name"], "FORM1");
    EXPECT_EQ(exit->fields["password"], "****");
}

TEST(InspectLibraryJobs, DemonstrationDownloadsOfEachForm) {
    rytest::TempDir dir;
    const std::string page = dir / "show.pcl", out = dir / "job.prn";
    rytest::WriteFile(page, "\x1b" "EDemo page\f");
    struct Case {
        int32_t kind;
        std::vector<std::string> wanted;
        const char *check;  // a field text that must appear
    } cases[] = {
        {1, {"storage-file", "data"}, "%flash1%SHOW.demo"},
        {2, {"pjl", "pjl", "data", "pjl", "pjl"}, "QOPENFILE"},
        {3, {"stored-file"}, "SHOW"},
        {4, {"pjl", "data", "pjl"}, "QOPENDEMOFILE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        RyJobOptions o = rytest::Options(RY_JOB_PJL, 5);
        RyDemoInfo demo;
        std::memset(&demo, 0, sizeof demo);
        demo.kind = c.kind;
        demo.device = 2;
        std::strcpy(demo.name, "SHOW");
        ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &demo), RY_OK);
        const std::string job = rytest::ReadFile(out);
        const auto items = Items(job);
        EXPECT_TRUE(InOrder(Types(items), c.wanted)) << ::testing::PrintToString(Types(items));
        std::string all;
        for (const auto &i : items) all += i.summary + " " + i.fields.dump() + "\n";
        EXPECT_NE(all.find(c.check), std::string::npos) << all;
        ExpectCovered(items, job.size());
    }
}

}  // namespace

namespace {

TEST(InspectIndependentJobs, GhostscriptPclWrappedInPjl) {
    if (rytest::Shell("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
    rytest::TempDir dir;
    rytest::WriteFile(dir / "page.ps", "%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Inspect) show\n"
                                       "newpath 72 72 moveto 300 300 lineto stroke showpage\n");
    ASSERT_EQ(rytest::Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ljet4 -r300 -sOutputFile='" + (dir / "page.pcl") +
                            "' '" + (dir / "page.ps") + "' </dev/null"),
              0);
    const std::string pcl = rytest::ReadFile(dir / "page.pcl");
    ASSERT_GT(pcl.size(), 100u);
    const std::string job = "\x1b%-12345X@PJL JOB NAME = \"page\"\r\n@PJL ENTER LANGUAGE = PCL\r\n" + pcl +
                            "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
    bool clean = false;
    const auto items = Items(job, false, &clean);
    EXPECT_TRUE(clean);
    ExpectCovered(items, job.size());
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(items[1].fields["command"], "JOB");
    EXPECT_EQ(items[1].fields["variables"]["NAME"], "page");
    EXPECT_EQ(items[2].type, "language");
    // The page itself (raster data with its counts) is page data, whole.
    uint64_t data = 0;
    for (const auto &i : items)
        if (i.type == "data") data += i.length;
    EXPECT_GE(data, pcl.size() - 64);
    EXPECT_EQ(items.back().type, "uel");
}

}  // namespace
