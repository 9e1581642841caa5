// The library's diagnostics lines for its decisions: where a job went and
// why, and never the job data or the server password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RyApi.h"
#include "download/download_fixtures.h"
#include "support/test_util.h"

namespace {

struct LogTo {
    explicit LogTo(const std::string &path) { setenv("RYAPI_LOG", path.c_str(), 1); }
    ~LogTo() { unsetenv("RYAPI_LOG"); }
};

TEST(Diagnostics, AFileFallbackIsExplainedWithoutTheJobData) {
    rytest::TempDir dir;
    const std::string log = dir / "log.txt", out = dir / "tesq";
    setenv("CUPS_SERVER", (dir / "no-cups.sock").c_str(), 1);
    {
        LogTo logging(log);
        RyJobOptions o = rytest::Options(RY_JOB_PJL, 5, 0, "Message-Text");
        ASSERT_EQ(RyDatSendString("$SECRET-PAYLOAD-0815", out.c_str(), &o, 0), RY_OK);
    }
    unsetenv("CUPS_SERVER");
    const std::string text = rytest::ReadFile(log);
    EXPECT_NE(text.find("ryapi: destination: no queue named '" + out + "': written to the file " + out), std::string::npos)
        << text;
    EXPECT_EQ(text.find("SECRET-PAYLOAD"), std::string::npos) << text;

    // Off again: nothing more is written.
    RyJobOptions o = rytest::Options();
    ASSERT_EQ(RyDatSendString("$more", out.c_str(), &o, 0), RY_OK);
    EXPECT_EQ(rytest::ReadFile(log), text);
}

TEST(Diagnostics, TheServerPasswordNeverAppears) {
    rytest::TempDir dir;
    const std::string log = dir / "log.txt", font = dir / "font.pfa", out = dir / "job.prn";
    rytest::WriteFile(font, dltest::PfaFont());
    ASSERT_EQ(RyGenSetServerPassword("987654321"), RY_OK);
    {
        LogTo logging(log);
        RyJobOptions o = rytest::Options(RY_JOB_PJL, 3);
        ASSERT_EQ(RyFonDownload(font.c_str(), out.c_str(), &o, 1), RY_OK);
    }
    ASSERT_EQ(RyGenSetServerPassword("0"), RY_OK);
    EXPECT_NE(rytest::ReadFile(out).find("987654321"), std::string::npos);  // it is in the job
    const std::string text = rytest::ReadFile(log);
    EXPECT_NE(text.find("destination:"), std::string::npos) << text;
    EXPECT_EQ(text.find("987654321"), std::string::npos) << text;
}

}  // namespace
