// The exported file utilities, path texts and path helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RyApi.h"
#include "files/paths.h"
#include "platform/platform.h"
#include "support/test_util.h"

using rytest::FileExists;
#ifndef _WIN32
using rytest::AsNobody;
#endif
using rytest::ReadFile;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

struct FaultGuard {
    explicit FaultGuard(ry::os::FaultHook hook) { ry::os::SetFaultHook(std::move(hook)); }
    ~FaultGuard() { ry::os::SetFaultHook(nullptr); }
};

TEST(FilExists, FilesDirectoriesCaseAndPermission) {
    TempDir dir;
    WriteFile(dir / "times.pfm", "x");
    EXPECT_EQ(RyFilExists((dir / "times.pfm").c_str()), 1);
    EXPECT_EQ(RyFilExists((dir / "TIMES.PFM").c_str()), 1) << "found in any letter case";
    EXPECT_EQ(RyFilExists(dir.path().c_str()), 1);
    EXPECT_EQ(RyFilExists((dir / "missing").c_str()), 0);
    EXPECT_EQ(RyFilExists(""), 0);
    EXPECT_EQ(RyFilExists(nullptr), 0);
    RYTEST_NEEDS_POSIX_HOST("permission bits and another user");
#ifndef _WIN32
    chmod(dir.path().c_str(), 0755);
    const std::string secret = dir / "secret";
    WriteFile(secret, "x");
    chmod(secret.c_str(), 0);
    EXPECT_EQ(AsNobody([&] { return RyFilExists(secret.c_str()); }), 0) << "an unreadable file";
    EXPECT_EQ(AsNobody([&] { return RyFilExists((dir / "times.pfm").c_str()); }), 1);
#endif
}

TEST(FilQuerySize, FirstMatchOfAPattern) {
    TempDir dir;
    WriteFile(dir / "b.pfb", "123");
    WriteFile(dir / "a.PFB", "12345");
    WriteFile(dir / "c.afm", "1234567");
    EXPECT_EQ(RyFilQuerySize((dir / "*.PFB").c_str()), 5u);
    EXPECT_EQ(RyFilQuerySize((dir / "C.AFM").c_str()), 7u);
    EXPECT_EQ(RyFilQuerySize((dir / "b.p?b").c_str()), 3u);
    EXPECT_EQ(RyFilQuerySize((dir / "none.*").c_str()), 0u);
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(RyFilQuerySize((dir / "SUB").c_str()), 0u) << "a directory entry has no size";
    EXPECT_EQ(RyFilQuerySize(""), 0u);
    EXPECT_EQ(RyFilQuerySize(nullptr), 0u);
    RYTEST_NEEDS_POSIX_HOST("names that differ only in letter case");
    WriteFile(dir / "b.PFB", "1234");
    EXPECT_EQ(RyFilQuerySize((dir / "b.pfb").c_str()), 3u) << "the exact spelling wins over b.PFB";
    EXPECT_EQ(RyFilQuerySize((dir / "B.pfb").c_str()), 4u) << "else the first case variant in byte order";
}

TEST(FilCopy, CopiesAndMapsErrors) {
    TempDir dir;
    WriteFile(dir / "src", "payload");
    WriteFile(dir / "dst", "old contents that are longer");
    EXPECT_EQ(RyFilCopy((dir / "src").c_str(), (dir / "dst").c_str()), RY_OK);
    EXPECT_EQ(ReadFile(dir / "dst"), "payload");
    std::filesystem::create_directory(dir / "sub");
    struct Case {
        std::string source, target;
        RyResult expected;
    } cases[] = {
        {dir / "missing", dir / "x", RY_E_NOT_FOUND},
        {dir / "src", dir / "no/such/dir/x", RY_E_NOT_FOUND},
        {dir / "src", dir / "sub", RY_E_ACCESS},
        {dir / "src", dir / std::string(250, 'n') + "/x", RY_E_UNSUPPORTED_FILE},
        {dir / "src", "/dev/full", RY_E_DISK_FULL},
        {dir / "src", dir / std::string(256, 'n'), RY_E_UNSUPPORTED_FILE},
        {"", dir / "x", RY_E_ARGUMENT},
    };
    for (const Case &c : cases) {
        if (c.target == "/dev/full" && !rytest::kPosixHost) continue;  // no such device there
        EXPECT_EQ(RyFilCopy(c.source.c_str(), c.target.c_str()), c.expected) << c.target;
    }
    EXPECT_EQ(ReadFile(dir / "dst"), "payload");
    EXPECT_EQ(rytest::ListDir(dir.path()), (std::vector<std::string>{"dst", "src", "sub"})) << "no temporary left";
}

// A write-protected file is not replaced by a copy or a rewrite, whoever
// may write its directory.
TEST(FilCopy, WriteProtectedTargetIsAccessDenied) {
    RYTEST_NEEDS_POSIX_HOST("permission bits and another user");
#ifndef _WIN32
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    const std::string source = dir / "src", target = dir / "locked.txt", open = dir / "open.txt";
    WriteFile(source, "new\n");
    WriteFile(target, "kept\n");
    WriteFile(open, "old\n");
    chmod(source.c_str(), 0644);
    chmod(target.c_str(), 0444);
    chmod(open.c_str(), 0666);
    EXPECT_EQ(AsNobody([&] { return static_cast<int>(RyFilCopy(source.c_str(), target.c_str())); }),
              static_cast<int>(RY_E_ACCESS));
    EXPECT_EQ(AsNobody([&] { return static_cast<int>(RyFilModify(target.c_str(), 0, [](char *line, int32_t) {
                  line[0] = 'X';
                  return 0;
              })); }),
              static_cast<int>(RY_E_ACCESS));
    EXPECT_EQ(ReadFile(target), "kept\n");
    EXPECT_EQ(AsNobody([&] { return static_cast<int>(RyFilCopy(source.c_str(), open.c_str())); }),
              static_cast<int>(RY_OK));
    EXPECT_EQ(ReadFile(open), "new\n");
    EXPECT_EQ(rytest::ListDir(dir.path()), (std::vector<std::string>{"locked.txt", "open.txt", "src"}))
        << "no temporary left";
#endif
}

TEST(FilBackup, NumberedNames) {
    TempDir dir;
    const std::string source = dir / "SETUP.INI";
    WriteFile(source, "[s]\n");
    WriteFile(dir / "SETUP.001", "taken");
    WriteFile(dir / "setup.002", "taken in another case");
#ifdef _WIN32
    WriteFile(dir / "SETUP.003", "taken");  // no link to plant without POSIX
#else
    symlink((dir / "planted").c_str(), (dir / "SETUP.003").c_str());
#endif
    char name[261];
    EXPECT_EQ(RyFilBackup(source.c_str(), name), RY_OK);
    EXPECT_EQ(std::string(name), dir / "SETUP.004");
    EXPECT_EQ(ReadFile(dir / "SETUP.004"), "[s]\n");
    EXPECT_FALSE(FileExists(dir / "planted")) << "a link under a taken name is never followed";
    EXPECT_EQ(ReadFile(dir / "SETUP.001"), "taken");

    EXPECT_EQ(RyFilBackup((dir / "missing.ini").c_str(), name), RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(RyFilBackup(source.c_str(), nullptr), RY_E_ARGUMENT);
    RYTEST_NEEDS_POSIX_HOST("a file whose path is longer than the ANSI file API reaches");
    const std::string deep = dir / std::string(240, 'd');
    std::filesystem::create_directory(deep);
    WriteFile(deep + "/" + std::string(15, 'f'), "x");
    EXPECT_EQ(RyFilBackup((deep + "/" + std::string(15, 'f')).c_str(), name), RY_E_ARGUMENT)
        << "a backup name past 260 characters is refused, never cut";
}

TEST(FilBackup, AllNamesTaken) {
    TempDir dir;
    WriteFile(dir / "A.TXT", "a");
    for (int n = 1; n <= 998; ++n) {
        char ext[8];
        std::snprintf(ext, sizeof ext, "%03d", n);
        WriteFile(dir / (std::string("A.") + ext), "");
    }
    char name[261];
    EXPECT_EQ(RyFilBackup((dir / "A.TXT").c_str(), name), RY_E_LIMIT);
    EXPECT_EQ(std::string(name), dir / "A.998");
}

// Callbacks for RyFilModify.
int32_t Keep(char *, int32_t) { return 0; }
int32_t Drop(char *line, int32_t) {
    line[0] = 0;
    return 0;
}
int32_t DropOrUpper(char *line, int32_t value) {
    if (line[0] == '#') {
        line[0] = 0;
        return 0;
    }
    for (char *c = line; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    if (value == 1 && std::strncmp(line, "KEY", 3) == 0) std::strcpy(line, "key=replaced\n");
    return 0;
}

TEST(FilModify, ChangesKeepsAndDropsLines) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    std::string text = "key=1\r\n#comment\nvalue\r\n";
    text += std::string("nul") + '\0' + "inside\n";
    text += std::string(3000, 'x') + "\n" + "last line without end";
    WriteFile(path, text);
    chmod(path.c_str(), 0640);
    EXPECT_EQ(RyFilModify(path.c_str(), 0, Keep), RY_OK);
    EXPECT_EQ(ReadFile(path), text) << "an unchanged rewrite is byte for byte";

    WriteFile(path, "key=1\r\n#comment\nvalue\r\n");
    EXPECT_EQ(RyFilModify(path.c_str(), 1, DropOrUpper), RY_OK);
    EXPECT_EQ(ReadFile(path), "key=replaced\r\nVALUE\r\n") << "a CR LF line keeps its CR LF";
    if (rytest::kPosixHost) {
        struct stat st;
        stat(path.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "permission bits kept";
    }

    EXPECT_EQ(RyFilModify(path.c_str(), 0, Drop), RY_OK);
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"f.txt"});

    EXPECT_EQ(RyFilModify((dir / "missing").c_str(), 0, Keep), RY_E_OPEN);
    EXPECT_EQ(RyFilModify(path.c_str(), 0, nullptr), RY_E_ARGUMENT);
}

// What callbacks see and what is written back: each line as a Windows
// text-mode reader gives it (a CR LF line end arrives as one line feed), and
// each written back with the ending it was read with.
std::vector<std::string> g_seen;
int32_t Record(char *line, int32_t) {
    g_seen.emplace_back(line);
    return 0;
}
int32_t ReplaceOld(char *line, int32_t) {
    g_seen.emplace_back(line);
    if (std::strcmp(line, "old\n") == 0) std::strcpy(line, "new\n");
    return 0;
}
int32_t MarkBeforeLineFeed(char *line, int32_t) {
    char *end = std::strchr(line, '\n');
    if (end) std::strcpy(end, ";x\n");
    return 0;
}
int32_t AddLine(char *line, int32_t) {
    if (std::strcmp(line, "a\n") == 0) std::strcpy(line, "a\nextra\n");
    return 0;
}

TEST(FilModify, CallbacksSeeTextModeLinesAndEndingsAreKept) {
    const std::string longLine(2047, 'x');  // its CR falls at the end of a 2047-byte piece
    struct Case {
        const char *name;
        std::string before;
        RyLineCallback callback;
        std::string after;
        std::vector<std::string> seen;  // checked when not empty
    } cases[] = {
        {"what callbacks see", "a\r\nb\rc\n\r\nlast\r", Record, "a\r\nb\rc\n\r\nlast\r",
         {"a\n", "b\rc\n", "\n", "last\r"}},
        {"comparing with a text and its line feed", "old\r\nold\nolder\r\n", ReplaceOld,
         "new\r\nnew\nolder\r\n", {"old\n", "old\n", "older\n"}},
        {"inserting before the line feed", "a\r\nb\nc", MarkBeforeLineFeed, "a;x\r\nb;x\nc", {}},
        {"every line feed of a CR LF line", "a\r\na\n", AddLine, "a\r\nextra\r\na\nextra\n", {}},
        {"a CR LF split from its piece", longLine + "\r\nz\r\n", Record, longLine + "\r\nz\r\n",
         {longLine, "\n", "z\n"}},
        {"a piece ending just before CR LF", std::string(2046, 'y') + "\r\n", Record,
         std::string(2046, 'y') + "\r\n", {std::string(2046, 'y') + "\n"}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string path = dir / "t.txt";
        WriteFile(path, c.before);
        g_seen.clear();
        EXPECT_EQ(RyFilModify(path.c_str(), 0, c.callback), RY_OK) << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        if (!c.seen.empty()) {
            EXPECT_EQ(g_seen, c.seen) << c.name;
        }
    }
}

TEST(FilModify, FailuresLeaveTheOriginal) {
    TempDir dir;
    const std::string path = dir / "keep.txt";
    const std::string original = std::string(10000, 'a') + "\nsecond\n";
    struct Case {
        ry::os::FaultPoint point;
        bool onTemporary;
        RyResult expected;
    } cases[] = {
        {ry::os::FaultPoint::Write, true, RY_E_WRITE},
        {ry::os::FaultPoint::Flush, true, RY_E_OTHER},
        {ry::os::FaultPoint::Close, true, RY_E_OTHER},
        {ry::os::FaultPoint::Rename, false, RY_E_ACCESS},
        {ry::os::FaultPoint::Read, false, RY_E_READ},
    };
    for (const Case &c : cases) {
        WriteFile(path, original);
        {
            FaultGuard fault([&](ry::os::FaultPoint p, const std::string &file) {
                const bool temporary = file.find("keep.txt.") != std::string::npos;
                return p == c.point && temporary == c.onTemporary;
            });
            EXPECT_EQ(RyFilModify(path.c_str(), 0, DropOrUpper), c.expected) << static_cast<int>(c.point);
        }
        EXPECT_EQ(ReadFile(path), original) << static_cast<int>(c.point);
        EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"keep.txt"}) << "no temporary left";
    }
}

TEST(FilMakePath, CreatesMissingDirectories) {
    TempDir dir;
    std::filesystem::create_directory(dir / "A");
    char created[261];
    EXPECT_EQ(RyFilMakePath((dir / "a/B\\C").c_str(), created), RY_OK);
    EXPECT_EQ(std::string(created), rytest::kPosixHost ? "/B/C" : "\\B\\C") << "A exists in another case";
    struct stat st;
    EXPECT_EQ(stat((dir / "A/B/C").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(RyFilMakePath((dir / "A/B/C").c_str(), created), RY_OK);
    EXPECT_STREQ(created, "");
    EXPECT_EQ(RyFilMakePath((dir / "A/B/C").c_str(), nullptr), RY_OK);

    WriteFile(dir / "A/file", "x");
    EXPECT_EQ(RyFilMakePath((dir / "A/file/D").c_str(), created), RY_E_SYSTEM);
    EXPECT_FALSE(FileExists(dir / "A/file/D"));

    struct Case {
        std::string path;
        RyResult expected;
    } refused[] = {
        {dir / "A/B/", RY_E_ARGUMENT}, {"A\\B", RY_E_ARGUMENT},      {"C:", RY_E_ARGUMENT},
        {"C:\\", RY_E_ARGUMENT},       {dir / std::string(300, 'z'), RY_E_ARGUMENT},
        // A network path needs a separator after its server name.
        {"\\\\server", RY_E_ARGUMENT}, {"\\\\server\\", RY_E_ARGUMENT}, {"\\\\\\share", RY_E_ARGUMENT},
        {"", RY_OK},
    };
    for (const Case &c : refused) EXPECT_EQ(RyFilMakePath(c.path.c_str(), created), c.expected) << c.path;
    if (rytest::kPosixHost) {
        EXPECT_EQ(RyFilMakePath("C:\\DOS\\PATH", created), RY_E_SYSTEM) << "a drive means nothing here";
    }
}

TEST(PathTexts, FileAndDirectoryParts) {
    char target[261];
    EXPECT_STREQ(RyStrCpyFile(target, "c:\\fonts\\times.pfb"), "TIMES.PFB");
    EXPECT_STREQ(RyStrCpyPath(target, "c:\\fonts\\times.pfb"), "C:\\FONTS\\");
    EXPECT_STREQ(RyStrCpyFile(target, "a:b/c.d"), "C.D");
    EXPECT_STREQ(RyStrCpyPath(target, "name.txt"), "");
    EXPECT_STREQ(RyStrCpyFile(target, nullptr), "");
    const char *empty = RyStrCpyFile(nullptr, "x");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    const std::string longName = std::string(261, 'n');
    EXPECT_EQ(RyStrCpyFile(target, longName.c_str()), nullptr) << "never cut into a different name";
    EXPECT_STREQ(RyStrCpyFile(target, std::string(260, 'n').c_str()), ry::ToUpperAscii(std::string(260, 'n')).c_str());
}

TEST(PathHelpers, ReplaceExtension) {
    struct Case {
        const char *path, *ext, *expected;
    } cases[] = {
        {"C:\\FONTS\\TIMES.AFM", "PFM", "C:\\FONTS\\TIMES.PFM"},
        {"C:\\FONTS\\TIMES", "PFM", "C:\\FONTS\\TIMES.PFM"},
        {"C:\\V1.2\\TIMES", "PFM", "C:\\V1.2\\TIMES.PFM"},
        {"times.pfb", ".AFM", "times.AFM"},
        {"times", ".AFM", "times.AFM"},
        {"dir/x.tar.gz", "INF", "dir/x.tar.INF"},
    };
    for (const Case &c : cases) EXPECT_EQ(ry::ReplaceExtension(c.path, c.ext), c.expected) << c.path;
    EXPECT_EQ(ry::ReplaceExtension(std::string(259, 'a'), "PFM"), "") << "past 259 characters";
    EXPECT_EQ(ry::ReplaceExtension(std::string(255, 'a'), "PFM"), std::string(255, 'a') + ".PFM");
}

TEST(PathHelpers, ExcludedExtensions) {
    struct Case {
        const char *path;
        int expected;
    } cases[] = {
        {"SETUP.exe", 1}, {"README", 0},        {"FONT.EXEC", 1},          {"a.Ini", 1},   {"x.sys", 1},
        {"x.PFB", 0},     {"C:\\V1.EXE\\README", 0}, {"dir.bat/name", 0}, {"x.", 0}, {"x.dll.txt", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(ry::IsExcludedExtension(c.path), c.expected) << c.path;
}

}  // namespace
