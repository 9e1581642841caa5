// Every code of the header's result table has its own short text; any other
// value reads "unknown result code".
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "RyApi.h"

namespace {

// The result constants as the header defines them (name -> value).
std::map<std::string, unsigned> HeaderCodes() {
    std::ifstream header(RYAPI_TEST_SOURCE_DIR "/../include/RyApi.h");
    const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    const std::regex define(R"(#define\s+(RY_OK|RY_E_\w+)\s+(\d+)u)");
    std::map<std::string, unsigned> codes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), define); it != std::sregex_iterator(); ++it)
        codes[(*it)[1]] = static_cast<unsigned>(std::stoul((*it)[2]));
    return codes;
}

TEST(ResultText, EveryHeaderCodeHasItsOwnText) {
    const auto codes = HeaderCodes();
    ASSERT_GE(codes.size(), 27u);
    std::set<std::string> texts;
    for (const auto &[name, value] : codes) {
        const char *text = RyGenResultText(value);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_STRNE(text, "unknown result code") << name;
        ASSERT_GT(std::strlen(text), 0u) << name;
        EXPECT_FALSE(std::ispunct(static_cast<unsigned char>(text[std::strlen(text) - 1]))) << name << ": " << text;
        EXPECT_TRUE(texts.insert(text).second) << name << " repeats " << text;
    }
    EXPECT_STREQ(RyGenResultText(37), "a limit of the data is exceeded");
    EXPECT_STREQ(RyGenResultText(0), "success");
}

TEST(ResultText, ValuesOutsideTheTableAreUnknown) {
    const auto codes = HeaderCodes();
    std::set<unsigned> known;
    for (const auto &entry : codes) known.insert(entry.second);
    for (unsigned value : {10u, 12u, 13u, 15u, 33u, 46u, 255u, 0xFFFFFFFFu}) {
        ASSERT_EQ(known.count(value), 0u) << value;
        EXPECT_STREQ(RyGenResultText(value), "unknown result code") << value;
    }
}

}  // namespace
