// Selection patterns and the mapping of stored names.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "zip/names.h"

using ry::zip::EntryNameEncoding;
using ry::zip::MapName;
using ry::zip::MappedName;
using ry::zip::MatchPattern;
using ry::zip::NameEncoding;
using ry::zip::NameResult;
using ry::zip::NameToUtf8;

TEST(Pattern, Table) {
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*.PFB", "times.pfb", true},
        {"*.PFB", "TIMES.PFB", true},
        {"*.pfb", "times.pfm", false},
        {"*", "", true},
        {"*", "dir/file", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYYcZ", false},
        {"??.txt", "ab.txt", true},
        {"??.txt", "abc.txt", false},
        {"[a-c]x", "Bx", true},
        {"[A-C]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},
        {"[^a-c]x", "ax", false},
        {"[\\]]", "]", true},
        {"[\\-a]", "-", true},
        {"[]x", "x", false},        // empty set: malformed
        {"[abc", "a", false},       // unterminated
        {"*[abc", "xa", false},
        {"font[0-9].*", "font7.pcl", true},
        {"file", "FILE", true},
        {"file", "file2", false},
        {"*x", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy", false},
        // Names and patterns are UTF-8: "?" and a set take a whole character.
        {"filename_with_?o?.txt", "filename_with_\u00e6o\u00e5.txt", true},
        {"??.txt", "\u00e6.txt", false},
        {"?.txt", "\u00e6.txt", true},
        {"[\u00e6\u00f8]x", "\u00f8x", true},
        {"[\u00e0-\u00ff]x", "\u00e6x", true},
        {"*\u00c6*", "\u00e6", false},  // only a to z ignore case
        {"?", "\xff", true},             // a stray byte is one character
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

TEST(NameMapping, Table) {
    struct Case {
        std::string stored;
        NameResult result;
        std::string path;
        bool directory;
    } cases[] = {
        {"docs/readme.txt", NameResult::kOk, "docs/readme.txt", false},
        {"docs\\sub\\a.txt", NameResult::kOk, "docs/sub/a.txt", false},
        {"docs/", NameResult::kOk, "docs", true},
        {"ab:c", NameResult::kOk, "ab_c", false},
        {"a:b", NameResult::kOk, "a_b", false},  // a drive letter is a name like any other
        {"c:report.txt", NameResult::kOk, "c_report.txt", false},
        {"x:y/z", NameResult::kOk, "x_y/z", false},
        {"D:/x/y", NameResult::kOk, "D_/x/y", false},
        {"//server/share/f", NameResult::kOk, "server/share/f", false},
        {"../../x", NameResult::kOk, "x", false},
        {"x/../", NameResult::kOk, "x", true},
        {"../", NameResult::kNothing, "", true},
        {"..", NameResult::kRefused, "", false},
        {"", NameResult::kRefused, "", false},
        {std::string("a\0b", 3), NameResult::kRefused, "", false},
    };
    for (const Case &c : cases) {
        MappedName mapped;
        EXPECT_EQ(MapName(c.stored, 260, &mapped), c.result) << c.stored;
        if (c.result != NameResult::kOk) continue;
        EXPECT_EQ(mapped.path, c.path) << c.stored;
        EXPECT_EQ(mapped.isDirectory, c.directory) << c.stored;
    }
    MappedName mapped;
    // The limit counts characters, not the bytes of their UTF-8 forms.
    std::string wide;
    for (int i = 0; i < 260; ++i) wide += "\u00e6";
    EXPECT_EQ(MapName(wide, 260, &mapped), NameResult::kOk);
    EXPECT_EQ(MapName(wide + "a", 260, &mapped), NameResult::kRefused);
    EXPECT_EQ(MapName(std::string(260, 'a'), 260, &mapped), NameResult::kOk);
    EXPECT_EQ(MapName(std::string(261, 'a'), 260, &mapped), NameResult::kRefused);
    EXPECT_EQ(MapName("d/" + std::string(259, 'a'), 260, &mapped), NameResult::kRefused);
}

TEST(NameEncoding, FromTheFlagAndTheHost) {
    struct Case {
        uint16_t flags, madeBy;
        NameEncoding encoding;
    } cases[] = {
        {0x800, 0x0314, NameEncoding::kUtf8},    // the flag wins on any host
        {0x808, 0x0014, NameEncoding::kUtf8},
        {0x000, 0x0014, NameEncoding::kCp437},   // MS-DOS FAT
        {0x000, 0x0614, NameEncoding::kCp437},   // OS/2 HPFS
        {0x000, 0x0B14, NameEncoding::kCp437},   // NTFS
        {0x000, 0x0E14, NameEncoding::kCp437},   // VFAT
        {0x008, 0x031E, NameEncoding::kUtf8OrCp437},  // Unix (Info-ZIP zip writes UTF-8 unflagged)
        {0x000, 0x1314, NameEncoding::kUtf8OrCp437},  // OS X
    };
    for (const Case &c : cases)
        EXPECT_EQ(EntryNameEncoding(c.flags, c.madeBy), c.encoding) << std::hex << c.flags << " " << c.madeBy;
}

TEST(NameEncoding, Utf8NamesFromStoredBytes) {
    struct Case {
        std::string stored;
        NameEncoding encoding;
        bool ok;
        std::string name;
    } cases[] = {
        {"filename_with_\x91o\x86.txt", NameEncoding::kCp437, true, "filename_with_\u00e6o\u00e5.txt"},
        {"r\x82sum\x82/\x9b\xe1\xff.txt", NameEncoding::kCp437, true,
         "r\u00e9sum\u00e9/\u00a2\u00df\u00a0.txt"},
        {"plain/ascii.txt", NameEncoding::kCp437, true, "plain/ascii.txt"},
        // UTF-8 bytes read as code page 437 become other characters.
        {"\xc3\xa6", NameEncoding::kCp437, true, "\u251c\u00aa"},
        {"na\xc3\xafve \xe2\x82\xac \xf0\x9f\x96\xa8.txt", NameEncoding::kUtf8, true,
         "na\u00efve \u20ac \U0001F5A8.txt"},
        {"bad\xc3.txt", NameEncoding::kUtf8, false, ""},         // cut short
        {"\xc0\xaf", NameEncoding::kUtf8, false, ""},           // overlong "/"
        {"\xe0\x80\xaf", NameEncoding::kUtf8, false, ""},      // overlong, three bytes
        {"\xed\xa0\x80", NameEncoding::kUtf8, false, ""},      // surrogate
        {"\xf4\x90\x80\x80", NameEncoding::kUtf8, false, ""}, // past U+10FFFF
        {"\x80x", NameEncoding::kUtf8, false, ""},               // stray continuation byte
        {"\xfe", NameEncoding::kUtf8, false, ""},
        {"\xc3\xa6", NameEncoding::kUtf8OrCp437, true, "\u00e6"},
        {"\x91", NameEncoding::kUtf8OrCp437, true, "\u00e6"},   // not UTF-8: code page 437
    };
    for (const Case &c : cases) {
        std::string name = "untouched";
        EXPECT_EQ(NameToUtf8(c.stored, c.encoding, &name), c.ok) << c.stored;
        EXPECT_EQ(name, c.ok ? c.name : "untouched") << c.stored;
    }
}

// Every byte of code page 437 against the C library's own converter.
TEST(NameEncoding, Cp437TableAgreesWithIconv) {
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
    for (int b = 0x01; b <= 0xff; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char *inp = in, *outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
        std::string name;
        ASSERT_TRUE(NameToUtf8(std::string(1, in[0]), NameEncoding::kCp437, &name));
        EXPECT_EQ(name, std::string(out, sizeof out - outLeft)) << std::hex << b;
    }
    iconv_close(cd);
}
