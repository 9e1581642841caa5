// The installed fonts under /usr/share/fonts (fonts-urw-base35 and
// fonts-dejavu-core, scripts/packages/search.txt): found and described.  The
// Type 1 programs' names are checked against fontconfig's reading of the
// same files.  Copies of them with companions in other letter cases are
// described by the search as by identification alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "search_fixtures.h"

namespace {

using searchtest::Found;
using searchtest::List;

const char kFonts[] = "/usr/share/fonts";
const char kType1[] = "/usr/share/fonts/X11/Type1";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu";
const char kAfm[] = "/usr/share/fonts/type1/urw-base35";

#ifndef _WIN32
bool IsDirectory(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The PostScript name that fc-scan reads from a font file.
std::string FcPostScriptName(const std::string &path) {
    const std::string command = "fc-scan --format '%{postscriptname}' '" + path + "' 2>/dev/null";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::string();
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}
#endif

TEST(RealFonts, InstalledFontsFoundAndDescribed) {
    RYTEST_NEEDS_POSIX_HOST("fc-scan run through a pipe");
#ifndef _WIN32
    ASSERT_TRUE(IsDirectory(kType1) && IsDirectory(kDejaVu))
        << "install fonts-urw-base35 and fonts-dejavu-core (scripts/packages/search.txt)";
    uint16_t count = 0;
    List list(RyFonFind(kFonts, &count, 26, 5, 0, 1));
    const std::vector<Found> entries = list.Entries();
    ASSERT_EQ(count, entries.size());

    std::set<std::string> descriptions;
    std::map<std::string, Found> byPath;
    for (const Found &f : entries) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(f.path.compare(0, std::strlen(kFonts) + 1, std::string(kFonts) + "/"), 0);
        EXPECT_TRUE(descriptions.insert(f.font.description).second) << "listed twice";
        EXPECT_EQ(f.size, f.font.fileSize);
        RyFontInfo reference;
        ASSERT_EQ(RyFonQueryInfo(f.path.c_str(), &reference, 0, 1), RY_OK);
        EXPECT_EQ(std::memcmp(&reference, &f.font, sizeof reference), 0);
        byPath[f.path] = f;
    }

    // Every Type 1 program, named as fontconfig names it.
    size_t type1 = 0;
    for (const std::string &name : rytest::ListDir(kType1)) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pfb") != 0) continue;
        const std::string path = std::string(kType1) + "/" + name;
        SCOPED_TRACE(path);
        ASSERT_EQ(byPath.count(path), 1u);
        const Found &f = byPath[path];
        EXPECT_EQ(f.font.kind, 2u);
        EXPECT_EQ(f.font.category, 3u);
        EXPECT_EQ(std::string(f.font.description), FcPostScriptName(path));
        ++type1;
    }
    EXPECT_GE(type1, 35u);

    // TrueType fonts are described by their base name (15 characters), so
    // DejaVuSansCondensed and DejaVuSansCondensed-Bold share one entry.
    std::set<std::string> baseNames;
    size_t trueType = 0;
    for (const Found &f : entries) {
        if (f.font.kind != 21) continue;
        ++trueType;
        EXPECT_EQ(f.font.category, 5u);
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        EXPECT_EQ(std::string(f.font.description), name.substr(0, std::min<size_t>(name.find('.'), 15)));
    }
    for (const std::string &name : rytest::ListDir(kDejaVu))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ttf") == 0)
            baseNames.insert(name.substr(0, std::min<size_t>(name.find('.'), 15)));
    EXPECT_GE(trueType, baseNames.size());
    for (const std::string &base : baseNames) EXPECT_EQ(descriptions.count(base), 1u) << base;
#endif
}

// The search (without progress it resolves the companions' other letter
// cases from its directory listings; with progress it does not) describes
// each file exactly as identification alone does.
TEST(RealFonts, CompanionsInOtherLetterCases) {
    RYTEST_NEEDS_POSIX_HOST("names that differ only in letter case");
#ifndef _WIN32
    ASSERT_TRUE(IsDirectory(kType1) && IsDirectory(kAfm))
        << "install fonts-urw-base35 (scripts/packages/search.txt)";
    rytest::TempDir dir;
    const std::string root = dir / "case";
    searchtest::MakeDir(root);
    const std::pair<std::string, std::string> copies[] = {
        {std::string(kType1) + "/C059-Roman.pfb", "c059-roman.PFB"},
        {std::string(kAfm) + "/C059-Roman.afm", "C059-ROMAN.afm"},
        {std::string(kType1) + "/C059-Bold.pfb", "C059-Bold.pfb"},
        {std::string(kAfm) + "/C059-Bold.afm", "c059-bold.AFM"},
        {std::string(kAfm) + "/C059-Bold.afm", "C059-BOLD.afm"},  // first of the two in byte order
        {std::string(kAfm) + "/P052-Roman.afm", "p052-roman.afm"},  // no program in any case
        {std::string(kType1) + "/P052-Bold.pfb", "P052-BOLD.PFB"},  // no metrics in any case
        {std::string(kAfm) + "/D050000L.afm", "d050000l.AFM"},
        {std::string(kType1) + "/D050000L.pfb", "D050000L.Pfb"},
    };
    for (const auto &copy : copies) rytest::WriteFile(root + "/" + copy.second, rytest::ReadFile(copy.first));

    for (const int32_t mode : {0, 2, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // What the search accepts, in its order: the files identified, in
        // name order, each description once.
        std::vector<std::string> identified;
        std::set<std::string> seen;
        for (const std::string &name : rytest::ListDir(root)) {
            RyFontInfo info;
            if (RyFonQueryInfo((root + "/" + name).c_str(), &info, mode, 1) == RY_OK &&
                seen.insert(info.description).second)
                identified.push_back(name);
        }
        EXPECT_FALSE(identified.empty());
        uint16_t plain = 0, withProgress = 0;
        List fast(RyFonFind(root.c_str(), &plain, 26, 5, mode, 0));
        List slow(RyFonFind2(root.c_str(), &withProgress, 26, 5, mode, 0, [](RyFontInfo *, uint32_t) { return 0; }));
        const std::vector<Found> entries = fast.Entries(), reference = slow.Entries();
        EXPECT_EQ(fast.Paths(), slow.Paths());
        ASSERT_EQ(entries.size(), reference.size());
        std::vector<std::string> listed;
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].path);
            listed.insert(listed.begin(), entries[i].path.substr(root.size() + 1));
            EXPECT_EQ(std::memcmp(&entries[i].font, &reference[i].font, sizeof(RyFontInfo)), 0);
            RyFontInfo alone;
            ASSERT_EQ(RyFonQueryInfo(entries[i].path.c_str(), &alone, mode, 1), RY_OK);
            EXPECT_EQ(std::memcmp(&alone, &entries[i].font, sizeof alone), 0) << alone.companionPath1;
        }
        EXPECT_EQ(listed, identified);
    }
#endif
}

}  // namespace
