// Extraction of archives made by Info-ZIP zip and by the builder: layout
// features, selection, progress, arguments and results.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RyApi.h"
#include "zip_builder.h"
#include "zip_test_util.h"

using namespace ziptest;
using rytest::ReadFile;
using rytest::Shell;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

struct Call {
    std::string path;
    uint32_t size;
    uint32_t percent;
};
std::vector<Call> g_calls;

int32_t Record(const char *path, uint32_t size, uint32_t percent) {
    g_calls.push_back({path, size, percent});
    return 0;
}

RyResult ExplodeIn(const std::string &dir, const std::string &archive, const char *pattern = nullptr,
                   RyZipProgress progress = nullptr) {
    InDir in(dir);
    return RyZipExplode(archive.c_str(), pattern, progress);
}

bool HaveZip() { return Shell("command -v zip >/dev/null 2>&1") == 0; }

// A tree of source files for Info-ZIP zip.
void MakeSources(const TempDir &src) {
    Shell("mkdir -p '" + src.path() + "/docs/sub' '" + src.path() + "/empty'");
    WriteFile(src / "readme.txt", SampleText(5000, 1));
    WriteFile(src / "docs/manual.pcl", SampleText(200000, 2));
    WriteFile(src / "docs/sub/data.bin", RandomBytes(40000, 5));
    WriteFile(src / "zero.txt", "");
}

void ExpectSameTree(const TempDir &src, const TempDir &out) {
    for (const char *name : {"readme.txt", "docs/manual.pcl", "docs/sub/data.bin", "zero.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(rytest::FileExists(out / name));
        EXPECT_TRUE(ReadFile(out / name) == ReadFile(src / name));
    }
    struct stat st;
    EXPECT_EQ(stat((out / "empty").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace

TEST(InfoZip, StoredAndDeflatedArchives) {
    if (!HaveZip()) GTEST_SKIP() << "zip is not installed";
    TempDir src, work;
    MakeSources(src);
    struct Case {
        const char *label;
        std::string command;
    } cases[] = {
        {"deflated", "zip -qr '" + work.path() + "/a.zip' ."},
        {"stored", "zip -qr0 '" + work.path() + "/b.zip' ."},
        // Output to a pipe: every member has a data descriptor.
        {"descriptors", "zip -qr - . | cat > '" + work.path() + "/c.zip'"},
        {"comment", "zip -qr '" + work.path() + "/d.zip' . && echo 'resource pack' | zip -qz '" +
                        work.path() + "/d.zip'"},
    };
    const char *archives[] = {"a.zip", "b.zip", "c.zip", "d.zip"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].label);
        ASSERT_EQ(Shell("cd '" + src.path() + "' && " + cases[i].command), 0);
        TempDir out;
        EXPECT_EQ(ExplodeIn(out.path(), work / archives[i]), RY_OK);
        ExpectSameTree(src, out);
    }
}

TEST(InfoZip, PrependedStubIsFoundThroughTheShift) {
    if (!HaveZip()) GTEST_SKIP() << "zip is not installed";
    TempDir src, work;
    MakeSources(src);
    ASSERT_EQ(Shell("cd '" + src.path() + "' && zip -qr '" + work.path() + "/a.zip' ."), 0);
    // A stub in front without adjusted offsets: the directory is found
    // through the computed shift, and everything extracts.
    WriteFile(work / "sfx.zip", std::string(1234, 'M') + ReadFile(work / "a.zip"));
    TempDir out;
    EXPECT_EQ(ExplodeIn(out.path(), work / "sfx.zip"), RY_OK);
    ExpectSameTree(src, out);
    // zip -A adjusts the offsets for the stub: no shift at all.
    ASSERT_EQ(Shell("cd '" + work.path() + "' && cp sfx.zip adj.zip && zip -qA adj.zip"), 0);
    TempDir out2;
    EXPECT_EQ(ExplodeIn(out2.path(), work / "adj.zip"), RY_OK);
    ExpectSameTree(src, out2);
}

TEST(InfoZip, TimesComeFromTheMembers) {
    if (!HaveZip()) GTEST_SKIP() << "zip is not installed";
    TempDir src, work, out;
    WriteFile(src / "old.txt", "old");
    ASSERT_EQ(Shell("touch -t 199901021304.06 '" + (src / "old.txt") + "'"), 0);
    ASSERT_EQ(Shell("cd '" + src.path() + "' && zip -qX '" + work.path() + "/t.zip' old.txt"), 0);
    EXPECT_EQ(ExplodeIn(out.path(), work / "t.zip"), RY_OK);
    struct stat a, b;
    ASSERT_EQ(stat((src / "old.txt").c_str(), &a), 0);
    ASSERT_EQ(stat((out / "old.txt").c_str(), &b), 0);
    EXPECT_EQ(a.st_mtime, b.st_mtime);
}

TEST(Extract, BuilderLayouts) {
    const std::string big = SampleText(300000, 4);
    std::vector<Member> members = {
        Stored("a.txt", "alpha"),
        Deflated("dir/b.txt", big),
        Stored("empty.txt", ""),
        Directory("only/dir/"),
    };
    Member described = Deflated("dir/c.txt", "described " + big.substr(0, 1000));
    described.descriptor = true;
    members.push_back(described);
    Member storedDescribed = Stored("d.txt", "stored with descriptor");
    storedDescribed.descriptor = true;
    members.push_back(storedDescribed);

    Layout comment;
    comment.comment = std::string(3000, 'c') + "PK\x05\x06 is not here";
    Layout prefix;
    prefix.prefix = "#!/bin/sh\nexit 0\n";
    const Layout *layouts[] = {nullptr, &comment, &prefix};
    for (const Layout *layout : layouts) {
        TempDir work, out;
        WriteFile(work / "x.zip", layout ? Build(members, *layout) : Build(members));
        EXPECT_EQ(ExplodeIn(out.path(), work / "x.zip"), RY_OK);
        for (const Member &m : members) {
            if (m.name.back() == '/') continue;
            SCOPED_TRACE(m.name);
            EXPECT_TRUE(ReadFile(out / m.name) == m.content);
        }
        struct stat st;
        EXPECT_EQ(stat((out / "only/dir").c_str(), &st), 0);
    }
}

TEST(Extract, EmptyArchiveSucceeds) {
    TempDir work, out;
    WriteFile(work / "e.zip", Build({}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "e.zip"), RY_OK);
    EXPECT_TRUE(rytest::ListDir(out.path()).empty());
}

TEST(Extract, ArchivePathGetsZipAppended) {
    TempDir work, out;
    WriteFile(work / "fonts.zip", Build({Stored("f.pfb", "font")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "fonts"), RY_OK);
    EXPECT_EQ(ReadFile(out / "f.pfb"), "font");
    EXPECT_EQ(ExplodeIn(out.path(), work / "missing"), RY_E_NOT_FOUND);
    // A directory named like the archive is passed over for the .zip file.
    Shell("mkdir '" + (work / "fonts") + "'");
    EXPECT_EQ(ExplodeIn(out.path(), work / "fonts"), RY_OK);
    // A path of 258 characters cannot take ".zip" within the limit.
    const std::string longPath = work.path() + "/" + std::string(257 - work.path().size(), 'x');
    EXPECT_EQ(ExplodeIn(out.path(), longPath), RY_E_NOT_FOUND);
}

TEST(Extract, Arguments) {
    const std::string tooLong(261, 'a');
    EXPECT_EQ(RyZipExplode(nullptr, nullptr, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyZipExplode("", nullptr, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyZipExplode(tooLong.c_str(), nullptr, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyZipExplode("a.zip", tooLong.c_str(), nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyZipImplode(nullptr, nullptr, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyZipImplode(tooLong.c_str(), nullptr, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyZipImplode("a.zip", tooLong.c_str(), nullptr), RY_E_ARGUMENT);
    TempDir work;
    EXPECT_EQ(RyZipImplode((work / "new.zip").c_str(), "a.txt", nullptr), RY_E_NOT_SUPPORTED);
    EXPECT_FALSE(rytest::FileExists(work / "new.zip"));
}

TEST(Extract, PatternSelectsWithoutCase) {
    TempDir work, out;
    WriteFile(work / "p.zip", Build({Stored("times.pfb", "1"), Stored("TIMES.PFB", "2"),
                                     Stored("times.afm", "3"), Stored("sub/arial.pfb", "4")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "p.zip", "*.PFB"), RY_OK);
    EXPECT_TRUE(rytest::FileExists(out / "times.pfb"));
    EXPECT_TRUE(rytest::FileExists(out / "TIMES.PFB"));
    EXPECT_TRUE(rytest::FileExists(out / "sub/arial.pfb"));
    EXPECT_FALSE(rytest::FileExists(out / "times.afm"));
    TempDir none;
    EXPECT_EQ(ExplodeIn(none.path(), work / "p.zip", "*.ttf"), RY_OK);
    EXPECT_TRUE(rytest::ListDir(none.path()).empty());
}

TEST(Extract, ProgressSharesOfTheRunningTotal) {
    TempDir work, out;
    WriteFile(work / "two.zip", Build({Stored("a", std::string(300, 'a')), Stored("b", std::string(100, 'b'))}));
    for (int round = 0; round < 2; ++round) {
        g_calls.clear();
        EXPECT_EQ(ExplodeIn(out.path(), work / "two.zip", nullptr, Record), RY_OK);
        ASSERT_EQ(g_calls.size(), 2u);
        EXPECT_EQ(g_calls[0].path, "a");
        EXPECT_EQ(g_calls[0].size, 300u);
        EXPECT_EQ(g_calls[0].percent, 75u);
        EXPECT_EQ(g_calls[1].percent, 25u);
    }
    // Sizes that total 0 report 100, never a division by zero.
    WriteFile(work / "zero.zip", Build({Stored("z1", ""), Stored("z2", "")}));
    g_calls.clear();
    EXPECT_EQ(ExplodeIn(out.path(), work / "zero.zip", nullptr, Record), RY_OK);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].percent, 100u);
    // A data-descriptor member reports its real compressed size.
    Member d = Stored("d", std::string(50, 'd'));
    d.descriptor = true;
    WriteFile(work / "desc.zip", Build({d, Stored("e", std::string(150, 'e'))}));
    g_calls.clear();
    EXPECT_EQ(ExplodeIn(out.path(), work / "desc.zip", nullptr, Record), RY_OK);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].size, 50u);
    EXPECT_EQ(g_calls[0].percent, 25u);
}

TEST(Extract, UnextractableEntriesAreSkipped) {
    Member method9 = Stored("m9.bin", "x");
    method9.method = 9;
    Member encrypted = Stored("secret.txt", "x");
    encrypted.flags = 1;
    Member newer = Stored("v45.txt", "x");
    newer.versionNeeded = 45;
    Member confirm = Stored("vms.txt", "x");
    confirm.versionNeeded = (2 << 8) | 30;  // would ask for a confirmation
    TempDir work;
    WriteFile(work / "s.zip", Build({method9, encrypted, newer, confirm, Stored("ok.txt", "ok")}));
    for (const char *pattern : {static_cast<const char *>(nullptr), "*"}) {
        TempDir out;
        EXPECT_EQ(ExplodeIn(out.path(), work / "s.zip", pattern), RY_OK);
        EXPECT_EQ(rytest::ListDir(out.path()), std::vector<std::string>{"ok.txt"});
    }
}

namespace {
RyResult g_inner = 0;
std::string g_innerArchive;
int32_t Reenter(const char *, uint32_t, uint32_t) {
    g_inner = RyZipExplode(g_innerArchive.c_str(), nullptr, nullptr);
    return 0;
}
}  // namespace

TEST(Extract, ProgressCallbackCannotReenter) {
    TempDir work, out;
    g_innerArchive = work / "r.zip";
    WriteFile(g_innerArchive, Build({Stored("a", "a"), Stored("b", "b")}));
    EXPECT_EQ(ExplodeIn(out.path(), g_innerArchive, nullptr, Reenter), RY_OK);
    EXPECT_EQ(g_inner, RY_E_OTHER);
    EXPECT_EQ(ReadFile(out / "b"), "b");
    // Afterwards a new call runs normally.
    EXPECT_EQ(ExplodeIn(out.path(), g_innerArchive), RY_OK);
}

TEST(Extract, SpannedArchivesAreRefused) {
    TempDir work, out;
    Layout spanned;
    spanned.thisDisk = 2;
    spanned.directoryDisk = 0;
    WriteFile(work / "span.zip", Build({Stored("a", "a")}, spanned));
    EXPECT_EQ(ExplodeIn(out.path(), work / "span.zip"), RY_E_NOT_FOUND);
    Layout single;
    single.thisDisk = 1;
    single.directoryDisk = 1;
    WriteFile(work / "one.zip", Build({Stored("a", "a")}, single));
    EXPECT_EQ(ExplodeIn(out.path(), work / "one.zip"), RY_OK);
}

TEST(Extract, DirectoriesMatchWithoutCase) {
    TempDir work, out;
    ASSERT_TRUE(std::filesystem::create_directory(out / "Fonts"));
    WriteFile(work / "c.zip", Build({Stored("FONTS/a.pfb", "a"), Stored("fonts/b.pfb", "b")}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "c.zip"), RY_OK);
    EXPECT_EQ(rytest::ListDir(out.path()), std::vector<std::string>{"Fonts"});
    EXPECT_EQ(rytest::ListDir(out / "Fonts"), (std::vector<std::string>{"a.pfb", "b.pfb"}));
}

// Member names become UTF-8 file names: flagged names as they are, names of
// DOS-family archivers read as code page 437; selection and progress see
// the converted names.
TEST(Names, Cp437AndUtf8NamesBecomeUtf8Files) {
    TempDir work, out;
    Member cp437 = Stored("filename_with_\x91o\x86.txt", "cp437");     // host 0 (DOS)
    Member nested = Stored("r\x82sum\x82/caf\x82.txt", "nested");
    Member flagged = Stored("na\xc3\xafve \xe2\x82\xac.txt", "utf8");
    flagged.flags = 0x800;
    Member ntfs = Stored("\x9b.txt", "ntfs");
    ntfs.versionMadeBy = 0x0B14;
    WriteFile(work / "n.zip", Build({cp437, nested, flagged, ntfs}));
    g_calls.clear();
    EXPECT_EQ(ExplodeIn(out.path(), work / "n.zip", nullptr, Record), RY_OK);
    EXPECT_EQ(ReadFile(out / "filename_with_\u00e6o\u00e5.txt"), "cp437");
    EXPECT_EQ(ReadFile(out / "r\u00e9sum\u00e9/caf\u00e9.txt"), "nested");
    EXPECT_EQ(ReadFile(out / "na\u00efve \u20ac.txt"), "utf8");
    EXPECT_EQ(ReadFile(out / "\u00a2.txt"), "ntfs");
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0].path, "filename_with_\u00e6o\u00e5.txt");
    EXPECT_EQ(g_calls[1].path, "r\u00e9sum\u00e9/caf\u00e9.txt");

    TempDir selected;
    g_calls.clear();
    EXPECT_EQ(ExplodeIn(selected.path(), work / "n.zip", "*_with_?o\u00e5*", Record), RY_OK);
    EXPECT_EQ(rytest::ListDir(selected.path()), std::vector<std::string>{"filename_with_\u00e6o\u00e5.txt"});
    ASSERT_EQ(g_calls.size(), 1u);
}

TEST(Names, InvalidUtf8IsRefusedAndTheRestExtracted) {
    TempDir work, out;
    Member bad = Stored("bad\xc3.txt", "bad");
    bad.flags = 0x800;
    Member overlong = Stored("\xc0\xaf" "etc", "overlong");
    overlong.flags = 0x800;
    WriteFile(work / "bad.zip", Build({bad, Stored("good.txt", "good"), overlong}));
    EXPECT_EQ(ExplodeIn(out.path(), work / "bad.zip"), 31u);
    EXPECT_EQ(rytest::ListDir(out.path()), std::vector<std::string>{"good.txt"});
}

// Archives of other tools: Info-ZIP zip on a UTF-8 system writes the
// name's bytes without the flag (made on Unix), bsdtar sets the flag; both
// extract under the name the file had, as Info-ZIP unzip gives it.
TEST(Names, ArchivesOfOtherToolsKeepTheirNames) {
    const std::string name = "filename_with_\u00e6o\u00e5.txt";
    struct Tool {
        const char *program, *command;
    } tools[] = {
        {"zip", "zip -q '%s' 'filename_with_\u00e6o\u00e5.txt'"},
        {"bsdtar", "bsdtar --format zip -cf '%s' 'filename_with_\u00e6o\u00e5.txt'"},
    };
    for (const Tool &t : tools) {
        if (Shell(std::string("command -v ") + t.program + " >/dev/null 2>&1") != 0) continue;
        TempDir src, work, out, peer;
        WriteFile(src / name, t.program);
        char command[512];
        std::snprintf(command, sizeof command, t.command, (work / "t.zip").c_str());
        ASSERT_EQ(Shell("cd '" + src.path() + "' && LC_ALL=C.UTF-8 " + command), 0) << t.program;
        EXPECT_EQ(ExplodeIn(out.path(), work / "t.zip"), RY_OK) << t.program;
        EXPECT_EQ(rytest::ListDir(out.path()), std::vector<std::string>{name}) << t.program;
        if (Shell("command -v unzip >/dev/null 2>&1") == 0) {
            Shell("cd '" + peer.path() + "' && LC_ALL=C.UTF-8 unzip -q '" + (work / "t.zip") + "'");
            EXPECT_EQ(rytest::ListDir(out.path()), rytest::ListDir(peer.path())) << t.program;
        }
    }
}
