// What the host gives for free or must be kept from: letter case, both
// separators and drive letters in paths, and archive member names that the
// host would read as devices.  Each table row carries the result expected on
// a POSIX host and on Windows (the cross build, run under Wine).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RyApi.h"
#include "platform/hostname.h"
#include "platform/platform.h"
#include "zip/names.h"
#include "zip/zip_builder.h"

namespace {

namespace fs = std::filesystem;

const bool kWindows = ry::os::kSeparator == '\\';

struct NameCase {
    const char *stored;
    const char *posix;
    const char *windows;
};

TEST(HostNames, DeviceNamesAndEndingsBecomeFileNames) {
    const NameCase cases[] = {
        {"CON", "CON", "_CON"},
        {"con.txt", "con.txt", "_con.txt"},
        {"Prn.tar.gz", "Prn.tar.gz", "_Prn.tar.gz"},
        {"aux", "aux", "_aux"},
        {"NUL.", "NUL.", "_NUL_"},
        {"COM1", "COM1", "_COM1"},
        {"com9.log", "com9.log", "_com9.log"},
        {"LPT1.TXT", "LPT1.TXT", "_LPT1.TXT"},
        {"lpt9", "lpt9", "_lpt9"},
        {"CON .txt", "CON .txt", "_CON .txt"},
        {"COM0", "COM0", "COM0"},
        {"LPT10", "LPT10", "LPT10"},
        {"CONSOLE", "CONSOLE", "CONSOLE"},
        {"readme.", "readme.", "readme_"},
        {"trailing ", "trailing ", "trailing_"},
        {"dots..", "dots..", "dots__"},
        {"a<b>c", "a<b>c", "a_b_c"},
        {"what?*", "what?*", "what__"},
        {"plain.txt", "plain.txt", "plain.txt"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(ry::os::HostComponentName(c.stored), kWindows ? c.windows : c.posix) << c.stored;
}

TEST(HostNames, MemberPathsMapEveryComponent) {
    const NameCase cases[] = {
        {"dir/AUX.c", "dir/AUX.c", "dir/_AUX.c"},
        {"LPT1/file", "LPT1/file", "_LPT1/file"},
        {"C:\\x\\..\\nul", "C_/x/nul", "C_/x/_nul"},
        {"a./b", "a./b", "a_/b"},
    };
    for (const NameCase &c : cases) {
        ry::zip::MappedName mapped;
        ASSERT_EQ(ry::zip::MapName(c.stored, 260, &mapped), ry::zip::NameResult::kOk) << c.stored;
        EXPECT_EQ(mapped.path, kWindows ? c.windows : c.posix) << c.stored;
    }
}

class HostPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("ryapi-host-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Fonts" / "sub");
        Write(root_ / "Fonts" / "times.pfb", "pfb");
        Write(root_ / "Fonts" / "sub" / "inner.txt", "inner");
        saved_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(saved_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    static void Write(const fs::path &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The root as the library's callers write it (the host's separators).
    std::string Root() const { return root_.string(); }
    fs::path root_, saved_;
};

TEST_F(HostPaths, CaseSeparatorsAndDrives) {
    const std::string r = Root();
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {r + "/Fonts/times.pfb", true},
        {r + "/FONTS/TIMES.PFB", true},
        {r + "\\fonts\\Times.Pfb", true},
        {r + "/Fonts\\SUB/INNER.TXT", true},
        {r + "/Fonts/times.pfm", false},
        {r + "/Fonts/sub/inner.txt/x", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RyFilExists(c.path.c_str()) != 0, c.exists) << c.path;
        EXPECT_EQ(ry::os::Exists(c.path), c.exists) << c.path;
    }
    // A drive-letter path names the file on Windows and nothing on POSIX.
    if (kWindows) {
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[1], ':') << "an absolute path on Windows starts with a drive";
    } else {
        EXPECT_FALSE(ry::os::Exists("C:\\Fonts\\times.pfb"));
    }
}

TEST_F(HostPaths, CopyReplacesAndEnumerationSortsWhateverTheCase) {
    const std::string r = Root();
    Write(root_ / "Fonts" / "copy.bin", "old");
    ASSERT_EQ(RyFilCopy((r + "/FONTS/TIMES.PFB").c_str(), (r + "/Fonts/copy.bin").c_str()), 0u);
    EXPECT_EQ(Read(root_ / "Fonts" / "copy.bin"), "pfb");
    Write(root_ / "Fonts" / "Alpha.PFB", "a");
    const auto entries = ry::os::Enumerate(r + "/fonts/*.PFB");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Alpha.PFB");
    EXPECT_EQ(entries[1].name, "times.pfb");
}

TEST_F(HostPaths, IniFilesAreWrittenWithCrLf) {
    const std::string path = Root() + "/Fonts/sub/app.ini";
    RyIniHandle *ini = RyIniOpen2(path.c_str(), 9);  // created when missing
    ASSERT_NE(ini, nullptr);
    EXPECT_NE(RyIniWrite(ini, "Printer", "Port", "9100"), 0);
    RyIniClose(ini);
    EXPECT_EQ(Read(root_ / "Fonts" / "sub" / "app.ini"), "[Printer]\r\nPort=9100\r\n");
    ini = RyIniOpen((Root() + "\\FONTS\\SUB\\APP.INI").c_str());
    ASSERT_NE(ini, nullptr);
    ASSERT_NE(RyIniRead(ini, "printer", "port"), nullptr);
    EXPECT_STREQ(RyIniRead(ini, "printer", "port"), "9100");
    RyIniClose(ini);
}

TEST_F(HostPaths, ExtractionNeverReachesADevice) {
    const std::string archive = ziptest::Build({
        ziptest::Deflated("CON", "console"),
        ziptest::Stored("sub/nul.txt", "null"),
        ziptest::Deflated("Readme.", "dot"),
        ziptest::Stored("plain.txt", "plain"),
    });
    Write(root_ / "a.zip", archive);
    fs::create_directories(root_ / "out");
    fs::current_path(root_ / "out");
    EXPECT_EQ(RyZipExplode((Root() + "/a.zip").c_str(), nullptr, nullptr), 0u);
    const fs::path out = root_ / "out";
    EXPECT_EQ(Read(out / "plain.txt"), "plain");
    if (kWindows) {
        EXPECT_EQ(Read(out / "_CON"), "console");
        EXPECT_EQ(Read(out / "sub" / "_nul.txt"), "null");
        EXPECT_EQ(Read(out / "Readme_"), "dot");
    } else {
        EXPECT_EQ(Read(out / "CON"), "console");
        EXPECT_EQ(Read(out / "sub" / "nul.txt"), "null");
        EXPECT_EQ(Read(out / "Readme."), "dot");
    }
}

// Member names reach the host as Unicode: a UTF-8-flagged name as it is, a
// DOS archiver's name read as code page 437.  Each name holds a character
// that no single-byte Windows code page has, so a name that went through
// the ANSI file API would come out as another name; so has the directory
// extracted into.  On Windows they are looked up through the wide API alone.
TEST_F(HostPaths, MemberNamesLandUnderTheirUnicodeNames) {
    ziptest::Member flagged = ziptest::Stored("arrow \xe2\x86\x92 na\xc3\xafve.txt", "utf8");
    flagged.flags = 0x800;
    const std::string archive = ziptest::Build({
        flagged,
        ziptest::Stored("caf\x82/\xe0\xe4 \x9b.txt", "cp437"),  // host 0 (DOS)
    });
    Write(root_ / "u.zip", archive);
    const fs::path out = root_ / fs::u8path("out \xce\xa9");  // U+03A9
    fs::create_directories(out);
    fs::current_path(out);
    ASSERT_EQ(RyZipExplode((Root() + "/u.zip").c_str(), nullptr, nullptr), 0u);
    fs::current_path(saved_);
    const struct {
        const wchar_t *wide;
        const char *utf8;
        const char *content;
    } expected[] = {
        {L"arrow \u2192 na\u00efve.txt", "arrow \xe2\x86\x92 na\xc3\xafve.txt", "utf8"},
        {L"caf\u00e9\\\u03b1\u03a3 \u00a2.txt", "caf\xc3\xa9/\xce\xb1\xce\xa3 \xc2\xa2.txt", "cp437"},
    };
#ifdef _WIN32
    const std::wstring base = out.wstring() + L"\\";
    for (const auto &e : expected) {
        const DWORD attributes = GetFileAttributesW((base + e.wide).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << e.content << ": error " << GetLastError();
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << e.content;
        HANDLE h = CreateFileW((base + e.wide).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << e.content;
        char buffer[16];
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
        CloseHandle(h);
        EXPECT_EQ(std::string(buffer, n), e.content);
    }
    const DWORD directory = GetFileAttributesW((base + L"caf\u00e9").c_str());
    ASSERT_NE(directory, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(directory & FILE_ATTRIBUTE_DIRECTORY, 0u);
#else
    for (const auto &e : expected) EXPECT_EQ(Read(out / e.utf8), e.content) << e.content;
#endif
    // Nothing else was made: no second spelling of either name.
    size_t entries = 0;
    for (const auto &entry : fs::recursive_directory_iterator(out)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
}

}  // namespace
