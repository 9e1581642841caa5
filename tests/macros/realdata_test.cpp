// Print files made by a real driver (ghostscript's PCL 5 and PCL XL
// devices) through the filter, creation, validation and download, and
// downloads through a real spooler queue and the network module compared
// byte for byte with a file destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "macro_support.h"
#include "printer_double.h"
#include "support/cups_server.h"
#include "support/library_copy.h"

using mactest::Info;
using mactest::Job;
using mactest::kUel;
using rytest::Escape;

namespace {

// Takes a page rendered by ghostscript through the filter and the macro calls. Files renders it
// once as PCL and PCL XL and adds a PCL copy wrapped in PJL; all tests share these files. The
// first tests check filtering, creation, validation and storing against bytes worked out
// separately. The last ones write each entry of kRequests to a file through AsFile, send the same
// request through Issue to a spooler queue or a network printer, and require identical bytes.
const char kPage[] =
    "%!PS-Adobe-3.0\n"
    "/Helvetica findfont 24 scalefont setfont\n"
    "72 700 moveto (Overlay form) show\n"
    "newpath 72 72 moveto 540 72 lineto 540 720 lineto 72 720 lineto closepath 4 setlinewidth stroke\n"
    "0.5 setgray 100 100 moveto 500 600 lineto stroke\n"
    "showpage\n";

// The rendered files, made once for the program.
struct Rendered {
    rytest::TempDir dir;
    std::string pcl, pxl, wrapped;  // paths
    bool ok = false;
    // Runs ghostscript twice; ok is true only if both runs exit with 0. The paths are set either
    // way, so a test must check ok before it reads them.
    Rendered() {
        rytest::WriteFile(dir / "page.ps", kPage);
        // -dBATCH and -dNOPAUSE, with stdin from /dev/null, keep ghostscript from waiting for a
        // key or a prompt.
        const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -r300 ";
        ok = rytest::Shell(gs + "-sDEVICE=ljet4 -sOutputFile='" + (dir / "page.pcl") + "' '" + (dir / "page.ps") +
                           "' </dev/null") == 0 &&
             rytest::Shell(gs + "-sDEVICE=pxlmono -sOutputFile='" + (dir / "page.pxl") + "' '" +
                           (dir / "page.ps") + "' </dev/null") == 0;
        pcl = dir / "page.pcl";
        pxl = dir / "page.pxl";
        wrapped = dir / "wrapped.prn";
        // The wrapper is what a print system puts around a job: language exit, PJL lines, the PCL,
        // then exit, end-of-job line and exit. The filter must reduce this to the same bytes as
        // the bare file.
        if (ok)
            rytest::WriteFile(wrapped, kUel + "@PJL JOB NAME = \"form\"\r\n@PJL SET RESOLUTION = 300\n"
                                              "@PJL ENTER LANGUAGE = PCL\n" +
                                           rytest::ReadFile(pcl) + kUel + "@PJL EOJ\n" + kUel);
    }
};

// Made on the first call and never destroyed, so the scratch directory stays usable for every test
// until the program ends.
Rendered &Files() {
    static Rendered *r = new Rendered();
    return *r;
}

class RealData : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to read
        // files that were not rendered.
        ASSERT_TRUE(Files().ok) << "ghostscript (package ghostscript) renders the test page";
    }
};

// What the default filter mask leaves of a run of data-less PCL commands,
// worked out command by command: the resets and the page-setup commands of
// ESC & l go, a sequence keeps its other parameters with the last one in
// capital form.
std::string ExpectedHeader(const std::string &h) {
    // Worked example: ESC&l1o26a6D splits into 1O, 26A and 6D. O and A are dropped, 6D remains,
    // and the result is ESC&l6D. The input must hold no counted data, because every byte is taken
    // as part of a command.
    std::string out;
    size_t i = 0;
    while (i < h.size()) {
        EXPECT_EQ(h[i], '\x1b') << "at " << i;
        if (h[i + 1] == 'E') {
            i += 2;
            continue;
        }
        // ESC, the group character and the list character; all parameters up to the capital share
        // this prefix.
        const std::string prefix = h.substr(i, 3);
        i += 3;
        std::vector<std::pair<std::string, char>> kept;
        for (bool last = false; !last && i < h.size();) {
            // Stops at the parameter's letter. Digits, sign and point lie below 0x40, so they stay
            // in the value text unchanged.
            size_t j = i;
            while (j < h.size() && !((h[j] >= 0x40 && h[j] <= 0x5E) || (h[j] >= 0x60 && h[j] <= 0x7E))) ++j;
            const std::string value = h.substr(i, j - i);
            const char c = h[j];
            i = j + 1;
            last = c < 0x60;
            // Letters are stored as capitals, 0x20 below the lowercase form, so that one drop list
            // serves both cases. The case is set again on output, where only the last kept
            // parameter stays capital.
            const char capital = last ? c : static_cast<char>(c - 0x20);
            // The rule holds for ESC & l only; the same letters in other groups mean something
            // else. F and P go with any mask, the other letters through mask bits.
            const bool drop = prefix == "\x1b&l" && std::strchr("AHSOLFP", capital) != nullptr;
            if (!drop) kept.emplace_back(value, capital);
        }
        // With no parameter left the prefix must go as well, or a bare ESC & l would swallow the
        // text after it.
        if (kept.empty()) continue;
        out += prefix;
        for (size_t k = 0; k < kept.size(); ++k)
            out += kept[k].first + (k + 1 == kept.size() ? kept[k].second : static_cast<char>(kept[k].second + 0x20));
    }
    return out;
}

TEST_F(RealData, FilterKeepsThePageAndDropsTheJob) {
    const std::string pcl = rytest::ReadFile(Files().pcl);
    // The page: setup commands, raster rows (ESC * b # W with binary data
    // that holds ESC, FF and "@" bytes), a form feed and a reset.
    const size_t raster = pcl.find("\x1b*b");
    ASSERT_NE(raster, std::string::npos);
    // The three closing bytes, a form feed and a reset, are both dropped, so the body below is cut
    // off just before them.
    ASSERT_EQ(pcl.substr(pcl.size() - 3), "\f\x1b" "E");
    const std::string header = pcl.substr(0, raster);
    const std::string body = pcl.substr(raster, pcl.size() - 3 - raster);
    ASSERT_NE(body.find_first_of(std::string("\x0c@", 2)), std::string::npos) << "the data holds bytes the filter looks at";

    // Only the header changes. From the first raster row on, each byte must come through as the
    // driver wrote it.
    const std::string expected = ExpectedHeader(header) + body;
    // Makes sure that the header really holds something to drop; otherwise a filter that copies
    // everything would pass.
    EXPECT_NE(ExpectedHeader(header), header);
    for (const std::string &file : {Files().pcl, Files().wrapped}) {
        SCOPED_TRACE(file);
        mactest::Filtered f = mactest::Filter(rytest::ReadFile(file));
        EXPECT_EQ(f.result, 0u);
        EXPECT_EQ(Escape(f.bytes.substr(0, 200)), Escape(expected.substr(0, 200)));
        EXPECT_TRUE(f.bytes == expected) << "sizes " << f.bytes.size() << " and " << expected.size();
        EXPECT_EQ(f.bytes.find("@PJL"), std::string::npos);
        EXPECT_EQ(f.bytes.find(kUel), std::string::npos);
    }
}

TEST_F(RealData, CreatedMacroValidatesAndDownloadsAsCreated) {
    rytest::TempDir dir;
    RyJobOptions o = Job(5, 7);
    // The filter mask in the record stays 0, and yet the content is compared below with a pass
    // under the default mask.
    RyMacroInfo info = Info(0x02);
    const std::string macro = dir / "form.mac";
    ASSERT_EQ(RyMacCreate(Files().wrapped.c_str(), macro.c_str(), &o, &info), 0u);
    const std::string made = rytest::ReadFile(macro);
    EXPECT_EQ(made.substr(0, 7), "\x1b&f7y0X");
    EXPECT_EQ(made.substr(made.size() - 5), "\x1b&f1X");
    // The frame is 7 bytes of ESC&f7y0X in front and 5 bytes of ESC&f1X behind, hence the 12. The
    // content comes from the bare PCL file although the macro was made from the wrapped one.
    EXPECT_TRUE(made.substr(7, made.size() - 12) == mactest::Filter(rytest::ReadFile(Files().pcl)).bytes);

    // Starts with id 0, so the 7 found below can only have come from the macro file.
    RyJobOptions check = Job(5, 0);
    RyMacroInfo checkInfo = Info();
    EXPECT_EQ(RyMacValidate(macro.c_str(), &check, &checkInfo), 0u);
    // The unary plus makes a promoted copy, so EXPECT_EQ compares plain integers and binds no
    // reference to the record's field.
    EXPECT_EQ(+checkInfo.foundId, 7);
    EXPECT_EQ(+check.resourceId, 7);
    // The print files themselves are not macros.
    for (const std::string &file : {Files().pcl, Files().wrapped, Files().pxl}) {
        // Renewed for each file, so that the id found in an earlier call does not carry over.
        checkInfo = Info();
        EXPECT_EQ(RyMacValidate(file.c_str(), &check, &checkInfo), 29u) << file;
    }
    // Unfiltered, the macro still holds the job commands; the filtered copy
    // validates.
    info = Info();
    ASSERT_EQ(RyMacCreate(Files().wrapped.c_str(), (dir / "raw.mac").c_str(), &o, &info), 0u);
    checkInfo = Info(0x02);
    EXPECT_EQ(RyMacValidate((dir / "raw.mac").c_str(), &check, &checkInfo), 0u);

    // Storing the print file frames it exactly as creation did; storing the
    // macro sends it as it is.  Both end in the make-permanent command.
    const std::string out = dir / "printer.out";
    info = Info(0x02);
    // The last argument repeats what RyMacValidate returned for the same kind of file: 29 for a
    // print file, which then gets framed, and 0 for a finished macro, which is sent as it is.
    ASSERT_EQ(RyMacDownload(Files().wrapped.c_str(), out.c_str(), &o, &info, 2, 29), 0u);
    EXPECT_TRUE(rytest::ReadFile(out) == made + "\x1b&f7y10X");
    info = Info();
    ASSERT_EQ(RyMacDownload(macro.c_str(), out.c_str(), &o, &info, 2, 0), 0u);
    EXPECT_TRUE(rytest::ReadFile(out) == made + "\x1b&f7y10X");
}

TEST_F(RealData, PclXlFile) {
    const std::string pxl = rytest::ReadFile(Files().pxl);
    const size_t stream = pxl.find(") HP-PCL XL");
    ASSERT_NE(stream, std::string::npos);
    ASSERT_EQ(pxl.substr(0, 9), kUel) << "the driver wraps its job in PJL";
    // The job's PJL lines and language exits go.
    mactest::Filtered f = mactest::Filter(pxl);
    EXPECT_EQ(f.result, 0u);
    EXPECT_EQ(f.bytes.substr(0, 11), ") HP-PCL XL");
    EXPECT_EQ(f.bytes.find(kUel), std::string::npos);
    // Sent unchanged, the file arrives as it is.
    rytest::TempDir dir;
    // Language 1 leaves the bytes alone even though flag 0x02 is set, for the download as well as
    // for the creation below.
    RyJobOptions o = Job(1, 1);
    RyMacroInfo info = Info(0x02);
    ASSERT_EQ(RyMacDownload(Files().pxl.c_str(), (dir / "out").c_str(), &o, &info, 3, 29), 0u);
    EXPECT_TRUE(rytest::ReadFile(dir / "out") == pxl);
    // With no macro form, creation filters nothing away.
    ASSERT_EQ(RyMacCreate(Files().pxl.c_str(), (dir / "copy").c_str(), &o, &info), 0u);
    EXPECT_TRUE(rytest::ReadFile(dir / "copy") == pxl);
}

// The downloads every destination kind is compared on.
struct Request {
    const char *name;
    int32_t language;
    uint32_t jobFlags;
    uint32_t flags;
    int32_t device;
    int32_t mode;
    uint32_t state;
    int kind;  // 0 download, 1 activate, 2 delete
};

const Request kRequests[] = {
    {"PCL store on flash with PJL", 5, RY_JOB_PJL, 0x02, 2, 2, 29, 0},
    {"PCL print once", 5, 0, 0x02, 1, 1, 29, 0},
    {"PCL send unchanged with the switch", 5, RY_JOB_SWITCH, 0, 4, 3, 29, 0},
    {"PostScript store on disk", 3, RY_JOB_PJL, 0x03, 4, 2, 29, 0},
    {"activate", 5, 0, 0, 1, 0, 0, 1},
    {"delete", 5, 0, 0, 1, 0, 0, 2},
};

// The options come by value, so anything a call writes into them stays out of the next request.
// The function pointers default to the linked library; the network test passes those of its loaded
// module.
RyResult Issue(const Request &r, const std::string &destination, RyJobOptions options,
               decltype(&RyMacDownload) download = RyMacDownload, decltype(&RyMacActivate) activate = RyMacActivate,
               decltype(&RyMacDelete) remove = RyMacDelete) {
    RyMacroInfo info = Info(r.flags, "FORM", r.device);
    const std::string source = r.language == 3 ? Files().dir / "page.ps" : Files().wrapped;
    if (r.kind == 1) return activate(destination.c_str(), &options, 1);
    if (r.kind == 2) return remove(destination.c_str(), &options);
    return download(source.c_str(), destination.c_str(), &options, &info, r.mode, r.state);
}

// Uses the linked library and id 21. The comparing tests must use the same id and job flags, since
// the commands sent depend on them.
std::string AsFile(const Request &r) {
    rytest::TempDir dir;
    RyJobOptions o = Job(r.language, 21, r.jobFlags);
    EXPECT_EQ(Issue(r, dir / "expected.prn", o), 0u);
    return rytest::ReadFile(dir / "expected.prn");
}

TEST_F(RealData, DownloadsThroughTheSpoolerMatchTheFile) {
    rytest::PrivateCups cups;
    ASSERT_TRUE(cups.started());
    rytest::TempDir cwd;
    // A queue name mistaken for a file name would create its file in this empty directory, where
    // the last check finds it.
    rytest::ScopedDirectory in(cwd.path());
    int job = 0;
    for (const Request &r : kRequests) {
        SCOPED_TRACE(r.name);
        const std::string expected = AsFile(r);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Issue(r, cups.queue(), Job(r.language, 21, r.jobFlags)), 0u);
        ASSERT_TRUE(cups.WaitJobs());
        // Job numbers count from 1 and each request must produce exactly one job. An extra or
        // missing job would shift all later comparisons.
        const std::string got = cups.JobBytes(++job);
        EXPECT_TRUE(got == expected) << Escape(got.substr(0, 120)) << "\n" << Escape(expected.substr(0, 120));
    }
    // A macro created for the queue is the file creation writes.
    RyJobOptions o = Job(5, 9);
    RyMacroInfo info = Info(0x02);
    ASSERT_EQ(RyMacCreate(Files().wrapped.c_str(), (Files().dir / "made.mac").c_str(), &o, &info), 0u);
    ASSERT_EQ(RyMacCreate(Files().wrapped.c_str(), cups.queue().c_str(), &o, &info), 0u);
    ASSERT_TRUE(cups.WaitJobs());
    EXPECT_TRUE(cups.JobBytes(++job) == rytest::ReadFile(Files().dir / "made.mac"));
    EXPECT_TRUE(rytest::ListDir(cwd.path()).empty()) << "nothing fell back to a file";
}

#ifdef XIO_MODULE_PATH
TEST_F(RealData, DownloadsThroughTheNetworkModuleMatchTheFile) {
    rytest::LibraryCopy lib(XIO_MODULE_PATH);
    ASSERT_TRUE(lib.loaded());
    rytest::TempDir config;
    rytest::WriteFile(config / "xio.conf", "1 127.0.0.1\n");
    // Must be set before the module's first call. The line written above maps adapter 1 to the
    // local machine, and the adapter number in the options below has to match it.
    setenv("RYAPI_XIO_CONFIG", (config / "xio.conf").c_str(), 1);
    rytest::PrinterDouble printer;
    ASSERT_TRUE(printer.listening());
    // Taken from the loaded copy, so these calls run the network build while AsFile still writes
    // the expected bytes through the linked one.
    auto download = lib.Get<decltype(&RyMacDownload)>("RyMacDownload");
    auto activate = lib.Get<decltype(&RyMacActivate)>("RyMacActivate");
    auto remove = lib.Get<decltype(&RyMacDelete)>("RyMacDelete");
    ASSERT_TRUE(download && activate && remove);
    size_t jobs = 0;
    for (const Request &r : kRequests) {
        SCOPED_TRACE(r.name);
        const std::string expected = AsFile(r);
        RyJobOptions o = Job(r.language, 21, r.jobFlags);
        o.adapter = 1;
        o.port = printer.port();
        // With an adapter set, the destination name must not be used; the check after the loop
        // confirms that no such file appeared.
        EXPECT_EQ(Issue(r, "unused-destination", o, download, activate, remove), 0u);
        // Waits for the running total of jobs, so back() is the job just sent and not the one
        // before.
        ASSERT_TRUE(printer.WaitJobs(++jobs));
        EXPECT_TRUE(printer.Jobs().back() == expected);
    }
    EXPECT_FALSE(rytest::FileExists("unused-destination"));
    unsetenv("RYAPI_XIO_CONFIG");
}
#endif

}  // namespace
