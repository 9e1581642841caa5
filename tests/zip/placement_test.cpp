// How members reach their names when several are in flight: batches of
// small members that fail in their middle, directories and files of one
// name, what stands at a name against a member that fails anyway, and the
// ways an output is linked into place when the first one is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "RyApi.h"
#include "platform/platform.h"
#include "zip_builder.h"
#include "zip_test_util.h"

using namespace ziptest;
using rytest::FileExists;
using rytest::ListDir;
using rytest::ReadFile;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

std::vector<std::string> g_reported;

int32_t Report(const char *path, uint32_t, uint32_t) {
    g_reported.push_back(path);
    return 0;
}

RyResult ExplodeIn(const std::string &dir, const std::string &archive) {
    InDir in(dir);
    g_reported.clear();
    return RyZipExplode(archive.c_str(), nullptr, Report);
}

std::string Numbered(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%03d.txt", i);
    return name;
}

// The fault hook for one scope.
class ScopedFault {
public:
    explicit ScopedFault(ry::os::FaultHook hook) { ry::os::SetFaultHook(std::move(hook)); }
    ~ScopedFault() { ry::os::SetFaultHook(nullptr); }
};

}  // namespace

// Many small members go to the workers together; a short write in the
// middle of them leaves the members before it in place (reported in order),
// none after it, the old file it was to replace as it was, and nothing else.
TEST(Placement, ShortWriteInTheMiddleOfSmallMembers) {
    std::vector<Member> members;
    for (int i = 0; i < 120; ++i) {
        const std::string text = SampleText(200 + 37 * i, static_cast<uint32_t>(i));
        members.push_back(i % 2 ? Deflated(Numbered(i), text) : Stored(Numbered(i), text));
    }
    TempDir work;
    WriteFile(work / "s.zip", Build(members));
    for (int failAt : {0, 57, 119}) {
        SCOPED_TRACE(failAt);
        TempDir out;
        WriteFile(out / Numbered(failAt), "old");
        RyResult r;
        {
            const std::string name = Numbered(failAt);
            ScopedFault fault([&](ry::os::FaultPoint p, const std::string &path) {
                return p == ry::os::FaultPoint::Write && path == name;
            });
            r = ExplodeIn(out.path(), work / "s.zip");
        }
        EXPECT_EQ(r, RY_E_DISK_FULL);
        std::vector<std::string> before;
        for (int i = 0; i < failAt; ++i) before.push_back(Numbered(i));
        EXPECT_EQ(g_reported, before);
        for (int i = 0; i < failAt; ++i) ASSERT_TRUE(ReadFile(out / Numbered(i)) == members[i].content) << i;
        EXPECT_EQ(ReadFile(out / Numbered(failAt)), "old");
        before.push_back(Numbered(failAt));
        EXPECT_EQ(ListDir(out.path()), before);
    }
}

// Names that are a file for one member and a directory for a later one
// (in either letter case) come out as in archive order: the file is made,
// the later member is refused, and members of a directory that many
// members share, coming back to it between others, all land in it.
TEST(Placement, FilesAndDirectoriesOfOneName) {
    std::vector<Member> members = {Stored("x", "file x"), Stored("x/inside.txt", "refused"),
                                   Deflated("Y", SampleText(3000, 1)), Stored("y/inside.txt", "refused")};
    for (int i = 0; i < 60; ++i)
        members.push_back(Stored((i % 3 ? "shared/" : "other/") + Numbered(i), SampleText(100 + i, 9)));
    members.push_back(Stored("z/", ""));
    members.push_back(Stored("z", "refused: a directory stands there"));
    TempDir work, out;
    WriteFile(work / "d.zip", Build(members));
    EXPECT_EQ(ExplodeIn(out.path(), work / "d.zip"), RY_E_IN_USE);
    EXPECT_EQ(ReadFile(out / "x"), "file x");
    EXPECT_TRUE(ReadFile(out / "Y") == members[2].content);
    struct stat st;
    ASSERT_EQ(lstat((out / "z").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"Y", "other", "shared", "x", "z"}));
    EXPECT_EQ(ListDir(out / "shared").size(), 40u);
    EXPECT_EQ(ListDir(out / "other").size(), 20u);
    EXPECT_TRUE(ListDir(out / "z").empty());
    std::vector<std::string> expected = {"x", "Y"};
    for (int i = 0; i < 60; ++i) expected.push_back((i % 3 ? "shared/" : "other/") + Numbered(i));
    EXPECT_EQ(g_reported, expected);
}

// A member whose name holds a link or a directory is refused as in use
// (7), even when its data is bad too, and nothing is written through the
// link.
TEST(Placement, WhatStandsAtTheNameOutranksBadData) {
    struct Case {
        const char *what;
        bool badCrc;
        bool corrupt;
    } cases[] = {{"link", false, false}, {"link", true, false}, {"directory", true, false},
                 {"link", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.badCrc ? " bad CRC" : "") + (c.corrupt ? " corrupt" : ""));
        TempDir work, out, outside;
        WriteFile(outside / "target", "outside");
        if (std::string(c.what) == "link")
            ASSERT_EQ(symlink((outside / "target").c_str(), (out / "a.txt").c_str()), 0);
        else
            ASSERT_EQ(mkdir((out / "a.txt").c_str(), 0755), 0);
        Member m = Deflated("a.txt", SampleText(20000, 4));
        m.badCrc = c.badCrc;
        std::string archive = Build({m, Stored("b.txt", "b")});
        if (c.corrupt) {
            const size_t data = archive.find(m.packed);
            ASSERT_NE(data, std::string::npos);
            for (size_t i = 40; i < m.packed.size(); ++i) archive[data + i] = 0;
        }
        WriteFile(work / "a.zip", archive);
        EXPECT_EQ(ExplodeIn(out.path(), work / "a.zip"), RY_E_IN_USE);
        EXPECT_EQ(ReadFile(outside / "target"), "outside");
        EXPECT_EQ(ReadFile(out / "b.txt"), "b");
        EXPECT_EQ(g_reported, std::vector<std::string>{"b.txt"});
        EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
}

namespace {

// Makes every later linkat fail with ENOENT: those that link a descriptor
// by AT_EMPTY_PATH only, or all of them (as where the process may not link
// descriptors and no /proc is mounted).
bool RefuseLinks(bool all) {
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, static_cast<uint8_t>(all ? 1 : 3)),
    };
    if (!all) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

// Where linking a descriptor directly is refused, outputs are linked
// through /proc; where that is refused too, they are copied under a
// temporary name and renamed.  Each way gives the same files: new and
// replaced ones with their bytes, mode and time, and no temporaries.
TEST(Placement, OutputsReachTheirNamesWhateverLinkingAllows) {
    Member big = Deflated("sub/big.bin", RandomBytes(300000, 6));
    Member ro = Stored("ro.txt", "read only");
    ro.external = 1;  // the DOS read-only attribute
    const std::string archive = Build({Stored("new.txt", "new"), ro, Deflated("old.txt", "replaced"), big});
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "no linking of descriptors" : "linking through /proc");
        TempDir work, out;
        WriteFile(work / "l.zip", archive);
        WriteFile(out / "old.txt", "old");
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!RefuseLinks(all)) _exit(100);
            InDir in(out.path());
            // Twice: the second extraction replaces every file.
            for (int round = 0; round < 2; ++round)
                if (RyZipExplode((work / "l.zip").c_str(), nullptr, nullptr) != RY_OK) _exit(1 + round);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "no seccomp filter here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFile(out / "new.txt"), "new");
        EXPECT_EQ(ReadFile(out / "old.txt"), "replaced");
        EXPECT_TRUE(ReadFile(out / "sub/big.bin") == big.content);
        EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"new.txt", "old.txt", "ro.txt", "sub"}));
        EXPECT_EQ(ListDir(out / "sub"), std::vector<std::string>{"big.bin"});
        struct stat st;
        ASSERT_EQ(stat((out / "ro.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0222, 0u);
        struct tm when{};
        when.tm_year = 2025 - 1900;
        when.tm_mon = 5;
        when.tm_mday = 15;
        when.tm_hour = 12;
        when.tm_min = 30;
        when.tm_isdst = -1;
        EXPECT_EQ(st.st_mtime, mktime(&when));
    }
}

// Under a low limit on open descriptors (set after other extractions ran in
// this process) a tree of many directories still comes out whole, on one
// thread and on many: directory handles kept for reuse and members in
// flight stay within what the process may open.
TEST(Placement, ManyDirectoriesUnderALowDescriptorLimit) {
    std::vector<Member> members;
    for (int i = 0; i < 400; ++i) {
        const std::string name = "d" + std::to_string(i) + "/f.txt";
        const std::string text = SampleText(50 + 3 * i, static_cast<uint32_t>(i));
        members.push_back(i % 2 ? Deflated(name, text) : Stored(name, text));
    }
    TempDir work;
    WriteFile(work / "t.zip", Build(members));
    struct Case {
        const char *threads;
        rlim_t limit;
    } cases[] = {{"1", 48}, {"8", 48}, {"64", 256}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.threads) + " threads, limit " + std::to_string(c.limit));
        TempDir out;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("RYAPI_THREADS", c.threads, 1);
            struct rlimit r;
            if (getrlimit(RLIMIT_NOFILE, &r) != 0) _exit(100);
            r.rlim_cur = c.limit;
            if (setrlimit(RLIMIT_NOFILE, &r) != 0) _exit(100);
            InDir in(out.path());
            _exit(RyZipExplode((work / "t.zip").c_str(), nullptr, nullptr) == RY_OK ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "the limit could not be set";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ListDir(out.path()).size(), 400u);
        for (size_t i = 0; i < members.size(); i += 37)
            EXPECT_TRUE(ReadFile(out / members[i].name) == members[i].content) << members[i].name;
    }
}

namespace {

// The descriptors this process has open now.
size_t OpenDescriptors() {
    size_t count = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

}  // namespace

// Every way a member can fail (bad data, a short write, an output that
// cannot be created or put in place, a link at its name, a cut archive)
// leaves no descriptor open, on one thread and on several, and the result
// on several threads is the one of a single thread.
TEST(Placement, FailuresLeaveNoDescriptorOpen) {
    std::vector<Member> members;
    for (int i = 0; i < 40; ++i) {
        Member m = i % 2 ? Deflated("d" + std::to_string(i % 5) + "/" + Numbered(i), SampleText(3000 + i, i))
                         : Stored(Numbered(i), SampleText(100 + i, i));
        m.badCrc = i % 7 == 3;
        members.push_back(m);
    }
    members.push_back(Deflated("big.bin", RandomBytes(400000, 2)));
    const std::string whole = Build(members);
    struct Case {
        const char *what;
        ry::os::FaultPoint point;
        bool cut;
    } cases[] = {{"short write", ry::os::FaultPoint::Write, false},
                 {"no output", ry::os::FaultPoint::Create, false},
                 {"not placed", ry::os::FaultPoint::Rename, false},
                 {"not closed", ry::os::FaultPoint::Close, false},
                 {"cut archive", ry::os::FaultPoint::Read, true}};
    std::vector<RyResult> single;
    for (const char *threads : {"1", "4"}) {
        setenv("RYAPI_THREADS", threads, 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads");
            TempDir work, out, outside;
            WriteFile(work / "f.zip", c.cut ? whole.substr(0, whole.size() / 2) : whole);
            ASSERT_EQ(symlink((outside / "t").c_str(), (out / Numbered(10)).c_str()), 0);
            const size_t before = OpenDescriptors();
            RyResult r;
            {
                ScopedFault fault([&](ry::os::FaultPoint p, const std::string &path) {
                    return !c.cut && p == c.point && (path == Numbered(24) || path == "big.bin");
                });
                r = ExplodeIn(out.path(), work / "f.zip");
            }
            EXPECT_NE(r, RY_OK);
            if (single.size() < std::size(cases))
                single.push_back(r);
            else
                EXPECT_EQ(r, single[i]);
            EXPECT_EQ(OpenDescriptors(), before);
            EXPECT_FALSE(FileExists(outside / "t"));
        }
    }
    unsetenv("RYAPI_THREADS");
}

// A short write ends the extraction as on one thread: no directory of a
// later member is left behind.
TEST(Placement, ShortWriteLeavesNoLaterDirectories) {
    std::vector<Member> members;
    for (int i = 0; i < 40; ++i)
        members.push_back(Stored((i > 20 ? "later" + std::to_string(i % 3) + "/" : std::string("a/")) + Numbered(i),
                                 SampleText(300 + i, static_cast<uint32_t>(i))));
    TempDir work;
    WriteFile(work / "w.zip", Build(members));
    for (const char *threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        setenv("RYAPI_THREADS", threads, 1);
        TempDir out;
        RyResult r;
        {
            ScopedFault fault([&](ry::os::FaultPoint p, const std::string &path) {
                return p == ry::os::FaultPoint::Write && path == Numbered(20);
            });
            r = ExplodeIn(out.path(), work / "w.zip");
        }
        EXPECT_EQ(r, RY_E_DISK_FULL);
        std::vector<std::string> before;
        for (int i = 0; i < 20; ++i) before.push_back(Numbered(i));
        EXPECT_EQ(ListDir(out / "a"), before);
        EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"a"});
    }
    unsetenv("RYAPI_THREADS");
}
