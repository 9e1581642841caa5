// No memory: every exported file utility, with every allocation from the
// n-th on failing, gives its no-memory value (11 for result codes, 0 for the
// existence test and the size, NULL for the path texts) or its normal
// result, leaves no half-written file behind, and once allocations are
// allowed gives its normal result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RyApi.h"
#include "support/failing_new.h"
#include "support/memory_cases.h"
#include "support/test_util.h"

RYTEST_FAILING_OPERATOR_NEW(std::malloc)

namespace {

using rytest::FailAllocations;
using rytest::ReadFile;
using rytest::TempDir;
using rytest::WriteFile;

int32_t Upper(char *line, int32_t) {
    for (char *c = line; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return 0;
}

TEST(FilesMemory, EveryFunctionGivesItsNoMemoryValue) {
    TempDir dir;
    // Names longer than a short string, so that every path text allocates.
    const std::string source = dir / "a-source-file-with-a-long-name.txt";
    const std::string text = "first line\r\nsecond line\n";
    WriteFile(source, text);
    const std::string target = dir / "the-target-of-the-copy.txt";
    const std::string deep = dir / "one-directory/two-directory/three";
    const std::string pattern = dir / "a-source-*.txt";

    const std::vector<rytest::MemoryCase> cases = {
        {"RyFilExists",
         [&](long n) {
             FailAllocations fail(n);
             return int64_t{RyFilExists(source.c_str())};
         },
         1, 0, true},
        {"RyFilQuerySize",
         [&](long n) {
             FailAllocations fail(n);
             return int64_t{RyFilQuerySize(pattern.c_str())};
         },
         static_cast<int64_t>(text.size()), 0, true},
        {"RyFilCopy",
         [&](long n) {
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyFilCopy(source.c_str(), target.c_str());
             }
             EXPECT_TRUE(r != 0 || ReadFile(target) == text);
             EXPECT_EQ(rytest::ListDir(dir.path()).size(), r == 0 ? 2u : 1u) << "no temporary left";
             std::remove(target.c_str());
             return int64_t{r};
         },
         0, 11, true},
        {"RyFilBackup",
         [&](long n) {
             char name[261] = "";
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyFilBackup(source.c_str(), name);
             }
             EXPECT_EQ(rytest::ListDir(dir.path()).size(), r == 0 ? 2u : 1u) << "no temporary left";
             if (r == 0) {
                 EXPECT_EQ(std::string(name), dir / "a-source-file-with-a-long-name.001");
                 std::remove(name);
             }
             return int64_t{r};
         },
         0, 11, true},
        {"RyFilModify",
         [&](long n) {
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyFilModify(source.c_str(), 0, Upper);
             }
             // All or nothing: the file is either changed whole or as it was.
             const std::string after = ReadFile(source);
             EXPECT_EQ(after, r == 0 ? "FIRST LINE\r\nSECOND LINE\n" : text);
             EXPECT_EQ(rytest::ListDir(dir.path()).size(), 1u) << "no temporary left";
             WriteFile(source, text);
             return int64_t{r};
         },
         0, 11, true},
        {"RyFilMakePath",
         [&](long n) {
             char created[261];
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyFilMakePath(deep.c_str(), created);
             }
             if (r == 0) {
                 EXPECT_STREQ(created, "/one-directory/two-directory/three");
             }
             rytest::Shell("rm -rf '" + dir / "one-directory" + "'");
             return int64_t{r};
         },
         0, 11, true},
        {"RyStrCpyFile",
         [&](long n) {
             char name[261];
             FailAllocations fail(n);
             const char *r = RyStrCpyFile(name, source.c_str());
             return int64_t{r == name && std::strcmp(name, "A-SOURCE-FILE-WITH-A-LONG-NAME.TXT") == 0};
         },
         1, 0, true},
        {"RyStrCpyPath",
         [&](long n) {
             char name[261];
             FailAllocations fail(n);
             return int64_t{RyStrCpyPath(name, source.c_str()) == name};
         },
         1, 0, true},
    };
    rytest::RunMemoryCases(cases);
}

}  // namespace
