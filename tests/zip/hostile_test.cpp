// Archives built to attack the extractor: names that leave the directory,
// links, modes, corrupt members over existing files, lying directories,
// truncation, bombs and out-of-range values inside compressed data.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "RyApi.h"
#include "zip/decoders.h"
#include "zip_builder.h"
#include "zip_test_util.h"

using namespace ziptest;
using rytest::FileExists;
using rytest::ListDir;
using rytest::ReadFile;
using rytest::Shell;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

RyResult ExplodeIn(const std::string &dir, const std::string &archive,
                   RyZipProgress progress = nullptr) {
    InDir in(dir);
    return RyZipExplode(archive.c_str(), nullptr, progress);
}

int g_progressCalls = 0;
int32_t Count(const char *, uint32_t, uint32_t) {
    ++g_progressCalls;
    return 0;
}

// Sets the umask for a scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

private:
    mode_t old_;
};

// Runs `body` in a child process; its wait status.
template <typename Body>
int InChild(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Bits least significant first, for hand-made streams.
struct Bits {
    void Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            if (bit == 0) out.push_back('\0');
            if ((v >> i) & 1) out.back() = static_cast<char>(out.back() | (1 << bit));
            bit = (bit + 1) & 7;
        }
    }
    std::string out;
    int bit = 0;
};

}  // namespace

TEST(Hostile, NamesStayBelowTheExtractionDirectory) {
    struct Case {
        const char *stored;
        const char *lands;   // where the member lands below the directory, "" when refused
    } cases[] = {
        {"../evil1.txt", "evil1.txt"},
        {"a/../../evil2.txt", "a/evil2.txt"},
        {"/abs/evil3.txt", "abs/evil3.txt"},
        {"C:\\windows\\evil4.txt", "C_/windows/evil4.txt"},
        {"..\\..\\evil5.txt", "evil5.txt"},
        {"c:evil6.txt", "c_evil6.txt"},
        {"./x/./y7.txt", "x/y7.txt"},
        {"name:with:colons8.txt", "name_with_colons8.txt"},
        {"sp ace 9.txt", "sp ace 9.txt"},
        {"..", ""},
        {"a/..", "a"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir base;
        const std::string out = base / "deep/out";
        ASSERT_EQ(Shell("mkdir -p '" + out + "'"), 0);
        WriteFile(base / "x.zip", Build({Stored(c.stored, "payload")}));
        const RyResult r = ExplodeIn(out, base / "x.zip");
        if (*c.lands) {
            EXPECT_EQ(r, RY_OK);
            EXPECT_EQ(ReadFile(out + "/" + c.lands), "payload");
        } else {
            EXPECT_EQ(r, RY_E_IN_USE);
        }
        // Nothing besides the archive and the extraction directory, and no
        // temporary file left inside it.
        EXPECT_EQ(ListDir(base.path()), (std::vector<std::string>{"deep", "x.zip"}));
        EXPECT_EQ(ListDir(base / "deep"), std::vector<std::string>{"out"});
    }
    // Directory entries that name the extraction directory itself do nothing.
    TempDir work, out;
    WriteFile(work / "d.zip", Build({Directory("../"), Directory("/"), Stored("ok", "ok")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "d.zip"), RY_OK);
    EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"ok"});
}

TEST(Hostile, OverlongPathsAreRefusedPerMember) {
    TempDir work, out;
    const std::string longName = std::string(150, 'd') + "/" + std::string(150, 'f');
    WriteFile(work / "l.zip", Build({Stored(longName, "x"), Stored("short.txt", "s")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "l.zip"), RY_E_IN_USE);
    EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"short.txt"});
    // A name with a NUL byte cannot be cut short into another name.
    WriteFile(work / "n.zip", Build({Stored(std::string("a.txt\0.exe", 10), "x")}));
    TempDir out2;
    EXPECT_EQ(ExplodeIn(out2.path(), work / "n.zip"), RY_E_IN_USE);
    EXPECT_TRUE(ListDir(out2.path()).empty());
}

TEST(Hostile, LinksAreNeverFollowed) {
    TempDir outside, work, out;
    WriteFile(outside / "target.txt", "original");
    ASSERT_EQ(symlink((outside / "target.txt").c_str(), (out / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (out / "dir").c_str()), 0);
    WriteFile(work / "l.zip", Build({Stored("link.txt", "overwritten"), Stored("dir/new.txt", "escaped"),
                                     Stored("dir/target.txt", "escaped"), Stored("fine.txt", "fine")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "l.zip"), RY_E_IN_USE);
    EXPECT_EQ(ReadFile(outside / "target.txt"), "original");
    EXPECT_FALSE(FileExists(outside / "new.txt"));
    struct stat st;
    ASSERT_EQ(lstat((out / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(out / "fine.txt"), "fine");
    // A link that the member's directory matches only in another letter case.
    TempDir out2;
    ASSERT_EQ(symlink(outside.path().c_str(), (out2 / "Fonts").c_str()), 0);
    WriteFile(work / "c.zip", Build({Stored("fonts/new.txt", "escaped")}));
    EXPECT_EQ(ExplodeIn(out2.path(), work / "c.zip"), RY_E_IN_USE);
    EXPECT_FALSE(FileExists(outside / "new.txt"));
    EXPECT_EQ(ListDir(out2.path()), std::vector<std::string>{"Fonts"});
}

TEST(Hostile, LinkMembersBecomePlainFilesAndModesAreTamed) {
    Member link = Stored("link", "/etc/passwd");
    link.versionMadeBy = (3 << 8) | 30;
    link.external = (0120777u << 16);
    Member setuid = Stored("tool", "#!/bin/sh\n");
    setuid.versionMadeBy = (3 << 8) | 30;
    setuid.external = (0106777u << 16);
    Member readOnly = Stored("ro.txt", "ro");
    readOnly.external = 1;  // DOS read-only
    TempDir work, out;
    WriteFile(work / "m.zip", Build({link, setuid, readOnly}));
    {
        ScopedUmask none(0);
        EXPECT_EQ(ExplodeIn(out.path(), work / "m.zip"), RY_OK);
    }
    struct stat st;
    ASSERT_EQ(lstat((out / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(out / "link"), "/etc/passwd");
    ASSERT_EQ(lstat((out / "tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);
    ASSERT_EQ(lstat((out / "ro.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// Files, like directories, get their mode less the umask.
TEST(Hostile, ExtractedFilesHonourTheUmask) {
    Member unixMode = Stored("tool", "#!/bin/sh\n");
    unixMode.versionMadeBy = (3 << 8) | 30;
    unixMode.external = (0100775u << 16);
    Member readOnly = Stored("ro.txt", "ro");
    readOnly.external = 1;
    const std::string archive = Build({unixMode, readOnly, Stored("plain.txt", "p"), Stored("d/in.txt", "i")});
    struct Case {
        mode_t mask;
        unsigned tool, ro, plain, dir;
    } cases[] = {
        {022, 0755, 0444, 0644, 0755},
        {077, 0700, 0400, 0600, 0700},
        {027, 0750, 0440, 0640, 0750},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        TempDir work, out;
        WriteFile(work / "u.zip", archive);
        {
            ScopedUmask mask(c.mask);
            ASSERT_EQ(ExplodeIn(out.path(), work / "u.zip"), RY_OK);
        }
        struct Expect {
            const char *name;
            unsigned mode;
        } expects[] = {{"tool", c.tool}, {"ro.txt", c.ro}, {"plain.txt", c.plain}, {"d", c.dir}, {"d/in.txt", c.plain}};
        for (const Expect &e : expects) {
            struct stat st;
            ASSERT_EQ(lstat((out / e.name).c_str(), &st), 0) << e.name;
            EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
        }
    }
}

// A drive letter is no drive: "c:report.txt" and "report.txt" are two files.
TEST(Hostile, ColonNamesNeverCollide) {
    TempDir work, out;
    WriteFile(work / "c.zip", Build({Stored("c:report.txt", "drive"), Stored("report.txt", "plain"),
                                     Stored("x:y/z", "nested")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "c.zip"), RY_OK);
    EXPECT_EQ(ReadFile(out / "c_report.txt"), "drive");
    EXPECT_EQ(ReadFile(out / "report.txt"), "plain");
    EXPECT_EQ(ReadFile(out / "x_y/z"), "nested");
    EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"c_report.txt", "report.txt", "x_y"}));
}

// An archive cut short while it is being extracted (another process
// rewrites it) ends the call with 9 or 27, never with a signal, and every
// file it leaves is whole.
const char *g_shrinkPath = nullptr;
int32_t ShrinkArchive(const char *, uint32_t, uint32_t) {
    if (g_shrinkPath) {
        if (truncate(g_shrinkPath, 4000) != 0) std::abort();
        g_shrinkPath = nullptr;
    }
    return 0;
}

TEST(Hostile, ArchiveThatShrinksDuringExtraction) {
    // More members than are ever in flight, and more than one directory block.
    std::vector<Member> members;
    std::vector<std::string> contents;
    for (int i = 0; i < 300; ++i) {
        contents.push_back(SampleText(3000 + i * 50, static_cast<uint32_t>(i)));
        const std::string name = "m" + std::to_string(1000 + i) + ".txt";
        members.push_back(i % 2 ? Deflated(name, contents.back()) : Stored(name, contents.back()));
    }
    TempDir work, out;
    const std::string archive = work / "s.zip";
    WriteFile(archive, Build(members));
    const int status = InChild([&] {
        InDir in(out.path());
        g_shrinkPath = archive.c_str();
        return static_cast<int>(RyZipExplode(archive.c_str(), nullptr, ShrinkArchive));
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_TRUE(WEXITSTATUS(status) == 9 || WEXITSTATUS(status) == 27) << WEXITSTATUS(status);
    const std::vector<std::string> left = ListDir(out.path());
    EXPECT_LT(left.size(), 300u);
    for (const std::string &name : left) {
        SCOPED_TRACE(name);
        ASSERT_EQ(name.size(), 9u);
        const int i = std::stoi(name.substr(1, 4)) - 1000;
        EXPECT_TRUE(ReadFile(out / name) == contents[static_cast<size_t>(i)]);
    }
}

// A process that dies while a member is written (here killed by the file
// size limit) leaves no partial file under the member's name, new or
// replacing: the bytes go to a temporary name until the member is whole.
TEST(Hostile, DeathMidMemberLeavesNoPartialFile) {
    TempDir work, out;
    WriteFile(out / "old.bin", "old contents");
    WriteFile(work / "d.zip", Build({Stored("first.txt", "first"), Deflated("new.bin", std::string(3u << 20, 'n')),
                                     Deflated("old.bin", std::string(3u << 20, 'o'))}));
    for (const std::string selection : {"new.bin", "old.bin"}) {
        SCOPED_TRACE(selection);
        const int status = InChild([&] {
            InDir in(out.path());
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit small;
            small.rlim_cur = small.rlim_max = 1u << 20;
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 100;
            RyZipExplode((work / "d.zip").c_str(), selection.c_str(), nullptr);
            return 101;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    }
    EXPECT_FALSE(FileExists(out / "new.bin"));
    EXPECT_EQ(ReadFile(out / "old.bin"), "old contents");
}

// The archive is read in pieces: extracting a large stored member and a
// large deflated one takes memory of its own, not the archive's size.
TEST(Hostile, MemoryDoesNotGrowWithTheArchive) {
    TempDir work, out;
    const std::string archive = work / "big.zip";
    WriteFile(archive, Build({Stored("stored.bin", RandomBytes(48u << 20, 3)),
                              Deflated("zeros.bin", std::string(64u << 20, '\0'))}));
    const int status = InChild([&] {
        InDir in(out.path());
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        if (RyZipExplode(archive.c_str(), nullptr, nullptr) != RY_OK) return 1;
        getrusage(RUSAGE_SELF, &after);
        return after.ru_maxrss - before.ru_maxrss < 32 * 1024 ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: more than 32 MB";
}

TEST(Hostile, FailedMembersLeaveOldFilesAlone) {
    Member badCrc = Stored("keep.txt", "new contents");
    badCrc.badCrc = true;
    Member badData = Deflated("data.txt", SampleText(5000, 3));
    badData.packed[badData.packed.size() / 2] ^= 0x55;
    badData.packed[3] ^= 0x7f;
    Member badNew = Deflated("fresh.txt", "never seen");
    badNew.badCrc = true;
    TempDir work, out;
    WriteFile(out / "keep.txt", "old keep");
    WriteFile(out / "data.txt", "old data");
    WriteFile(work / "c.zip", Build({badCrc, badData, badNew, Stored("good.txt", "good")}));
    g_progressCalls = 0;
    EXPECT_EQ(ExplodeIn(out.path(), work / "c.zip", Count), RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(g_progressCalls, 1);  // good.txt only
    EXPECT_EQ(ReadFile(out / "keep.txt"), "old keep");
    EXPECT_EQ(ReadFile(out / "data.txt"), "old data");
    EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"data.txt", "good.txt", "keep.txt"}));
    // A good member replaces the old file.
    WriteFile(work / "g.zip", Build({Stored("keep.txt", "replaced")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "g.zip"), RY_OK);
    EXPECT_EQ(ReadFile(out / "keep.txt"), "replaced");
}

TEST(Hostile, OutputIsBoundedByTheDeclaredSize) {
    const std::string zeros(20u << 20, '\0');
    Member bomb = Deflated("bomb.bin", zeros);
    bomb.sizeOverride = 1000;
    Member storedLie = Stored("lie.bin", "0123456789");
    storedLie.sizeOverride = 4;
    Member shortLie = Deflated("short.bin", "abc");
    shortLie.sizeOverride = 10;
    TempDir work, out;
    WriteFile(work / "b.zip", Build({bomb, storedLie, shortLie}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "b.zip"), RY_E_UNSUPPORTED_FILE);
    EXPECT_TRUE(ListDir(out.path()).empty());
    // The streaming path stops as soon as the output passes the bound.
    const std::string packed = Deflate(zeros);
    Collect sink;
    EXPECT_EQ(ry::zip::InflateStreaming(View(packed), 1000, sink), ry::zip::DecodeStatus::kCorrupt);
    EXPECT_LE(sink.bytes.size(), 1000u);
    Collect exact;
    EXPECT_EQ(ry::zip::InflateStreaming(View(packed), zeros.size(), exact), ry::zip::DecodeStatus::kOk);
    EXPECT_EQ(exact.bytes.size(), zeros.size());
    const std::string half = packed.substr(0, packed.size() / 2);
    EXPECT_EQ(ry::zip::InflateStreaming(View(half), zeros.size(), exact),
              ry::zip::DecodeStatus::kCorrupt);
}

TEST(Hostile, LyingDirectories) {
    const std::vector<Member> members = {Stored("a.txt", "a"), Deflated("b.txt", "bbbb")};
    const std::string good = Build(members);
    struct Case {
        const char *label;
        std::string archive;
        RyResult result;
        bool extracts;   // the two members still come out
    };
    Layout manyEntries;
    manyEntries.entriesOverride = 60000;
    Layout offsetPastEnd;
    offsetPastEnd.directoryOffsetOverride = 0x7fffff00;
    Layout sizeLie;
    sizeLie.directorySizeOverride = 10;   // shift turns positive and wrong
    Layout negative;
    negative.directorySizeOverride = 0x40000000;
    Case cases[] = {
        {"too many entries", Build(members, manyEntries), RY_E_UNSUPPORTED_FILE, true},
        {"directory offset past the end", Build(members, offsetPastEnd), RY_E_UNSUPPORTED_FILE, false},
        {"directory found only unadjusted", Build(members, sizeLie), RY_E_UNSUPPORTED_FILE, true},
        {"negative shift", Build(members, negative), RY_E_UNSUPPORTED_FILE, true},
        {"no end record", good.substr(0, good.size() - 22), RY_E_UNSUPPORTED_FILE, false},
        {"not a zip", std::string(5000, 'z'), RY_E_UNSUPPORTED_FILE, false},
        {"empty file", std::string(), RY_E_UNSUPPORTED_FILE, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir work, out;
        WriteFile(work / "h.zip", c.archive);
        EXPECT_EQ(ExplodeIn(out.path(), work / "h.zip"), c.result);
        EXPECT_EQ(FileExists(out / "b.txt"), c.extracts);
    }
}

TEST(Hostile, LocalHeadersAndDataPastTheEnd) {
    // A local offset that points nowhere, and member data cut off by the
    // directory's claim.
    std::string archive = Build({Stored("a.txt", std::string(100, 'a')), Stored("b.txt", "b")});
    // Patch the first central entry's compressed and uncompressed sizes.
    const size_t central = archive.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    Member described = Stored("c.txt", "c");
    described.descriptor = true;
    std::string withDescriptor = Build({described, Stored("d.txt", "d")});
    const size_t dc = withDescriptor.find("PK\x01\x02");
    for (int i = 0; i < 4; ++i) withDescriptor[dc + 20 + i] = static_cast<char>(0x7f);  // compressed size
    TempDir work, out;
    WriteFile(work / "h.zip", withDescriptor);
    EXPECT_EQ(ExplodeIn(out.path(), work / "h.zip"), RY_E_TRUNCATED);
    EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"d.txt"});

    std::string badOffset = archive;
    badOffset[central + 42] = static_cast<char>(0x55);  // local offset of a.txt
    badOffset[central + 43] = static_cast<char>(0x55);
    WriteFile(work / "o.zip", badOffset);
    TempDir out2;
    EXPECT_EQ(ExplodeIn(out2.path(), work / "o.zip"), RY_E_TRUNCATED);
    EXPECT_EQ(ListDir(out2.path()), std::vector<std::string>{"b.txt"});

    std::string noLocal = archive;
    noLocal[0] = 'X';  // a.txt's local signature
    WriteFile(work / "s.zip", noLocal);
    TempDir out3;
    EXPECT_EQ(ExplodeIn(out3.path(), work / "s.zip"), RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(ListDir(out3.path()), std::vector<std::string>{"b.txt"});
}

TEST(Hostile, EveryTruncationEndsCleanly) {
    const std::string archive = Build({Deflated("a.txt", SampleText(3000, 9)), Stored("b.txt", "bb"),
                                       Deflated("c/d.txt", SampleText(2000, 8))});
    TempDir work;
    for (size_t keep = 0; keep < archive.size(); keep += 97) {
        TempDir out;
        WriteFile(work / "t.zip", archive.substr(0, keep));
        EXPECT_NE(ExplodeIn(out.path(), work / "t.zip"), RY_OK) << keep;
    }
}

TEST(Hostile, LegacyDecodersCheckTheirValues) {
    using ry::zip::DecodeStatus;
    struct Case {
        const char *label;
        std::string stream;
        int method;   // 1 shrink, 2-5 reduce, 6 implode (flags 0)
    };
    auto codes = [](std::vector<std::pair<uint32_t, int>> list) {
        Bits b;
        for (auto &c : list) b.Put(c.first, c.second);
        return b.out;
    };
    // Reduce: follower sets then bytes; 255 sets empty and set 0 as given.
    auto reduce = [](int count0, std::vector<uint32_t> set0, std::vector<std::pair<uint32_t, int>> tail) {
        Bits b;
        for (int j = 255; j > 0; --j) b.Put(0, 6);
        b.Put(static_cast<uint32_t>(count0), 6);
        for (uint32_t v : set0) b.Put(v, 8);
        for (auto &t : tail) b.Put(t.first, t.second);
        return b.out;
    };
    // Implode tree: one byte count and runs.
    auto tree = [](Bits &b, std::vector<uint8_t> runs) {
        b.Put(static_cast<uint32_t>(runs.size() - 1), 8);
        for (uint8_t r : runs) b.Put(r, 8);
    };
    Bits tooFew;
    tree(tooFew, {0xf5, 0xf5, 0xf5});  // 48 of 64 values
    Bits overfull;
    tree(overfull, {0xf4, 0xf4, 0xf4, 0xf4});  // 64 values of 5 bits: more codes than fit
    Bits incomplete;
    tree(incomplete, {0xf6, 0xf6, 0xf6, 0xe6, 0x0f});  // 63 of 6 bits, one of 16: a hole
    tree(incomplete, {0xf5, 0xf5, 0xf5, 0xf5});        // 64 x 6 bits
    incomplete.Put(0, 1);
    incomplete.Put(0, 6);
    incomplete.Put(0xffff, 16);
    Case cases[] = {
        {"shrink: first code is not a byte", codes({{300, 9}}), 1},
        {"shrink: unknown escape command", codes({{65, 9}, {256, 9}, {3, 9}}), 1},
        {"shrink: codes wider than 13 bits", codes({{65, 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12}, {256, 13}, {1, 13}}), 1},
        {"shrink: free code that is not the next", codes({{65, 9}, {400, 9}}), 1},
        {"reduce: follower set over 32", reduce(40, std::vector<uint32_t>(40, 1), {}), 2},
        {"reduce: index past the set", reduce(3, {1, 2, 3}, {{0, 1}, {3, 2}}), 2},
        {"implode: tree with too few values", tooFew.out + std::string(200, '\0'), 6},
        {"implode: over-full tree", overfull.out + std::string(200, '\0'), 6},
        {"implode: code in a tree's hole", incomplete.out + std::string(50, '\0'), 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Collect sink;
        DecodeStatus status;
        if (c.method == 1)
            status = ry::zip::Unshrink(View(c.stream), 100, sink);
        else if (c.method == 6)
            status = ry::zip::Explode(View(c.stream), 100, 0, sink);
        else
            status = ry::zip::Unreduce(View(c.stream), 100, c.method - 1, sink);
        EXPECT_EQ(status, DecodeStatus::kCorrupt);
    }
}

TEST(Hostile, CopiesBeforeTheStartReadZeros) {
    // Reduce, factor 1, no follower sets: DLE, V = 1 (length 4), distance 10,
    // then "A".
    Bits b;
    for (int j = 0; j < 256; ++j) b.Put(0, 6);
    for (uint32_t v : {144u, 1u, 9u, 65u}) b.Put(v, 8);
    Collect sink;
    EXPECT_EQ(ry::zip::Unreduce(View(b.out), 5, 1, sink), ry::zip::DecodeStatus::kOk);
    EXPECT_EQ(sink.bytes, std::string("\0\0\0\0A", 5));

    // Implode, 4K, two trees of 64 six-bit codes (value v has code 63 - v,
    // sent first bit first): a copy of 4 from distance 10, then "A".
    Bits imploded;
    for (int tree = 0; tree < 2; ++tree) {
        imploded.Put(3, 8);
        for (int run = 0; run < 4; ++run) imploded.Put(0xf5, 8);
    }
    auto coded = [&imploded](int value) {
        for (int k = 5; k >= 0; --k) imploded.Put(static_cast<uint32_t>((63 - value) >> k) & 1, 1);
    };
    imploded.Put(0, 1);
    imploded.Put(9, 6);   // low distance bits
    coded(0);             // high distance bits
    coded(2);             // length 2 + 2
    imploded.Put(1, 1);
    imploded.Put('A', 8);
    Collect exploded;
    EXPECT_EQ(ry::zip::Explode(View(imploded.out), 5, 0, exploded), ry::zip::DecodeStatus::kOk);
    EXPECT_EQ(exploded.bytes, std::string("\0\0\0\0A", 5));
}

// A write that falls short (here: the file size limit) ends the extraction
// with 20; the cut member leaves nothing under its name.
TEST(Hostile, ShortWriteStopsTheExtraction) {
    TempDir work, out;
    WriteFile(out / "big.bin", "old big");
    WriteFile(work / "w.zip", Build({Stored("first.txt", "first"), Deflated("big.bin", std::string(3u << 20, 'b')),
                                     Stored("after.txt", "after")}));
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RyResult r = ExplodeIn(out.path(), work / "w.zip");
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(r, RY_E_DISK_FULL);
    EXPECT_EQ(ReadFile(out / "first.txt"), "first");
    EXPECT_EQ(ReadFile(out / "big.bin"), "old big");
    EXPECT_FALSE(FileExists(out / "after.txt"));
    EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"big.bin", "first.txt"}));
}

// Many new directories side by side: each is looked up without regard to
// case among its neighbours, which must not cost a pass over the parent
// directory per member (that made 30,000 entries take minutes).  Existing
// directories in another letter case are still the ones used.
TEST(Hostile, ManyDirectoriesStayCheap) {
    std::vector<Member> members;
    for (int i = 0; i < 20000; ++i) members.push_back(Directory("d" + std::to_string(i) + "/"));
    members.push_back(Stored("D7/inside.txt", "case"));
    members.push_back(Stored("OLD/inside.txt", "old"));
    TempDir work, out;
    ASSERT_EQ(Shell("mkdir '" + out / "old" + "'"), 0);
    WriteFile(work / "m.zip", Build(members));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ExplodeIn(out.path(), work / "m.zip"), RY_OK);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(ListDir(out.path()).size(), 20001u);
    EXPECT_EQ(ReadFile(out / "d7/inside.txt"), "case");
    EXPECT_EQ(ReadFile(out / "old/inside.txt"), "old");
}

// Central entries whose members share bytes (the same local header named
// many times, or one member's data inside another's) repeat the work of
// one member without end: the later member is refused with 27.
TEST(Hostile, OverlappingMembersAreRefused) {
    const std::string big(1u << 20, 'z');
    std::string archive = Build({Deflated("first.bin", big), Deflated("second.bin", "second"),
                                 Stored("third.txt", "third")});
    const size_t first = archive.find("PK\x01\x02");
    ASSERT_NE(first, std::string::npos);
    const size_t second = archive.find("PK\x01\x02", first + 4);
    ASSERT_NE(second, std::string::npos);
    for (int i = 0; i < 4; ++i) archive[second + 42 + i] = archive[first + 42 + i];
    // The second entry now names first.bin's local header and data.
    TempDir work, out;
    WriteFile(work / "o.zip", archive);
    g_progressCalls = 0;
    EXPECT_EQ(ExplodeIn(out.path(), work / "o.zip", Count), RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"first.bin", "third.txt"}));
    EXPECT_EQ(g_progressCalls, 2);
    EXPECT_TRUE(ReadFile(out / "first.bin") == big);
}
