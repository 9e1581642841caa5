// The job inspector: jobs the library writes are listed command by command at
// their offsets; hand-built streams of every command class; hostile streams
// end in a "malformed" item and data, never a read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RyApi.h"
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
