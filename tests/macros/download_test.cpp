// Macro download, activation and deletion to a file destination: the bytes
// of every mode, state and language, and the mended failure paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "macro_support.h"

using mactest::Info;
using mactest::Job;
using mactest::kUel;
using rytest::kPjlEnd;
using rytest::Escape;

namespace {

// Sends macros with RyMacDownload, RyMacActivate and RyMacDelete to an ordinary file that stands
// in for the printer, and compares the bytes that arrive there. Send deletes that file before it
// calls, so a test can tell from its absence that the destination was not opened. Fault hooks and
// the server password outlive the call that sets them, so a test that changes one puts it back
// before it goes on.
class Download : public ::testing::Test {
protected:
    // A second call with the same name overwrites the first file. The default name matters: it is
    // the source of the expected FORM.PRN, and a fault hook looks for it in the path.
    std::string Source(const std::string &bytes, const std::string &name = "form.prn") {
        rytest::WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }
    std::string Out() const { return dir_ / "printer.out"; }
    // Both parts are needed, because a download that fails may already have sent some bytes.
    struct Sent {
        RyResult result;
        std::string bytes;
    };
    // Options and info are copies, so nothing the call writes into them reaches the next call. A
    // test that checks changed flags, or sends to a device, calls RyMacDownload directly.
    Sent Send(const std::string &source, RyJobOptions options, RyMacroInfo info, int32_t mode, uint32_t state) {
        std::remove(Out().c_str());
        RyResult r = RyMacDownload(source.c_str(), Out().c_str(), &options, &info, mode, state);
        return {r, rytest::ReadFile(Out())};
    }
    rytest::TempDir dir_;
};

// Holds an orientation command, then two binary bytes, 01 and a form feed, announced by *b2W.
// Filtering removes the five bytes of the orientation command and has to leave the binary pair
// alone.
const std::string kData = "\x1b&l1O\x1b*b2W\x01\x0c text";
const std::string kFiltered = "\x1b*b2W\x01\x0c text";

TEST_F(Download, PclModesAndStates) {
    const std::string src = Source(kData);
    // The ID 12 becomes part of the resource name. The description is the source's file name in
    // capitals, as these cases give no name of their own.
    const std::string resource = "@PJL DEFAULT QRESOURCE:\"flash1:12.p5macro\" QDESCRIPTION = \"FORM.PRN\"\n";
    const std::string prologue = kUel + "@PJL ENTER LANGUAGE = PCL\n";
    const std::string epilogue = kPjlEnd;
    struct Case {
        const char *name;
        uint32_t jobFlags;
        uint32_t flags;
        int32_t device;
        // Mode 1 prints once, 2 stores and 3 sends the source as it is. Storing ends with y10X,
        // which makes the macro permanent; printing once switches the overlay on with 4X, ejects a
        // page with the form feed and switches it off with 5X.
        int32_t mode;
        // With 29 the source is plain data and gets the 0X and 1X frame in modes 1 and 2. With 0
        // it is a macro file that brings its own frame, so mode 2 adds just the y10X.
        uint32_t state;
        uint16_t id;
        std::string bytes;
    } cases[] = {
        {"store in RAM", 0, 0, 1, 2, 29, 12, "\x1b&f12y0X" + kData + "\x1b&f1X\x1b&f12y10X"},
        {"store on flash with PJL", RY_JOB_PJL, 0, 2, 2, 29, 12,
         prologue + kUel + "@PJL SET QDOWNLOADTARGET = flash1\n\x1b&f12y0X" + kData + "\x1b&f1X\x1b&f12y10X" + kUel +
             "@PJL SET QDOWNLOADTARGET = ram\n" + resource + epilogue},
        {"store filtered", 0, 0x02, 1, 2, 29, 12, "\x1b&f12y0X" + kFiltered + "\x1b&f1X\x1b&f12y10X"},
        {"store a macro file", 0, 0, 1, 2, 0, 12, kData + "\x1b&f12y10X"},
        {"print once", 0, 0, 2, 1, 29, 12,
         "\x1b&f12y0X" + kData + "\x1b&f1X\x1b&f12y4X\xff\x0c\x1b&f12y5X"},
        {"print once calling another macro", 0, 0x04, 1, 1, 29, 12,
         "\x1b&f12y0X\x1b&f3y3x12Y" + kData + "\x1b&f1X\x1b&f12y4X\xff\x0c\x1b&f12y5X"},
        {"send unchanged, ID above 32767", 0, 0x02, 1, 3, 29, 32768, kData + "\x1b&f32768y10X"},
        {"send unchanged to flash", RY_JOB_SWITCH, 0, 3, 3, 0, 5,
         std::string("\x1b[K\x03\x00\x06\x31\x02", 8) + std::string("\x1b[K\x03\x00\x06\xc0\x31", 8) + kData +
             "\x1b&f5y10X" + std::string("\x1b[K\x03\x00\x06\xc0\x32", 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the call ID 3, which shows up in the output just for the case with
        // flag 0x04.
        RyMacroInfo info = Info(c.flags, "", c.device, 3);
        Sent s = Send(src, Job(5, c.id, c.jobFlags), info, c.mode, c.state);
        EXPECT_EQ(s.result, 0u);
        EXPECT_EQ(Escape(s.bytes), Escape(c.bytes));
    }
    // The same ID 32768 goes through in mode 3 above; modes 1 and 2 refuse it.
    EXPECT_EQ(Send(src, Job(5, 32768), Info(), 1, 29).result, 1u);
    EXPECT_EQ(Send(src, Job(5, 32768), Info(), 2, 29).result, 1u);
}

TEST_F(Download, PostScriptOverlays) {
    const std::string ps = "%!PS\n/x 1 def\x04";
    const std::string src = Source(ps);
    const std::string filtered = "%!PS\n/x 1 def";
    // On the printer this loop copies the job into the file one byte at a time until it meets a
    // byte 1 or the end of the input. That is why the stored form ends in \x01, and why a byte 1
    // within the data would cut it short.
    const std::string header = "/writefile (%disk1%LOGO.demo) (w) file def\n{ currentfile read\nnot { exit } if "
                               "dup 1 eq { pop exit } if\nwritefile exch write } loop\n";
    struct Case {
        const char *name;
        // Flag 0x02 filters off the closing byte 4 and wraps the data so that showpage does
        // nothing while the overlay runs; the undef afterwards brings the built-in showpage back.
        // Flag 0x01 gives the stored file the ending .demo.
        uint32_t flags;
        int32_t device;
        int32_t mode;
        std::string bytes;
    } cases[] = {
        {"store in RAM", 0x02, 1, 2,
         "serverdict begin 0 exitserver /LOGO {\nuserdict begin /showpage {} def end\n" + filtered +
             "\nuserdict /showpage undef \n} def\n"},
        {"store on disk as a demo file", 0x03, 4, 2,
         "statusdict begin currentfilenameextend false setfilenameextend end\n" + header +
             "userdict begin /showpage {} def end\n" + filtered +
             "\nuserdict /showpage undef \nshowpage \x01\n\nstatusdict begin setfilenameextend end "},
        {"store unfiltered in RAM", 0, 1, 2, "serverdict begin 0 exitserver /LOGO {\n" + ps + "\n} def\n"},
        {"print once", 0x02, 4, 1,
         "userdict begin /showpage {} def end\n" + filtered + "\nuserdict /showpage undef \nshowpage "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sent s = Send(src, Job(3, 1), Info(c.flags, "LOGO", c.device), c.mode, 29);
        EXPECT_EQ(s.result, 0u);
        EXPECT_EQ(Escape(s.bytes), Escape(c.bytes));
    }
    // The server password setting is what the header carries.
    ASSERT_EQ(RyGenSetServerPassword("314159"), 0u);
    Sent s = Send(src, Job(3, 1), Info(0, "LOGO", 1), 2, 29);
    // The setting outlasts the call, and the next expectation counts on the password being 0
    // again.
    RyGenSetServerPassword("0");
    EXPECT_EQ(s.bytes.substr(0, 40), "serverdict begin 314159 exitserver /LOGO");
    // The name defaults to the file name in capitals.
    s = Send(src, Job(3, 1), Info(0, "", 1), 2, 29);
    // The 40 characters take in the space behind FORM.PRN, which shows that the name ends there.
    EXPECT_EQ(s.bytes.substr(0, 40), "serverdict begin 0 exitserver /FORM.PRN ");
}

TEST_F(Download, UnsafeNamesAndStorageEndBytesAreRefusedBeforeSending) {
    const std::string ps = Source("%!PS\n(a) show\n");
    // These characters would split or end the PostScript name, or break out of the quoted PJL
    // description, so that the rest of the name would be read as commands.
    for (const char *bad : {"LO GO", "X{", "a/b", "(x)", "%", "\"q\"", "\\"}) {
        SCOPED_TRACE(bad);
        Sent s = Send(ps, Job(3, 1), Info(0x02, bad, 1), 2, 29);
        EXPECT_EQ(s.result, 1u);
        EXPECT_FALSE(rytest::FileExists(Out())) << "nothing opened";
        EXPECT_EQ(Send(Source("x"), Job(5, 1, RY_JOB_PJL), Info(0, bad, 2), 2, 29).result, 1u)
            << "the PJL resource description";
    }
    // A name from the file name: "my form.prn" has a space.
    EXPECT_EQ(Send(Source("%!PS\n", "my form.prn"), Job(3, 1), Info(0, "", 1), 2, 29).result, 1u);
    // Where the name is not sent it is not looked at.
    EXPECT_EQ(Send(Source("x"), Job(5, 1), Info(0, "A B", 1), 2, 29).result, 0u);

    // A byte 1 would end a stored overlay early and run the rest as a job.
    const std::string one = Source("%!PS\n(a) show\x01 (rest) show\n", "one.ps");
    // The byte 1 sits in the middle of the source and still no output file appears, so the data is
    // searched to that point before the destination is opened.
    Sent s = Send(one, Job(3, 1), Info(0x02, "LOGO", 2), 2, 29);
    EXPECT_EQ(s.result, 29u);
    EXPECT_FALSE(rytest::FileExists(Out()));
    // The check does not depend on the filter: flag 0 with device 5 is refused as well.
    EXPECT_EQ(Send(one, Job(3, 1), Info(0, "LOGO", 5), 2, 29).result, 29u);
    EXPECT_EQ(Send(one, Job(3, 1), Info(0x02, "LOGO", 1), 2, 29).result, 0u) << "RAM has no storage end byte";
    // A byte 1 inside a PJL line the filter drops does not count.
    const std::string pjl = Source("@PJL COMMENT \x01\n%!PS\n", "pjl.ps");
    EXPECT_EQ(Send(pjl, Job(3, 1), Info(0x02, "LOGO", 2), 2, 29).result, 0u);
}

TEST_F(Download, Ppds) {
    const std::string data = "0123456789";
    Sent s = Send(Source(data), Job(2, 300), Info(0, "", 1), 1, 29);
    EXPECT_EQ(s.result, 0u);
    // Each length counts the bytes behind it: 13 is the byte 01, two ID bytes and ten data bytes;
    // 3 is the byte 05 and the ID 300; 1 is the byte 06 alone. The explicit sizes 8 and 16 keep
    // the zero bytes in the strings.
    EXPECT_EQ(Escape(s.bytes), Escape(std::string("\x1b[l\x0d\x00\x01\x01\x2c", 8) + data +
                                      std::string("\x1b[l\x03\x00\x05\x01\x2c\xff\x0c\x1b[l\x01\x00\x06", 16)));
    // 65533 and 3 make 65536, which two length bytes cannot hold, so neither header nor data goes
    // out. Mode 1 still sends its closing bytes, while mode 2 has none to send.
    s = Send(Source(std::string(65533, 'a')), Job(2, 300), Info(0, "", 1), 1, 29);
    EXPECT_EQ(s.result, 37u);
    EXPECT_EQ(Escape(s.bytes), Escape(std::string("\x1b[l\x01\x00\x06", 6))) << "the disable bytes still go";
    s = Send(Source(std::string(65533, 'a')), Job(2, 300), Info(0, "", 1), 2, 29);
    EXPECT_EQ(s.result, 37u);
    EXPECT_EQ(s.bytes, "");
}

TEST_F(Download, OtherLanguagesAndArguments) {
    const std::string src = Source("data");
    // The data goes out first and the refusal comes at the overlay step, so result 1 does not mean
    // here that nothing was sent.
    Sent s = Send(src, Job(4, 1), Info(), 1, 29);
    EXPECT_EQ(s.result, 1u) << "no overlay control in language 4";
    EXPECT_EQ(s.bytes, "data");
    EXPECT_EQ(Send(src, Job(1, 1), Info(), 2, 29).bytes, "data");

    RyJobOptions o = Job(5, 1);
    RyMacroInfo info = Info();
    struct Bad {
        const char *name;
        RyJobOptions options;
        RyMacroInfo info;
        int32_t mode;
        uint32_t state;
    } bad[] = {
        {"language 0", Job(0, 1), Info(), 2, 29},  {"language 6", Job(6, 1), Info(), 2, 29},
        {"state 1", Job(5, 1), Info(), 2, 1},      {"device 0", Job(5, 1), Info(0, "", 0), 2, 29},
        {"device 6", Job(5, 1), Info(0, "", 6), 2, 29}, {"mode 0", Job(5, 1), Info(), 0, 29},
        {"mode 4", Job(5, 1), Info(), 4, 29},
        {"call ID above 32767", Job(5, 1), Info(0x04, "", 1, 40000), 2, 29},
    };
    // The reference is not const because the call takes a record it may write to, as the flags
    // check at the end of this test shows.
    for (Bad &b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(RyMacDownload(src.c_str(), Out().c_str(), &b.options, &b.info, b.mode, b.state), 1u);
    }
    EXPECT_EQ(RyMacDownload(nullptr, Out().c_str(), &o, &info, 2, 29), 1u);
    EXPECT_EQ(RyMacDownload(src.c_str(), nullptr, &o, &info, 2, 29), 1u);
    EXPECT_EQ(RyMacDownload(src.c_str(), Out().c_str(), nullptr, &info, 2, 29), 1u);
    EXPECT_EQ(RyMacDownload(src.c_str(), Out().c_str(), &o, nullptr, 2, 29), 1u);
    EXPECT_EQ(RyMacDownload(src.c_str(), src.c_str(), &o, &info, 2, 29), 1u);
    {
        rytest::ScopedDirectory cwd(dir_.path());
        // FORM.PRN is refused even where the file system tells it apart from form.prn, since the
        // comparison ignores letter case.
        EXPECT_EQ(RyMacDownload("./form.prn", "FORM.PRN", &o, &info, 2, 29), 1u);
        ASSERT_EQ(symlink("form.prn", "link.prn"), 0);
        EXPECT_EQ(RyMacDownload("form.prn", "link.prn", &o, &info, 2, 29), 1u) << "a link to the source";
    }
    // Opening the source as the destination would have emptied it, so its content shows that the
    // refusals came before that.
    EXPECT_EQ(rytest::ReadFile(src), "data");
    EXPECT_EQ(RyMacDownload((dir_ / "none").c_str(), Out().c_str(), &o, &info, 2, 29), 2u);
    EXPECT_EQ(RyMacDownload(Source("x", "a.ini").c_str(), Out().c_str(), &o, &info, 2, 29), 27u);
    info = Info(0x08, "", 1, 0, 0);
    EXPECT_EQ(RyMacDownload(src.c_str(), Out().c_str(), &o, &info, 3, 29), 0u);
    // The added filter flag is written back even in mode 3, which sends the data unchanged.
    EXPECT_EQ(+info.flags, 0x0A);
}

// After a failed data step nothing makes the partial macro permanent.
TEST_F(Download, FailedDataIsNeverMadePermanent) {
    const std::string src = Source(std::string(100000, 'a'));
    int reads = 0;
    // The fault hits the second read of the source, when the definition has been started and part
    // of the data may be on its way.
    ry::os::SetFaultHook([&](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Read && path.find("form.prn") != std::string::npos && ++reads == 2;
    });
    Sent s = Send(src, Job(5, 12, RY_JOB_PJL), Info(0, "", 2), 2, 29);
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(s.result, 6u);
    // Without these bytes the printer is not told to keep the cut-off macro, and no resource entry
    // is made for it.
    EXPECT_EQ(s.bytes.find("\x1b&f12y10X"), std::string::npos);
    EXPECT_EQ(s.bytes.find("\x1b&f1X"), std::string::npos);
    EXPECT_EQ(s.bytes.find("QRESOURCE"), std::string::npos);
    EXPECT_NE(s.bytes.find("@PJL SET QDOWNLOADTARGET = ram"), std::string::npos) << "the target goes back";
    // The exit sequence is ESC%-12345X, nine bytes long, and has to be the last thing sent so that
    // the next job starts afresh.
    EXPECT_EQ(s.bytes.substr(s.bytes.size() - 9), kUel) << "the job is ended";

    // A value the filter refuses (29) is a failed data step too.
    s = Send(Source("\x1b&l" + std::string(5000, '1') + "U"), Job(5, 12), Info(0x02), 2, 29);
    EXPECT_EQ(s.result, 29u);
    EXPECT_EQ(s.bytes.find("y10X"), std::string::npos);
    // A full device: the write error.
    RyJobOptions o = Job(5, 12);
    RyMacroInfo info = Info();
    // Called directly, because Send writes to Out() and could not reach the device.
    EXPECT_EQ(RyMacDownload(src.c_str(), "/dev/full", &o, &info, 2, 29), 7u);
}

TEST_F(Download, ActivateAndDelete) {
    RyJobOptions o = Job(5, 5);
    ASSERT_EQ(RyMacActivate(Out().c_str(), &o, 1), 0u);
    EXPECT_EQ(Escape(rytest::ReadFile(Out())), Escape("\x1b&f5y4X"));
    // The file then holds just the bytes of this second call, so a call replaces what the
    // destination file held before.
    ASSERT_EQ(RyMacActivate(Out().c_str(), &o, 0), 0u);
    EXPECT_EQ(Escape(rytest::ReadFile(Out())), Escape("\x1b&f5y5X"));
    o = Job(2, 300);
    // The 7 shows that the switch is not limited to 1: it gives the byte 05 form that turns the
    // overlay on.
    ASSERT_EQ(RyMacActivate(Out().c_str(), &o, 7), 0u);
    EXPECT_EQ(Escape(rytest::ReadFile(Out())), Escape(std::string("\x1b[l\x03\x00\x05\x01\x2c", 8)));
    o = Job(5, 123);
    ASSERT_EQ(RyMacDelete(Out().c_str(), &o), 0u);
    EXPECT_EQ(Escape(rytest::ReadFile(Out())), Escape("\x1b&f123y8X"));
    o = Job(3, 123);
    // In language 3 deletion succeeds without sending a byte; the file is opened and stays empty.
    EXPECT_EQ(RyMacDelete(Out().c_str(), &o), 0u);
    EXPECT_EQ(rytest::ReadFile(Out()), "");
    o = Job(4, 123);
    // Removed first, so that the file found afterwards proves that this refusal comes after the
    // destination was opened.
    std::remove(Out().c_str());
    EXPECT_EQ(RyMacDelete(Out().c_str(), &o), 1u);
    EXPECT_TRUE(rytest::FileExists(Out()));
    EXPECT_EQ(RyMacActivate(Out().c_str(), &o, 1), 1u);

    o = Job(5, 32768);
    EXPECT_EQ(RyMacActivate(Out().c_str(), &o, 1), 1u);
    EXPECT_EQ(RyMacDelete(Out().c_str(), &o), 1u);
    EXPECT_EQ(RyMacDelete(nullptr, &o), 1u);
    EXPECT_EQ(RyMacActivate(Out().c_str(), nullptr, 1), 1u);
    EXPECT_EQ(RyMacDelete(std::string(261, 'a').c_str(), &o), 1u);

    // A write error latched by the channel is returned.
    o = Job(5, 5);
    EXPECT_EQ(RyMacActivate("/dev/full", &o, 1), 7u);
    EXPECT_EQ(RyMacDelete("/dev/full", &o), 7u);
    // A failed close is returned.
    ry::os::SetFaultHook([](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Close && path.find("printer.out") != std::string::npos;
    });
    RyResult closed = RyMacDelete(Out().c_str(), &o);
    // Cleared before the check, so the hook cannot reach into later tests.
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(closed, 4u);
}

}  // namespace
