// With RYAPI_LOG set, a member the extractor passes over is named with the
// reason, in one line whatever bytes its name holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RyApi.h"
#include "support/test_util.h"
#include "zip_builder.h"

namespace {

using namespace ziptest;

TEST(ZipDiagnostics, SkippedMembersAreNamedWithTheirReason) {
    rytest::TempDir dir;
    Member encrypted = Stored("secret.txt", "x");
    encrypted.flags = 1;
    Member method = Stored("odd.bin", "y");
    method.method = 12;  // bzip2
    Member newer = Stored("forged\nryapi: destination: fake", "z");
    newer.versionNeeded = 45;
    rytest::WriteFile(dir / "a.zip", Build({Stored("plain.txt", "ok"), encrypted, method, newer}));
    const std::string log = dir / "log.txt";
    setenv("RYAPI_LOG", log.c_str(), 1);
    {
        rytest::ScopedDirectory in(dir.path());
        EXPECT_EQ(RyZipExplode("a.zip", nullptr, nullptr), RY_OK);
    }
    unsetenv("RYAPI_LOG");
    const std::string text = rytest::ReadFile(log);
    EXPECT_NE(text.find("ZIP member 'secret.txt' skipped: it is encrypted"), std::string::npos) << text;
    EXPECT_NE(text.find("ZIP member 'odd.bin' skipped: its compression method is not supported (version 10, method 12)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ZIP member 'forged?ryapi: destination: fake' skipped: it needs a newer ZIP version"),
              std::string::npos)
        << text;
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 3u) << text;
    EXPECT_EQ(rytest::ReadFile(dir / "plain.txt"), "ok");
}

}  // namespace
