// Sending strings and files to file destinations: the data forms, copies,
// framing around the data, and the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "RyApi.h"
#include "support/printer_bytes.h"
#include "support/test_util.h"

using namespace rytest;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

TEST(SendString, HexadecimalAndEscapedForms) {
    struct Case {
        const char *text;
        std::string expected;
    } cases[] = {
        {"1b45", "\x1b\x45"},
        {"1B4a", "\x1bJ"},
        {"", ""},
        {"$Ready\\n", "Ready\n"},
        {"$A\\x41B", "AAB"},
        {"$A\\x00B", "A"},
        {"$\\x4", "\x04"},
        {"$ab\\x", "ab"},
        {"$a\\", "a"},
        {"$\\\\\\q", "\\q"},
        {"$\\x 5.", "\x05."},
        {"$\\x-1z", "\xff" "z"},
        {"$\\xzz!", std::string("", 0)},  // nothing converted gives 0, and the data ends there
    };
    TempDir dir;
    const std::string out = dir / "out.prn";
    for (const Case &c : cases) {
        auto options = Options();
        EXPECT_EQ(RyDatSendString(c.text, out.c_str(), &options, 0), RY_OK) << c.text;
        EXPECT_EQ(Escape(ReadFile(out)), Escape(c.expected)) << c.text;
    }
}

TEST(SendString, RefusedBeforeAnythingIsOpened) {
    TempDir dir;
    const std::string out = dir / "out.prn";
    auto options = Options();
    auto badLanguage = Options(0, 6);
    const std::string longName = dir / std::string(260, 'n');
    struct Case {
        const char *text;
        const char *destination;
        RyJobOptions *options;
    } cases[] = {
        {"1B4", out.c_str(), &options},  {"1G", out.c_str(), &options},       {"zz", out.c_str(), &options},
        {nullptr, out.c_str(), &options}, {"41", nullptr, &options},          {"41", out.c_str(), nullptr},
        {"41", out.c_str(), &badLanguage}, {"41", longName.c_str(), &options},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RyDatSendString(c.text, c.destination, c.options, 0), RY_E_ARGUMENT) << (c.text ? c.text : "null");
    EXPECT_FALSE(FileExists(out));
}

TEST(SendString, PjlFramingWithoutCopiesOrReset) {
    TempDir dir;
    const std::string out = dir / "out.prn";
    auto options = Options(RY_JOB_PJL | RY_JOB_SWITCH, 5, 4, "Hi");
    const std::string prologue = kUel + "@PJL RDYMSG DISPLAY = \"Hi\"\n@PJL ENTER LANGUAGE = PCL\n";
    const std::string epilogue = kPjlEnd;
    EXPECT_EQ(RyDatSendString("$data", out.c_str(), &options, 0), RY_OK);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(prologue + "data" + epilogue));
    EXPECT_EQ(RyDatSendString("", out.c_str(), &options, 1), RY_OK);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(prologue + "data" + epilogue + prologue + epilogue))
        << "an empty text appends the framing alone";
}

TEST(SendString, PercentSendsAFile) {
    TempDir dir;
    WriteFile(dir / "PAGE.PCL", "page");
    const std::string out = dir / "out.prn";
    auto options = Options(0, 0, 2);
    const std::string text = "%" + (dir / "page.pcl");  // found in any letter case
    EXPECT_EQ(RyDatSendString(text.c_str(), out.c_str(), &options, 0), RY_OK);
    EXPECT_EQ(ReadFile(out), "pagepage");
    EXPECT_EQ(RyDatSendString(("%" + (dir / "none")).c_str(), out.c_str(), &options, 0), RY_E_NOT_FOUND);
}

TEST(SendFile, CopiesAndFraming) {
    TempDir dir;
    const std::string in = dir / "in.bin";
    const std::string data = std::string("\x00\x1b" "E\r\n", 5) + std::string(5000, 'q');
    WriteFile(in, data);
    const std::string out = dir / "out.prn";
    const std::string switchPcl = Bytes({0x1b, '[', 'K', 3, 0, 6, 0x31, 0x02});
    const std::string switchEnd = Bytes({0x1b, '[', 'K', 1, 0, 6});
    struct Case {
        uint32_t flags;
        int language;
        uint16_t copies;
        std::string expected;
    } cases[] = {
        {0, 0, 3, data + data + data},
        {0, 5, 0, data},
        {RY_JOB_PJL, 5, 3,
         kUel + "@PJL SET COPIES = 3\n@PJL ENTER LANGUAGE = PCL\n" + data + kUel + kPanelClear + "@PJL RESET\n" + kUel},
        {RY_JOB_SWITCH, 5, 2, switchPcl + "\x1b&l2X" + data + switchEnd},
        {RY_JOB_SWITCH | RY_JOB_PJL, 0, 2, "\x1b&l2X" + data + kUel + kPanelClear + "@PJL RESET\n" + kUel + switchEnd},
    };
    for (const Case &c : cases) {
        auto options = Options(c.flags, c.language, c.copies);
        EXPECT_EQ(RyDatSendFile(in.c_str(), out.c_str(), &options, 0), RY_OK);
        EXPECT_EQ(Escape(ReadFile(out)), Escape(c.expected)) << "flags " << c.flags << " copies " << c.copies;
    }
}

TEST(SendFile, AppendAndEmptyFile) {
    TempDir dir;
    WriteFile(dir / "empty", "");
    WriteFile(dir / "out.prn", "before;");
    auto options = Options();
    EXPECT_EQ(RyDatSendFile((dir / "empty").c_str(), (dir / "out.prn").c_str(), &options, 1), RY_OK);
    WriteFile(dir / "in", "after");
    EXPECT_EQ(RyDatSendFile((dir / "in").c_str(), (dir / "out.prn").c_str(), &options, 1), RY_OK);
    EXPECT_EQ(ReadFile(dir / "out.prn"), "before;after");
}

TEST(SendFile, Failures) {
    TempDir dir;
    WriteFile(dir / "in", std::string(3000, 'x'));
    mkdir((dir / "sub").c_str(), 0755);
    auto options = Options();
    auto pjl = Options(RY_JOB_PJL, 5);
    auto badLanguage = Options(0, -1);
    struct Case {
        std::string path, destination;
        RyJobOptions *options;
        RyResult expected;
    } cases[] = {
        {dir / "missing", dir / "out", &options, RY_E_NOT_FOUND},
        {dir / "sub", dir / "out", &options, RY_E_OPEN},
        {dir / "in", dir / "no/dir/out", &options, RY_E_OPEN},
        {dir / "in", dir / "sub", &options, RY_E_OPEN},
        {dir / "in", "/dev/full", &options, RY_E_WRITE},
        {dir / "in", "/dev/full", &pjl, RY_E_WRITE},
        {dir / "in", dir / "out", &badLanguage, RY_E_ARGUMENT},
        {dir / std::string(261, 'p'), dir / "out", &options, RY_E_ARGUMENT},
        // The same file as input and destination would be emptied.
        {dir / "in", dir / "IN", &options, RY_E_ARGUMENT},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RyDatSendFile(c.path.c_str(), c.destination.c_str(), c.options, 0), c.expected) << c.destination;
    EXPECT_EQ(ReadFile(dir / "in"), std::string(3000, 'x'));
    EXPECT_FALSE(FileExists(dir / "out"));
}

TEST(GenResource, StorageJobs) {
    TempDir dir;
    const std::string out = dir / "out.prn";
    auto pjl = Options(RY_JOB_PJL, 5, 0, "Fmt");
    EXPECT_EQ(RyGenResource(3, out.c_str(), &pjl, 4), RY_OK);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(kUel + "@PJL RDYMSG DISPLAY = \"Fmt\"\n@PJL ENTER LANGUAGE = PCL\n" + kUel +
                                            "@PJL QFORMAT DEVICE = disk1\n" + kPjlEnd));
    auto sw = Options(RY_JOB_SWITCH);
    sw.storagePrefix = 2;
    EXPECT_EQ(RyGenResource(2, out.c_str(), &sw, 2), RY_OK);
    EXPECT_EQ(Escape(ReadFile(out)), Escape(Bytes({0x1b, '[', 'K', 1, 0, 1, 0x1b, '[', 'K', 3, 0, 6, 0xc0, '1'})));

    struct Case {
        int32_t operation;
        const char *destination;
        RyJobOptions *options;
        int32_t device;
        RyResult expected;
    } cases[] = {
        {5, out.c_str(), &pjl, 1, RY_E_ARGUMENT}, {0, out.c_str(), &pjl, 1, RY_E_ARGUMENT},
        {1, out.c_str(), &pjl, 0, RY_E_ARGUMENT}, {1, out.c_str(), &pjl, 6, RY_E_ARGUMENT},
        {1, nullptr, &pjl, 1, RY_E_ARGUMENT},     {1, out.c_str(), nullptr, 1, RY_E_ARGUMENT},
        {1, "", &pjl, 1, RY_E_OPEN},              {4, "/dev/full", &pjl, 1, RY_E_WRITE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RyGenResource(c.operation, c.destination, c.options, c.device), c.expected) << c.operation;
}

TEST(GeneralServices, ApiInfoQueriesAndSettings) {
    RyApiInfo info;
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(RyGenQueryApiInfo(&info), 1);
    for (int w = 0; w < 64; ++w) {
        uint16_t expected = 0;
        if (w == 0) expected = 0x0211;
        else if (w == 1) expected = 32;
        else if (w == 2 || w == 3) expected = 2;
        else if (w == 11 || w == 12 || w == 16 || w == 17 || w == 20 || w == 23 || w == 26 || w == 28) expected = 1;
        EXPECT_EQ(info.words[w], expected) << "word " << w;
    }
    unsigned char buffer[1024];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(RyGenQueryQueues(nullptr, nullptr, buffer, 1024), 0);
    EXPECT_EQ(RyGenQueryAdapters(nullptr, nullptr, buffer, 1023), 1);
    EXPECT_EQ(RyGenQueryQueues(nullptr, nullptr, nullptr, 4096), 1);
    for (unsigned char b : buffer) ASSERT_EQ(b, 0x5A);
    RyMemFree(nullptr);

    struct Case {
        const char *text;
        RyResult password, copyright;
    } cases[] = {
        {"0", RY_OK, RY_OK},          {"123456789012345", RY_OK, RY_OK}, {"1234567890123456", 1, RY_OK},
        {"", 1, RY_OK},               {"12a", 1, RY_OK},                 {"1 2", 1, RY_OK},
        {"(c) 2026\n", 1, 1},         {nullptr, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RyGenSetServerPassword(c.text), c.password) << (c.text ? c.text : "null");
        EXPECT_EQ(RyGenSetCopyright(c.text), c.copyright) << (c.text ? c.text : "null");
    }
    EXPECT_EQ(RyGenSetCopyright(std::string(60, 'c').c_str()), RY_OK);
    EXPECT_EQ(RyGenSetCopyright(std::string(61, 'c').c_str()), 1u);
}

}  // namespace
