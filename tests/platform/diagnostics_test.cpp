// RYAPI_LOG: off by default, lines to standard error or appended to a file
// that is never reached through a symbolic link and is private to its owner.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/diagnostics.h"
#include "support/test_util.h"

namespace {

struct ScopedLog {
    explicit ScopedLog(const char *value) {
        if (value) setenv("RYAPI_LOG", value, 1);
        else unsetenv("RYAPI_LOG");
    }
    ~ScopedLog() { unsetenv("RYAPI_LOG"); }
};

TEST(Diagnostics, OffUnlessAsked) {
    for (const char *value : {static_cast<const char *>(nullptr), "", "0"}) {
        ScopedLog log(value);
        EXPECT_FALSE(ry::os::DiagnosticsOn()) << (value ? value : "(unset)");
    }
    ScopedLog log("1");
    EXPECT_TRUE(ry::os::DiagnosticsOn());
}

TEST(Diagnostics, LinesAreAppendedToAPrivateFile) {
    rytest::TempDir dir;
    const std::string path = dir / "log.txt";
    rytest::WriteFile(path, "earlier\n");
    chmod(path.c_str(), 0600);
    ScopedLog log(path.c_str());
    ry::os::Diagnose("destination '%s' is a file", "out.prn");
    ry::os::Diagnose("%d", 42);
    EXPECT_EQ(rytest::ReadFile(path), "earlier\nryapi: destination 'out.prn' is a file\nryapi: 42\n");

    const std::string fresh = dir / "fresh.txt";
    setenv("RYAPI_LOG", fresh.c_str(), 1);
    const mode_t old = umask(0);
    ry::os::Diagnose("x");
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Diagnostics, NeverWritesThroughASymbolicLink) {
    rytest::TempDir dir;
    const std::string target = dir / "victim.txt", link = dir / "log.txt";
    rytest::WriteFile(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ScopedLog log(link.c_str());
    ry::os::Diagnose("attack");
    EXPECT_EQ(rytest::ReadFile(target), "keep");
}

TEST(Diagnostics, ALongTextIsCutToOneLine) {
    rytest::TempDir dir;
    const std::string path = dir / "log.txt";
    ScopedLog log(path.c_str());
    ry::os::Diagnose("%s", std::string(5000, 'a').c_str());
    const std::string text = rytest::ReadFile(path);
    EXPECT_LT(text.size(), 1100u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace
