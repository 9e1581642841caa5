// The INI engine: loading, lookups, changes and the rewrite on close.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RyApi.h"
#include "config/ini.h"
#include "platform/platform.h"
#include "support/test_util.h"

namespace {

using rytest::ReadFile;
using rytest::TempDir;
using rytest::WriteFile;

// The visible lines of a handle after its first entry.
std::vector<std::string> Lines(const RyIniHandle *ini) { return ry::IniVisibleLines(ini); }

const char kMainFile[] = "[Main]\r\nName  = A B  \r\n; note\r\n\r\nSize=3\r\n";

struct FaultReset {
    ~FaultReset() { ry::os::SetFaultHook(nullptr); }
};

TEST(IniLoad, ReadModeDropsCommentsAndTrimsKeys) {
    TempDir dir;
    WriteFile(dir / "a.ini", kMainFile);
    RyIniHandle *ini = RyIniOpen2((dir / "a.ini").c_str(), 1);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(Lines(ini), (std::vector<std::string>{"[Main]", "Name= A B", "Size=3"}));
    EXPECT_EQ(ini->flags, ry::kIniReadMode);
    EXPECT_EQ(RyIniClose(ini), 1);

    ini = RyIniOpen2((dir / "a.ini").c_str(), 7);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(Lines(ini), (std::vector<std::string>{"[Main]", "Name= A B", "; note", "", "Size=3"}));
    EXPECT_EQ(ini->flags, 0u);
    EXPECT_EQ(RyIniClose(ini), 1);
    // Neither handle was changed, so the file is as it was.
    EXPECT_EQ(ReadFile(dir / "a.ini"), kMainFile);
}

TEST(IniLoad, LineEndsNulBytesAndLongLines) {
    TempDir dir;
    const std::string longValue(5000, 'v');
    const std::string text = std::string("[S]\nLF=1\r\nCRLF=2\rCR=3\nNul=ab\0cd", 31) + "\nLong=" +
                             longValue + "\nLast=end";  // no final line end
    WriteFile(dir / "b.ini", text);
    RyIniHandle *ini = RyIniOpen2((dir / "b.ini").c_str(), 1);
    ASSERT_NE(ini, nullptr);
    // A lone CR is no line end: it stays inside its line.
    EXPECT_EQ(Lines(ini), (std::vector<std::string>{"[S]", "LF=1", "CRLF=2\rCR=3",
                                                   std::string("Nul=ab\0cd", 9), "Long=" + longValue,
                                                   "Last=end"}));
    EXPECT_EQ(ini->longestLine, 5000u + 6u);
    EXPECT_STREQ(RyIniRead(ini, "S", "CRLF"), "2\rCR=3");
    EXPECT_STREQ(RyIniRead(ini, "S", "Nul"), "ab");  // a value ends at a NUL byte
    EXPECT_EQ(RyIniRead(ini, "S", "Long"), longValue);
    EXPECT_STREQ(RyIniRead(ini, "S", "Last"), "end");

    // A rewrite keeps every line whole, the NUL byte and the lone CR included.
    ASSERT_EQ(RyIniWrite(ini, "S", "LF", "9"), 1);
    EXPECT_EQ(RyIniClose(ini), 1);
    EXPECT_EQ(ReadFile(dir / "b.ini"),
              std::string("[S]\r\nLF=9\r\nCRLF=2\rCR=3\r\nNul=ab\0cd\r\n", 35) + "Long=" + longValue +
                  "\r\nLast=end\r\n");
}

TEST(IniLoad, OpenModesOnMissingAndEmptyFiles) {
    TempDir dir;
    EXPECT_EQ(RyIniOpen2((dir / "none.ini").c_str(), 1), nullptr);
    EXPECT_EQ(RyIniOpen2((dir / "none.ini").c_str(), 7), nullptr);
    EXPECT_FALSE(rytest::FileExists(dir / "none.ini"));
    for (int mode : {0, 2, 6, 10, -1}) EXPECT_EQ(RyIniOpen2((dir / "none.ini").c_str(), mode), nullptr);
    EXPECT_FALSE(rytest::FileExists(dir / "none.ini"));
    EXPECT_EQ(RyIniOpen2(nullptr, 1), nullptr);
    EXPECT_EQ(RyIniOpen(nullptr), nullptr);

    RyIniHandle *ini = RyIniOpen2((dir / "nine.ini").c_str(), 9);
    ASSERT_NE(ini, nullptr);
    EXPECT_TRUE(rytest::FileExists(dir / "nine.ini"));
    EXPECT_EQ(RyIniClose(ini), 1);

    // Mode 8 empties an existing file at once, even when nothing is written.
    WriteFile(dir / "eight.ini", "[A]\nk=v\n");
    ini = RyIniOpen2((dir / "eight.ini").c_str(), 8);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ReadFile(dir / "eight.ini"), "");
    EXPECT_EQ(RyIniClose(ini), 1);
    ini = RyIniOpen2((dir / "new8.ini").c_str(), 8);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(RyIniClose(ini), 1);
    EXPECT_TRUE(rytest::FileExists(dir / "new8.ini"));

    // RyIniOpen gives nothing for a file without lines that it keeps.
    WriteFile(dir / "empty.ini", "");
    WriteFile(dir / "comments.ini", "; one\n\n;two\n   \n");
    EXPECT_EQ(RyIniOpen((dir / "empty.ini").c_str()), nullptr);
    EXPECT_EQ(RyIniOpen((dir / "comments.ini").c_str()), nullptr);
    WriteFile(dir / "plain.ini", "no section here\n");
    ini = RyIniOpen((dir / "plain.ini").c_str());
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(RyIniClose(ini), 1);
}

// The close rewrites the whole file whatever the open mode: mode 9 does not
// append to the old text, and a mode 1 handle puts back the comment and
// empty lines that its load kept out of sight.
TEST(IniLoad, ChangedHandlesOfEveryModeRewriteTheWholeFile) {
    struct Case { int32_t mode; std::string after; };
    const Case cases[] = {
        {1, "[Main]\r\nName= A B\r\n; note\r\n\r\nSize=4\r\n"},
        // The empty line ends the block that a write searches: Size=3 after it
        // is not replaced, the new line goes after the comment.
        {7, "[Main]\r\nName= A B\r\n; note\r\nSize=4\r\n\r\nSize=3\r\n"},
        {9, "[Main]\r\nName= A B\r\n; note\r\nSize=4\r\n\r\nSize=3\r\n"},
        {8, "[Main]\r\nSize=4\r\n"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        WriteFile(dir / "m.ini", kMainFile);
        RyIniHandle *ini = RyIniOpen2((dir / "m.ini").c_str(), c.mode);
        ASSERT_NE(ini, nullptr) << c.mode;
        EXPECT_STREQ(RyIniRead(ini, "Main", "Size"), c.mode == 8 ? "" : "3") << c.mode;
        ASSERT_EQ(RyIniWrite(ini, "Main", "Size", "4"), 1);
        EXPECT_EQ(RyIniClose(ini), 1);
        EXPECT_EQ(ReadFile(dir / "m.ini"), c.after) << c.mode;
    }
}

// A read-mode handle that is changed keeps the comment and empty lines of
// the file: each stays after the visible line it followed, a new line goes
// directly after the visible line it follows (before that line's hidden
// lines), and the hidden lines of a removed line follow the line before it.
TEST(IniLoad, ReadModeRewriteKeepsHiddenLines) {
    struct Change { const char *op, *section, *key, *value; };
    struct Case {
        const char *name;
        std::string before;
        std::vector<Change> changes;
        std::string after;
    } cases[] = {
        {"new key before the comment after its section",
         "[Main]\na=1\n; about Other\n\n[Other]\nb=2\n", {{"w", "Main", "c", "3"}},
         "[Main]\r\na=1\r\nc=3\r\n; about Other\r\n\r\n[Other]\r\nb=2\r\n"},
        {"replaced value keeps its comments", "; top\n\n[A]\n;one\nk=1\n  \n;two\n",
         {{"w", "A", "k", "2"}}, "; top\r\n\r\n[A]\r\n;one\r\nk=2\r\n\r\n;two\r\n"},
        // The hidden empty line at the end is no reason to leave out the
        // empty line before a new section.
        {"new section after a hidden empty line", "[A]\nk=1\n\n", {{"w", "B", "x", "1"}},
         "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n\r\n"},
        {"second value of a key", "[P]\nPort=1\n; ports end here\n", {{"a", "P", "Port", "2"}},
         "[P]\r\nPort=1\r\nPort=2\r\n; ports end here\r\n"},
        {"removed key", "[A]\nk=1\n; about j\nj=2\n", {{"d", "A", "k", nullptr}},
         "[A]\r\n; about j\r\nj=2\r\n"},
        {"removed header", "; first\n[A]\n; in A\nk=1\n", {{"d", "A", nullptr, nullptr}},
         "; first\r\n; in A\r\nk=1\r\n"},
        {"removed lines in a row", "[A]\nx=1\n;x\ny=2\n;y\nz=3\n",
         {{"d", "A", "y", nullptr}, {"d", "A", "x", nullptr}, {"w", "A", "n", "4"}},
         "[A]\r\n;x\r\n;y\r\nz=3\r\nn=4\r\n"},
        {"hidden line holding a NUL byte", std::string("[A]\n;a\0b\nk=1\n", 13), {{"w", "A", "k", "2"}},
         std::string("[A]\r\n;a\0b\r\nk=2\r\n", 16)},
    };
    for (const Case &c : cases) {
        TempDir dir;
        WriteFile(dir / "h.ini", c.before);
        RyIniHandle *ini = RyIniOpen((dir / "h.ini").c_str());
        ASSERT_NE(ini, nullptr) << c.name;
        for (const Change &ch : c.changes) {
            int32_t r = 0;
            switch (ch.op[0]) {
            case 'w': r = RyIniWrite(ini, ch.section, ch.key, ch.value); break;
            case 'a': r = RyIniWriteAll(ini, ch.section, ch.key, ch.value); break;
            case 'd': r = RyIniDelete(ini, ch.section, ch.key, ch.value); break;
            }
            EXPECT_EQ(r, 1) << c.name;
        }
        // The comments are still out of sight of every reader.
        for (const std::string &line : Lines(ini))
            EXPECT_TRUE(line.empty() || line[0] != ';') << c.name << ": " << line;
        EXPECT_EQ(RyIniClose(ini), 1);
        EXPECT_EQ(ReadFile(dir / "h.ini"), c.after) << c.name;
    }
}

TEST(IniLoad, TooLongPathRefusedBeforeEmptying) {
    TempDir dir;
    const std::string deep = dir / std::string(250, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    const std::string path = deep + "/x.ini";
    ASSERT_GT(path.size(), 260u);
    WriteFile(path, "[A]\nk=v\n");
    for (int mode : {1, 7, 8, 9}) EXPECT_EQ(RyIniOpen2(path.c_str(), mode), nullptr) << mode;
    EXPECT_EQ(ReadFile(path), "[A]\nk=v\n");
}

// Devices and FIFOs are not INI files: /dev/zero would be read without end,
// a FIFO with no writer would block the open.
TEST(IniLoad, OnlyRegularFiles) {
    TempDir dir;
    for (int mode : {1, 7, 8, 9}) EXPECT_EQ(RyIniOpen2(dir.path().c_str(), mode), nullptr) << mode;
    RYTEST_NEEDS_POSIX_HOST("a FIFO and /dev/zero");
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    for (const std::string &path : {std::string("/dev/zero"), dir / "fifo.ini"})
        for (int mode : {1, 7, 8, 9}) EXPECT_EQ(RyIniOpen2(path.c_str(), mode), nullptr) << path << " " << mode;
#endif
}

TEST(IniLoad, ReadErrorGivesNoHandle) {
    TempDir dir;
    WriteFile(dir / "r.ini", "[A]\nk=v\n");
    FaultReset reset;
    ry::os::SetFaultHook([](ry::os::FaultPoint point, const std::string &path) {
        return point == ry::os::FaultPoint::Read && path.find("r.ini") != std::string::npos;
    });
    EXPECT_EQ(RyIniOpen2((dir / "r.ini").c_str(), 7), nullptr);
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(ReadFile(dir / "r.ini"), "[A]\nk=v\n");
}

// RyIniRead2 over one file; each row names its own lookup.
TEST(IniRead2, Table) {
    TempDir dir;
    WriteFile(dir / "t.ini",
              "[Main]\nName = A B\nSize=3\nEmpty=\n  Lead=1\n[main]\nOther=x\n[Next]\nSize=4\n"
              "Eq=a=b\n");
    RyIniHandle *ini = RyIniOpen((dir / "t.ini").c_str());
    ASSERT_NE(ini, nullptr);
    struct Case {
        const char *section, *key, *fallback;
        uint32_t size;
        RyResult result;
        std::string text;  // bytes expected at the start of the buffer
        uint32_t count;
    };
    const Case cases[] = {
        {"main", "NAME", nullptr, 10, RY_OK, std::string(" A B\0", 5), 4},
        {"Main", "Name", nullptr, 4, RY_E_BUFFER_TOO_SMALL, " A B", 4},
        {"Main", "Name", nullptr, 5, RY_OK, std::string(" A B\0", 5), 4},
        {"Main", "Name", nullptr, 1, RY_E_BUFFER_TOO_SMALL, " ", 1},
        {"Main", "Empty", nullptr, 1, RY_OK, std::string("\0", 1), 0},
        {"Main", "Size", "7", 10, RY_OK, std::string("3\0", 2), 1},
        {"Main", "Color", "red", 10, RY_OK, std::string("red\0", 4), 3},
        {"Main", "Color", nullptr, 10, RY_E_KEY_NOT_FOUND, "##########", 0},
        {"Main", "Lead", nullptr, 10, RY_E_KEY_NOT_FOUND, "##########", 0},  // its key is "  Lead"
        {"Main", "Other", nullptr, 10, RY_E_KEY_NOT_FOUND, "##########", 0},  // a later section
        {"Print", "Copies", "2", 10, RY_E_SECTION_NOT_FOUND, std::string("2\0", 2), 1},
        {"Print", "Copies", "12345", 4, RY_E_BUFFER_TOO_SMALL, "1234", 4},
        {"Print", "Copies", nullptr, 10, RY_E_SECTION_NOT_FOUND, "##########", 0},
        {"Next", "Size", nullptr, 10, RY_OK, std::string("4\0", 2), 1},
        {"Next", "Eq", nullptr, 10, RY_OK, std::string("a=b\0", 4), 3},
        {"Main", "Name", nullptr, 0, RY_E_ARGUMENT, "##########", 7},
    };
    for (const Case &c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        uint32_t count = 7;
        EXPECT_EQ(RyIniRead2(ini, c.section, c.key, c.fallback, buffer, c.size, &count), c.result)
            << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(std::string(buffer, c.text.size()), c.text) << c.section << "/" << c.key;
        EXPECT_EQ(buffer[c.text.size()], '#') << "wrote past the text: " << c.key;
        EXPECT_EQ(count, c.count) << c.section << "/" << c.key;
    }
    char buffer[8];
    uint32_t count = 0;
    EXPECT_EQ(RyIniRead2(nullptr, "Main", "Name", nullptr, buffer, 8, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyIniRead2(ini, nullptr, "Name", nullptr, buffer, 8, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyIniRead2(ini, "Main", nullptr, nullptr, buffer, 8, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyIniRead2(ini, "Main", "Name", nullptr, nullptr, 8, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyIniRead2(ini, "Main", "Name", nullptr, buffer, 8, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyIniClose(ini), 1);
}

TEST(IniRead, CursorWalksASection) {
    TempDir dir;
    WriteFile(dir / "c.ini", "[A]\nx=1\ny=2\nfree text\n[B]\nz=3\n[A]\nw=4\n");
    RyIniHandle *ini = RyIniOpen2((dir / "c.ini").c_str(), 7);
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "");  // no cursor yet
    EXPECT_STREQ(RyIniRead(ini, "a", nullptr), "x=1");
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "y=2");
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "free text");
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "");  // stops at [B]
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "");
    EXPECT_STREQ(RyIniRead(ini, "A", "y"), "2");
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "free text");
    EXPECT_STREQ(RyIniRead(ini, "A", "w"), "");          // only the first [A] is searched
    EXPECT_STREQ(RyIniRead(ini, "B", "z"), "3");
    EXPECT_STREQ(RyIniRead(ini, "Missing", "z"), "");

    // A deleted line moves the cursor on to the next one.
    EXPECT_STREQ(RyIniRead(ini, "A", nullptr), "x=1");
    ASSERT_EQ(RyIniDelete(ini, "A", "y", nullptr), 1);
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "free text");
    // Also when the line removed is the header the cursor stands on.
    EXPECT_STREQ(RyIniRead(ini, "A", "x"), "1");
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "free text");
    ASSERT_EQ(RyIniDelete(ini, "B", nullptr, nullptr), 1);
    EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "z=3");  // [B] is gone, its line joins [A]
    EXPECT_EQ(RyIniClose(ini), 1);
}

// The cursor stays on its line while lines are changed, added or removed
// around it, in either open mode (read mode keeps its comments in place).
TEST(IniRead, CursorKeepsItsLineThroughChanges) {
    for (int mode : {1, 7}) {
        TempDir dir;
        WriteFile(dir / "c.ini", "[A]\nx=1\n; about y\ny=2\nz=3\n\n[B]\nv=5\n");
        RyIniHandle *ini = RyIniOpen2((dir / "c.ini").c_str(), mode);
        ASSERT_NE(ini, nullptr);
        EXPECT_STREQ(RyIniRead(ini, "A", "x"), "1");
        ASSERT_EQ(RyIniWrite(ini, "A", "x", "0"), 1);      // before the cursor
        ASSERT_EQ(RyIniWriteAll(ini, "A", "x", "9"), 1);   // added at the block's end
        if (mode == 7) {
            EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "; about y");
        }
        ASSERT_EQ(RyIniWrite(ini, "A", "y", "7"), 1);      // the cursor's own line
        EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "y=7") << mode;
        ASSERT_EQ(RyIniDelete(ini, "A", "z", nullptr), 1);  // the cursor's line goes
        EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "x=9") << mode;
        EXPECT_STREQ(RyIniRead(ini, nullptr, nullptr), "") << mode;  // the empty line, or the end
        EXPECT_EQ(RyIniClose(ini), 1);
        EXPECT_EQ(ReadFile(dir / "c.ini"), "[A]\r\nx=0\r\n; about y\r\ny=7\r\nx=9\r\n\r\n[B]\r\nv=5\r\n") << mode;
    }
}

// Changes are compared with the exact text that the close writes.
TEST(IniWrite, ChangesAndExactRewrite) {
    struct Case {
        const char *name;
        std::string before;
        std::vector<std::vector<const char *>> calls;  // op, section, key, value
        std::string after;
    };
    const Case cases[] = {
        {"insert after last key", "[Main]\nName=A\nSize=3\n", {{"w", "Main", "Color", "red"}},
         "[Main]\r\nName=A\r\nSize=3\r\nColor=red\r\n"},
        {"new section", "[Main]\nSize=3\n", {{"w", "Print", "Copies", "2"}},
         "[Main]\r\nSize=3\r\n\r\n[Print]\r\nCopies=2\r\n"},
        {"new section after empty line", "[Main]\nSize=3\n\n", {{"w", "Print", "Copies", "2"}},
         "[Main]\r\nSize=3\r\n\r\n[Print]\r\nCopies=2\r\n"},
        {"new section in empty file", "", {{"w", "Print", "Copies", "2"}}, "[Print]\r\nCopies=2\r\n"},
        {"replace keeps caller's spelling", "[Main]\nsize=3\n", {{"w", "MAIN", "SIZE", "4"}},
         "[Main]\r\nSIZE=4\r\n"},
        {"block ends at empty line", "[S]\na=1\n\nb=2\n", {{"w", "S", "b", "9"}},
         "[S]\r\na=1\r\nb=9\r\n\r\nb=2\r\n"},
        {"section without lines", "[S]\n[T]\nx=1\n", {{"w", "S", "k", "v"}},
         "[S]\r\nk=v\r\n[T]\r\nx=1\r\n"},
        {"duplicate sections: first wins", "[S]\na=1\n[S]\na=2\n", {{"w", "S", "a", "3"}},
         "[S]\r\na=3\r\n[S]\r\na=2\r\n"},
        {"write all adds values", "[S]\nx=0\n",
         {{"a", "S", "Port", "1"}, {"a", "S", "Port", "2"}, {"a", "S", "port", "1"}},
         "[S]\r\nx=0\r\nPort=1\r\nPort=2\r\n"},
        {"long value kept whole", "[S]\n", {{"w", "S", "k", nullptr}},
         "[S]\r\nk=" + std::string(2000, 'q') + "\r\n"},
        {"delete header only", "[A]\na=1\n[Main]\nSize=3\n", {{"d", "Main", nullptr, nullptr}},
         "[A]\r\na=1\r\nSize=3\r\n"},
        {"delete key with other value", "[Main]\nSize=3\n", {{"d", "Main", "Size", "4"}},
         "[Main]\r\nSize=3\r\n"},
        {"delete key", "[Main]\nSize=3\nx=1\n", {{"d", "Main", "size", nullptr}}, "[Main]\r\nx=1\r\n"},
        {"delete past empty lines", "[M]\na=1\n\nb=2\n[N]\nb=3\n", {{"d", "M", "b", "2"}},
         "[M]\r\na=1\r\n\r\n[N]\r\nb=3\r\n"},
        {"delete compares up to next =", "[M]\nk=v=w\nk=\n", {{"d", "M", "k", "v"}}, "[M]\r\nk=\r\n"},
        {"delete empty value", "[M]\nk=v\nk=\n", {{"d", "M", "k", ""}}, "[M]\r\nk=v\r\n"},
        {"delete first of duplicates", "[M]\nk=1\nk=2\n", {{"d", "M", "k", nullptr}}, "[M]\r\nk=2\r\n"},
        {"delete in missing section still rewrites", "[M]\nk=1\n", {{"d", "Nope", "k", nullptr}},
         "[M]\r\nk=1\r\n"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string path = dir / "w.ini";
        WriteFile(path, c.before);
        RyIniHandle *ini = RyIniOpen2(path.c_str(), 7);
        ASSERT_NE(ini, nullptr) << c.name;
        const std::string longValue(2000, 'q');
        for (const auto &call : c.calls) {
            const char *value = call[3] ? call[3] : longValue.c_str();
            int32_t r = call[0][0] == 'w'   ? RyIniWrite(ini, call[1], call[2], value)
                        : call[0][0] == 'a' ? RyIniWriteAll(ini, call[1], call[2], value)
                                            : RyIniDelete(ini, call[1], call[2], call[3]);
            EXPECT_EQ(r, 1) << c.name;
        }
        EXPECT_EQ(ReadFile(path), c.before) << c.name << ": changed before the close";
        EXPECT_EQ(RyIniClose(ini), 1) << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"w.ini"}) << c.name;
    }
}

TEST(IniWrite, NewLineFoundFirstAndLongestLineGrows) {
    TempDir dir;
    WriteFile(dir / "n.ini", "[S]\na=1\n\nb=2\n");
    RyIniHandle *ini = RyIniOpen2((dir / "n.ini").c_str(), 7);
    ASSERT_NE(ini, nullptr);
    ASSERT_EQ(RyIniWrite(ini, "S", "b", "new"), 1);
    EXPECT_STREQ(RyIniRead(ini, "S", "b"), "new");
    const std::string wide(600, 'w');
    ASSERT_EQ(RyIniWrite(ini, "S", "a", wide.c_str()), 1);  // a replaced line counts too
    EXPECT_EQ(ini->longestLine, 603u);
    std::vector<char> buffer(ini->longestLine);
    uint32_t count = 0;
    EXPECT_EQ(RyIniRead2(ini, "S", "a", nullptr, buffer.data(), ini->longestLine, &count), RY_OK);
    EXPECT_EQ(count, 600u);
    EXPECT_EQ(RyIniClose(ini), 1);
}

TEST(IniWrite, TextsThatWouldAddLinesAreRefused) {
    TempDir dir;
    const std::string original = "[S]\nk=v\n";
    WriteFile(dir / "u.ini", original);
    RyIniHandle *ini = RyIniOpen2((dir / "u.ini").c_str(), 7);
    ASSERT_NE(ini, nullptr);
    struct Case { const char *section, *key, *value; };
    const Case refused[] = {
        {"S\n[Evil]", "k", "v"}, {"S", "k\r\nx", "v"}, {"S", "k", "v\nInjected=1"}, {"S", "k", "v\r"},
        {"S", "a=b", "v"},       {"S", "[T]", "v"},    {"S", nullptr, "v"},          {nullptr, "k", "v"},
        {"S", "k", nullptr},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(RyIniWrite(ini, c.section, c.key, c.value), 0);
        EXPECT_EQ(RyIniWriteAll(ini, c.section, c.key, c.value), 0);
    }
    EXPECT_EQ(RyIniDelete(ini, "S\n", nullptr, nullptr), 0);
    EXPECT_EQ(RyIniDelete(ini, "S", "k\n", nullptr), 0);
    EXPECT_EQ(RyIniDelete(ini, "S", "k=v", nullptr), 0);
    EXPECT_EQ(RyIniDelete(ini, "S", "k", "v\r\n"), 0);
    EXPECT_EQ(RyIniDelete(ini, nullptr, "k", nullptr), 0);
    EXPECT_EQ(ini->flags & ry::kIniChanged, 0u);
    EXPECT_EQ(RyIniClose(ini), 1);
    EXPECT_EQ(ReadFile(dir / "u.ini"), original);

    // Absent and released handles are refused, never used.
    EXPECT_EQ(RyIniWrite(nullptr, "S", "k", "v"), 0);
    EXPECT_EQ(RyIniWriteAll(nullptr, "S", "k", "v"), 0);
    EXPECT_EQ(RyIniDelete(nullptr, "S", "k", "v"), 0);
    EXPECT_STREQ(RyIniRead(nullptr, "S", "k"), "");
    EXPECT_EQ(RyIniClose(nullptr), 0);
    EXPECT_EQ(RyIniClose(ini), 0);
    EXPECT_EQ(RyIniWrite(ini, "S", "k", "v"), 0);
    EXPECT_STREQ(RyIniRead(ini, "S", "k"), "");
}

TEST(IniClose, FailedRewriteLeavesTheOldFile) {
    for (ry::os::FaultPoint point : {ry::os::FaultPoint::Write, ry::os::FaultPoint::Flush,
                                     ry::os::FaultPoint::Close, ry::os::FaultPoint::Rename}) {
        TempDir dir;
        const std::string original = "[S]\nk=v\n; kept\n";
        WriteFile(dir / "f.ini", original);
        RyIniHandle *ini = RyIniOpen2((dir / "f.ini").c_str(), 7);
        ASSERT_NE(ini, nullptr);
        ASSERT_EQ(RyIniWrite(ini, "S", "k", "changed"), 1);
        FaultReset reset;
        ry::os::SetFaultHook([point](ry::os::FaultPoint p, const std::string &) { return p == point; });
        EXPECT_EQ(RyIniClose(ini), 0) << static_cast<int>(point);
        ry::os::SetFaultHook(nullptr);
        EXPECT_EQ(ReadFile(dir / "f.ini"), original) << static_cast<int>(point);
        EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"f.ini"});
    }
}

TEST(IniClose, RewritesTheFileThatWasOpened) {
    TempDir dir;
    WriteFile(dir / "Setup.INI", "[S]\nk=v\n");
    RyIniHandle *ini = RyIniOpen2((dir / "setup.ini").c_str(), 1);
    ASSERT_NE(ini, nullptr);
    ASSERT_EQ(RyIniWrite(ini, "S", "k", "w"), 1);
    EXPECT_EQ(RyIniClose(ini), 1);
    EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"Setup.INI"});
    EXPECT_EQ(ReadFile(dir / "Setup.INI"), "[S]\r\nk=w\r\n");
}

}  // namespace
