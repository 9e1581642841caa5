// Demonstration downloads to file destinations: the four forms byte for
// byte, the stored name, the refusals and the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "RyApi.h"
#include "download_fixtures.h"
#include "platform/platform.h"
#include "support/test_util.h"

using namespace dltest;
using namespace rytest;

namespace {

// Zeroes the whole structure, then copies at most the size of the name field. A shorter name ends
// in a zero byte, while one that fills the field has no terminator, which the name tests make use
// of.
RyDemoInfo Demo(int32_t kind, int32_t device, const char *name = "", uint32_t flags = 0, uint8_t headerByte = 0) {
    RyDemoInfo d;
    std::memset(&d, 0, sizeof d);
    d.kind = kind;
    d.device = device;
    const size_t n = std::strlen(name);
    std::memcpy(d.name, name, n < sizeof d.name ? n : sizeof d.name);
    d.flags = flags;
    d.headerByte = headerByte;
    return d;
}

// PostScript that opens, for example, %flash1%SHOW.demo for writing and copies into it what
// follows in the job. The bytes arrive as hexadecimal text through ASCIIHexDecode, and the loop
// ends when read reports no further byte.
std::string FormOneHead(const std::string &device, const std::string &name) {
    return "statusdict begin currentfilenameextend false setfilenameextend end\n/wf (%" + device + "%" + name +
           ".demo) (w) file def\n/rf currentfile (ASCIIHexDecode) filter def\n{ rf read\nnot { exit } if\nwf "
           "exch write } loop\n";
}
// The ">" is the end-of-data mark of ASCIIHexDecode. It makes the loop in the head exit, so that
// the rest is run as PostScript again.
const std::string kFormOneTail = ">\nstatusdict begin setfilenameextend end\n";

// The text starts with the line that selects the device and ends with the one that returns to ram.
// EveryFormWithEveryFraming cuts or extends the text at exactly these two lines, so they must stay
// first and last.
std::string FormTwo(const std::string &device, const std::string &file, const std::string &data) {
    const std::string name = "FILENAME=\"" + file + ".demo\"";
    return kUel + "@PJL SET QDOWNLOADTARGET = " + device + "\n" + kUel + "@PJL QOPENFILE DEVICE=" + device + " " +
           name + " ACCESS=WO\n@PJL QWRITEFILE DEVICE=" + device + " " + name + " START=0 \n" + data +
           "@PJL END DATA\n@PJL QCLOSEFILE DEVICE=" + device + " " + name + "\n" + kUel +
           "@PJL SET QDOWNLOADTARGET = ram\n";
}

TEST(DemoDownload, PjlFileFormAsTheExampleGivesIt) {
    TempDir dir;
    const std::string page = dir / "PAGE1.PCL";
    // The literal is split because E is a hexadecimal digit and would otherwise become part of the
    // \x1b escape.
    const std::string data = "\x1b" "E" + rytest::Pattern(5000, 2);
    WriteFile(page, data);
    const std::string out = dir / "out.prn";
    RyJobOptions o = Options(RY_JOB_PJL);
    // No name is given, so the stored name comes from the file name with its extension: PAGE1.PCL
    // becomes PAGE1.PCL.demo.
    RyDemoInfo d = Demo(2, 4);
    ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    const std::string expected = kUel + "@PJL ENTER LANGUAGE = PCL\n" + FormTwo("disk1", "PAGE1.PCL", data) + kPjlEnd;
    EXPECT_EQ(Escape(ReadFile(out)), Escape(expected));
    EXPECT_EQ(o.language, 5);
}

TEST(DemoDownload, EveryFormWithEveryFraming) {
    TempDir dir;
    const std::string page = dir / "show.ps";
    const std::string data = rytest::Pattern(4500, 11);
    WriteFile(page, data);
    const std::string out = dir / "out.prn";
    const std::string size = std::string("\x00\x00\x11\x94", 4);  // 4500
    struct Case {
        int32_t kind;
        int32_t device;
        int32_t language;  // what the options hold afterwards
        // The bytes between lead and tail when only the PJL flag is set. The loop below rewrites
        // them for the other three flag combinations.
        std::string body;
    } cases[] = {
        {1, 2, 3, FormOneHead("flash1", "SHOW") + Hex(data) + kFormOneTail},
        {1, 5, 3, FormOneHead("disk2", "SHOW") + Hex(data) + kFormOneTail},
        {2, 3, 5, FormTwo("flash2", "SHOW", data)},
        {3, 2, 5, std::string("\x1b[D\x00\x2a\x01\x7f" "SHOW\0\0\0\0\0\0\0\0", 19) + size + data},
        {4, 4, 5, kUel + "@PJL SET QDOWNLOADTARGET = disk1\n" + kUel + "@PJL QOPENDEMOFILE NAME=\"SHOW\"\n" + data +
                      "\x1bM@PJL QCLOSEDEMOFILE\n" + kUel + "@PJL SET QDOWNLOADTARGET = ram\n"},
        {5, 2, 4, ""},
    };
    for (const Case &c : cases) {
        for (uint32_t flags : {0u, unsigned(RY_JOB_PJL), unsigned(RY_JOB_SWITCH), unsigned(RY_JOB_PJL | RY_JOB_SWITCH)}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << flags);
            RyJobOptions o = Options(flags, 4, 2, "Demo");
            // The header form carries only the low byte of this number: 0x102a appears as 0x2a in
            // the kind 3 row.
            o.resourceId = 0x102a;
            // Of the flags 0x03 only bit 0 reaches the kind 3 header, as 0x01. The header byte
            // 0x7f follows it unchanged.
            RyDemoInfo d = Demo(c.kind, c.device, "SHOW", 0x03, 0x7f);
            WriteFile(out, "old contents that the download replaces");
            ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
            EXPECT_EQ(o.language, c.language);
            std::string lead;
            // The switch command comes before any PJL text, and the copies command follows it only
            // for language 5.
            if (flags & RY_JOB_SWITCH) lead += SwitchCommand(c.language) + (c.language == 5 ? "\x1b&l2X" : "");
            if (flags & RY_JOB_PJL)
                lead += kUel + "@PJL RDYMSG DISPLAY = \"Demo\"\n@PJL ENTER LANGUAGE = " + LanguageName(c.language) + "\n";
            // Without PJL the storage commands of forms 2 and 4 are the
            // escape-bracket-K ones, or nothing; the UEL lines stay.
            std::string body = c.body;
            if (!(flags & RY_JOB_PJL) && (c.kind == 2 || c.kind == 4)) {
                const std::string device = c.kind == 2 ? "flash2" : "disk1";
                const std::string select = kUel + "@PJL SET QDOWNLOADTARGET = " + device + "\n";
                const std::string ram = kUel + "@PJL SET QDOWNLOADTARGET = ram\n";
                body.replace(0, select.size(), (flags & RY_JOB_SWITCH) ? StorageSwitch('1') : "");
                // The size is read again here because the replacement above has already changed
                // the length of the body.
                body.replace(body.size() - ram.size(), ram.size(), (flags & RY_JOB_SWITCH) ? StorageSwitch('2') : "");
            } else if (c.kind == 2 || c.kind == 4) {
                if (flags & RY_JOB_SWITCH) {
                    const std::string device = c.kind == 2 ? "flash2" : "disk1";
                    const size_t s = (kUel + "@PJL SET QDOWNLOADTARGET = " + device + "\n").size();
                    // With both flags set the escape command does not replace the PJL line but
                    // follows it, both after the selection at the start and after the return to
                    // ram at the end.
                    body.insert(s, StorageSwitch('1'));
                    body += StorageSwitch('2');
                }
            }
            const std::string tail = (flags & RY_JOB_PJL) ? kPjlEnd : "";
            const std::string got = ReadFile(out);
            // Compared as a truth value so that a mismatch prints only the first 300 bytes of each
            // side, not the whole page.
            EXPECT_TRUE(got == lead + body + tail) << Escape(got.substr(0, 300)) << "\n"
                                                   << Escape((lead + body + tail).substr(0, 300));
        }
    }
}

TEST(DemoDownload, HeaderFormCarriesTheSizeAndTwelveNameBytes) {
    TempDir dir;
    const std::string page = dir / "big.pcl";
    WriteFile(page, std::string(70000, 'd'));
    const std::string out = dir / "out.prn";
    RyJobOptions o = Options();
    RyDemoInfo d = Demo(3, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0xfe, 9);  // flag bit 0 clear
    o.resourceId = 0x3344;
    ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    const std::string got = ReadFile(out);
    // The header is 3 bytes of command, 4 single bytes, 12 of name and 4 of size, 23 in all. The
    // 70000 bytes need more than 16 bits of size: 0x00011170, highest byte first.
    ASSERT_EQ(got.size(), 23u + 70000);
    // 0x3344 leaves 0x44, the flags 0xfe leave 0 because bit 0 is clear, and the name stops after
    // L, its twelfth letter.
    EXPECT_EQ(Escape(got.substr(0, 23)),
              Escape(std::string("\x1b[D\x00\x44\x00\x09" "ABCDEFGHIJKL\x00\x01\x11\x70", 23)));
    // A short name is padded with zero bytes; an empty one is the file name.
    d = Demo(3, 2, "", 1);
    ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    // "big.pcl" has 7 characters, so 5 zero bytes fill the name up to 12. The extension is kept.
    EXPECT_EQ(Escape(ReadFile(out).substr(0, 23)),
              Escape(std::string("\x1b[D\x00\x44\x01\x00" "big.pcl\0\0\0\0\0\x00\x01\x11\x70", 23)));
    // An empty file announces 0 bytes and sends none.
    WriteFile(page, "");
    ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    EXPECT_EQ(ReadFile(out).size(), 23u);
}

TEST(DemoDownload, StoredNameIsCutTo23) {
    TempDir dir;
    const std::string page = dir / "p.pcl";
    WriteFile(page, "x");
    const std::string out = dir / "out.prn";
    const char thirty[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    RyJobOptions o = Options();
    // Demo copies only the first 24 of the 30 characters, A to X, and the field then has no
    // terminator. The expected name ends at W, the 23rd.
    RyDemoInfo d = Demo(4, 2, thirty);
    ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    EXPECT_NE(ReadFile(out).find("NAME=\"ABCDEFGHIJKLMNOPQRSTUVW\"\n"), std::string::npos);
    // A name field without a terminating NUL is read to its 24 bytes only.
    std::memset(d.name, 'N', sizeof d.name);
    d.headerByte = 'Z';
    ASSERT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    // The quote straight after 23 letters shows that neither the last byte of the field nor the Z
    // of the other field joins the name.
    EXPECT_NE(ReadFile(out).find("NAME=\"" + std::string(23, 'N') + "\"\n"), std::string::npos);
    // A long file name part is cut the same way.
    const std::string longPage = dir / "a-demonstration-page-with-a-long-name.pcl";
    WriteFile(longPage, "y");
    d = Demo(2, 2);
    ASSERT_EQ(RyDemDownload(longPage.c_str(), out.c_str(), &o, &d), 0u);
    // The suffix .demo is added after the cut, so it does not count towards the 23 characters.
    EXPECT_NE(ReadFile(out).find("FILENAME=\"a-demonstration-page-wi.demo\""), std::string::npos);
}

TEST(DemoDownload, NamesThatCannotBeWrittenIntoCommandsAreRefused) {
    TempDir dir;
    const std::string page = dir / "p.pcl";
    WriteFile(page, "x");
    const std::string out = dir / "out.prn";
    // Several literals are split before the B because it is a hexadecimal digit and would be read
    // as part of the escape.
    const char *bad[] = {"A B", "A\"B", "A(B", "A)B", "A<B", "A>B", "A[B", "A]B", "A{B", "A}B", "A/B",
                         "A%B", "A\\B", "A\nB", "A\x1b" "B", "A\x7f" "B", "A\xe9" "B", "A\tB"};
    for (const char *name : bad) {
        for (int32_t kind : {1, 2, 4}) {
            RyJobOptions o = Options(RY_JOB_PJL);
            RyDemoInfo d = Demo(kind, 2, name);
            EXPECT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 1u) << Escape(name) << " kind " << kind;
            // The refusal must come before the destination is opened, or an empty file would be
            // left behind.
            EXPECT_FALSE(FileExists(out));
            EXPECT_EQ(o.language, 0) << "the options are left alone";
        }
        // The binary header field and the framing-only form take any bytes.
        for (int32_t kind : {3, 5}) {
            RyJobOptions o = Options();
            RyDemoInfo d = Demo(kind, 2, name);
            EXPECT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u) << Escape(name) << " kind " << kind;
            // The output is removed each time because the next refused name checks that no such
            // file exists.
            unlink(out.c_str());
        }
    }
    // The check sees the name as it is formed: a file name part, and only
    // the 23 characters that are used.
    const std::string odd = dir / "50%.pcl";
    WriteFile(odd, "x");
    RyJobOptions o = Options();
    RyDemoInfo d = Demo(2, 2);
    EXPECT_EQ(RyDemDownload(odd.c_str(), out.c_str(), &o, &d), 1u);
    // The bracket is the 24th character, so the cut drops it before the check and the name is
    // accepted.
    d = Demo(2, 2, "ABCDEFGHIJKLMNOPQRSTUVW(");
    EXPECT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u);
    EXPECT_NE(ReadFile(out).find("FILENAME=\"ABCDEFGHIJKLMNOPQRSTUVW.demo\""), std::string::npos);
    // Every visible character outside the refused set passes.
    std::string fine;
    // The range holds 94 characters and 12 of them are refused. The other 82 are tried in pieces
    // of at most 23, which the cut leaves whole: three full ones and one of 13.
    for (int c = 0x21; c <= 0x7e; ++c)
        if (!std::strchr("\"()<>[]{}/%\\", c)) fine += static_cast<char>(c);
    for (size_t at = 0; at < fine.size(); at += 23) {
        d = Demo(1, 3, fine.substr(at, 23).c_str());
        EXPECT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 0u) << fine.substr(at, 23);
    }
}

TEST(DemoDownload, RefusalsAndTheirCodes) {
    TempDir dir;
    const std::string page = dir / "page.pcl";
    WriteFile(page, "x");
    WriteFile(dir / "tool.exe", "MZ");
    WriteFile(dir / "setup.INI", "[a]");
    mkdir((dir / "folder.pcl").c_str(), 0755);
    // Opening a FIFO for reading normally waits for a writer, and this one has none. The call must
    // therefore refuse it without such a wait, or the test would hang.
    ASSERT_EQ(mkfifo((dir / "pipe.pcl").c_str(), 0644), 0);
    const std::string out = dir / "out.prn";
    // This file is never created, yet the expected code is 1 and not the 2 of a missing file, so
    // the length is judged first.
    const std::string longPath = dir / std::string(261, 'p');
    RyJobOptions o = Options(RY_JOB_PJL);
    struct Case {
        std::string path;
        const char *destination;
        RyJobOptions *options;
        int32_t kind, device;
        bool demo;
        // The kinds 0 and 6 and the devices 1 and 6 lie just outside the accepted ranges, 1 to 5
        // and 2 to 5. The extension .INI shows that letter case does not matter for code 27.
        RyResult expected;
    } cases[] = {
        {page, out.c_str(), &o, 2, 1, true, 1},      {page, out.c_str(), &o, 2, 6, true, 1},
        {page, out.c_str(), &o, 0, 2, true, 1},      {page, out.c_str(), &o, 6, 2, true, 1},
        {page, out.c_str(), &o, 2, 2, false, 1},     {page, out.c_str(), nullptr, 2, 2, true, 1},
        {page, nullptr, &o, 2, 2, true, 1},          {longPath, out.c_str(), &o, 2, 2, true, 1},
        {page, longPath.c_str(), &o, 2, 2, true, 1}, {dir / "none.pcl", out.c_str(), &o, 2, 2, true, 2},
        {dir / "tool.exe", out.c_str(), &o, 2, 2, true, 27}, {dir / "setup.INI", out.c_str(), &o, 2, 2, true, 27},
        {dir / "folder.pcl", out.c_str(), &o, 2, 2, true, 3}, {dir / "pipe.pcl", out.c_str(), &o, 2, 2, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.substr(c.path.rfind('/') + 1) + " kind " + std::to_string(c.kind) + " device " +
                     std::to_string(c.device));
        RyDemoInfo d = Demo(c.kind, c.device, "NAME");
        EXPECT_EQ(RyDemDownload(c.path.c_str(), c.destination, c.options, c.demo ? &d : nullptr), c.expected);
        EXPECT_FALSE(FileExists(out));
    }
    RyDemoInfo d = Demo(2, 2);
    EXPECT_EQ(RyDemDownload(nullptr, out.c_str(), &o, &d), 1u);
    // A destination that cannot be opened.
    EXPECT_EQ(RyDemDownload(page.c_str(), (dir / "no/such/dir").c_str(), &o, &d), 3u);
}

TEST(DemoDownload, TheFileIsNeverItsOwnDestination) {
    TempDir dir;
    const std::string page = dir / "page.pcl";
    WriteFile(page, "precious");
    ASSERT_EQ(symlink(page.c_str(), (dir / "alias.prn").c_str()), 0);
    ASSERT_EQ(link(page.c_str(), (dir / "hard.prn").c_str()), 0);
    // The spellings in other letter case do not exist yet at this point, and still count as the
    // page itself. The last entry leaves the directory and comes back into it, so comparing the
    // path text would not be enough.
    for (const std::string &destination :
         {page, dir / "PAGE.PCL", dir / "Page.Pcl", dir / "alias.prn", dir / "hard.prn", dir / "../" +
          dir.path().substr(dir.path().rfind('/') + 1) + "/page.pcl"}) {
        RyJobOptions o = Options(RY_JOB_PJL);
        RyDemoInfo d = Demo(2, 2);
        EXPECT_EQ(RyDemDownload(page.c_str(), destination.c_str(), &o, &d), 1u) << destination;
        // The contents are checked as well as the code, because opening the page as a destination
        // could empty it before the refusal.
        EXPECT_EQ(ReadFile(page), "precious");
    }
    // Another file whose name differs only in letter case is not the same
    // file when both exist as spelled.
    WriteFile(dir / "PAGE.PCL", "other");
    RyJobOptions o = Options();
    RyDemoInfo d = Demo(5, 2);
    EXPECT_EQ(RyDemDownload(page.c_str(), (dir / "PAGE.PCL").c_str(), &o, &d), 0u);
    EXPECT_EQ(ReadFile(page), "precious");
}

// Keeps a fault hook installed for one scope and removes it even when an ASSERT leaves the test
// early. The destructor sets no hook rather than the former one, so scopes must not be nested.
// Hooks that capture locals by reference need those locals declared before the scope object.
class FaultScope {
public:
    explicit FaultScope(ry::os::FaultHook hook) { ry::os::SetFaultHook(std::move(hook)); }
    ~FaultScope() { ry::os::SetFaultHook(nullptr); }
};

TEST(DemoDownload, FailuresWhileSending) {
    TempDir dir;
    const std::string page = dir / "page.pcl";
    WriteFile(page, rytest::Pattern(9000));
    // The hook is compared with resolved paths, so both files are resolved once before any fault
    // is set.
    const std::string host = ry::os::ResolvePath(page);
    const std::string out = dir / "out.prn";
    const std::string outHost = ry::os::ResolvePath(out);
    for (int32_t kind : {1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        {
            FaultScope faults([&](ry::os::FaultPoint p, const std::string &path) {
                return p == ry::os::FaultPoint::Read && path == host;
            });
            RyJobOptions o = Options(RY_JOB_PJL);
            RyDemoInfo d = Demo(kind, 2, "D");
            EXPECT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 6u);
            const std::string got = ReadFile(out);
            // A failed read ends the data but not the framing: the closing PJL must still be the
            // last thing in the output.
            EXPECT_EQ(got.substr(got.size() - kPjlEnd.size()), kPjlEnd) << "the job is still closed";
        }
        for (int failAt = 1; failAt <= 8; ++failAt) {
            int writes = 0;
            FaultScope faults([&](ry::os::FaultPoint p, const std::string &path) {
                // The order of the conditions matters: the counter rises only for writes to the
                // output. From the chosen write on, each one fails, so the closing commands cannot
                // get through either.
                return p == ry::os::FaultPoint::Write && path == outHost && ++writes >= failAt;
            });
            RyJobOptions o = Options(RY_JOB_PJL);
            RyDemoInfo d = Demo(kind, 2, "D");
            // A form that made fewer than eight writes would finish with 0 for the highest values,
            // so this also relies on each form writing at least eight times.
            EXPECT_EQ(RyDemDownload(page.c_str(), out.c_str(), &o, &d), 7u) << failAt;
        }
    }
    RyJobOptions o = Options();
    RyDemoInfo d = Demo(3, 2, "D");
    // On Linux each write to /dev/full fails for lack of space, which tests the same code with a
    // real error and no hook.
    EXPECT_EQ(RyDemDownload(page.c_str(), "/dev/full", &o, &d), 7u);
}

}  // namespace

namespace {

// The header form announces the size of the open file and sends exactly
// that many bytes: a file that shrinks while it is sent ends in 6, one that
// grows sends only what the header announced.
TEST(DemoDownload, HeaderFormFollowsTheOpenFile) {
    TempDir dir;
    const std::string page = dir / "moving.pcl";
    const std::string data = rytest::Pattern(6000, 4);
    const std::string host = ry::os::ResolvePath(page);
    const std::string out = dir / "out.prn";
    for (bool shrink : {true, false}) {
        SCOPED_TRACE(shrink ? "shrinks" : "grows");
        WriteFile(page, data);
        bool changed = false;
        // The hook serves here only as a signal. At the first read of the page it changes the file
        // once, then returns false so that the read itself goes on.
        FaultScope faults([&](ry::os::FaultPoint p, const std::string &path) {
            if (p == ry::os::FaultPoint::Read && path == host && !changed) {
                changed = true;
                if (shrink) EXPECT_EQ(truncate(page.c_str(), 3000), 0);
                else WriteFile(page, data + "extra bytes never announced");
            }
            return false;
        });
        RyJobOptions o = Options();
        RyDemoInfo d = Demo(3, 2, "M");
        const RyResult r = RyDemDownload(page.c_str(), out.c_str(), &o, &d);
        // Without this check the test could pass although the file was never changed.
        ASSERT_TRUE(changed);
        const std::string got = ReadFile(out);
        ASSERT_GE(got.size(), 23u);
        // The size sits at offset 19, behind the command, the four single bytes and the name. It
        // still says 6000 because it was taken before the first read.
        EXPECT_EQ(Escape(got.substr(19, 4)), Escape(std::string("\x00\x00\x17\x70", 4)));  // 6000
        if (shrink) {
            EXPECT_EQ(r, 6u);
            // Of the 3000 bytes left, one block of 2048 is sent. The remaining 952 do not fill a
            // block and are dropped.
            EXPECT_EQ(got.size(), 23u + 2048) << "only the whole block read before the end";
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_TRUE(got.substr(23) == data);
        }
    }
}

}  // namespace
