// Jobs through a real spooler: a private CUPS server whose queue writes each
// job to a file, compared byte for byte; the queue's other states as they
// really behave.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "RyApi.h"
#include "support/cups_server.h"
#include "support/printer_bytes.h"
#include "support/test_util.h"

using rytest::Escape;
using rytest::kPjlEnd;
using rytest::kUel;
using rytest::Options;
using rytest::PrivateCups;

namespace {

// Runs in a scratch working directory, so a fallback to a file named like
// the queue lands there.
class InDirectory {
public:
    std::string operator/(const std::string &name) const { return dir_ / name; }

private:
    rytest::TempDir dir_;
    rytest::ScopedDirectory cwd_{dir_.path()};
};

class Cups : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new PrivateCups(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->started()); }

    // The bytes of the job just sent, once the queue has written it.
    std::string NextJob() {
        EXPECT_TRUE(server_->WaitJobs());
        return server_->JobBytes(++jobs_);
    }
    // The title of the newest job the server knows.
    std::string LastTitle() {
        cups_job_t *jobs = nullptr;
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, server_->queue().c_str(), 0, CUPS_WHICHJOBS_ALL);
        std::string title;
        int newest = 0;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id > newest) {
                newest = jobs[i].id;
                title = jobs[i].title ? jobs[i].title : "";
            }
        cupsFreeJobs(n, jobs);
        return title;
    }

    static PrivateCups *server_;
    static int jobs_;
};

PrivateCups *Cups::server_ = nullptr;
int Cups::jobs_ = 0;

TEST_F(Cups, FramedJobsArriveByteForByte) {
    InDirectory cwd;
    const std::string queue = server_->queue();

    auto pjl = Options(RY_JOB_PJL, 3, 0, "Spooled job name");
    EXPECT_EQ(RyDatSendString("$%!PS\\n\\x00\\xff", queue.c_str(), &pjl, 0), RY_OK);
    EXPECT_EQ(Escape(NextJob()), Escape(kUel + "@PJL RDYMSG DISPLAY = \"Spooled job name\"\n"
                                               "@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS\n" +
                                        kPjlEnd));
    EXPECT_EQ(LastTitle(), "Spooled job name");

    std::string data;
    for (int i = 0; i < 300000; ++i) data += static_cast<char>(i * 13 + (i >> 8));
    rytest::WriteFile(cwd / "big.bin", data);
    auto sw = Options(RY_JOB_SWITCH, 5, 2);
    sw.switchId = 0x31;
    EXPECT_EQ(RyDatSendFile((cwd / "big.bin").c_str(), queue.c_str(), &sw, 0), RY_OK);
    const std::string expected = std::string("\x1b[K\x03\x00\x06\x31\x02", 8) + "\x1b&l2X" + data +
                                 std::string("\x1b[K\x01\x00\x06", 6);
    EXPECT_TRUE(NextJob() == expected) << "a 300 KB job through the queue";
    EXPECT_EQ(LastTitle(), "Ravik Job") << "the document name without a message";

    auto storage = Options(RY_JOB_PJL);
    EXPECT_EQ(RyGenResource(4, queue.c_str(), &storage, 1), RY_OK);
    EXPECT_EQ(Escape(NextJob()), Escape(kUel + kUel + "@PJL QPRINTDIRECTORY\n" + kPjlEnd));
    EXPECT_TRUE(rytest::ListDir(".").size() == 1) << "nothing fell back to a file";
}

// A disabled queue takes the job and holds it; it prints once enabled.
TEST_F(Cups, DisabledQueueHoldsTheJob) {
    ASSERT_EQ(server_->Admin("cupsdisable " + server_->queue()), 0);
    auto options = Options();
    EXPECT_EQ(RyDatSendString("$held", server_->queue().c_str(), &options, 0), RY_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server_->JobBytes(jobs_ + 1), "") << "nothing printed while disabled";
    ASSERT_EQ(server_->Admin("cupsenable " + server_->queue()), 0);
    EXPECT_EQ(NextJob(), "held");
}

// A queue that rejects jobs cannot start the document: the job is refused
// with 3 and never turns into a file named like the queue, through every
// sender.
TEST_F(Cups, RejectingQueueRefusesTheJob) {
    InDirectory cwd;
    rytest::WriteFile(cwd / "input.bin", "data");
    ASSERT_EQ(server_->Admin("cupsreject " + server_->queue()), 0);
    const char *queue = server_->queue().c_str();
    auto options = Options(RY_JOB_PJL);
    EXPECT_EQ(RyDatSendString("$fallback", queue, &options, 0), 3u);
    EXPECT_EQ(RyDatSendString("4142", queue, &options, 1), 3u);
    EXPECT_EQ(RyDatSendFile((cwd / "input.bin").c_str(), queue, &options, 0), 3u);
    EXPECT_EQ(RyGenResource(4, queue, &options, 1), 3u);
    ASSERT_EQ(server_->Admin("cupsaccept " + server_->queue()), 0);
    EXPECT_FALSE(rytest::FileExists(cwd / server_->queue())) << "the job became a file";
    EXPECT_EQ(rytest::ListDir("."), std::vector<std::string>{"input.bin"});
    // Accepting again, the queue takes the next job.
    EXPECT_EQ(RyDatSendString("$after", queue, &options, 0), RY_OK);
    EXPECT_EQ(Escape(NextJob()), Escape(kUel + "after" + kPjlEnd));
}

TEST_F(Cups, NamesThatCannotBeQueuesAreFiles) {
    InDirectory cwd;
    auto options = Options();
    for (const char *name : {"no-such-queue", "test q", "testq#1"}) {
        EXPECT_EQ(RyDatSendString("41", name, &options, 0), RY_OK) << name;
        EXPECT_EQ(rytest::ReadFile(cwd / name), "A") << name;
    }
}

// The server dies in the middle of a job: the next write fails, the
// sender reports 14, and the two diagnostic lines do not print the data.
TEST(CupsServerDies, WriteFailureIs14) {
    InDirectory cwd;
    std::string data(64 << 20, 'S');
    std::memcpy(&data[0], "SECRET serverdict begin 0 exitserver", 36);
    rytest::WriteFile(cwd / "big.bin", data);
    auto server = std::make_unique<PrivateCups>();
    ASSERT_TRUE(server->started());
    const std::string queue = server->queue();
    const std::string spool = server->dir() + "/spool";
    std::atomic<bool> done{false};
    std::thread killer([&] {
        // Once the server has some of the job, kill it.
        while (!done) {
            if (rytest::Shell("test -n \"$(find '" + spool + "' -type f -size +1024k 2>/dev/null)\"") == 0) {
                server->Signal(SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto options = Options();
    testing::internal::CaptureStdout();
    RyResult result = RyDatSendFile((cwd / "big.bin").c_str(), queue.c_str(), &options, 0);
    std::string out = testing::internal::GetCapturedStdout();
    done = true;
    killer.join();
    EXPECT_EQ(result, RY_E_PRINTER);
    EXPECT_NE(out.find("\nWritePrinter FAILED! "), std::string::npos) << out;
    EXPECT_NE(out.find(" 2048 0 \nGetLastError: "), std::string::npos) << out;
    EXPECT_EQ(out.find("SECRET"), std::string::npos) << "the job data is not printed";
    EXPECT_EQ(out.find("SSSS"), std::string::npos);
    server.reset();
}

}  // namespace
