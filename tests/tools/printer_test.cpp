// The test printer run as a program: jobs sent through the library's network
// module stored byte for byte, one after another; a dropped connection, an
// oversized or idle one leave no job; PJL queries answered; a clean stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_util.h"

namespace {

// The printer as a child process; its standard output is read line by line.
class Printer {
public:
    // Starts the printer with its standard output on a pipe and returns only after reading its
    // first line. Port 0 lets the system pick a free port, so that line is the only place the test
    // can learn the number. If no address is found in it, port_ stays 0, which the tests check
    // before connecting.
    explicit Printer(const std::string &store, std::vector<std::string> extra = {}) {
        int out[2];
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<std::string> args{RYAPI_TOOL_PATH, "printer", "--listen", "127.0.0.1:0", "--store", store};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char *> argv;
            // The pointers refer to the strings inside args, so args must not change between this
            // loop and execv.
            for (auto &a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(RYAPI_TOOL_PATH, argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied
            // from the test process, which must not run twice.
            _exit(127);
        }
        // The parent must drop its copy of the write end, or the pipe would never report end of
        // file when the printer dies and Line() would wait out its whole timeout.
        close(out[1]);
        out_ = out[0];
        const std::string first = Line();
        const size_t colon = first.find("127.0.0.1:");
        if (colon != std::string::npos) port_ = static_cast<uint16_t>(std::stoi(first.substr(colon + 10)));
    }
    ~Printer() {
        // Stop() sets pid_ to -1 once the child is reaped. The test matters because kill(-1, ...)
        // would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    uint16_t port() const { return port_; }

    // The next line it prints ("" after 20 s or at its end).
    std::string Line() {
        std::string line;
        char c;
        pollfd p{out_, POLLIN, 0};
        // Reads one byte at a time so that nothing after the newline is taken from the pipe and
        // lost to the next call. The 20 s limit applies to each wait for a byte, not to the line;
        // a timeout or end of output in mid-line returns the part read so far.
        while (poll(&p, 1, 20000) > 0 && read(out_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    // SIGTERM; its exit status.
    int Stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A printer killed by a signal gives 128 plus the signal number, as in a shell, so 143
        // means SIGTERM ended it without a handler and a clean stop is 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    uint16_t port_ = 0;
};

// Returns a socket connected to the loopback address, which the caller must close, or -1.
int Connect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends a file through the tool: to the printer's port via the network
// module, or to a file.
int Send(const std::string &file, const std::string &dest, uint16_t port, const std::string &config) {
    // The command goes through a shell, so the single quotes protect spaces, but no path or
    // destination may itself contain a single quote.
    std::string command = "RYAPI_XIO_CONFIG='" + config + "' '" RYAPI_TOOL_PATH "' send '" + file + "' '" + dest +
                          "' --pjl --language pcl --message Test";
    // Port 0 means a file destination: the adapter options are left out and dest alone decides
    // where the job goes.
    if (port) command += " --adapter 1 --port " + std::to_string(port);
    return rytest::Shell(command + " >/dev/null");
}

TEST(TestPrinter, StoresJobsFromTheNetworkModuleByteForByte) {
    rytest::TempDir dir;
    const std::string store = dir / "store", config = dir / "xio.conf";
    ASSERT_EQ(rytest::Shell("mkdir '" + store + "'"), 0);
    // The 1 here is the number that Send passes as --adapter.
    rytest::WriteFile(config, "1 127.0.0.1\n");
    const std::string first = dir / "first.pcl", second = dir / "second.pcl";
    // The literal is split after \x1b because E is a hex digit and would otherwise be read as part
    // of the escape.
    rytest::WriteFile(first, "\x1b" "E" + rytest::Pattern(300000, 3) + "\f");
    rytest::WriteFile(second, "\x1b" "E" "second page\f");
    Printer printer(store);
    ASSERT_NE(printer.port(), 0);

    ASSERT_EQ(Send(first, "printer", printer.port(), config), 0);
    // Taking the line before the next send ties each report to its own job and shows that the
    // first was finished when the second began.
    const std::string line1 = printer.Line();
    ASSERT_EQ(Send(second, "printer", printer.port(), config), 0);
    const std::string line2 = printer.Line();
    EXPECT_NE(line1.find("job-0001.prn"), std::string::npos) << line1;
    EXPECT_NE(line1.find("language PCL"), std::string::npos) << line1;
    EXPECT_NE(line2.find("job-0002.prn"), std::string::npos) << line2;

    // The same jobs to file destinations are the same bytes.
    ASSERT_EQ(Send(first, dir / "first.prn", 0, config), 0);
    ASSERT_EQ(Send(second, dir / "second.prn", 0, config), 0);
    EXPECT_TRUE(rytest::ReadFile(store + "/job-0001.prn") == rytest::ReadFile(dir / "first.prn"));
    EXPECT_TRUE(rytest::ReadFile(store + "/job-0002.prn") == rytest::ReadFile(dir / "second.prn"));
    EXPECT_EQ(printer.Stop(), 0);
    // Compares the complete listing, so a leftover temporary file would fail the test as well as a
    // missing job.
    EXPECT_EQ(rytest::ListDir(store), (std::vector<std::string>{"job-0001.prn", "job-0002.prn"}));
}

TEST(TestPrinter, ADroppedOversizedOrIdleConnectionLeavesNoJob) {
    rytest::TempDir dir;
    const std::string store = dir / "store";
    ASSERT_EQ(rytest::Shell("mkdir '" + store + "'"), 0);
    Printer printer(store, {"--max-job", "1000", "--idle", "0.5"});
    ASSERT_NE(printer.port(), 0);

    // Reset mid-job.
    int fd = Connect(printer.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "partial job", 11, 0), 11);
    // Gives the printer time to accept and read the 11 bytes, since a reset may discard data not
    // yet read. The pause must stay well below the 0.5 s idle limit, or the connection would be
    // reported as idle instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Lingering switched on with a time of zero makes close send a reset. A plain close would send
    // an ordinary end of stream, which is how a complete job ends.
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    EXPECT_NE(printer.Line().find("reset"), std::string::npos);

    // Larger than --max-job.
    fd = Connect(printer.port());
    const std::string big(5000, 'x');
    // The 5000 bytes are five times the limit of 1000, so the printer may close while they are
    // being sent. MSG_NOSIGNAL turns the resulting SIGPIPE, which would kill the test process,
    // into an error return.
    ssize_t sent = send(fd, big.data(), big.size(), MSG_NOSIGNAL);
    EXPECT_GT(sent, 0);
    EXPECT_NE(printer.Line().find("--max-job"), std::string::npos);
    close(fd);

    // Silent past --idle.
    fd = Connect(printer.port());
    // Nothing is sent on this connection, so the report can only come from the 0.5 s idle limit,
    // far inside the 20 s that Line() waits.
    EXPECT_NE(printer.Line().find("idle"), std::string::npos);
    close(fd);

    EXPECT_EQ(printer.Stop(), 0);
    EXPECT_TRUE(rytest::ListDir(store).empty()) << ::testing::PrintToString(rytest::ListDir(store));
}

TEST(TestPrinter, AnswersPjlQueriesWhenAsked) {
    rytest::TempDir dir;
    const std::string store = dir / "store";
    ASSERT_EQ(rytest::Shell("mkdir '" + store + "'"), 0);
    Printer printer(store, {"--answer-pjl", "--identity", "Model 9000"});
    const int fd = Connect(printer.port());
    ASSERT_GE(fd, 0);
    const std::string query = "\x1b%-12345X@PJL INFO ID\r\n";
    ASSERT_EQ(send(fd, query.data(), query.size(), 0), static_cast<ssize_t>(query.size()));
    std::string reply;
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    // TCP may deliver the reply in pieces, so reading goes on until the form feed that ends it,
    // and gives up after 5 s of silence or when the printer closes.
    while (reply.find('\f') == std::string::npos && poll(&p, 1, 5000) > 0) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(reply, "@PJL INFO ID\r\n\"Model 9000\"\r\n\f");
    // Closes only the sending side, which marks the end of the job while the socket can still
    // receive. The query itself is then stored as a job like any other.
    shutdown(fd, SHUT_WR);
    EXPECT_NE(printer.Line().find("job-0001.prn"), std::string::npos);
    close(fd);
    EXPECT_EQ(printer.Stop(), 0);
}

TEST(TestPrinter, StopsCleanlyWhenIdleAndRefusesAMissingStore) {
    rytest::TempDir dir;
    Printer printer(dir.path());
    ASSERT_NE(printer.port(), 0);
    EXPECT_EQ(printer.Stop(), 0);
    // The tool runs in the foreground here, so it must fail at startup: if it began to listen, the
    // command would not return.
    EXPECT_NE(rytest::Shell("'" RYAPI_TOOL_PATH "' printer --listen 127.0.0.1:0 --store '" + (dir / "none") +
                            "' 2>/dev/null"),
              0);
}

}  // namespace
