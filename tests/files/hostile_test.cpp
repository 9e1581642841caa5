// Copies, backups and rewrites against what other processes and the file
// system put in their way: the permissions a copy gets, FIFOs and devices
// as sources, and processes backing up the same file at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "RyApi.h"
#include "support/test_util.h"

using rytest::FileExists;
using rytest::ReadFile;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

unsigned ModeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffffffu;
}

struct UmaskScope {
    explicit UmaskScope(mode_t mask) : old(umask(mask)) {}
    ~UmaskScope() { umask(old); }
    mode_t old;
};

// A copy is never readable by more people than its source: a new target
// gets the source's bits less the umask, an existing one keeps its own bits
// less those the source lacks.
TEST(CopyPermissions, NeverWiderThanTheSource) {
    struct Case {
        unsigned source;
        int target;  // -1: no target yet
        mode_t mask;
        unsigned expected;
    } cases[] = {
        {0600, -1, 022, 0600},
        {0640, -1, 027, 0640},
        {0755, -1, 022, 0755},
        {0644, -1, 077, 0600},
        {0600, 0664, 022, 0600},
        {0644, 0640, 022, 0640},
        {0664, 0666, 0, 0664},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string source = dir / "secret.cfg", target = dir / "copy.cfg";
        WriteFile(source, "password=x\n");
        chmod(source.c_str(), c.source);
        if (c.target >= 0) {
            WriteFile(target, "old\n");
            chmod(target.c_str(), static_cast<mode_t>(c.target));
        }
        UmaskScope mask(c.mask);
        EXPECT_EQ(RyFilCopy(source.c_str(), target.c_str()), RY_OK);
        EXPECT_EQ(ReadFile(target), "password=x\n");
        EXPECT_EQ(ModeOf(target), c.expected) << std::oct << "source " << c.source << " target " << c.target
                                              << " umask " << c.mask;
        char name[261];
        EXPECT_EQ(RyFilBackup(source.c_str(), name), RY_OK);
        EXPECT_EQ(ModeOf(name), c.source & ~c.mask & 0777) << std::oct << "backup of " << c.source;
    }
}

// Runs `call` in a child process that an alarm ends after a few seconds;
// its exit status, or -SIGALRM when it hung.
int Bounded(const std::function<int()> &call) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(5);
        _exit(call());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

int32_t Keep(char *, int32_t) { return 0; }

// Only regular files are read: a FIFO without a writer would block the call
// for ever, a device such as /dev/zero never ends.
TEST(NonRegularSources, AreRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string target = dir / "target";
    for (const std::string &source : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(Bounded([&] { return static_cast<int>(RyFilCopy(source.c_str(), target.c_str())); }), 5)
            << source;
        EXPECT_EQ(Bounded([&] {
                      char name[261];
                      return static_cast<int>(RyFilBackup(source.c_str(), name));
                  }),
                  5)
            << source;
        EXPECT_EQ(Bounded([&] { return static_cast<int>(RyFilModify(source.c_str(), 0, Keep)); }), 3) << source;
    }
    EXPECT_EQ(rytest::ListDir(dir.path()), std::vector<std::string>{"fifo"}) << "nothing created";
}

// Eight processes backing up one file at once each get a name of their own,
// and every backup holds the whole file.
TEST(BackupRace, EveryProcessGetsItsOwnName) {
    TempDir dir;
    const std::string source = dir / "SETUP.INI";
    const std::string contents = rytest::Pattern(256 * 1024);
    WriteFile(source, contents);
    int start[2], names[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(names), 0);
    constexpr int kProcesses = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 1) _exit(2);
            char name[261] = {};
            const RyResult r = RyFilBackup(source.c_str(), name);
            if (write(names[1], name, sizeof name) != static_cast<ssize_t>(sizeof name)) _exit(3);
            _exit(r == RY_OK ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(names[1]);
    const std::string go(kProcesses, 'g');
    ASSERT_EQ(write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    close(start[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> reported;
    char name[261];
    while (read(names[0], name, sizeof name) == static_cast<ssize_t>(sizeof name)) reported.insert(name);
    close(names[0]);
    EXPECT_EQ(reported.size(), static_cast<size_t>(kProcesses)) << "each backup under a name of its own";
    for (int n = 1; n <= kProcesses; ++n) {
        char ext[8];
        std::snprintf(ext, sizeof ext, "%03d", n);
        const std::string backup = dir / (std::string("SETUP.") + ext);
        EXPECT_EQ(reported.count(backup), 1u) << backup;
        EXPECT_TRUE(ReadFile(backup) == contents) << backup;
    }
    EXPECT_EQ(rytest::ListDir(dir.path()).size(), static_cast<size_t>(kProcesses + 1)) << "no temporary left";
}

}  // namespace
