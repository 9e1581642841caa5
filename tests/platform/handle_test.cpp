// Handles: an owned one closes what it opened on every path (destruction,
// replacement by a move), a borrowed one never closes the caller's
// descriptor; reads and seeks keep their first failure as a result code.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/descriptor.h"
#include "support/test_util.h"

namespace os = ry::os;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

// The number of descriptors the process holds open.
int OpenDescriptors() {
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

bool StillOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(Handle, OwnedHandlesCloseOnEveryPath) {
    TempDir dir;
    WriteFile(dir / "a.bin", "abc");
    const int before = OpenDescriptors();
    {
        os::Handle a;
        ASSERT_TRUE(a.OpenForReading(dir / "a.bin"));
        EXPECT_TRUE(a.owned());
        EXPECT_EQ(OpenDescriptors(), before + 1);
        os::Handle b;
        ASSERT_TRUE(b.OpenForReading(dir / "A.BIN"));  // resolved case-insensitively
        EXPECT_EQ(OpenDescriptors(), before + 2);
        b = std::move(a);  // b's own file is closed, a's moves over
        EXPECT_EQ(OpenDescriptors(), before + 1);
        EXPECT_FALSE(a.IsOpen());
        os::Handle c(std::move(b));
        EXPECT_EQ(OpenDescriptors(), before + 1);
        char text[3];
        EXPECT_EQ(c.Read(text, 3), 3u);
        EXPECT_EQ(c.error(), RY_OK);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Handle, BorrowedHandlesNeverClose) {
    TempDir dir;
    WriteFile(dir / "b.bin", "0123456789");
    const int fd = open((dir / "b.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        os::Handle borrowed = os::Handle::Borrow(static_cast<uint32_t>(fd));
        EXPECT_FALSE(borrowed.owned());
        EXPECT_EQ(borrowed.Seek(4, SEEK_SET), 4);
        char text[2];
        EXPECT_EQ(borrowed.Read(text, 2), 2u);
        EXPECT_EQ(std::string(text, 2), "45");
        EXPECT_TRUE(borrowed.Close());
        EXPECT_FALSE(borrowed.IsOpen());
    }
    EXPECT_TRUE(StillOpen(fd));
    {
        os::Handle moved;
        moved = os::Handle::Borrow(static_cast<uint32_t>(fd));
        os::Handle other(std::move(moved));
    }
    EXPECT_TRUE(StillOpen(fd));
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 6) << "the position is the caller's to see";
    close(fd);
}

TEST(Handle, FailuresAreKeptAsResultCodes) {
    TempDir dir;
    WriteFile(dir / "c.bin", "xyz");
    os::Handle file;
    ASSERT_TRUE(file.OpenForReading(dir / "c.bin"));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(file.error(), RY_E_TRUNCATED) << "a short read keeps its bytes and says so";
    file.ClearError();
    EXPECT_EQ(file.Seek(-1, SEEK_SET), -1);
    EXPECT_EQ(file.error(), RY_E_SEEK);

    os::Handle none;
    EXPECT_FALSE(none.OpenForReading(dir.path()));  // a directory is no file
    EXPECT_EQ(none.error(), RY_E_OPEN);
    EXPECT_FALSE(none.OpenForReading(dir / "missing.bin"));
    EXPECT_EQ(none.error(), RY_E_OPEN);
    EXPECT_FALSE(none.OpenForReading(""));

    // A value that cannot be a descriptor reads and seeks nothing.
    os::Handle bogus = os::Handle::Borrow(0xFFFFFFFFu);
    EXPECT_FALSE(bogus.IsOpen());
    EXPECT_EQ(bogus.Read(buffer, 1), 0u);
    EXPECT_EQ(bogus.error(), RY_E_READ);
}
