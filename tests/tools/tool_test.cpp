// The ryapi tool run as a user runs it: command lines, exit statuses, what
// it prints for people and for programs, progress only on a terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_util.h"

#ifndef RYAPI_TOOL_PATH
#error "the tool is not built (CLI11 and nlohmann-json are needed)"
#endif

namespace {

using nlohmann::json;

// A status of -1 means the pipes could not be made and nothing ran; 127 means the child could not
// enter the directory or start the tool; 128 and above means a signal ended it.
struct ToolRun {
    int status = -1;  // exit status
    std::string out, err;
};

// Runs the tool with `args` in `dir`; standard input is /dev/null.
ToolRun Tool(const std::vector<std::string> &args, const std::string &dir = ".") {
    // Output and errors get a pipe each so that tests can check them apart. Both are drained
    // together below, because a child blocked on one full pipe would never finish while the parent
    // waited on the other.
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        close(outPipe[0]);
        close(errPipe[0]);
        // The directory changes before execv, so a relative tool path would be looked up inside
        // dir.
        if (chdir(dir.c_str()) != 0) _exit(127);
        // execv wants pointers to non-const characters but does not modify the strings. args
        // outlives the call, so no copies are needed.
        std::vector<char *> argv{const_cast<char *>(RYAPI_TOOL_PATH)};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(RYAPI_TOOL_PATH, argv.data());
        _exit(127);
    }
    // With the parent's write ends open, the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    ToolRun run;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // Counts the pipes still being read. From here on the name hides the open() function, which
    // only the child's branch above needs.
    int open = 2;
    while (open > 0 && poll(fds, 2, 30000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // At end of output poll may report POLLHUP without POLLIN, so both must lead to the
            // read, whose result of 0 then closes the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the finished pipe stays in the
                // array without waking the loop again.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A small PCL job and a ZIP archive of three members, made with Info-ZIP zip.
struct Samples {
    // Must stay the first member: job and zip are initialised from it, and members are initialised
    // in the order of their declaration.
    rytest::TempDir dir;
    std::string job = dir / "job.pcl";
    std::string zip = dir / "archive.zip";
    Samples() {
        rytest::WriteFile(job, "\x1b" "E" "Hello\f");
        rytest::WriteFile(dir / "a.txt", std::string(200000, 'a'));
        rytest::WriteFile(dir / "b.txt", "bee\n");
        rytest::WriteFile(dir / "c.dat", "sea\n");
        // Needs the zip program on the machine. The cd keeps directory names out of the archive,
        // so its members are plain a.txt, b.txt and c.dat.
        EXPECT_EQ(rytest::Shell("cd '" + dir.path() + "' && zip -q archive.zip a.txt b.txt c.dat"), 0);
    }
};

TEST(Tool, UsageErrorsExitOne) {
    // The files named here need not exist: the command line has to be refused first, with status
    // 1, while a missing input file to a valid command gives 2.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nosuchcommand"},
        {"send", "only-one-argument"},
        {"send", "a", "b", "--language", "klingon"},
        {"send", "a", "b", "--pjl", "--switch"},
        {"font", "convert", "x.afm", "--mode", "7"},
        {"find", "things", "/tmp"},
        {"ini", "set", "f.ini", "Main", "Key"},
    };
    for (const auto &args : cases) {
        const ToolRun run = Tool(args);
        // Rebuilds the command line only to identify the failing case in the messages.
        std::string line;
        for (const auto &a : args) line += a + " ";
        EXPECT_EQ(run.status, 1) << line << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << line;
    }
}

TEST(Tool, HelpAndVersionExitZero) {
    // The first element spells out its type so that the type of the whole braced list can be
    // deduced.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"send", "--help"}, {"font", "info", "--help"}, {"zip", "extract", "--help"}}) {
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_TRUE(Contains(run.out, "Usage")) << run.out;
    }
    const ToolRun version = Tool({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the major version is compared, so minor releases do not break the test.
    EXPECT_TRUE(Contains(version.out, "ryapi 1.")) << version.out;
}

TEST(Tool, LibraryFailureExitsTwoWithTheCodeByNameNumberAndText) {
    Samples s;
    const ToolRun run = Tool({"send", s.dir / "missing.pcl", s.dir / "out.prn"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "RY_E_NOT_FOUND (2): a file that must exist does not exist")) << run.err;
    // A send that fails because its input is missing must not create the destination either.
    EXPECT_FALSE(rytest::FileExists(s.dir / "out.prn"));
}

TEST(Tool, SendWritesTheFramedJobToAFile) {
    Samples s;
    const std::string out = s.dir / "out.prn";
    const ToolRun run = Tool({"send", s.job, out, "--pjl", "--language", "pcl", "--message", "Hello"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = rytest::ReadFile(out);
    // The escape byte and the eight characters %-12345X make the 9 bytes compared, so the frame
    // must start at the very beginning of the file.
    EXPECT_EQ(bytes.compare(0, 9, "\x1b%-12345X"), 0) << rytest::Escape(bytes);
    EXPECT_TRUE(Contains(bytes, "@PJL ENTER LANGUAGE = PCL\n")) << rytest::Escape(bytes);
    EXPECT_TRUE(Contains(bytes, "\x1b" "E" "Hello\f")) << rytest::Escape(bytes);

    // The same job as JSON names the file and the result.
    const ToolRun js = Tool({"--json", "send", s.job, out, "--switch", "--language", "postscript"});
    ASSERT_EQ(js.status, 0) << js.err;
    const json doc = json::parse(js.out);
    EXPECT_EQ(doc["result"]["code"], 0);
    EXPECT_EQ(doc["result"]["name"], "RY_OK");
    EXPECT_EQ(doc["destination"], out);
    // The length 8 is given because the sequence holds a zero byte, at which a string built from
    // the bare literal would end after four bytes.
    EXPECT_EQ(rytest::ReadFile(out).compare(0, 8, std::string("\x1b[K\x03\x00\x06\x31\x08", 8)), 0);
}

TEST(Tool, SendSaysWhereTheJobWent) {
    Samples s;
    // Set in the test process and inherited by each tool it starts. The variable is removed again
    // further down so that later tests do not see it.
    setenv("CUPS_SERVER", (s.dir / "no-cups.sock").c_str(), 1);  // no server: every name is a file
    rytest::WriteFile(s.job, "UNIQUE-JOB-PAYLOAD-4711");
    // The destination is a bare name, so the run takes place in the temporary directory and the
    // file lands there.
    const ToolRun file = Tool({"send", s.job, "tesq"}, s.dir.path());
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_TRUE(Contains(file.err, "ryapi: destination: no queue named 'tesq': written to the file ./tesq")) << file.err;
    EXPECT_EQ(rytest::ReadFile(s.dir / "tesq"), "UNIQUE-JOB-PAYLOAD-4711");
    EXPECT_TRUE(Tool({"--quiet", "send", s.job, "tesq"}, s.dir.path()).err.empty());

    // A network printer that refuses the connection: the module's reason.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // sin_port is still 0, so bind picks a free port and getsockname reads back its number. Once
    // the socket is closed, a connection to that port is refused at once instead of timing out.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    getsockname(probe, reinterpret_cast<sockaddr *>(&a), &length);
    close(probe);  // nothing listens there now
    rytest::WriteFile(s.dir / "xio.conf", "1 127.0.0.1\n");
    setenv("RYAPI_XIO_CONFIG", (s.dir / "xio.conf").c_str(), 1);
    const ToolRun refused = Tool({"--json", "send", s.job, "ignored", "--adapter", "1", "--port",
                                  std::to_string(ntohs(a.sin_port))});
    unsetenv("RYAPI_XIO_CONFIG");
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(refused.status, 2);
    const json doc = json::parse(refused.out);
    // The exit status only says that the library failed; the result code in the JSON carries the
    // particular reason.
    EXPECT_EQ(doc["result"]["code"], 26);
    const std::string lines = doc["diagnostics"].dump();
    EXPECT_TRUE(Contains(lines, "XioOpen failed")) << lines;
    // Covers the JSON diagnostics and the standard error of both sends, the successful one and the
    // refused one: the job's contents must not appear in either.
    EXPECT_FALSE(Contains(lines + refused.err + file.err, "UNIQUE-JOB-PAYLOAD")) << "job data in the log";
}

TEST(Tool, ASetUserIdProgramIgnoresRyapiLog) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a set-user-ID copy";
    rytest::TempDir dir;
    // The copy runs with the rights of nobody but has to create out.prn in a directory that root
    // made.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string tool = dir / "ryapi-setuid", log = dir / "log.txt", job = dir / "job.pcl";
    rytest::WriteFile(job, "page");
    // The order matters: changing the owner can clear the set-user-ID bit, so chmod comes after
    // chown.
    ASSERT_EQ(rytest::Shell("cp '" RYAPI_TOOL_PATH "' '" + tool + "' && chown nobody '" + tool + "' && chmod 4755 '" +
                            tool + "'"),
              0);
    // The copy must run as nobody at all (the library must be readable).
    if (rytest::Shell("'" + tool + "' --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "nobody cannot run the copy here";
    // Root starts a program owned by nobody, so its real and effective users differ, which is the
    // condition under which RYAPI_LOG must be ignored.
    const std::string command = "cd '" + dir.path() + "' && RYAPI_LOG='" + log + "' '" + tool + "' send job.pcl out.prn";
    ASSERT_EQ(rytest::Shell(command + " 2>/dev/null"), 0);
    // Shows that the send really ran, so the missing log is not just the result of a tool that
    // failed early.
    EXPECT_TRUE(rytest::FileExists(dir / "out.prn"));
    EXPECT_FALSE(rytest::FileExists(log)) << rytest::ReadFile(log);
    // The same without the set-user-ID bit writes the line.
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    ASSERT_EQ(rytest::Shell(command + " 2>/dev/null"), 0);
    // The control for the check above: the same command and variable do produce a log once the bit
    // is gone, so its absence there was due to the bit.
    EXPECT_TRUE(Contains(rytest::ReadFile(log), "destination:"));
}

TEST(Tool, FontInfoDescribesRealFontsForPeopleAndPrograms) {
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!rytest::FileExists(ttf)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Samples s;
    const ToolRun text = Tool({"font", "info", ttf});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(Contains(text.out, "truetype")) << text.out;
    EXPECT_TRUE(Contains(text.out, "DejaVuSans")) << text.out;

    // A file that is no font beside it: listed, exit 2, the code on stderr.
    const ToolRun js = Tool({"--json", "font", "info", ttf, s.job});
    EXPECT_EQ(js.status, 2);
    const json doc = json::parse(js.out);
    // Stops the test before entries are indexed, since reading past the end of a const JSON array
    // is undefined.
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["kind"], 21);
    EXPECT_EQ(doc[0]["kindName"], "truetype");
    EXPECT_EQ(doc[0]["category"], 5);
    EXPECT_EQ(doc[0]["result"]["code"], 0);
    EXPECT_NE(doc[1]["result"]["code"], 0);
    EXPECT_TRUE(Contains(js.err, s.job)) << js.err;
}

TEST(Tool, IniGetSetDelete) {
    rytest::TempDir dir;
    const std::string ini = dir / "app.ini";
    ASSERT_EQ(Tool({"ini", "set", ini, "Main", "Color", "red"}).status, 0);
    // The key was stored as Main and Color, so finding it as main and COLOR shows that lookup
    // ignores case for both names.
    const ToolRun get = Tool({"ini", "get", ini, "main", "COLOR"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "red\n");
    EXPECT_EQ(json::parse(Tool({"--json", "ini", "get", ini, "Main", "Color"}).out)["value"], "red");
    const ToolRun missing = Tool({"ini", "get", ini, "Main", "Size"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Contains(missing.err, "RY_E_KEY_NOT_FOUND (41)")) << missing.err;
    ASSERT_EQ(Tool({"ini", "delete", ini, "Main", "Color"}).status, 0);
    // Deleting the last key leaves its section header in place, and the line ends in CR LF even
    // though the tool created this file on its own.
    EXPECT_EQ(rytest::ReadFile(ini), "[Main]\r\n");
    // Deleting a key that is already gone counts as a library failure, not as a silent success.
    EXPECT_EQ(Tool({"ini", "delete", ini, "Main", "Color"}).status, 2);
}

TEST(Tool, ZipExtractIntoADirectoryWithAPattern) {
    Samples s;
    const std::string into = s.dir / "out";
    ASSERT_EQ(rytest::Shell("mkdir '" + into + "'"), 0);
    // Tool() starts the program without a shell, so the pattern arrives unexpanded and the tool
    // itself must match it against the member names. Only c.dat is left out.
    const ToolRun run = Tool({"zip", "extract", s.zip, "*.txt", "-C", into});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rytest::ListDir(into), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(rytest::ReadFile(into + "/b.txt"), "bee\n");
    EXPECT_TRUE(run.err.empty()) << "no progress on a pipe: " << rytest::Escape(run.err);
}

TEST(Tool, InspectListsAJobFromAFileOrStandardInput) {
    Samples s;
    const std::string job = s.dir / "framed.prn";
    ASSERT_EQ(Tool({"send", s.job, job, "--pjl", "--language", "pcl", "--message", "Hi"}).status, 0);
    const ToolRun text = Tool({"inspect", job});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(Contains(text.out, "enter language PCL")) << text.out;
    EXPECT_TRUE(Contains(text.out, "@PJL RDYMSG DISPLAY = \"Hi\"")) << text.out;

    const std::string listing = s.dir / "listing.json";
    // Goes through the shell because Tool() ties standard input to /dev/null, while the argument
    // "-" needs the job there.
    ASSERT_EQ(rytest::Shell("'" RYAPI_TOOL_PATH "' --json inspect - < '" + job + "' > '" + listing + "'"), 0);
    const json doc = json::parse(rytest::ReadFile(listing));
    ASSERT_TRUE(doc.is_array());
    // Guards the indexing below and also requires that the listing goes on past the three entries
    // checked by type.
    ASSERT_GE(doc.size(), 5u);
    EXPECT_EQ(doc[0]["type"], "uel");
    EXPECT_EQ(doc[0]["offset"], 0);
    EXPECT_EQ(doc[1]["type"], "pjl");
    EXPECT_EQ(doc[2]["type"], "language");
    EXPECT_EQ(doc[2]["language"], "PCL");

    // A stream that stops making sense: listed, exit 1.
    rytest::WriteFile(s.dir / "bad.prn", "\x1b)s64Wabc");
    // The stream announces 64 bytes of data after the W but only "abc", three bytes, follows.
    // Status 1 comes together with a listing on standard output, unlike a usage error, which gives
    // 1 with a message on standard error.
    const ToolRun bad = Tool({"inspect", s.dir / "bad.prn"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(Contains(bad.out, "malformed")) << bad.out;
}

// Runs the tool on a pseudo-terminal (standard output and error) and returns
// all it wrote there.
std::string OnTerminal(const std::vector<std::string> &args, const std::string &dir) {
    int master = -1;
    // forkpty makes the new terminal the child's standard input, output and error, so the tool
    // finds a terminal where Tool() would give it pipes. The two output streams arrive mixed in
    // one text.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char *> argv{const_cast<char *>(RYAPI_TOOL_PATH)};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(RYAPI_TOOL_PATH, argv.data());
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    pollfd fd{master, POLLIN, 0};
    while (poll(&fd, 1, 30000) > 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        // Once the child has exited, Linux reports the end of a pseudo-terminal as a read error
        // rather than as 0 bytes, so a negative result here is the normal way out.
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    // Closing before waitpid hangs up the terminal, so a child still running after 30 s of silence
    // is sent SIGHUP before the parent starts to wait for it.
    close(master);
    int status = 0;
    // Reaps the child; its exit status is not passed on, so callers must judge the run by its
    // output and files.
    waitpid(pid, &status, 0);
    return seen;
}

TEST(Tool, ProgressBarOnlyOnATerminalAndNotWithQuiet) {
    Samples s;
    // A directory for each run, so that the second extraction does not meet the files of the
    // first.
    const std::string a = s.dir / "t1", b = s.dir / "t2";
    ASSERT_EQ(rytest::Shell("mkdir '" + a + "' '" + b + "'"), 0);
    const std::string shown = OnTerminal({"zip", "extract", s.zip, "-C", a}, s.dir.path());
    EXPECT_TRUE(Contains(shown, "100%")) << rytest::Escape(shown);
    EXPECT_TRUE(Contains(shown, "[")) << rytest::Escape(shown);
    const std::string quiet = OnTerminal({"--quiet", "zip", "extract", s.zip, "-C", b}, s.dir.path());
    EXPECT_FALSE(Contains(quiet, "%")) << rytest::Escape(quiet);
    // Shows that the quiet run did its work: without this, a tool that failed before extracting
    // could also pass the check for no percent sign.
    EXPECT_EQ(rytest::ListDir(b).size(), 3u);
}

}  // namespace
