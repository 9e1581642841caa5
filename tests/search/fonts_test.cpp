// RyFonFind and RyFonFind2 over a generated tree: what is listed, in which
// order, with which fields; the filters, the limit, recursion, the glue
// phase, the TFM rule of scalable fonts and the progress callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "search_fixtures.h"

namespace {

using searchtest::Found;
using searchtest::FontTree;
using searchtest::List;

// The path below `root`, written with "/" whatever the host's separator.
std::string Name(const Found &f, const std::string &root) {
    std::string name = f.path.substr(root.size() + 1);
#ifdef _WIN32
    std::replace(name.begin(), name.end(), '\\', '/');
#endif
    return name;
}

std::vector<std::string> Names(const std::vector<Found> &entries, const std::string &root) {
    std::vector<std::string> names;
    for (const Found &f : entries) names.push_back(Name(f, root));
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// What the recursive search of the tree accepts, in order of acceptance.
const std::vector<std::string> kAcceptedRecursive = {
    "ABC0000S.TFM", "ABC1234X.SFP", "a_bitmap.sfp", "c_res.sfp", "cour.ttf",   "d_other.sfp",
    "e_unb.sfp",    "face.pfm",     "glue/SCALE1.SFP", "glue/Z.TFM", "sub/deeper/g_deep.pfm", "sub/f_inner.sfp",
};

TEST(FontSearch, EntriesAreTheFilesIdentifiedInReverseOrder) {
    FontTree tree;
    uint16_t count = 0;
    List list(RyFonFind(tree.root.c_str(), &count, 26, 5, 0, 1));
    const std::vector<Found> entries = list.Entries();
    ASSERT_EQ(count, entries.size());
    std::vector<std::string> expected(kAcceptedRecursive.rbegin(), kAcceptedRecursive.rend());
    EXPECT_EQ(Names(entries, tree.root), expected);

    for (const Found &f : entries) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(f.type, 1u);
        EXPECT_EQ(f.nameOffset, 0);
        ASSERT_TRUE(f.hasInfo);
        EXPECT_EQ(f.size, f.font.fileSize);
        EXPECT_EQ(f.size, rytest::ReadFile(f.path).size());
        // The record is what identification gives, apart from what the search
        // adds to scalable PCL fonts.
        RyFontInfo reference;
        ASSERT_EQ(RyFonQueryInfo(f.path.c_str(), &reference, 0, 1), RY_OK);
        if (reference.kind == 17 || reference.kind == 18 || reference.kind == 20) {
            std::memcpy(reference.companionPath1, f.font.companionPath1, sizeof reference.companionPath1);
            std::memcpy(reference.companionPath2, f.font.companionPath2, sizeof reference.companionPath2);
            std::memcpy(reference.symbolSet, f.font.symbolSet, sizeof reference.symbolSet);
            reference.printerMemory = f.font.printerMemory;
        }
        EXPECT_EQ(std::memcmp(&reference, &f.font, sizeof reference), 0);
    }

    // Kinds and a few descriptions, as identification names them.
    std::map<std::string, Found> byName;
    for (const Found &f : entries) byName[Name(f, tree.root)] = f;
    EXPECT_EQ(byName["a_bitmap.sfp"].font.kind, 9u);
    EXPECT_EQ(byName["c_res.sfp"].font.kind, 8u);
    EXPECT_EQ(byName["d_other.sfp"].font.kind, 11u);
    EXPECT_EQ(byName["ABC1234X.SFP"].font.kind, 17u);
    EXPECT_EQ(byName["e_unb.sfp"].font.kind, 18u);
    EXPECT_EQ(byName["ABC0000S.TFM"].font.kind, 22u);
    EXPECT_EQ(byName["face.pfm"].font.kind, 25u);
    EXPECT_STREQ(byName["face.pfm"].font.description, "FaceOne");
    EXPECT_EQ(byName["cour.ttf"].font.kind, 21u);
    EXPECT_EQ(byName["cour.ttf"].font.category, 5u);
    EXPECT_STREQ(byName["cour.ttf"].font.description, "cour");
    // Two files with one description: the first one found stays.
    EXPECT_EQ(byName.count("b_dup.sfp"), 0u);
    EXPECT_STREQ(byName["a_bitmap.sfp"].font.description, "Alpha     [12.0 Pt.] (Roman-8)");
}

TEST(FontSearch, ScalableFontsTakeTheirTfmFile) {
    FontTree tree;
    uint16_t count = 0;
    List list(RyFonFind(tree.root.c_str(), &count, 26, 5, 0, 1));
    std::map<std::string, Found> byName;
    for (const Found &f : list.Entries()) byName[Name(f, tree.root)] = f;

    // Beside the font: the name's first three characters and 0000S.TFM.
    const Found &abc = byName["ABC1234X.SFP"];
    EXPECT_EQ(std::string(abc.font.companionPath1), tree.Path("ABC0000S.TFM"));
    EXPECT_EQ(std::string(abc.font.companionPath2), tree.Path("ABC0000S.TFM"));
    EXPECT_STREQ(abc.font.symbolSet, "8U");  // the descriptor's own
    // Found through the glue file first: its TFM file, symbol set and memory.
    const Found &zeta = byName["glue/SCALE1.SFP"];
    EXPECT_EQ(std::string(zeta.font.companionPath1), tree.Path("glue/Z.TFM"));
    EXPECT_EQ(std::string(zeta.font.companionPath2), tree.Path("glue/Z.TFM"));
    EXPECT_STREQ(zeta.font.symbolSet, "19U");
    EXPECT_EQ(zeta.font.printerMemory, 900u);
    // No TFM file: listed in mode 0 without companions.
    EXPECT_STREQ(byName["e_unb.sfp"].font.companionPath1, "");

    // Modes 2 and 4 skip a scalable font without its TFM file; the TFM name
    // is found in any letter case.
    for (int32_t mode : {2, 4}) {
        uint16_t n = 0;
        List strict(RyFonFind(tree.root.c_str(), &n, 26, 5, mode, 1));
        std::vector<std::string> names = Names(strict.Entries(), tree.root);
        EXPECT_EQ(std::count(names.begin(), names.end(), "e_unb.sfp"), 0) << mode;
        EXPECT_EQ(std::count(names.begin(), names.end(), "ABC1234X.SFP"), 1) << mode;
        EXPECT_EQ(std::count(names.begin(), names.end(), "glue/SCALE1.SFP"), 1) << mode;
        EXPECT_EQ(n, kAcceptedRecursive.size() - 1) << mode;
    }
    ASSERT_EQ(std::rename(tree.Path("ABC0000S.TFM").c_str(), tree.Path("abc0000s.tfm").c_str()), 0);
    uint16_t n = 0;
    List lower(RyFonFind(tree.root.c_str(), &n, 17, 5, 2, 0));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(lower.Entries()[0].font.companionPath1), tree.Path("ABC0000S.TFM"));

    ASSERT_EQ(std::remove(tree.Path("abc0000s.tfm").c_str()), 0);
    n = 0;
    List none(RyFonFind(tree.root.c_str(), &n, 17, 5, 2, 0));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(none.head(), nullptr);
    n = 0;
    List listed(RyFonFind(tree.root.c_str(), &n, 17, 5, 0, 0));
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(listed.Entries()[0].font.companionPath1, "");
}

TEST(FontSearch, TypeAndCategoryFilters) {
    FontTree tree;
    struct Case {
        int32_t type, category;
        std::vector<std::string> names;
    } cases[] = {
        {26, 5, kAcceptedRecursive},
        {10, 5, {"ABC1234X.SFP", "a_bitmap.sfp", "c_res.sfp", "d_other.sfp", "e_unb.sfp", "glue/SCALE1.SFP",
                 "sub/f_inner.sfp"}},
        {12, 5, {"ABC1234X.SFP", "d_other.sfp", "glue/SCALE1.SFP"}},
        {14, 5, {"ABC1234X.SFP", "a_bitmap.sfp", "glue/SCALE1.SFP", "sub/f_inner.sfp"}},
        {16, 5, {"ABC1234X.SFP", "a_bitmap.sfp", "c_res.sfp", "e_unb.sfp", "glue/SCALE1.SFP", "sub/f_inner.sfp"}},
        {9, 5, {"a_bitmap.sfp", "sub/f_inner.sfp"}},
        {17, 5, {"ABC1234X.SFP", "glue/SCALE1.SFP"}},
        {22, 5, {"ABC0000S.TFM", "glue/Z.TFM"}},
        {25, 5, {"face.pfm", "sub/deeper/g_deep.pfm"}},
        {21, 5, {"cour.ttf"}},
        {2, 5, {}},
        {26, 2, {"ABC0000S.TFM", "face.pfm", "glue/Z.TFM", "sub/deeper/g_deep.pfm"}},
        {26, 3, {"ABC1234X.SFP", "a_bitmap.sfp", "c_res.sfp", "d_other.sfp", "e_unb.sfp", "glue/SCALE1.SFP",
                 "sub/f_inner.sfp"}},
        {26, 4, {}},
        {21, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.category));
        uint16_t count = 0;
        List list(RyFonFind(tree.root.c_str(), &count, c.type, c.category, 0, 1));
        const std::vector<Found> entries = list.Entries();
        EXPECT_EQ(count, entries.size());
        EXPECT_EQ(Sorted(Names(entries, tree.root)), Sorted(c.names));
    }

    // The glue file is read only for filters that take scalable PCL fonts:
    // with filter 9 the glue's symbol set never reaches SCALE1.SFP (a kind
    // 17 font, so not listed either); with 17 it does.
    uint16_t count = 0;
    List scalable(RyFonFind((tree.root + "/glue").c_str(), &count, 17, 5, 0, 0));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(scalable.Entries()[0].font.symbolSet, "19U");
    tree.Write("glue/GLUE.TXT", "[Cartridge]\n{ " + tree.Path("a_bitmap.sfp") + " c }\n");
    count = 0;
    List cartridge(RyFonFind((tree.root + "/glue").c_str(), &count, 10, 5, 0, 0));
    EXPECT_EQ(Names(cartridge.Entries(), tree.root),
              (std::vector<std::string>{"glue/SCALE1.SFP", "a_bitmap.sfp"}));
    count = 0;
    List bitmapOnly(RyFonFind((tree.root + "/glue").c_str(), &count, 9, 5, 0, 0));
    EXPECT_EQ(count, 0);  // filter 9 reads no glue file
}

// The glue file is found in any letter case, as a path to GLUE.TXT would
// find it: the name as spelled first, else the first variant in byte order.
TEST(FontSearch, GlueFileInAnyLetterCase) {
    struct Case {
        std::vector<std::string> glueNames;  // each names the font of its index
        std::string listed;
    };
    const Case cases[] = {
        {{"glue.txt"}, "one.sfp"},
        {{"glue.TXT", "Glue.txt"}, "two.sfp"},  // "Glue.txt" is first in byte order
        {{"Glue.txt", "GLUE.TXT"}, "two.sfp"},  // the name as spelled
        {{"GLUE.TXT.bak"}, ""},
    };
    const char *const fonts[] = {"one.sfp", "two.sfp"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glueNames[0]);
        rytest::TempDir dir;
        const std::string root = dir / "glue";
        searchtest::MakeDir(root);
        searchtest::MakeDir(root + "/store");
        rytest::WriteFile(root + "/store/one.sfp", searchtest::Pcl(0, "One"));
        rytest::WriteFile(root + "/store/two.sfp", searchtest::Pcl(0, "Two"));
        for (size_t i = 0; i < c.glueNames.size(); ++i)
            rytest::WriteFile(root + "/" + c.glueNames[i], "[Cartridge]\n{ " + root + "/store/" + fonts[i] + " x }\n");
        uint16_t count = 0;
        List list(RyFonFind(root.c_str(), &count, 26, 5, 0, 0));
        const std::vector<std::string> expected =
            c.listed.empty() ? std::vector<std::string>{} : std::vector<std::string>{root + "/store/" + c.listed};
        EXPECT_EQ(list.Paths(), expected);
    }
}

TEST(FontSearch, RecursionAndTheLimit) {
    FontTree tree;
    uint16_t count = 0;
    List flat(RyFonFind(tree.root.c_str(), &count, 26, 5, 0, 0));
    EXPECT_EQ(count, 8);
    std::vector<std::string> expected(kAcceptedRecursive.begin(), kAcceptedRecursive.begin() + 8);
    EXPECT_EQ(Sorted(Names(flat.Entries(), tree.root)), Sorted(expected));

    // A count on entry is the limit: the first ones accepted, newest first.
    count = 3;
    List three(RyFonFind(tree.root.c_str(), &count, 26, 5, 0, 1));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Names(three.Entries(), tree.root),
              (std::vector<std::string>{"a_bitmap.sfp", "ABC1234X.SFP", "ABC0000S.TFM"}));
    for (uint16_t limit : {1, 9, 11, 12, 13, 40000}) {
        count = limit;
        List limited(RyFonFind(tree.root.c_str(), &count, 26, 5, 0, 1));
        const size_t want = std::min<size_t>(limit, kAcceptedRecursive.size());
        EXPECT_EQ(count, want) << limit;
        EXPECT_EQ(limited.Entries().size(), want) << limit;
        const std::vector<std::string> names = Names(limited.Entries(), tree.root);
        EXPECT_EQ(names.back(), "ABC0000S.TFM") << limit;
    }
    // The limit reached in the glue phase: the directory phase does not run.
    count = 1;
    List glueOnly(RyFonFind((tree.root + "/glue").c_str(), &count, 26, 5, 0, 0));
    EXPECT_EQ(Names(glueOnly.Entries(), tree.root), (std::vector<std::string>{"glue/SCALE1.SFP"}));
    EXPECT_STREQ(glueOnly.Entries()[0].font.symbolSet, "19U");
}

struct ProgressCall {
    bool hasInfo;
    std::string description;
    uint32_t percent;
};
std::vector<ProgressCall> g_calls;

int32_t RecordProgress(RyFontInfo *info, uint32_t percent) {
    g_calls.push_back({info != nullptr, info ? std::string(info->description) : std::string(), percent});
    return 0;
}

TEST(FontSearch, ProgressRisesToOneHundred) {
    FontTree tree;
    g_calls.clear();
    uint16_t count = 0;
    List list(RyFonFind2(tree.root.c_str(), &count, 26, 5, 0, 1, RecordProgress));
    const std::vector<Found> entries = list.Entries();
    ASSERT_EQ(count, kAcceptedRecursive.size());

    // 16 files below the root: one call per file with none, its percentage
    // the files seen so far of all of them.
    std::vector<uint32_t> filePercents;
    std::vector<std::string> described;
    uint32_t last = 0;
    for (const ProgressCall &c : g_calls) {
        if (c.hasInfo) {
            EXPECT_EQ(c.percent, last) << c.description;  // the percentage of the file being checked
            described.push_back(c.description);
        } else {
            filePercents.push_back(c.percent);
            last = c.percent;
        }
    }
    ASSERT_EQ(filePercents.size(), 16u);
    for (size_t i = 0; i < filePercents.size(); ++i) EXPECT_EQ(filePercents[i], (i + 1) * 100 / 16) << i;
    EXPECT_EQ(filePercents.back(), 100u);
    // One call with the record for every font accepted, in order of acceptance.
    std::vector<std::string> accepted;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) accepted.push_back(it->font.description);
    EXPECT_EQ(described, accepted);

    // Without a callback it is RyFonFind.
    count = 0;
    List plain(RyFonFind2(tree.root.c_str(), &count, 26, 5, 0, 1, nullptr));
    EXPECT_EQ(plain.Paths(), list.Paths());
}

// Files added while the search runs: the percentage stays at most 100.
std::string g_growDirectory;
uint32_t g_highest = 0;
int32_t GrowTree(RyFontInfo *, uint32_t percent) {
    if (!g_growDirectory.empty()) {
        for (int i = 0; i < 4; ++i)
            rytest::WriteFile(g_growDirectory + "/late" + std::to_string(i) + ".txt", "late");
        g_growDirectory.clear();
    }
    g_highest = std::max(g_highest, percent);
    return 0;
}

TEST(FontSearch, ProgressOfAGrowingTreeStopsAtOneHundred) {
    FontTree tree;
    g_growDirectory = tree.Path("sub");
    g_highest = 0;
    uint16_t count = 0;
    List list(RyFonFind2(tree.root.c_str(), &count, 26, 5, 0, 1, GrowTree));
    EXPECT_EQ(count, kAcceptedRecursive.size());
    EXPECT_EQ(g_highest, 100u);
}

TEST(FontSearch, RefusedArgumentsLeaveTheCount) {
    FontTree tree;
    const std::string tooLong(261, 'd');
    const std::string longest = "/" + std::string(259, 'd');  // 260: accepted, finds nothing
    const std::string missing = tree.dir / "missing";
    struct Case {
        const char *directory;
        int32_t type, category;
        bool refused;
    } cases[] = {
        {nullptr, 26, 5, true},       {tooLong.c_str(), 26, 5, true}, {tree.root.c_str(), 0, 5, true},
        {tree.root.c_str(), 27, 5, true}, {tree.root.c_str(), 26, 0, true}, {tree.root.c_str(), 26, 6, true},
        {tree.root.c_str(), -1, 5, true}, {longest.c_str(), 26, 5, false},
        {missing.c_str(), 26, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.category));
        uint16_t count = 7;
        EXPECT_EQ(RyFonFind(c.directory, &count, c.type, c.category, 0, 1), nullptr);
        EXPECT_EQ(count, c.refused ? 7 : 0);
        count = 7;
        EXPECT_EQ(RyFonFind2(c.directory, &count, c.type, c.category, 0, 1, RecordProgress), nullptr);
        EXPECT_EQ(count, c.refused ? 7 : 0);
    }
    // The count pointer is required.
    EXPECT_EQ(RyFonFind(tree.root.c_str(), nullptr, 26, 5, 0, 1), nullptr);
    EXPECT_EQ(RyFonFind2(tree.root.c_str(), nullptr, 26, 5, 0, 1, RecordProgress), nullptr);
    EXPECT_EQ(RyMacFind(tree.root.c_str(), nullptr, 5, 0, 1), nullptr);
    EXPECT_EQ(RyDemFind(tree.root.c_str(), nullptr, 0, 1), nullptr);
    RyFonFindFree(nullptr);

    // A directory given with its separator, or in another letter case.
    uint16_t count = 0;
    List slash(RyFonFind((tree.root + "/").c_str(), &count, 26, 5, 0, 0));
    EXPECT_EQ(count, 8);
    EXPECT_EQ(slash.Entries()[0].path.find("//"), std::string::npos);
    count = 0;
    std::string upper = tree.root;
    upper.replace(upper.size() - 5, 5, "FONTS");
    List cased(RyFonFind((upper + "\\SUB").c_str(), &count, 26, 5, 0, 0));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(cased.Entries()[0].path, upper + "\\SUB" + searchtest::Host("/f_inner.sfp"));
}

}  // namespace
