// RyDemFind and RyMacFind: entries, name offsets, sizes, exclusions,
// recursion, the limit; macros as RyMacValidate reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "search_fixtures.h"

namespace {

using searchtest::Found;
using searchtest::FontTree;
using searchtest::List;

TEST(DemoSearch, EveryFileNotOfAnExcludedExtension) {
    FontTree tree;
    tree.Write("setup.ini", "[x]\n");
    tree.Write("driver.DLL", "x");
    tree.Write("page.demo", "a demonstration page");
    tree.Write("README", "no extension");
    uint16_t count = 0;
    List list(RyDemFind(tree.root.c_str(), &count, 12345, 0));
    const std::vector<Found> entries = list.Entries();
    ASSERT_EQ(count, entries.size());
    std::vector<std::string> names;
    for (const Found &f : entries) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(f.type, 2u);
        EXPECT_FALSE(f.hasInfo);
        EXPECT_EQ(f.nameOffset, tree.root.size() + 1);
        EXPECT_EQ(f.path.substr(0, f.nameOffset), tree.root + searchtest::Host("/"));
        EXPECT_EQ(f.size, rytest::ReadFile(f.path).size());
        names.push_back(f.path.substr(f.nameOffset));
    }
    // Newest first; a font file and a text file alike.
    const std::vector<std::string> expected = {"page.demo", "notes.txt", "face.pfm", "e_unb.sfp", "d_other.sfp",
                                               "cour.ttf", "c_res.sfp", "b_dup.sfp", "a_bitmap.sfp", "README",
                                               "ABC1234X.SFP", "ABC0000S.TFM"};
    EXPECT_EQ(names, expected);

    // Recursion adds the subdirectories' files, each with its own offset.
    count = 0;
    List deep(RyDemFind(tree.root.c_str(), &count, 0, 1));
    std::map<std::string, Found> byPath;
    for (const Found &f : deep.Entries()) byPath[f.path] = f;
    EXPECT_EQ(count, expected.size() + 5);
    ASSERT_EQ(byPath.count(tree.Path("sub/deeper/g_deep.pfm")), 1u);
    EXPECT_EQ(byPath[tree.Path("sub/deeper/g_deep.pfm")].nameOffset, tree.Path("sub/deeper/").size());
    EXPECT_EQ(byPath.count(tree.Path("glue/GLUE.TXT")), 1u);

    count = 2;
    List two(RyDemFind(tree.root.c_str(), &count, 0, 1));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two.Paths(), (std::vector<std::string>{tree.Path("ABC1234X.SFP"), tree.Path("ABC0000S.TFM")}));

    uint16_t untouched = 9;
    EXPECT_EQ(RyDemFind(nullptr, &untouched, 0, 1), nullptr);
    EXPECT_EQ(untouched, 9);
    EXPECT_EQ(RyDemFind(std::string(261, 'x').c_str(), &untouched, 0, 1), nullptr);
    EXPECT_EQ(untouched, 9);
    rytest::TempDir empty;
    EXPECT_EQ(RyDemFind(empty.path().c_str(), &untouched, 0, 1), nullptr);
    EXPECT_EQ(untouched, 0);
}

// Macro files of each language, in a tree.
struct MacroTree {
    rytest::TempDir dir;
    std::string root;
    MacroTree() : root(dir / "macros") {
        searchtest::MakeDir(root);
        searchtest::MakeDir(root + "/sub");
        Write("pcl.mac", "\x1b&f7y0X\x1b*p100x100YHello\x1b&f1X");
        Write("sub/inner.mac", "\x1b&f9y0Xinner page\x1b&f1X");
        Write("ppds.mac", "\x1b[l some PPDS macro bytes");
        Write("overlay.ps", "%!PS-Adobe-3.0\n%%Orvanta Overlay: LOGO\n/Helvetica findfont\nshowpage\n");
        Write("plain.txt", "just text\n");
        Write("macro.ini", "\x1b&f8y0X\x1b&f1X");  // an excluded extension
    }
    void Write(const std::string &name, const std::string &bytes) const { rytest::WriteFile(root + "/" + name, bytes); }
};

// RyMacValidate must work for these tests to mean anything.
bool ValidationAvailable(const MacroTree &tree) {
    RyJobOptions options{};
    options.language = 5;
    RyMacroInfo info{};
    return RyMacValidate((tree.root + "/pcl.mac").c_str(), &options, &info) != RY_E_NOT_SUPPORTED;
}

TEST(MacroSearch, FilesThatValidateInTheLanguage) {
    MacroTree tree;
    if (!ValidationAvailable(tree)) GTEST_SKIP() << "RyMacValidate is not built yet (it returns 32 for a good macro)";

    uint16_t count = 0;
    List pcl(RyMacFind(tree.root.c_str(), &count, 5, 0, 1));
    const std::vector<Found> entries = pcl.Entries();
    ASSERT_EQ(count, 2);
    ASSERT_EQ(entries.size(), 2u);
    // Newest first: pcl.mac, then sub/inner.mac.
    EXPECT_EQ(entries[0].path, tree.root + searchtest::Host("/sub/inner.mac"));
    EXPECT_EQ(entries[1].path, tree.root + searchtest::Host("/pcl.mac"));
    EXPECT_EQ(entries[0].nameOffset, (tree.root + "/sub/").size());
    EXPECT_EQ(entries[1].nameOffset, (tree.root + "/").size());
    for (const Found &f : entries) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(f.type, 3u);
        ASSERT_TRUE(f.hasInfo);
        EXPECT_EQ(f.size, rytest::ReadFile(f.path).size());
        // Its own filter mask (0) and the overlay-name rule were asked for;
        // validation adds 0x02 to 0x08.
        EXPECT_EQ(f.macro.flags & 0x1au, 0x1au);
        EXPECT_EQ(f.macro.filterMask, 0u);
    }
    EXPECT_EQ(entries[0].macro.foundId, 9);
    EXPECT_EQ(entries[1].macro.foundId, 7);

    count = 0;
    List flat(RyMacFind(tree.root.c_str(), &count, 5, 0, 0));
    EXPECT_EQ(flat.Paths(), (std::vector<std::string>{tree.root + searchtest::Host("/pcl.mac")}));

    count = 0;
    List ps(RyMacFind(tree.root.c_str(), &count, 3, 0, 1));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ps.Entries()[0].path, tree.root + searchtest::Host("/overlay.ps"));
    EXPECT_STREQ(ps.Entries()[0].macro.name, "LOGO");

    count = 0;
    List ppds(RyMacFind(tree.root.c_str(), &count, 2, 0, 1));
    EXPECT_EQ(ppds.Paths(), (std::vector<std::string>{tree.root + searchtest::Host("/ppds.mac")}));

    // Languages without a macro form find nothing; others are refused.
    for (int32_t language : {1, 4}) {
        count = 3;
        EXPECT_EQ(RyMacFind(tree.root.c_str(), &count, language, 0, 1), nullptr);
        EXPECT_EQ(count, 0) << language;
    }
    for (int32_t language : {0, 6, -5}) {
        count = 3;
        EXPECT_EQ(RyMacFind(tree.root.c_str(), &count, language, 0, 1), nullptr);
        EXPECT_EQ(count, 3) << language;
    }
    count = 1;
    List one(RyMacFind(tree.root.c_str(), &count, 5, 0, 1));
    EXPECT_EQ(one.Paths(), (std::vector<std::string>{tree.root + searchtest::Host("/pcl.mac")}));
}

}  // namespace
