// Macro creation: the frames of each language, filtering, the checks on
// names, IDs, sizes and paths, and a file that appears only when complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "macro_support.h"

using mactest::Info;
using mactest::Job;
using rytest::Escape;

namespace {

// Runs RyMacCreate on small source files and compares the bytes of the macro file it makes. A test
// writes its source into the fixture's temporary directory, calls Make and reads the result back
// with Made; two tests also pass the made file on to RyMacValidate. Made reads one fixed path, so
// after a refused call it shows what an earlier step left there. The last test injects faults
// through a hook that stays set until it is replaced or cleared.
class Create : public ::testing::Test {
protected:
    std::string Source(const std::string &bytes, const std::string &name = "page.prn") {
        rytest::WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }
    // The options come by value but info by pointer, so a test can see what the call writes back
    // into info, such as the flags. An empty out stands for Out().
    RyResult Make(const std::string &source, RyJobOptions options, RyMacroInfo *info, const std::string &out = "") {
        return RyMacCreate(source.c_str(), (out.empty() ? Out() : out).c_str(), &options, info);
    }
    std::string Out() const { return dir_ / "out.mac"; }
    std::string Made() const { return rytest::ReadFile(Out()); }
    rytest::TempDir dir_;
};

TEST_F(Create, PclMacroFrames) {
    // The three bytes that *b3W announces are ESC, E and a form feed, so a filter that did not
    // skip binary data would take them for a printer reset. The literal is split before the E
    // because E is a hex digit and would join the escape.
    const std::string data = "\x1b&l1O\x1b*b3W\x1b" "E\f text";
    const std::string src = Source(data);
    RyMacroInfo info = Info();
    ASSERT_EQ(Make(src, Job(5, 12), &info), 0u);
    EXPECT_EQ(Escape(Made()), Escape("\x1b&f12y0X" + data + "\x1b&f1X"));

    // Flag 0x04 with call ID 3 puts a macro call right behind the start of the definition: 3y
    // selects macro 3, 3x calls it and 12Y makes 12 the current ID again.
    info = Info(0x04, "", 1, 3);
    ASSERT_EQ(Make(src, Job(5, 12), &info), 0u);
    EXPECT_EQ(Escape(Made()), Escape("\x1b&f12y0X\x1b&f3y3x12Y" + data + "\x1b&f1X"));

    info = Info(0x02);
    ASSERT_EQ(Make(src, Job(5, 12), &info), 0u);
    EXPECT_EQ(Escape(Made()), Escape("\x1b&f12y0X\x1b*b3W\x1b" "E\f text\x1b&f1X")) << "orientation filtered out";

    info = Info(0x08, "", 1, 0, 0);
    ASSERT_EQ(Make(Source("\x1b&l1O\x1b&l66P\f"), Job(5, 12), &info), 0u);
    // The caller passed 0x08, so the call itself has added the filter flag 0x02 to the record.
    EXPECT_EQ(+info.flags, 0x0A);
    EXPECT_EQ(Escape(Made()), Escape("\x1b&f12y0X\x1b&l1O\f\x1b&f1X")) << "mask 0: only the always-dropped go";

    // The created macro is one.
    RyJobOptions o = Job(5, 0);
    // The job ID is 0 here, so the 12 in foundId has to come from the file.
    RyMacroInfo check = Info();
    EXPECT_EQ(RyMacValidate(Out().c_str(), &o, &check), 0u);
    EXPECT_EQ(+check.foundId, 12);
}

TEST_F(Create, PclMacroIdsOutOfRangeAreRefused) {
    const std::string src = Source("data");
    RyMacroInfo info = Info();
    EXPECT_EQ(Make(src, Job(5, 32768), &info), 1u);
    info = Info(0x04, "", 1, 40000);
    EXPECT_EQ(Make(src, Job(5, 1), &info), 1u);
    // This has to stand before the accepted call below, which creates the file.
    EXPECT_FALSE(rytest::FileExists(Out()));
    info = Info();
    EXPECT_EQ(Make(src, Job(5, 32767), &info), 0u);
}

TEST_F(Create, PpdsHeaderCountsTheFilesOwnSize) {
    const std::string data = rytest::Pattern(1000, 3);
    RyMacroInfo info = Info();
    ASSERT_EQ(Make(Source(data), Job(2, 300), &info), 0u);
    // The length counts what follows it: the byte 01, two ID bytes and 1000 data bytes make 1003,
    // hex 03EB, stored low byte first. The ID 300 is hex 012C, stored high byte first.
    EXPECT_EQ(Escape(Made()), Escape(std::string("\x1b[l\xeb\x03\x01\x01\x2c", 8) + data));

    // Wildcard characters are ordinary in POSIX names: the size is the
    // file's own, not the first match of a pattern.
    Source(std::string(5, 'x'), "a*.prn");
    Source(rytest::Pattern(70000), "ab.prn");
    ASSERT_EQ(Make(dir_ / "a*.prn", Job(2, 1), &info), 0u);
    EXPECT_EQ(Escape(Made().substr(0, 5)), Escape(std::string("\x1b[l\x08\x00", 5)));

    const std::string before = Made();
    // 65533 data bytes and the 3 counted header bytes make 65536, one more than two length bytes
    // can hold, while 65532 give 65535. The file is then 65540 bytes long, as the first five
    // header bytes are not counted.
    EXPECT_EQ(Make(Source(std::string(65533, 'a')), Job(2, 1), &info), 37u);
    EXPECT_EQ(Made(), before) << "nothing replaced the earlier file";
    EXPECT_EQ(Make(Source(std::string(65532, 'a')), Job(2, 1), &info), 0u);
    EXPECT_EQ(Made().size(), 65540u);
}

TEST_F(Create, PostScriptOverlayCommentLine) {
    const std::string ps = "%!PS-Adobe-3.0\n/x 1 def\n\x04";
    RyMacroInfo info = Info(0x02, "LOGO");
    ASSERT_EQ(Make(Source(ps), Job(3, 1), &info), 0u);
    // The name line goes in behind the first line, since %! has to open a PostScript file. The
    // filter also drops the closing byte 4.
    EXPECT_EQ(Made(), "%!PS-Adobe-3.0\n%%Orvanta Overlay: LOGO\n/x 1 def\n");
    RyJobOptions o = Job(3, 0);
    RyMacroInfo check = Info(0x10);
    EXPECT_EQ(RyMacValidate(Out().c_str(), &o, &check), 0u);
    EXPECT_STREQ(check.name, "LOGO");

    info = Info(0, "LOGO");
    ASSERT_EQ(Make(Source(ps), Job(3, 1), &info), 0u);
    EXPECT_EQ(Made(), ps) << "unfiltered: copied unchanged";

    // A space or a PostScript delimiter in the name is refused, so the name stays a single token.
    for (const char *bad : {"A B", "X) show", "a/b", "}{", "%%"}) {
        SCOPED_TRACE(bad);
        info = Info(0x02, bad);
        EXPECT_EQ(Make(Source(ps), Job(3, 1), &info), 1u);
    }
}

TEST_F(Create, OtherLanguagesHoldTheDataAlone) {
    const std::string data = "\x1b" "E\f@PJL x\nabc";
    for (int32_t language : {1, 4}) {
        RyMacroInfo info = Info(0x02);
        ASSERT_EQ(Make(Source(data), Job(language, 9), &info), 0u);
        EXPECT_EQ(Made(), data);
    }
}

TEST_F(Create, ArgumentsAndPaths) {
    const std::string src = Source("data");
    RyMacroInfo info = Info();
    RyJobOptions o = Job(5, 1);
    EXPECT_EQ(RyMacCreate(nullptr, Out().c_str(), &o, &info), 1u);
    EXPECT_EQ(RyMacCreate(src.c_str(), nullptr, &o, &info), 1u);
    EXPECT_EQ(RyMacCreate(src.c_str(), Out().c_str(), nullptr, &info), 1u);
    EXPECT_EQ(RyMacCreate(src.c_str(), Out().c_str(), &o, nullptr), 1u);
    EXPECT_EQ(RyMacCreate(std::string(261, 'a').c_str(), Out().c_str(), &o, &info), 1u);
    for (int32_t language : {0, 6}) EXPECT_EQ(Make(src, Job(language, 1), &info), 1u);
    EXPECT_EQ(Make(dir_ / "none.prn", Job(5, 1), &info), 2u);
    EXPECT_EQ(Make(Source("x", "tool.EXE"), Job(5, 1), &info), 27u);
    // Neither path exists, yet the answer is 1 and not the 2 of a missing source: two paths that
    // differ just in letter case count as the same file.
    EXPECT_EQ(RyMacCreate("C:\\A.PRN", "c:\\a.prn", &o, &info), 1u);

    // The same file under another spelling or through a link is refused
    // and left whole.
    rytest::ScopedDirectory cwd(dir_.path());
    EXPECT_EQ(RyMacCreate("./page.prn", "page.prn", &o, &info), 1u);
    ASSERT_EQ(symlink((dir_ / "page.prn").c_str(), (dir_ / "link.prn").c_str()), 0);
    EXPECT_EQ(RyMacCreate(src.c_str(), (dir_ / "link.prn").c_str(), &o, &info), 1u);
    EXPECT_EQ(rytest::ReadFile(src), "data");
    // A directory as the source cannot be opened.
    ASSERT_EQ(mkdir((dir_ / "sub.prn").c_str(), 0755), 0);
    EXPECT_EQ(Make(dir_ / "sub.prn", Job(5, 1), &info), 3u);
}

TEST_F(Create, FileAppearsOnlyWhenComplete) {
    const std::string src = Source(std::string(300000, 'a'));
    rytest::WriteFile(Out(), "old macro");
    RyMacroInfo info = Info(0x02);
    // A read error in the middle of the filter pass.
    int reads = 0;
    // The path is tested before ++reads, so reads of other files do not count. The source is long
    // enough to need a third read.
    ry::os::SetFaultHook([&](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Read && path.find("page.prn") != std::string::npos && ++reads == 3;
    });
    EXPECT_EQ(Make(src, Job(5, 1), &info), 6u);
    // A write error.
    ry::os::SetFaultHook([&](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Write && path.find("out.mac") != std::string::npos;
    });
    EXPECT_EQ(Make(src, Job(5, 1), &info), 7u);
    // A failed rename at the commit.
    ry::os::SetFaultHook([&](ry::os::FaultPoint p, const std::string &) { return p == ry::os::FaultPoint::Rename; });
    EXPECT_EQ(Make(src, Job(5, 1), &info), 4u);
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(Made(), "old macro");
    EXPECT_EQ(rytest::ListDir(dir_.path()), (std::vector<std::string>{"out.mac", "page.prn"}))
        << "no temporary file left behind";
    // A device is written in place.
    EXPECT_EQ(Make(src, Job(5, 1), &info, "/dev/null"), 0u);
    // This device can be opened but fails on writing. Renaming a finished file over a device would
    // replace its node, hence the writing in place.
    EXPECT_EQ(Make(src, Job(5, 1), &info, "/dev/full"), 7u);
}

}  // namespace
