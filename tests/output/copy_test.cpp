// Copied sends against block-by-block ones where the host's file systems,
// limits and file kinds come in: across file systems, a file size limit, a
// source changing size while sent, and which pairs are copied at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "channel_scopes.h"
#include "copied_send.h"
#include "output/channel.h"
#include "platform/filecopy.h"
#include "platform/platform.h"
#include "support/test_util.h"

using chantest::FaultGuard;
using chantest::FileSizeLimit;
using chantest::GatherScope;
using copytest::ExpectSame;
using copytest::Framing;
using copytest::kFramings;
using copytest::kGathered;
using copytest::kLarge;
using copytest::Send;
using copytest::Sent;
using ry::os::FaultPoint;
using ry::os::StreamCopy;
using rytest::Options;
using rytest::ReadFile;
using rytest::WriteFile;

namespace {

bool SameFileSystem(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// From one file system to another (the kernel refuses copy_file_range
// there) and back.
TEST(CopiedSend, AcrossFileSystems) {
    rytest::TempDir disk;
    struct stat st;
    if (stat("/dev/shm", &st) != 0 || !S_ISDIR(st.st_mode) || SameFileSystem("/dev/shm", disk.path()))
        GTEST_SKIP() << "no second file system beside " << disk.path();
    char shmTemplate[] = "/dev/shm/ryapi-copy.XXXXXX";
    ASSERT_NE(mkdtemp(shmTemplate), nullptr);
    const std::string shm = shmTemplate;
    const std::string data = rytest::Pattern(kLarge, 3);
    for (bool fromMemory : {true, false}) {
        const std::string in = (fromMemory ? shm : disk.path()) + "/in.bin";
        const std::string out = (fromMemory ? disk.path() : shm) + "/out.prn";
        WriteFile(in, data);
        for (int32_t append : {0, 1}) {
            for (const Framing &f : {kFramings[1], kFramings[2]}) {
                SCOPED_TRACE(testing::Message() << (fromMemory ? "from /dev/shm" : "to /dev/shm") << " append "
                                                << append << " flags " << f.flags);
                const auto options = Options(f.flags, f.language, f.copies);
                const Sent copied = Send(in, out, "old", options, append, kGathered);
                EXPECT_EQ(copied.result, RY_OK);
                ExpectSame(copied, Send(in, out, "old", options, append, 0));
            }
        }
        unlink(in.c_str());
        unlink(out.c_str());
    }
    rmdir(shm.c_str());
}

// A full file system (here a file size limit) in the middle of the copy:
// a failed write (7), the bytes that fit kept, as block by block.
TEST(CopiedSend, HostRefusingTheRestIs7) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin", out = dir / "out.prn";
    const std::string data = rytest::Pattern(5 << 20, 9);
    WriteFile(in, data);
    for (int32_t append : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "append " << append);
        Sent sent[2];
        for (size_t gather : {kGathered, size_t{0}}) {
            WriteFile(out, "");
            FileSizeLimit limit((3 << 20) + 5);
            sent[gather ? 0 : 1] = Send(in, out, "", Options(), append, gather);
        }
        EXPECT_EQ(sent[0].result, RY_E_WRITE);
        EXPECT_EQ(sent[0].bytes.size(), size_t{(3 << 20) + 5});
        EXPECT_TRUE(sent[0].bytes == data.substr(0, sent[0].bytes.size()));
        ExpectSame(sent[0], sent[1]);
    }
}

// The source shrinks or grows while it is sent (at its tenth block): a
// shrunk file is sent up to its new end, as block by block; a grown one at
// least up to its old end, and never past what the file holds.
TEST(CopiedSend, SourceChangingSizeWhileSent) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin", out = dir / "out.prn";
    const std::string inHost = ry::os::ResolvePath(in);
    const size_t size = (size_t{3} << 20) + 100;
    const std::string data = rytest::Pattern(size, 11);
    const std::string growth = rytest::Pattern(5000, 12);
    for (bool shrink : {true, false}) {
        SCOPED_TRACE(shrink ? "shrinks" : "grows");
        Sent sent[2];
        for (size_t gather : {kGathered, size_t{0}}) {
            WriteFile(in, data);
            int reads = 0;
            FaultGuard change([&](FaultPoint p, const std::string &path) {
                if (p == FaultPoint::Read && path == inHost && ++reads == 10) {
                    if (shrink) {
                        EXPECT_EQ(truncate(in.c_str(), 1 << 20), 0);
                    } else {
                        const int fd = open(in.c_str(), O_WRONLY | O_APPEND);
                        EXPECT_EQ(write(fd, growth.data(), growth.size()), static_cast<ssize_t>(growth.size()));
                        close(fd);
                    }
                }
                return false;
            });
            sent[gather ? 0 : 1] = Send(in, out, "", Options(), 0, gather);
        }
        EXPECT_EQ(sent[0].result, RY_OK);
        if (shrink) {
            EXPECT_TRUE(sent[0].bytes == data.substr(0, 1 << 20));
            ExpectSame(sent[0], sent[1]);
        } else {
            const std::string grown = data + growth;
            EXPECT_GE(sent[0].bytes.size(), size);
            EXPECT_TRUE(sent[0].bytes == grown.substr(0, sent[0].bytes.size()));
        }
    }
}

// Only a binary regular file to a gathered regular file is copied inside
// the host; devices, FIFOs and files written block by block see blocks.
TEST(CopiedSend, TakenOnlyBetweenRegularFiles) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin", fifo = dir / "printer.fifo", source = dir / "source.fifo";
    WriteFile(in, "data\n");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(source.c_str(), O_RDWR);  // a writer, so that the source opens at once
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    struct Case {
        std::string from;
        const char *fromMode;
        std::string to;
        size_t gather;
        StreamCopy expected;
    } cases[] = {
        {in, "rb", dir / "out.prn", kGathered, StreamCopy::Done},
        {in, "rb", dir / "out.prn", 0, StreamCopy::NotTaken},
        {in, "r", dir / "out.prn", kGathered, StreamCopy::NotTaken},  // text mode turns CR LF into LF
        {in, "rb", "/dev/null", kGathered, StreamCopy::NotTaken},
        {in, "rb", fifo, kGathered, StreamCopy::NotTaken},
        {source, "rb", dir / "out.prn", kGathered, StreamCopy::NotTaken},
        {"/proc/version", "rb", dir / "out.prn", kGathered, StreamCopy::NotTaken},  // size 0, text to read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from + " (" + c.fromMode + ") to " + c.to + " gather " + std::to_string(c.gather));
        GatherScope scope(c.gather);
        ry::os::File from;
        ASSERT_TRUE(from.Open(c.from, c.fromMode));
        auto options = Options();
        ry::Channel channel(&options, ry::kModeWrite);
        ASSERT_EQ(channel.Open(c.to.c_str()), RY_OK);
        EXPECT_EQ(channel.CopyFrom(from), c.expected);
        EXPECT_EQ(channel.error, RY_OK);
        EXPECT_EQ(channel.Close(), RY_OK);
        if (c.expected == StreamCopy::Done) {
            EXPECT_EQ(ReadFile(c.to), "data\n");
        }
    }
    close(reader);
    close(writer);
}

// A file whose size shows 0 but that has bytes to read (the kernel's own
// files) is sent whole, as any other file.
TEST(CopiedSend, FileOfSizeZeroWithTextSentWhole) {
    rytest::TempDir dir;
    const std::string out = dir / "out.prn";
    struct stat st;
    ASSERT_EQ(stat("/proc/version", &st), 0);
    ASSERT_EQ(st.st_size, 0);
    const std::string text = ReadFile("/proc/version");
    ASSERT_FALSE(text.empty());
    for (size_t gather : {kGathered, size_t{0}}) {
        const Sent sent = Send("/proc/version", out, "old", Options(), 0, gather);
        EXPECT_EQ(sent.result, RY_OK);
        EXPECT_EQ(sent.bytes, text) << "gather " << gather;
    }
}

}  // namespace
