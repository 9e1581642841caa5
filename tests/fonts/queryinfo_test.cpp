// RyFonQueryInfo on small fixture files: argument checks, every kind of the
// dispatch, the companion modes, and the Type 1 and INF readers behind it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "fontid_fixtures.h"
#include "fonts/queryinfo.h"
#include "fonts/type1.h"
#include "support/test_util.h"

namespace {

// The size test further down relies on this text ending in "EndFontMetrics\n", which is 15
// characters: it pads the file at size() - 15, just before that last line. Keep that line last
// when editing the fixture. FontName supplies the expected description "Test-Roman".
const char kAfm[] =
    "StartFontMetrics 2.0\n"
    "Comment a small test font\n"
    "FontName Test-Roman\n"
    "Weight Roman\n"
    "IsFixedPitch false\n"
    "StartCharMetrics 2\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;\n"
    "EndCharMetrics\n"
    "EndFontMetrics\n";

// The style N adds no suffix to the menu name, so a query that reads this text beside kAfm reports
// the detail as plain "Test".
const char kInf[] = "FontName (Test-Roman)\nMSMenuName (Test)\nVPStyle (N)\nPi false\nSerif true\n";

// The default encoding leads the PFB reader to report a standard encoding, while "256 array"
// stands for a custom one. The name appears in the header line and after /FontName; the reader
// tests below show that a line starting with /FontName is enough on its own to supply it. The run
// of zeros and cleartomark follow the usual layout of a Type 1 trailer.
std::string Pfa(const std::string &name, const std::string &encoding = "StandardEncoding") {
    return "%!PS-AdobeFont-1.0: " + name + " 001.000\n%%CreationDate: today\n10 dict begin\n"
           "/FontInfo 2 dict dup begin\n/FullName (Test) readonly def\nend readonly def\n"
           "/FontName /" + name + " def\n/PaintType 0 def\n/Encoding " + encoding + " def\n"
           "currentdict end\ncurrentfile eexec\n" + std::string(64, 'A') + "\n" +
           std::string(512, '0') + "\ncleartomark\n";
}

// A PFB: a text segment, a binary segment, the end marker.
std::string Pfb(const std::string &clear, const std::string &binary = std::string(200, '\x9c')) {
    // Each segment is the byte 0x80, a type byte, a four-byte little-endian length and then the
    // data. A 200-byte binary segment thus starts 80 02 C8 00 00 00. The length is held in a
    // std::string of fixed size because its zero bytes would end a C string early.
    auto segment = [](int type, const std::string &data) {
        std::string s = "\x80";
        s += static_cast<char>(type);
        std::string len(4, '\0');
        fontid::PutLe32(&len, 0, static_cast<uint32_t>(data.size()));
        return s + len + data;
    };
    // Type 1 marks text, type 2 binary data and type 3 the end, which carries no length field.
    return segment(1, clear) + segment(2, binary) + "\x80\x03";
}

// Keeps the return code together with the record, since several failing calls still fill part of
// the record and the tests check both.
struct Result {
    RyResult code;
    RyFontInfo info;
};

// The defaults, mode 0 with metrics accepted, suit the checks where neither matters. The result is
// returned as a copy, so a later query cannot disturb an earlier one.
Result Query(const std::string &path, int32_t mode = 0, int32_t acceptMetrics = 1) {
    Result r;
    // With 0x5a in each byte, a field that the call leaves alone reads as a non-empty text or an
    // odd number, so checks for "" and 0 cannot pass by luck.
    std::memset(&r.info, 0x5a, sizeof r.info);  // the call must clear it
    r.code = RyFonQueryInfo(path.c_str(), &r.info, mode, acceptMetrics);
    return r;
}

TEST(QueryInfo, ArgumentsAndNames) {
    rytest::TempDir dir;
    RyFontInfo info;
    EXPECT_EQ(RyFonQueryInfo("x.ttf", nullptr, 0, 1), RY_E_ARGUMENT);
    std::memset(&info, 0x5a, sizeof info);
    // A null path is refused, yet the record is still cleared first, as the next two checks show.
    // A null record leaves nothing to clear.
    EXPECT_EQ(RyFonQueryInfo(nullptr, &info, 0, 1), RY_E_ARGUMENT);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.description[0], '\0');
    EXPECT_EQ(RyFonQueryInfo("", &info, 0, 1), RY_E_ARGUMENT);

    // 261 characters: 1, even when a file of that name exists; 260 is looked up.
    const std::string stem = dir.path() + "/";
    // The four characters taken off are those of ".ttf", so the whole path comes to exactly 261.
    // The subtraction is unsigned, so the temporary directory's path has to be short enough to
    // leave room for the name.
    std::string p261 = stem + std::string(261 - stem.size() - 4, 'a') + ".ttf";
    ASSERT_EQ(p261.size(), 261u);
    EXPECT_EQ(Query(p261).code, RY_E_ARGUMENT);
    std::string p260 = stem + std::string(260 - stem.size() - 4, 'a') + ".ttf";
    // "Not found" instead of an argument error shows that 260 characters passed the length check
    // and that the path was really looked up. Once the file exists, the same path succeeds; one
    // byte of content is enough because a .ttf is known by its extension.
    EXPECT_EQ(Query(p260).code, RY_E_NOT_FOUND);
    rytest::WriteFile(p260, "x");
    EXPECT_EQ(Query(p260).code, RY_OK);

    EXPECT_EQ(Query(dir / "missing.pfb").code, RY_E_NOT_FOUND);
    // The file has to exist: a missing name without a dot gives "not found", as the path test
    // below shows, since existence is tested before the extension. Only an existing file reaches
    // the argument error for a missing or empty extension.
    rytest::WriteFile(dir / "nodot", "x");
    EXPECT_EQ(Query(dir / "nodot").code, RY_E_ARGUMENT);
    rytest::WriteFile(dir / "enddot.", "x");
    EXPECT_EQ(Query(dir / "enddot.").code, RY_E_ARGUMENT);

    for (const char *name : {"README.ME", "a.cfg", "a.txt", "x.ff", "a.TYPx", "run.bat", "a.cmd", "a.com",
                             "a.exe"}) {
        // The content is a valid soft font, which would be accepted under an extension such as
        // .sfp. The refusal must therefore come from the name. "a.TYPx" is in the list because
        // just the first three letters of the extension count.
        rytest::WriteFile(dir / name, fontid::PclDescriptor().File());
        Result r = Query(dir / name);
        EXPECT_EQ(r.code, RY_E_UNSUPPORTED_FILE) << name;
        EXPECT_EQ(r.info.category, 0u) << name;
        EXPECT_EQ(r.info.flags, 0u) << name;
    }
    // Only regular files are read.
    EXPECT_TRUE(std::filesystem::create_directory(dir / "sub.pfb"));
    EXPECT_EQ(Query(dir / "sub.pfb").code, RY_E_UNSUPPORTED_FILE);
    RYTEST_NEEDS_POSIX_HOST("a FIFO");
    EXPECT_EQ(rytest::Shell("mkfifo '" + dir.path() + "/pipe.pfa'"), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. The query
    // has to find out the file type before such an open, or this test would hang.
    EXPECT_EQ(Query(dir / "pipe.pfa").code, RY_E_UNSUPPORTED_FILE);
}

// What the path names decides between "not found", "not a font file" and an
// identified file whose size is that of the file found: links followed,
// letter case resolved (an exact spelling first, then the first case variant
// in byte order), names refused by their extension still tested for
// existence first.
TEST(QueryInfo, WhatThePathNames) {
    RYTEST_NEEDS_POSIX_HOST("links, a socket, names that differ only in case, another user");
#ifndef _WIN32
    rytest::TempDir dir;
    // Queries are later run as another user, who needs search permission on this directory.
    // Without it those queries would report "not found" even for files that the user may read.
    chmod(dir.path().c_str(), 0755);
    const std::string font = fontid::PclDescriptor().File();
    rytest::WriteFile(dir / "font.sfp", font);
    // The three files differ in length by 0, 2 and 1 bytes, so the reported fileSize tells which
    // of them a path led to. For "MIXED.SFP" no exact spelling exists; 'M' (0x4D) sorts before 'm'
    // (0x6D), so Mixed.sfp is chosen and the size is that of the font plus 2.
    rytest::WriteFile(dir / "Mixed.sfp", font + "12");
    rytest::WriteFile(dir / "mixed.sfp", font + "1");
    ASSERT_EQ(rytest::Shell("mkdir '" + dir.path() + "/sub' && cp '" + dir.path() + "/font.sfp' '" + dir.path() +
                            "/sub/inner.sfp' && cd '" + dir.path() + "' && ln -s font.sfp link.sfp && "
                            "ln -s gone.sfp dangling.sfp && ln -s gone.txt dangling.txt && ln -s sub dirlink.sfp"),
              0);
    {
        const std::string socketPath = dir / "sock.sfp";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy below includes the terminating NUL, so the path must be strictly shorter than
        // sun_path. The assertion stops the test before the copy could run past that field.
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        // bind creates the socket's entry in the file system. The entry stays after close, so the
        // queries below find a name that exists but is no regular file.
        ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        close(s);
    }
    // The table covers four matters: letter case, also in directory names; the backslash as a
    // separator; links followed to their target; and the order of checks. A path that goes through
    // a plain file, "font.sfp/x.sfp", counts as missing. "dangling.txt" and "missing.txt" show
    // that existence is tested before the extension is refused.
    const struct {
        const char *name;
        RyResult code;
        size_t size;  // the identified file's size, for RY_OK
    } kCases[] = {
        {"font.sfp", RY_OK, font.size()},
        {"FONT.SFP", RY_OK, font.size()},
        {"Mixed.sfp", RY_OK, font.size() + 2},   // as spelled
        {"mixed.sfp", RY_OK, font.size() + 1},   // as spelled
        {"MIXED.SFP", RY_OK, font.size() + 2},   // the first variant in byte order
        {"SUB/Inner.SFP", RY_OK, font.size()},
        {"sub\\inner.sfp", RY_OK, font.size()},
        {"link.sfp", RY_OK, font.size()},
        {"LINK.SFP", RY_OK, font.size()},
        {"dangling.sfp", RY_E_NOT_FOUND, 0},
        {"dangling.txt", RY_E_NOT_FOUND, 0},
        {"missing.txt", RY_E_NOT_FOUND, 0},
        {"missing", RY_E_NOT_FOUND, 0},
        {"sub/missing.sfp", RY_E_NOT_FOUND, 0},
        {"font.sfp/x.sfp", RY_E_NOT_FOUND, 0},
        {"dirlink.sfp", RY_E_UNSUPPORTED_FILE, 0},
        {"sock.sfp", RY_E_UNSUPPORTED_FILE, 0},
        {"SOCK.SFP", RY_E_UNSUPPORTED_FILE, 0},
    };
    for (const auto &c : kCases) {
        const Result r = Query(dir / c.name);
        EXPECT_EQ(r.code, c.code) << c.name;
        if (c.code == RY_OK) {
            EXPECT_EQ(r.info.fileSize, c.size) << c.name;
        }
    }

    // What the caller may not read is not found, whatever its name.
    const struct {
        const char *name;
        bool directory;
        RyResult readable;  // the code once it may be read
    } kClosed[] = {
        {"secret.sfp", false, RY_OK},
        {"secret.txt", false, RY_E_UNSUPPORTED_FILE},
        {"closed.pfb", true, RY_E_UNSUPPORTED_FILE},
    };
    for (const auto &c : kClosed) {
        const std::string path = dir / c.name;
        if (c.directory) {
            ASSERT_EQ(rytest::Shell("mkdir '" + path + "'"), 0);
        } else {
            rytest::WriteFile(path, font);
        }
        chmod(path.c_str(), 0);
        // The query runs as another user because root is not held back by mode 0 and would see the
        // entry anyway. The code is passed back as a plain int.
        EXPECT_EQ(rytest::AsNobody([&] { return static_cast<int>(Query(path).code); }), RY_E_NOT_FOUND) << c.name;
        chmod(path.c_str(), 0755);
        EXPECT_EQ(rytest::AsNobody([&] { return static_cast<int>(Query(path).code); }), c.readable) << c.name;
    }
#endif
}

TEST(QueryInfo, KindsKnownByExtension) {
    rytest::TempDir dir;
    // The content is no TrueType font, so the kind and the description can come only from the file
    // name. The size is still that of the file, and the printer memory stays 0.
    rytest::WriteFile(dir / "COUR.TTF", std::string(1000, 'x'));
    Result r = Query(dir / "COUR.TTF");
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(r.info.category, 5u);
    EXPECT_EQ(r.info.kind, 21u);
    EXPECT_EQ(r.info.flags, 0x03u);
    EXPECT_EQ(r.info.fileSize, 1000u);
    EXPECT_EQ(r.info.printerMemory, 0u);
    EXPECT_STREQ(r.info.description, "COUR");
    EXPECT_STREQ(r.info.companionPath1, "");

    rytest::WriteFile(dir / "COUR.FOT", "x");
    // A refusal for being a metrics file still leaves category, kind, flags and description filled
    // in here. An .afm file refused for the same reason leaves category 0, so a caller cannot tell
    // from the code alone whether the record is filled.
    r = Query(dir / "COUR.FOT", 0, 0);
    EXPECT_EQ(r.code, RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(r.info.category, 2u);
    EXPECT_EQ(r.info.kind, 21u);
    EXPECT_EQ(r.info.flags, 0x03u);
    EXPECT_STREQ(r.info.description, "COUR");

    rytest::WriteFile(dir / "cmr10.tfm", "x");
    EXPECT_EQ(Query(dir / "cmr10.tfm", 0, 0).code, RY_E_UNSUPPORTED_FILE);
    r = Query(dir / "cmr10.tfm", 0, 1);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(r.info.category, 2u);
    EXPECT_EQ(r.info.kind, 22u);
    EXPECT_STREQ(r.info.description, "cmr10");

    // The base name: the last component up to its first dot, at most 15.
    rytest::WriteFile(dir / "DejaVuSansCondensed-Bold.v2.ttf", "x");
    // Two different dots are used. The description stops at the first one, giving
    // "DejaVuSansCondensed-Bold", which is then cut to 15 characters. The extension is taken after
    // the last one, so ".v2" does not hide ".ttf".
    r = Query(dir / "DejaVuSansCondensed-Bold.v2.ttf");
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_STREQ(r.info.description, "DejaVuSansConde");
    // Extensions compare by their first three letters in any case.
    rytest::WriteFile(dir / "a.TtFx", "x");
    EXPECT_EQ(Query(dir / "a.TtFx").info.kind, 21u);
}

TEST(QueryInfo, PclSoftFontsWithAnyOtherExtension) {
    rytest::TempDir dir;
    fontid::PclDescriptor d;
    d.spacing = 1;
    const std::string bytes = d.File(3);
    rytest::WriteFile(dir / "FONT.X", bytes);
    // Mode 2 makes a Type 1 or .dlf font fail when its metrics companion is missing. A soft font
    // has no such need and succeeds with nothing beside it. Refusing metrics does not affect it
    // either, as it is a font and not a metrics file.
    Result r = Query(dir / "FONT.X", 2, 0);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(r.info.category, 3u);
    EXPECT_EQ(r.info.kind, 9u);
    EXPECT_EQ(r.info.flags, 0x07u);
    EXPECT_EQ(r.info.fileSize, bytes.size());
    // The memory estimate is the file size plus a fixed 320 bytes, the same sum as for .dlf fonts
    // below. Type 1 programs use a factor instead.
    EXPECT_EQ(r.info.printerMemory, bytes.size() + 320);
    EXPECT_STREQ(r.info.description, "Courier     [12.0 Pt.] (Roman-8)");
    EXPECT_STREQ(r.info.symbolSet, "8U");
    EXPECT_EQ(ry::LastPclFontClass(), 0);

    fontid::PclDescriptor s;
    s.format = 15;
    // Kind and class follow from format and size together: 15 with 72 gives kind 20 and class 4,
    // and 5 with 74 gives kind 11 and class 1. The same size 72 under format 10 is an unknown pair
    // in the next test.
    s.size = 72;
    rytest::WriteFile(dir / "univers.sft", s.File());
    r = Query(dir / "univers.sft");
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(r.info.kind, 20u);
    EXPECT_EQ(r.info.flags, 0x2bu);
    EXPECT_EQ(ry::LastPclFontClass(), 4);

    fontid::PclDescriptor f5;
    f5.format = 5;
    f5.size = 74;
    rytest::WriteFile(dir / "f5.sfp", f5.File());
    r = Query(dir / "f5.sfp");
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(r.info.kind, 11u);
    EXPECT_EQ(ry::LastPclFontClass(), 1);

    // Not a soft font, or one of an unknown kind: 27.
    rytest::WriteFile(dir / "plain.dat", "hello");
    EXPECT_EQ(Query(dir / "plain.dat").code, RY_E_UNSUPPORTED_FILE);
    fontid::PclDescriptor bad;
    bad.fontType = 7;
    rytest::WriteFile(dir / "bad.sfp", bad.File());
    r = Query(dir / "bad.sfp");
    EXPECT_EQ(r.code, RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(r.info.category, 0u);
    fontid::PclDescriptor zeroY;
    zeroY.format = 20;
    zeroY.size = 68;
    // A zero y resolution must lead to a refusal, even though the file is otherwise built as a
    // soft font.
    zeroY.yResolution = 0;
    rytest::WriteFile(dir / "zero.sfp", zeroY.File());
    EXPECT_EQ(Query(dir / "zero.sfp").code, RY_E_UNSUPPORTED_FILE);
}

// The PCL font class last read is published by identification: every
// descriptor whose format and size name a kind sets it (also when its font
// type then refuses the file); unknown pairs and other kinds leave it alone.
TEST(QueryInfo, PublishesTheLastPclFontClass) {
    rytest::TempDir dir;
    // Writes a descriptor with the given fields and returns its path, so that each step below can
    // query it in one line. The font type defaults to 1, which the reader accepts with the known
    // pairs used here.
    auto write = [&](const std::string &name, uint8_t format, uint16_t size, uint8_t fontType = 1) {
        fontid::PclDescriptor d;
        d.format = format;
        d.size = size;
        d.fontType = fontType;
        rytest::WriteFile(dir / name, d.File());
        return dir / name;
    };
    // The steps depend on their order, since each check relies on the class left by the step
    // before. The first query sets the class to 2, which frees the test from whatever earlier
    // tests left there. A value other than 0 also lets a wrong reset to 0 show in the two steps
    // that must not change it.
    ASSERT_EQ(Query(write("nine.sfp", 9, 74)).code, RY_OK);
    EXPECT_EQ(ry::LastPclFontClass(), 2);
    EXPECT_EQ(Query(write("wrong.sfp", 10, 72)).code, RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(ry::LastPclFontClass(), 2) << "an unknown pair leaves the class alone";
    rytest::WriteFile(dir / "face.ttf", "x");
    EXPECT_EQ(Query(dir / "face.ttf").code, RY_OK);
    EXPECT_EQ(ry::LastPclFontClass(), 2) << "other kinds leave it alone";
    // The pair 0 and 64 is known, so the class changes from 2 to 0 before font type 5 causes the
    // refusal. The file fails, but the published class is new.
    EXPECT_EQ(Query(write("refused.sfp", 0, 64, 5)).code, RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(ry::LastPclFontClass(), 0) << "a refused font type still sets it";
    EXPECT_EQ(Query(write("scal.sfp", 10, 80)).code, RY_OK);
    EXPECT_EQ(ry::LastPclFontClass(), 4);
    EXPECT_EQ(Query(write("five.sfp", 5, 92)).code, RY_OK);
    EXPECT_EQ(ry::LastPclFontClass(), 1);
}

TEST(QueryInfo, Type1ProgramsAndCompanionModes) {
    rytest::TempDir dir;
    const std::string pfb = Pfb(Pfa("Test-Roman"));
    // Each case: which companions lie beside times.pfb, the mode, the result
    // and the companion paths (extensions as derived; the files themselves
    // are in lower case and found in any case).
    struct Case {
        bool afm, inf, pfm;
        int32_t mode;
        RyResult code;
        const char *path1;
        const char *path2;
    };
    // Modes 0 and 3 report no companions even when all exist. Mode 2 needs the AFM file. Mode 4
    // needs either the PFM file or both AFM and INF. Mode 5 finds the same companions as mode 4
    // but succeeds without them. With an AFM file in use, the second path names the PFM file even
    // if it does not exist.
    const Case cases[] = {
        {false, false, false, 0, RY_OK, "", ""},
        {true, true, true, 0, RY_OK, "", ""},
        {true, true, true, 3, RY_OK, "", ""},
        {false, false, false, 2, RY_E_NOT_SUPPORTED, "", ""},
        {true, false, false, 2, RY_OK, "AFM", "PFM"},
        {true, false, true, 2, RY_OK, "AFM", "PFM"},
        {false, false, false, 4, RY_E_NOT_SUPPORTED, "", ""},
        {false, false, true, 4, RY_OK, "", "PFM"},
        {false, true, false, 4, RY_E_NOT_SUPPORTED, "", ""},
        {true, false, false, 4, RY_E_NOT_SUPPORTED, "", ""},
        {true, true, false, 4, RY_OK, "AFM", "PFM"},
        {false, false, false, 5, RY_OK, "", ""},
        {false, true, false, 5, RY_OK, "", ""},
        {false, false, true, 5, RY_OK, "", "PFM"},
        {true, true, false, 5, RY_OK, "AFM", "PFM"},
    };
    for (const bool binary : {true, false}) {
        for (const Case &c : cases) {
            // Each case gets a directory of its own; in a shared one, companions from an earlier
            // case would satisfy a later one that expects them to be missing.
            rytest::TempDir d;
            const std::string font = d / (binary ? "times.pfb" : "times.pfa");
            rytest::WriteFile(font, binary ? pfb : Pfa("Test-Roman"));
            if (c.afm) rytest::WriteFile(d / "times.afm", kAfm);
            if (c.inf) rytest::WriteFile(d / "times.inf", kInf);
            if (c.pfm) rytest::WriteFile(d / "times.pfm", fontid::PfmFile("Test"));
            Result r = Query(font, c.mode, 0);
            const std::string where = std::string(binary ? "pfb" : "pfa") + " mode " + std::to_string(c.mode) +
                                      (c.afm ? " afm" : "") + (c.inf ? " inf" : "") + (c.pfm ? " pfm" : "");
            EXPECT_EQ(r.code, c.code) << where;
            EXPECT_STREQ(r.info.description, "Test-Roman") << where;
            EXPECT_EQ(r.info.category, 3u) << where;
            EXPECT_EQ(r.info.kind, 2u) << where;
            // Bit 0x01 separates the two forms: 0x2b for the binary PFB and 0x2a for the text PFA.
            // The other bits agree because both programs use the standard encoding.
            EXPECT_EQ(r.info.flags, binary ? 0x2bu : 0x2au) << where;
            const uint32_t size = static_cast<uint32_t>(binary ? pfb.size() : Pfa("Test-Roman").size());
            // The estimate is the file size times a factor for the form, with the fraction
            // dropped. For 1000 bytes that gives 1153 for a PFB and 517 for a PFA. Rounding up or
            // to the nearest number would break this check for some sizes.
            EXPECT_EQ(r.info.printerMemory, static_cast<uint32_t>(size * (binary ? 1.1531 : 0.5172))) << where;
            const std::string expect1 = *c.path1 ? d.path() + "/times." + c.path1 : "";
            const std::string expect2 = *c.path2 ? d.path() + "/times." + c.path2 : "";
            EXPECT_EQ(r.info.companionPath1, expect1) << where;
            EXPECT_EQ(r.info.companionPath2, expect2) << where;
            // Only the first path is checked on disk, because the second may name a PFM file that
            // is still missing. The file was written as times.afm while the path ends in AFM, so
            // RyFilExists has to ignore case too.
            if (*c.path1) {
                EXPECT_EQ(RyFilExists(r.info.companionPath1), 1) << where;
            }
        }
    }

    // The font's own name may be given in another case than on disk.
    rytest::WriteFile(dir / "times.pfb", pfb);
    rytest::WriteFile(dir / "Times.Afm", kAfm);
    Result r = Query(dir / "TIMES.PFB", 2, 0);
    EXPECT_EQ(r.code, RY_OK);
    // The reported path is built from the caller's spelling with the extension replaced in
    // capitals. It does not repeat the name on disk, which is Times.Afm here.
    EXPECT_EQ(std::string(r.info.companionPath1), dir / "TIMES.AFM");

    // Companions are found in every spelling of their name; a dangling link
    // is no companion.
    for (const char *spelling : {"c.afm", "c.AFM", "C.Afm", "c.aFm"}) {
        rytest::TempDir d;
        rytest::WriteFile(d / "c.pfb", pfb);
        rytest::WriteFile(d / spelling, kAfm);
        Result found = Query(d / "c.pfb", 2, 0);
        EXPECT_EQ(found.code, RY_OK) << spelling;
        EXPECT_EQ(std::string(found.info.companionPath1), d / "c.AFM") << spelling;
    }
    if (rytest::kPosixHost) {
        rytest::TempDir d;
        rytest::WriteFile(d / "c.pfb", pfb);
        ASSERT_EQ(rytest::Shell("ln -s nowhere '" + d.path() + "/c.afm'"), 0);
        EXPECT_EQ(Query(d / "c.pfb", 2, 0).code, RY_E_NOT_SUPPORTED);
    }

    // Encoding: only PFB programs lose the standard encoding bit.
    rytest::WriteFile(dir / "custom.pfb", Pfb(Pfa("Custom", "256 array")));
    // 0x29 is 0x2b without 0x02, the bit for the standard encoding. The PFA below keeps 0x2a
    // although its encoding is just as custom, so for a PFA this bit says nothing about the
    // encoding.
    EXPECT_EQ(Query(dir / "custom.pfb").info.flags, 0x29u);
    rytest::WriteFile(dir / "custom.pfa", Pfa("Custom", "256 array"));
    EXPECT_EQ(Query(dir / "custom.pfa").info.flags, 0x2au);

    // No name: 27, with the flags of the checks only.
    rytest::WriteFile(dir / "noname.pfb", Pfb("%!PS-AdobeFont-1.0\n/Encoding StandardEncoding def\n"));
    r = Query(dir / "noname.pfb");
    EXPECT_EQ(r.code, RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(r.info.flags, 0x02u);
    EXPECT_EQ(r.info.category, 0u);
    rytest::WriteFile(dir / "empty.pfa", "");
    EXPECT_EQ(Query(dir / "empty.pfa").code, RY_E_UNSUPPORTED_FILE);
}

TEST(QueryInfo, CompanionPathsThatWouldNotFit) {
    rytest::TempDir dir;
    // A 260-character font path: its companions would need 260 characters,
    // more than a path text holds, so they count as missing.
    const std::string stem = dir.path() + "/";
    const std::string font = stem + std::string(260 - stem.size() - 4, 'f') + ".pfb";
    ASSERT_EQ(font.size(), 260u);
    rytest::WriteFile(font, Pfb(Pfa("Long")));
    Result r = Query(font, 2, 0);
    EXPECT_EQ(r.code, RY_E_NOT_SUPPORTED);
    // The program is identified before its companions are looked for, so the name is filled in
    // although the call fails.
    EXPECT_STREQ(r.info.description, "Long");
    EXPECT_STREQ(r.info.companionPath1, "");
}

TEST(QueryInfo, AfmWithInfAndPfb) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "test.afm", kAfm);
    rytest::WriteFile(dir / "test.inf", kInf);

    // acceptMetrics 0 refuses the metrics file.
    Result r = Query(dir / "test.afm", 0, 0);
    EXPECT_EQ(r.code, RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(r.info.category, 0u);

    // Without the PFB: 32, with the record filled.
    r = Query(dir / "test.afm", 0, 1);
    // An AFM file needs its PFB even in mode 0, whereas a PFB needs no companion in that mode. The
    // record is complete apart from the path: the name comes from the AFM file and the detail from
    // the INF file.
    EXPECT_EQ(r.code, RY_E_NOT_SUPPORTED);
    EXPECT_STREQ(r.info.description, "Test-Roman");
    EXPECT_STREQ(r.info.detail, "Test");
    EXPECT_EQ(r.info.category, 4u);
    EXPECT_EQ(r.info.kind, 2u);
    EXPECT_EQ(r.info.flags, 0x0au);
    EXPECT_STREQ(r.info.companionPath1, "");

    rytest::WriteFile(dir / "test.pfb", Pfb(Pfa("Test-Roman")));
    for (int32_t mode : {0, 2, 4, 5}) {
        r = Query(dir / "test.afm", mode, 1);
        EXPECT_EQ(r.code, RY_OK) << mode;
        EXPECT_EQ(std::string(r.info.companionPath1), dir / "test.PFB") << mode;
        EXPECT_STREQ(r.info.companionPath2, "") << mode;
    }

    // Without the INF file: modes 4 and 5 stop before parsing.
    rytest::WriteFile(dir / "solo.afm", kAfm);
    rytest::WriteFile(dir / "solo.pfb", Pfb(Pfa("Test-Roman")));
    // Mode 4 treats the missing INF file as a failure and mode 5 as a success, but both leave the
    // description empty. RY_OK in mode 5 is thus no sign that the record was filled. Mode 2 does
    // parse the AFM file and lacks only the detail.
    r = Query(dir / "solo.afm", 4, 1);
    EXPECT_EQ(r.code, RY_E_NOT_SUPPORTED);
    EXPECT_STREQ(r.info.description, "");
    EXPECT_EQ(r.info.flags, 0x02u);
    r = Query(dir / "solo.afm", 5, 1);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_STREQ(r.info.description, "");
    EXPECT_EQ(r.info.category, 0u);
    r = Query(dir / "solo.afm", 2, 1);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_STREQ(r.info.description, "Test-Roman");
    EXPECT_STREQ(r.info.detail, "");

    // No font name: 27.
    rytest::WriteFile(dir / "noname.afm", "StartFontMetrics 2.0\nEndFontMetrics\n");
    // There is no PFB beside this file, yet the code is not the one for a missing companion. The
    // name is therefore checked before the PFB is looked for.
    EXPECT_EQ(Query(dir / "noname.afm").code, RY_E_UNSUPPORTED_FILE);

    // Longer than the parser takes: 37, on either file.
    std::string big = kAfm;
    // The newlines go in just before the closing "EndFontMetrics\n", so the file stays well formed
    // while growing to exactly 65534 bytes, the largest size still parsed. One more newline makes
    // 65535 and exceeds the limit.
    big.insert(big.size() - 15, std::string(65534 - big.size(), '\n'));
    ASSERT_EQ(big.size(), 65534u);
    rytest::WriteFile(dir / "big.afm", big);
    EXPECT_EQ(Query(dir / "big.afm").code, RY_E_NOT_SUPPORTED);  // parsed; no PFB
    rytest::WriteFile(dir / "big.afm", big + "\n");
    r = Query(dir / "big.afm");
    EXPECT_EQ(r.code, RY_E_LIMIT);
    EXPECT_STREQ(r.info.description, "");
    // Modes 4 and 5 ask for the INF file before the AFM file is read.
    EXPECT_EQ(Query(dir / "big.afm", 4).code, RY_E_NOT_SUPPORTED);
    EXPECT_EQ(Query(dir / "big.afm", 5).code, RY_OK);
    // With an INF file present, mode 4 gets past its first check and now reports the size of the
    // AFM file. The capital extension also shows that the INF file is found in any letter case.
    rytest::WriteFile(dir / "big.INF", kInf);
    EXPECT_EQ(Query(dir / "big.afm", 4).code, RY_E_LIMIT);
    EXPECT_EQ(Query(dir / "big.afm", 2).code, RY_E_LIMIT);
    rytest::WriteFile(dir / "biginf.afm", kAfm);
    rytest::WriteFile(dir / "biginf.inf", std::string(70000, '\n'));
    // No PFB lies beside this AFM file either, so the limit code shows that the INF file is read
    // before the PFB is looked for.
    EXPECT_EQ(Query(dir / "biginf.afm").code, RY_E_LIMIT);
}

// The INF file beside an AFM file is opened too: one that is no regular file
// (a FIFO would block the open until some writer came) counts as an INF file
// that cannot be opened.
TEST(QueryInfo, InfFileThatIsNoRegularFile) {
    RYTEST_NEEDS_POSIX_HOST("a FIFO");
    rytest::TempDir dir;
    rytest::WriteFile(dir / "t.afm", kAfm);
    rytest::WriteFile(dir / "t.pfb", Pfb(Pfa("Test-Roman")));
    const std::string fifo = dir / "t.inf";
    ASSERT_EQ(rytest::Shell("mkfifo '" + fifo + "'"), 0);
    // Modes 0 and 2 can do without the INF file, so they still report the font name and only lose
    // the detail. Mode 4 needs it and returns the open error. Mode 5 forgives the failure but
    // leaves the record's texts empty.
    const struct {
        int32_t mode;
        RyResult code;
        const char *description;
    } cases[] = {{0, RY_OK, "Test-Roman"}, {2, RY_OK, "Test-Roman"}, {4, RY_E_OPEN, ""}, {5, RY_OK, ""}};
    for (const auto &c : cases) {
        // The query runs on a thread of its own so that a blocked open ends in a reported failure
        // and not in a hung test run. The launch policy matters: a deferred call would not start
        // until get() and wait_for could not time it.
        auto query = std::async(std::launch::async, [&] { return Query(dir / "t.afm", c.mode, 1); });
        if (query.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "mode " << c.mode << ": blocked on the FIFO";
            // Release the blocked open: a writer that ends at once.
            if (std::FILE *writer = std::fopen(fifo.c_str(), "w")) std::fclose(writer);
        }
        const Result r = query.get();
        EXPECT_EQ(r.code, c.code) << c.mode;
        EXPECT_STREQ(r.info.description, c.description) << c.mode;
        EXPECT_STREQ(r.info.detail, "") << c.mode;
    }
}

TEST(QueryInfo, InfMenuNameAndStyle) {
    rytest::TempDir dir;
    // The menu name counts only with its keyword at the start of a line, then a space and an
    // opening parenthesis; the closing one may be missing. The last of several names wins, and the
    // order of name and style is free. A style without parentheses is ignored, and a style without
    // a menu name yields nothing. In the last row 72 letters leave room for 7 of the 11 characters
    // of ",BOLDITALIC", 79 in all.
    const struct {
        std::string inf;
        std::string detail;
    } cases[] = {
        {"MSMenuName (Times)\nVPStyle (T)\n", "Times,BOLDITALIC"},
        {"MSMenuName (Times)\nVPStyle (N)\n", "Times"},
        {"MSMenuName (Times)\nVPStyle (B)\n", "Times,BOLD"},
        {"VPStyle (I)\r\nMSMenuName (Times)\r\n", "Times,ITALIC"},
        {"MSMenuName (First)\nMSMenuName (Last)\nVPStyle (B)\n", "Last,BOLD"},
        {"MSMenuName Times\nVPStyle (B)\n", ""},
        {"MSMenuName (Times\nVPStyle B\n", "Times"},
        {"VPStyle (T)\n", ""},
        {" MSMenuName (Times)\n", ""},
        {"MSMenuName(Times)\n", ""},
        // A long menu name with its style is cut to the field.
        {"MSMenuName (" + std::string(110, 'M') + ")\nVPStyle (T)\n", std::string(79, 'M')},
        {"MSMenuName (" + std::string(72, 'M') + ")\nVPStyle (T)\n", std::string(72, 'M') + ",BOLDIT"},
    };
    // The PFB is present so that each query succeeds and the rows differ only in the INF text,
    // which is replaced on each round.
    rytest::WriteFile(dir / "t.pfb", Pfb(Pfa("Test-Roman")));
    rytest::WriteFile(dir / "t.afm", kAfm);
    for (const auto &c : cases) {
        rytest::WriteFile(dir / "t.inf", c.inf);
        Result r = Query(dir / "t.afm", 0, 1);
        EXPECT_EQ(r.code, RY_OK);
        EXPECT_EQ(std::string(r.info.detail), c.detail) << rytest::Escape(c.inf);
    }
}

TEST(QueryInfo, EscapeEqualsFontsAndMetrics) {
    rytest::TempDir dir;
    fontid::DlfHeader h;
    const std::string bytes = h.Bytes();
    rytest::WriteFile(dir / "cour.dlf", bytes);
    // The name is followed by 15 spaces, which makes 22 characters before the rest of the line.
    // The blank at the end belongs to the expected text, so the comparison would notice if it were
    // trimmed.
    const std::string line = "Courier" + std::string(15, ' ') + " Typo  12.0 point  cp: 850 ";
    Result r = Query(dir / "cour.dlf", 0, 0);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(std::string(r.info.description), line);
    EXPECT_EQ(r.info.category, 3u);
    EXPECT_EQ(r.info.kind, 6u);
    EXPECT_EQ(r.info.flags, 0x0bu);
    EXPECT_EQ(r.info.printerMemory, bytes.size() + 320);
    // Mode 2 asks for the .fmf metrics file, which does not exist yet. The same query succeeds
    // once it is written below, with the path derived in capitals.
    EXPECT_EQ(Query(dir / "cour.dlf", 2, 0).code, RY_E_NOT_SUPPORTED);

    rytest::WriteFile(dir / "cour.fmf", fontid::FmfFile("Courier 12"));
    r = Query(dir / "cour.dlf", 2, 0);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(std::string(r.info.companionPath1), dir / "cour.FMF");

    EXPECT_EQ(Query(dir / "cour.fmf", 0, 0).code, RY_E_UNSUPPORTED_FILE);
    r = Query(dir / "cour.fmf", 0, 1);
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_STREQ(r.info.description, "Courier 12");
    EXPECT_EQ(r.info.category, 2u);
    EXPECT_EQ(r.info.kind, 23u);
    EXPECT_EQ(r.info.flags, 0x2bu);
    EXPECT_EQ(std::string(r.info.companionPath1), dir / "cour.DLF");
    // From the metrics side, both companion paths name the same .dlf file, even in mode 0.
    EXPECT_EQ(std::string(r.info.companionPath2), dir / "cour.DLF");

    rytest::WriteFile(dir / "short.fmf", fontid::FmfFile("Courier 12", 100));
    EXPECT_EQ(Query(dir / "short.fmf").code, RY_E_UNSUPPORTED_FILE);
    rytest::WriteFile(dir / "long.fmf", fontid::FmfFile(std::string(200, 'F'), 184));
    r = Query(dir / "long.fmf");
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(std::string(r.info.description), std::string(79, 'F'));

    // The literal is split after \x00 because a hex escape takes in all hex digits that follow, so
    // the '2' would become part of it. The length 6 is given explicitly since the zero byte would
    // otherwise end the string after three bytes.
    rytest::WriteFile(dir / "bad.dlf", std::string("\x1b=\x10\x00" "2\x01", 6) + std::string(60, '\0'));
    EXPECT_EQ(Query(dir / "bad.dlf").code, RY_E_UNSUPPORTED_FILE);
    fontid::DlfHeader cut;
    // A block of 20 bytes is too short for the reader, so the file is refused, although the
    // default header above is accepted.
    cut.blockBytes = 20;
    rytest::WriteFile(dir / "cut.dlf", cut.Bytes());
    EXPECT_EQ(Query(dir / "cut.dlf").code, RY_E_UNSUPPORTED_FILE);
}

TEST(QueryInfo, PrinterFontMetrics) {
    rytest::TempDir dir;
    // The three extensions lead to the same reader and the same record, and "PSM" covers capitals.
    // Each is refused when metrics are not accepted.
    for (const char *ext : {"pfm", "PSM", "pbm"}) {
        const std::string path = dir / (std::string("face.") + ext);
        rytest::WriteFile(path, fontid::PfmFile("Test Face"));
        EXPECT_EQ(Query(path, 0, 0).code, RY_E_UNSUPPORTED_FILE) << ext;
        Result r = Query(path, 0, 1);
        EXPECT_EQ(r.code, RY_OK) << ext;
        EXPECT_STREQ(r.info.description, "Test Face");
        EXPECT_EQ(r.info.category, 2u);
        EXPECT_EQ(r.info.kind, 25u);
        EXPECT_EQ(r.info.flags, 0x2bu);
    }
    // The long.pfm file below is also built with 300 and is accepted, so the last three rows are
    // not refused for their length but for the size, the offset or the empty face name that each
    // one spoils.
    const struct {
        const char *name;
        std::string bytes;
    } refused[] = {
        {"small", fontid::PfmFile("Face", 200)},
        {"size", fontid::PfmFile("Face", 300, 301)},
        {"offset", fontid::PfmFile("Face", 300, 0, 30)},
        {"noface", fontid::PfmFile("", 300)},
    };
    for (const auto &c : refused) {
        const std::string path = dir / (std::string(c.name) + ".pfm");
        rytest::WriteFile(path, c.bytes);
        EXPECT_EQ(Query(path).code, RY_E_UNSUPPORTED_FILE) << c.name;
    }
    // A face name that runs to the end of the file is cut to the field.
    std::string longFace = fontid::PfmFile(std::string(101, 'L'), 300);
    rytest::WriteFile(dir / "long.pfm", longFace);
    Result r = Query(dir / "long.pfm");
    EXPECT_EQ(r.code, RY_OK);
    EXPECT_EQ(std::string(r.info.description), std::string(79, 'L'));
}

TEST(Type1Names, PfaFontName) {
    rytest::TempDir dir;
    const std::string path = dir / "f.pfa";
    // The name is taken from a line that starts with "/FontName /" and ends at white space or at
    // the end of the file; a leading blank rules the line out. Lines are read in pieces of at most
    // 255 characters. After 255 x's the next piece starts with "/FontName" and matches; after 254
    // the slash still belongs to the first piece, so the next one starts with "FontName" and does
    // not.
    const struct {
        std::string text;
        std::string name;
    } cases[] = {
        {Pfa("Times-Roman"), "Times-Roman"},
        {"/FontName /Times-Roman\n", "Times-Roman"},
        {"/FontName /Times-Roman\r\n/Encoding x\n", "Times-Roman"},
        {"/FontName /Tab\tdef\n", "Tab"},
        {"/FontName /End", "End"},
        {" /FontName /Indented def\n", ""},
        {"/FontName Times def\n", ""},
        {"%" + std::string(300, 'x') + "\n/FontName /AfterLong def\n", "AfterLong"},
        // The part of a long line after its first 255 characters reads as a line.
        {std::string(255, 'x') + "/FontName /Split def\n", "Split"},
        {std::string(254, 'x') + "/FontName /Split def\n", ""},
        {"", ""},
        {std::string(1000, '\0'), ""},
    };
    for (const auto &c : cases) {
        rytest::WriteFile(path, c.text);
        ry::os::File file;
        ASSERT_TRUE(file.Open(path, "r"));
        EXPECT_EQ(ry::ReadPfaFontName(file), c.name) << rytest::Escape(c.text.substr(0, 40));
    }
}

TEST(Type1Names, PfbFontNameAndEncoding) {
    rytest::TempDir dir;
    const std::string path = dir / "f.pfb";
    // Names are cut to 29 characters, so 40 N's give 29. The encoding may stand before or after
    // the name, and two blanks before StandardEncoding are accepted. A carriage return ends a
    // name, but an /Encoding that follows it is not recognized. An empty file and one of 5000
    // slashes yield no name and no standard encoding.
    const struct {
        std::string bytes;
        std::string name;
        bool standard;
    } cases[] = {
        {Pfb(Pfa("Times-Roman")), "Times-Roman", true},
        {Pfb(Pfa("Times-Roman", "256 array")), "Times-Roman", false},
        {Pfb("/FontName /NoEncoding def\n"), "NoEncoding", false},
        {Pfb("/Encoding StandardEncoding def\n/FontName /After def\n"), "After", true},
        {Pfb("/FontName /CR\r/Encoding StandardEncoding def\r"), "CR", false},
        {Pfb("/FontName /" + std::string(40, 'N') + " def\n"), std::string(29, 'N'), false},
        {Pfb("%!\n/Encoding  StandardEncoding\n/FontName /Two def\n"), "Two", true},
        {Pfb("/Encoding ISOLatin1Encoding def\n/FontName /Iso def\n"), "Iso", false},
        {Pfb("no names here"), "", false},
        {"", "", false},
        {std::string(5000, '/'), "", false},
    };
    for (const auto &c : cases) {
        rytest::WriteFile(path, c.bytes);
        ry::os::File file;
        ASSERT_TRUE(file.Open(path, "rb"));
        // Starting from the opposite of the expected value proves that the reader sets the flag in
        // each case, also when it finds no name or the file is empty.
        bool standard = !c.standard;
        EXPECT_EQ(ry::ReadPfbFontName(file, &standard), c.name) << rytest::Escape(c.bytes.substr(0, 40));
        EXPECT_EQ(standard, c.standard) << rytest::Escape(c.bytes.substr(0, 40));
    }
}

}  // namespace
