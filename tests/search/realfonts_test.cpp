// The installed fonts under /usr/share/fonts (fonts-urw-base35 and
// fonts-dejavu-core, scripts/packages/search.txt): found and described.  The
// Type 1 programs' names are checked against fontconfig's reading of the
// same files.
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

TEST(RealFonts, InstalledFontsFoundAndDescribed) {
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
}

}  // namespace
