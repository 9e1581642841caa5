// Real faults rather than injected ones: a file system that is full and one
// that is read-only (a small tmpfs the test mounts, so these run as root
// only), and several processes writing the same file at once.  The devices,
// FIFOs and network peers that misbehave have their tests beside the code
// concerned (tests/output, tests/data, tests/xio, tests/files).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../zip/zip_builder.h"
#include "RyApi.h"
#include "support/test_util.h"

namespace {

// Put in files that an operation would replace. The text matches none of the results, so a partial
// or finished overwrite shows up in the comparison.
const std::string kOld = "old contents that must survive\n";

const char kAfm[] =
    "StartFontMetrics 4.1\nFontName Test-Roman\nFullName Test Roman\nFamilyName Test\nWeight Medium\n"
    "ItalicAngle 0\nIsFixedPitch false\nFontBBox -50 -200 1000 900\nUnderlinePosition -100\n"
    "UnderlineThickness 50\nVersion 001.000\nEncodingScheme AdobeStandardEncoding\nCapHeight 700\n"
    "XHeight 500\nAscender 750\nDescender -250\nStartCharMetrics 3\nC 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 700 ; N A ; B 10 0 690 700 ;\nC 66 ; WX 650 ; N B ; B 20 0 600 700 ;\nEndCharMetrics\n"
    "EndFontMetrics\n";

// Makes a line nine bytes longer: the last character, normally the line end, becomes x, then eight
// y and a new line end follow. "one\n" (4 bytes) becomes "onexyyyyyyyy\n" (13 bytes). An empty
// line has no last character to replace and is left alone, as is one of 1000 bytes or more, which
// bounds the growth inside the caller's buffer.
int32_t Longer(char *line, int32_t) {
    const size_t n = std::strlen(line);
    if (n && n < 1000) std::memset(line + n - 1, 'x', 1), std::strcpy(line + n, "yyyyyyyy\n");
    return 1;
}

// A tmpfs of 320 KB below a private directory, full or read-only, holding
// the existing files of every writing operation; the sources and archives
// live outside it.
class SmallFileSystem : public ::testing::TestWithParam<bool> {
protected:
    // The order matters: mount, write the existing files, then fill the file system or make it
    // read-only, and take the snapshot last. After the fill or the remount the existing files
    // could no longer be made.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root; not run";
        mnt_ = dir_ / "mnt";
        ASSERT_EQ(mkdir(mnt_.c_str(), 0755), 0);
        if (mount("tmpfs", mnt_.c_str(), "tmpfs", 0, "size=320k") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here (" << std::strerror(errno) << "); not run";
        // Set as soon as the mount succeeds, so that TearDown unmounts even when a later assertion
        // ends SetUp early, and does not try to when the test was skipped.
        mounted_ = true;
        rytest::WriteFile(mnt_ + "/t.bin", kOld);
        rytest::WriteFile(mnt_ + "/s.cfg", rytest::Pattern(40000));
        rytest::WriteFile(mnt_ + "/t.txt", "one\ntwo\nthree\n");
        rytest::WriteFile(mnt_ + "/a.ini", "[S]\nk=1\n");
        rytest::WriteFile(mnt_ + "/out.pfm", kOld);
        rytest::WriteFile(mnt_ + "/out.mac", kOld);
        rytest::WriteFile(mnt_ + "/a.txt", kOld);
        rytest::WriteFile(mnt_ + "/printer.out", kOld);
        // 400000 bytes exceed the whole file system of 320 * 1024 = 327680 bytes. The page and the
        // archive member of 300000 bytes would fit an empty one, but not beside the 40000 bytes of
        // s.cfg.
        rytest::WriteFile(dir_ / "big.bin", rytest::Pattern(400000));
        rytest::WriteFile(dir_ / "t.afm", kAfm);
        rytest::WriteFile(dir_ / "page.prn", "\x1b&l1O\f" + rytest::Pattern(300000));
        rytest::WriteFile(dir_ / "z.zip", ziptest::Build({ziptest::Stored("a.txt", rytest::Pattern(300000))}));
        if (GetParam()) {
            ASSERT_EQ(mount("tmpfs", mnt_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=320k"), 0);
        } else {
            // Fill what is left, down to the last byte.
            int fd = open((mnt_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            std::vector<char> block(4096, 'f');
            // Whole blocks go in until a write fails; the loop after it adds single bytes to use
            // up any space too small for a block.
            while (write(fd, block.data(), block.size()) > 0) {
            }
            while (write(fd, block.data(), 1) > 0) {
            }
            close(fd);
        }
        // Taken after the fill, so the filler is guarded too: nine files when full, eight when
        // read-only.
        for (const std::string &name : rytest::ListDir(mnt_)) before_[name] = rytest::ReadFile(mnt_ + "/" + name);
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree even if something in it is still in use. This
        // runs before dir_ is destroyed, so the directory is no longer a mount point when it is
        // removed.
        if (mounted_) umount2(mnt_.c_str(), MNT_DETACH);
    }
    // Every file is what it was; nothing was added.
    void ExpectUnchanged(const char *operation) {
        std::map<std::string, std::string> after;
        for (const std::string &name : rytest::ListDir(mnt_)) after[name] = rytest::ReadFile(mnt_ + "/" + name);
        // The count catches an extra file, such as a temporary one; the loop below looks only at
        // names that were there before.
        EXPECT_EQ(after.size(), before_.size()) << operation << ": a file was left or lost";
        for (const auto &[name, bytes] : before_) {
            ++compared_;
            EXPECT_TRUE(after.count(name) && after[name] == bytes) << operation << ": " << name << " changed";
        }
    }
    rytest::TempDir dir_;
    std::string mnt_;
    bool mounted_ = false;
    std::map<std::string, std::string> before_;
    int compared_ = 0;
};

TEST_P(SmallFileSystem, EveryWritingOperationFailsAndKeepsEveryFile) {
    const std::string m = mnt_ + "/";
    char name[300];
    EXPECT_NE(RyFilCopy((dir_ / "big.bin").c_str(), (m + "t.bin").c_str()), 0u);
    ExpectUnchanged("RyFilCopy");
    EXPECT_NE(RyFilBackup((m + "s.cfg").c_str(), name), 0u);
    ExpectUnchanged("RyFilBackup");
    EXPECT_NE(RyFilModify((m + "t.txt").c_str(), 0, Longer), 0u);
    ExpectUnchanged("RyFilModify");
    // Opening may already fail, and then the unchanged files are the whole check. When it
    // succeeds, the result of the write is not looked at: the failure has to be reported by
    // RyIniClose, with 0.
    if (RyIniHandle *ini = RyIniOpen2((m + "a.ini").c_str(), 7)) {
        RyIniWrite(ini, "S", "k", std::string(5000, 'v').c_str());
        EXPECT_EQ(RyIniClose(ini), 0);
    }
    ExpectUnchanged("RyIniClose");
    EXPECT_NE(RyFonConvert((dir_ / "t.afm").c_str(), (m + "out.pfm").c_str(), nullptr, 0, 1), 0u);
    ExpectUnchanged("RyFonConvert");
    RyJobOptions o = rytest::Options(0, 5);
    o.resourceId = 3;
    RyMacroInfo info;
    std::memset(&info, 0, sizeof info);
    info.device = 1;
    EXPECT_NE(RyMacCreate((dir_ / "page.prn").c_str(), (m + "out.mac").c_str(), &o, &info), 0u);
    ExpectUnchanged("RyMacCreate");
    {
        // The archive is unpacked into the current directory, so the test steps into the mount for
        // this call. The block ends the stay before the files are compared.
        rytest::ScopedDirectory here(mnt_);
        EXPECT_NE(RyZipExplode((dir_ / "z.zip").c_str(), nullptr, nullptr), 0u);
    }
    ExpectUnchanged("RyZipExplode");
    RyJobOptions plain = rytest::Options();
    EXPECT_NE(RyDatSendFile((dir_ / "big.bin").c_str(), (m + "printer.out").c_str(), &plain, 1), 0u);
    if (GetParam()) {
        ExpectUnchanged("RyDatSendFile");
    } else {
        // A file destination is written in place: what it held stays in front.
        EXPECT_EQ(rytest::ReadFile(m + "printer.out").compare(0, kOld.size(), kOld), 0);
    }
    // The comparisons are eight checks of eight files, 64, when read-only, and seven checks of
    // nine files, 63, when full, where the last operation is checked by its prefix instead.
    std::cout << (GetParam() ? "read-only" : "full") << " file system: 8 operations failed, " << compared_
              << " files compared\n";
}

INSTANTIATE_TEST_SUITE_P(FullOrReadOnly, SmallFileSystem, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "ReadOnly" : "Full"; });

// Runs `work` in `n` processes at once; true when every one exited with 0.
template <typename Work>
bool InProcesses(int n, Work work) {
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        pid_t pid = fork();
        // _Exit ends the child without running destructors or exit handlers, so it neither removes
        // the temporary directory it shares with the parent nor prints buffered output twice. The
        // exit status is all that comes back; variables changed by work in the child are lost.
        if (pid == 0) std::_Exit(work(i) ? 0 : 1);
        if (pid < 0) return false;
        children.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        // waitpid stands first and ok last in the chain, so every child is waited for even after
        // an earlier one has failed.
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

TEST(TwoProcesses, CopiesOverOneTargetLeaveOneWholeCopy) {
    rytest::TempDir dir;
    std::vector<std::string> sources;
    for (int i = 0; i < 4; ++i) {
        // Seeds 1 to 4 give each source its own contents, so a target mixed from two of them
        // equals none.
        sources.push_back(rytest::Pattern(300000, static_cast<uint32_t>(i + 1)));
        rytest::WriteFile(dir / ("s" + std::to_string(i)), sources.back());
    }
    rytest::WriteFile(dir / "target", kOld);
    EXPECT_TRUE(InProcesses(4, [&](int i) {
        for (int round = 0; round < 15; ++round)
            if (RyFilCopy((dir / ("s" + std::to_string(i))).c_str(), (dir / "target").c_str()) != 0) return false;
        return true;
    }));
    const std::string target = rytest::ReadFile(dir / "target");
    bool whole = false;
    for (const std::string &s : sources) whole = whole || target == s;
    EXPECT_TRUE(whole) << "the target is no source's whole copy";
    // Four sources and the target.
    EXPECT_EQ(rytest::ListDir(dir.path()).size(), 5u) << "a temporary file was left";
}

TEST(TwoProcesses, IniWritersNeverTearTheFile) {
    rytest::TempDir dir;
    const std::string path = dir / "shared.ini";
    rytest::WriteFile(path, "[S]\nw=start\n");
    EXPECT_TRUE(InProcesses(4, [&](int i) {
        // Each writer has its own letter, 20000 times, so a file put together from two writers
        // cannot match any expected text below.
        const std::string value(20000, static_cast<char>('a' + i));
        for (int round = 0; round < 15; ++round) {
            RyIniHandle *ini = RyIniOpen2(path.c_str(), 7);
            // All three calls must succeed in all 15 rounds; a writer may not be turned away
            // because another has the file in use.
            if (!ini || RyIniWrite(ini, "S", "w", value.c_str()) != 1 || RyIniClose(ini) != 1) return false;
        }
        return true;
    }));
    const std::string text = rytest::ReadFile(path);
    bool whole = false;
    // The file may come back with either kind of line end, but with the same one on both lines.
    for (int i = 0; i < 4; ++i)
        whole = whole || text == "[S]\nw=" + std::string(20000, static_cast<char>('a' + i)) + "\n" ||
                text == "[S]\r\nw=" + std::string(20000, static_cast<char>('a' + i)) + "\r\n";
    EXPECT_TRUE(whole) << "the file is no writer's whole result: " << rytest::Escape(text.substr(0, 60));
    EXPECT_EQ(rytest::ListDir(dir.path()).size(), 1u) << "a temporary file was left";
}

}  // namespace
