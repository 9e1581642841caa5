// Downloads through the real printer paths: a private CUPS queue that
// writes each job to a file, and the network module talking to a printer
// double on loopback.  Each job must arrive exactly as the same download
// writes it to a file destination.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "RyApi.h"
#include "download_fixtures.h"
#include "support/cups_server.h"
#include "support/library_copy.h"
#include "support/test_util.h"
#include "xio/printer_double.h"
#include "xio/xio_support.h"

using namespace dltest;
using namespace rytest;

namespace {

using FontDownloadFn = RyResult (*)(const char *, const char *, RyJobOptions *, int32_t);
using DemoDownloadFn = RyResult (*)(const char *, const char *, RyJobOptions *, RyDemoInfo *);

// One download of each form, with its options.
struct Job {
    const char *name;
    std::string file;
    int32_t language;
    uint32_t flags;
    int32_t target;
};

// Six fonts that together use languages 2, 3 and 5, the PJL and switch flags alone and combined,
// and targets 1 to 5. Both the spooled and the network test walk this list, so a form added here
// is checked on both paths.
std::vector<Job> FontJobs() {
    return {
        {"bitmap.sfp", PclBitmapFont(), 5, RY_JOB_PJL, 2},
        {"scalable.sfs", PclScalableFont(), 5, RY_JOB_SWITCH, 1},
        {"font.dlf", DlfFont(), 2, RY_JOB_PJL | RY_JOB_SWITCH, 4},
        {"ppds.pfb", PfbFont(rytest::Pattern(7000, 2)), 2, RY_JOB_PJL, 1},
        {"font.pfa", PfaFont(), 3, RY_JOB_PJL, 3},
        {"font.pfb", PfbFont(rytest::Pattern(70000, 3)), 3, RY_JOB_PJL, 5},
    };
}

// The memset comes first so that fields not set here are zero. The memcpy brings the seven letters
// of the name without a terminator, so whatever follows them in the struct also comes from those
// zeros.
RyDemoInfo Demo(int32_t kind, int32_t device) {
    RyDemoInfo d;
    std::memset(&d, 0, sizeof d);
    d.kind = kind;
    d.device = device;
    std::memcpy(d.name, "SPOOLED", 7);
    d.flags = 1;
    d.headerByte = 4;
    return d;
}

RyJobOptions JobOptions(uint32_t flags, int32_t language) {
    RyJobOptions o = Options(flags, language, 0, "Download");
    o.resourceId = 321;
    o.ppdsValue1 = 400;
    o.ppdsValue2 = 9;
    return o;
}

// What a download writes to a file destination.
std::string AsFile(FontDownloadFn download, const std::string &font, RyJobOptions o, int32_t target) {
    // The options are a by-value copy, so clearing the port here leaves the caller's port in place
    // for the real download that follows. In the network test the adapter stays 1 and port 0 alone
    // has to turn the job into a file.
    TempDir dir;
    o.port = 0;
    const std::string out = dir / "expected.prn";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failed download is reported here and the caller's comparison still runs.
    EXPECT_EQ(download(font.c_str(), out.c_str(), &o, target), 0u);
    return ReadFile(out);
}
std::string AsFile(DemoDownloadFn download, const std::string &page, RyJobOptions o, RyDemoInfo d) {
    TempDir dir;
    o.port = 0;
    const std::string out = dir / "expected.prn";
    EXPECT_EQ(download(page.c_str(), out.c_str(), &o, &d), 0u);
    return ReadFile(out);
}

TEST(SpooledDownloads, EveryFormArrivesAsItIsWrittenToAFile) {
    rytest::PrivateCups server;
    ASSERT_TRUE(server.started());
    TempDir dir;
    rytest::ScopedDirectory cwd(dir.path());  // a fallback to a file would land here
    const std::string queue = server.queue();
    // Counts the downloads sent so far. JobBytes is asked for job 1 after the first one, so the
    // six fonts are jobs 1 to 6 and the demo pages 7 to 11; an extra download to this queue in
    // between would shift the numbers.
    int jobs = 0;
    for (const Job &j : FontJobs()) {
        SCOPED_TRACE(j.name);
        const std::string font = dir / j.name;
        WriteFile(font, j.file);
        RyJobOptions o = JobOptions(j.flags, j.language);
        const std::string expected = AsFile(RyFonDownload, font, o, j.target);
        // Keeps the comparison below from passing on two empty results: the output has to hold
        // more than the font file itself.
        ASSERT_GT(expected.size(), j.file.size());
        ASSERT_EQ(RyFonDownload(font.c_str(), queue.c_str(), &o, j.target), 0u);
        // The download returns once the job is handed over, so the queue must have finished before
        // the job's bytes are read.
        ASSERT_TRUE(server.WaitJobs());
        const std::string got = server.JobBytes(++jobs);
        // Compared inside EXPECT_TRUE so that a mismatch prints the first 200 bytes of both sides,
        // escaped, and not whole binary jobs.
        EXPECT_TRUE(got == expected) << Escape(got.substr(0, 200)) << "\n" << Escape(expected.substr(0, 200));
    }
    const std::string page = dir / "page.pcl";
    WriteFile(page, rytest::Pattern(10000, 5));
    for (int32_t kind : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(kind);
        RyJobOptions o = JobOptions(RY_JOB_PJL, 0);
        // Varies the device along with the kind: kinds 1 to 5 get devices 3, 4, 5, 2 and 3.
        const RyDemoInfo d = Demo(kind, 2 + kind % 4);
        const std::string expected = AsFile(RyDemDownload, page, o, d);
        // The call takes a pointer to non-const, so it gets a copy and d stays as it was built.
        RyDemoInfo copy = d;
        ASSERT_EQ(RyDemDownload(page.c_str(), queue.c_str(), &o, &copy), 0u);
        ASSERT_TRUE(server.WaitJobs());
        EXPECT_TRUE(server.JobBytes(++jobs) == expected);
    }
    EXPECT_FALSE(rytest::FileExists(dir / queue)) << "nothing fell back to a file";
}

// The copy must stay the first member: members are initialised in the order they are declared, and
// both function pointers are looked up in it.
struct NetworkLibrary {
    rytest::LibraryCopy copy{XIO_MODULE_PATH};
    FontDownloadFn font = copy.Get<FontDownloadFn>("RyFonDownload");
    DemoDownloadFn demo = copy.Get<DemoDownloadFn>("RyDemDownload");
};

TEST(NetworkDownloads, EveryFormArrivesAsItIsWrittenToAFile) {
    NetworkLibrary lib;
    ASSERT_TRUE(lib.copy.loaded());
    ASSERT_NE(lib.font, nullptr);
    rytest::XioConfigFile config("1 127.0.0.1\n");
    TempDir dir;
    for (const Job &j : FontJobs()) {
        SCOPED_TRACE(j.name);
        const std::string font = dir / j.name;
        WriteFile(font, j.file);
        // A new printer for each font, so its job list starts empty and the one expected job is
        // entry 0.
        rytest::PrinterDouble printer;
        ASSERT_TRUE(printer.listening());
        RyJobOptions o = JobOptions(j.flags, j.language);
        o.adapter = 1;
        o.port = printer.port();
        const std::string expected = AsFile(lib.font, font, o, j.target);
        // The destination text is not used on the network path.
        EXPECT_EQ(lib.font(font.c_str(), font.c_str(), &o, j.target), 0u);
        ASSERT_TRUE(printer.WaitJobs(1));
        ASSERT_EQ(printer.Jobs().size(), 1u);
        EXPECT_TRUE(printer.Jobs()[0] == expected) << Escape(printer.Jobs()[0].substr(0, 200));
        // The font's own path was passed as the destination text, so a download that took it for a
        // file would have changed the font.
        EXPECT_EQ(ReadFile(font), j.file);
    }
    const std::string page = dir / "page.pcl";
    WriteFile(page, rytest::Pattern(10000, 5));
    for (int32_t kind : {1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        rytest::PrinterDouble printer;
        RyJobOptions o = JobOptions(RY_JOB_PJL, 0);
        o.adapter = 1;
        o.port = printer.port();
        RyDemoInfo d = Demo(kind, 3);
        const std::string expected = AsFile(lib.demo, page, o, d);
        EXPECT_EQ(lib.demo(page.c_str(), "unused", &o, &d), 0u);
        ASSERT_TRUE(printer.WaitJobs(1));
        EXPECT_TRUE(printer.Jobs()[0] == expected);
    }
    // The network module must not stay loaded once the downloads have returned.
    EXPECT_FALSE(lib.copy.ModuleLoaded());
}

// A printer that hangs up in the middle of a font: the printer's failure,
// 14, never success.
TEST(NetworkDownloads, PrinterThatClosesEarlyIs14) {
    NetworkLibrary lib;
    rytest::XioConfigFile config("1 127.0.0.1\n");
    TempDir dir;
    const std::string font = dir / "big.pfb";
    // 4 << 20 is 4194304 bytes of font data against a limit of 1000 at the printer, so the
    // connection ends long before the job has been sent.
    WriteFile(font, PfbFont(rytest::Pattern(4 << 20, 4)));
    rytest::PrinterDouble printer(rytest::PrinterDouble::Mode::CloseAfter, AF_INET, 1000);
    RyJobOptions o = JobOptions(RY_JOB_PJL, 3);
    o.adapter = 1;
    o.port = printer.port();
    EXPECT_EQ(lib.font(font.c_str(), "", &o, 1), 14u);
    // The failing path has to release the module just as the successful one does.
    EXPECT_FALSE(lib.copy.ModuleLoaded());
}

}  // namespace
