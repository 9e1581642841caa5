// The output channel's file path: open modes, the error latch, close
// failures, and the block sender; each once with regular files gathered and
// once written block by block.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "channel_scopes.h"
#include "output/channel.h"
#include "platform/platform.h"
#include "support/test_util.h"

using chantest::FaultGuard;
using chantest::FileSizeLimit;
using chantest::GatherScope;
using rytest::Options;
using rytest::ReadFile;
using rytest::WriteFile;

namespace {

// Drives ry::Channel and the senders built on it against temporary files, /dev/full, a FIFO and a
// host limit on file size. The fixture Channel sets the gather size from the test parameter before
// a test body runs and puts the old size back afterwards; BlockSender and BlockFailure inherit
// this. A size of 0 writes through at once, while a larger one holds back the bytes of a regular
// file, so a failed write may show only at a later write or at the close. Faults come from hooks
// that return true at the operation that is to fail.
class Channel : public ::testing::TestWithParam<size_t> {
    GatherScope gather_{GetParam()};
};

// Gives the two instances of a suite distinct names: 1 MiB becomes Gathered and 0 becomes
// BlockByBlock.
std::string GatherName(const ::testing::TestParamInfo<size_t> &info) {
    return info.param ? "Gathered" : "BlockByBlock";
}

TEST_P(Channel, FileModesEmptyOrAppend) {
    rytest::TempDir dir;
    const std::string out = dir / "OUT.PRN";
    WriteFile(out, "old");
    auto options = Options();
    {
        // This channel is never closed by hand: its destructor must bring the bytes to the file
        // before the block ends, or the read below would miss them.
        ry::Channel c(&options, ry::kModeAppend);
        ASSERT_EQ(c.Open(out.c_str()), RY_OK);
        EXPECT_EQ(c.kind(), ry::Channel::Kind::File);
        EXPECT_EQ(c.Write("+new"), 4u);
    }
    EXPECT_EQ(ReadFile(out), "old+new");
    {
        ry::Channel c(&options, ry::kModeWrite);
        ASSERT_EQ(c.Open(out.c_str()), RY_OK);
        c.Write("fresh");
        EXPECT_EQ(c.Close(), RY_OK);
    }
    EXPECT_EQ(ReadFile(out), "fresh");
}

TEST_P(Channel, DestinationThatCannotOpenIs3) {
    rytest::TempDir dir;
    auto options = Options();
    ry::Channel c(&options, ry::kModeWrite);
    // The parent directories do not exist and are not created. The same channel object can be
    // tried again after a failed open.
    EXPECT_EQ(c.Open((dir / "missing/dir/out.prn").c_str()), RY_E_OPEN);
    EXPECT_EQ(c.Open(""), RY_E_OPEN);
    EXPECT_FALSE(c.IsOpen());
}

// A full disk shows only at the flush of a buffered stream: the channel
// still latches 7, and the check closes it once.
TEST_P(Channel, FullDeviceLatchesWriteError) {
    auto options = Options();
    ry::Channel c(&options, ry::kModeWrite);
    ASSERT_EQ(c.Open("/dev/full"), RY_OK);
    c.Write("data");
    // /dev/full is a device and not gathered, so the error is there right after the write in both
    // instances.
    EXPECT_EQ(c.error, RY_E_WRITE);
    EXPECT_TRUE(c.Check());
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(c.Check());  // a second check does not close again
    // Check has already closed the stream, so this Close has nothing left to do and returns RY_OK
    // although the error stays latched.
    EXPECT_EQ(c.Close(), RY_OK);
}

TEST_P(Channel, FailedCloseIs4) {
    rytest::TempDir dir;
    const std::string out = dir / "out.prn";
    auto options = Options();
    // The hook matches part of the path, so it fails the close of out.prn and nothing else. The
    // write before it succeeds, which is why the result is 4 and not 7.
    FaultGuard fault([](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Close && path.find("out.prn") != std::string::npos;
    });
    ry::Channel c(&options, ry::kModeWrite);
    ASSERT_EQ(c.Open(out.c_str()), RY_OK);
    c.Write("x");
    EXPECT_EQ(c.Close(), RY_E_CLOSE);
}

// Sends input through a file-to-file channel and returns the bytes that arrived. Form 0 copies
// them, form 1 writes two hexadecimal digits per byte, and form 2 is refused. The checks are
// EXPECT and not ASSERT because ASSERT needs a function that returns void.
std::string SendBlocks(const std::string &input, int form, RyResult *result) {
    rytest::TempDir dir;
    WriteFile(dir / "in.bin", input);
    ry::os::File in;
    EXPECT_TRUE(in.Open(dir / "in.bin", "rb"));
    auto options = Options();
    ry::Channel c(&options, ry::kModeWrite);
    EXPECT_EQ(c.Open((dir / "out.bin").c_str()), RY_OK);
    *result = ry::SendFileBlocks(in, c, form);
    // The output must be closed before it is read back, since gathered bytes may still be in the
    // buffer.
    c.Close();
    return ReadFile(dir / "out.bin");
}

class BlockSender : public Channel {};

TEST_P(BlockSender, UnchangedAndHexadecimal) {
    std::string big;
    // 5000 bytes make two full blocks of 2048 and a short one of 904, so the send crosses block
    // edges.
    for (int i = 0; i < 5000; ++i) big += static_cast<char>(i * 7);
    RyResult r;
    EXPECT_EQ(SendBlocks(big, 0, &r), big);
    EXPECT_EQ(r, RY_OK);
    // The length 3 keeps the leading zero byte, which would otherwise end the string at once.
    EXPECT_EQ(SendBlocks(std::string("\x00\x1b\xff", 3), 1, &r), "001BFF");
    EXPECT_EQ(r, RY_OK);
    std::string hex = SendBlocks(big, 1, &r);
    ASSERT_EQ(hex.size(), 2 * big.size());
    // Byte 4096 starts the third block, and its digits stand at offset 8192 of the output.
    EXPECT_EQ(hex.substr(2 * 4096, 4), "0007") << "byte 4096 is 4096*7 mod 256 = 0, byte 4097 is 7";
    EXPECT_EQ(SendBlocks("", 0, &r), "");
    EXPECT_EQ(r, RY_OK);
    EXPECT_EQ(SendBlocks("abc", 2, &r), "");
    EXPECT_EQ(r, RY_E_NOT_SUPPORTED);
}

// A 10000-byte input and a channel to `destination` ("" for a file in the
// fixture's directory).
class BlockFailure : public Channel {
protected:
    // Returns void so that ASSERT can be used here.
    void Open(const std::string &destination) {
        WriteFile(dir_ / "in.bin", std::string(10000, 'a'));
        ASSERT_TRUE(in_.Open(dir_ / "in.bin", "rb"));
        const std::string out = destination.empty() ? dir_ / "out.bin" : destination;
        ASSERT_EQ(channel_.Open(out.c_str()), RY_OK);
    }
    // Members are destroyed in reverse order, so the channel and the input go before the directory
    // that holds their files. The channel keeps its place after options_, whose address it is
    // given.
    rytest::TempDir dir_;
    ry::os::File in_;
    RyJobOptions options_ = Options();
    ry::Channel channel_{&options_, ry::kModeWrite};
};

TEST_P(BlockFailure, ReadErrorIs6) {
    Open("");
    int reads = 0;
    FaultGuard fault([&](ry::os::FaultPoint p, const std::string &path) {
        // The counter comes last in the condition, so only reads of in.bin count. The third read
        // fails after two blocks, 4096 of the 10000 bytes, have been read.
        return p == ry::os::FaultPoint::Read && path.find("in.bin") != std::string::npos && ++reads == 3;
    });
    EXPECT_EQ(ry::SendFileBlocks(in_, channel_, 0), RY_E_READ);
}

TEST_P(BlockFailure, StopsAtTheFirstWriteError) {
    Open("/dev/full");
    EXPECT_EQ(ry::SendFileBlocks(in_, channel_, 0), RY_E_WRITE);
    EXPECT_EQ(in_.Tell(), 2048) << "no block is read after the failed one";
}

// Each suite needs its own line: the derived fixtures inherit the gather scope but not the
// parameter values.
INSTANTIATE_TEST_SUITE_P(Files, Channel, ::testing::Values(size_t{1} << 20, size_t{0}), GatherName);
INSTANTIATE_TEST_SUITE_P(Files, BlockSender, ::testing::Values(size_t{1} << 20, size_t{0}), GatherName);
INSTANTIATE_TEST_SUITE_P(Files, BlockFailure, ::testing::Values(size_t{1} << 20, size_t{0}), GatherName);

// Gathered or not, every framing of a send gives the same bytes, also
// across the edges of a small gather buffer and of the default one.
TEST(GatheredFile, SameBytesForEveryFraming) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin";
    const std::string out = dir / "out.prn";
    // 2047 and 2049 lie on either side of one 2048-byte block, and the last size, 1051576, runs
    // 3000 bytes past the 1 MiB buffer.
    for (size_t size : {size_t{0}, size_t{1}, size_t{2047}, size_t{2049}, size_t{(1 << 20) + 3000}}) {
        WriteFile(in, rytest::Pattern(size, static_cast<uint32_t>(size) + 1));
        struct Framing {
            uint32_t flags;
            int32_t language;
            uint16_t copies;
        } framings[] = {{0, 0, 0}, {0, 5, 2}, {RY_JOB_PJL, 5, 3}, {RY_JOB_SWITCH, 5, 2}, {RY_JOB_SWITCH | RY_JOB_PJL, 0, 2}};
        for (const Framing &f : framings) {
            SCOPED_TRACE(testing::Message() << "size " << size << " flags " << f.flags << " copies " << f.copies);
            std::string expected;
            // Size 0 must come first, because its output becomes the expected bytes for the other
            // two. 5000 is no multiple of 2048, so blocks straddle the edge of that buffer.
            for (size_t gather : {size_t{0}, size_t{1} << 20, size_t{5000}}) {
                GatherScope scope(gather);
                auto options = Options(f.flags, f.language, f.copies);
                ASSERT_EQ(RyDatSendFile(in.c_str(), out.c_str(), &options, 0), RY_OK);
                if (gather == 0)
                    expected = ReadFile(out);
                else
                    EXPECT_TRUE(ReadFile(out) == expected) << "gather " << gather;
            }
            // Guards against outputs that agree only because they are all too short. Without flags
            // the file must hold the copies, with 0 counting as one: 2049 bytes sent twice need at
            // least 4098. With flags one copy's size is the floor.
            EXPECT_GE(expected.size(), f.flags ? size : size * (f.copies ? f.copies : 1));
        }
    }
}

// The host refuses to grow the file past a limit: the refusal of a deferred
// write is a failed write (7) whether the close or a later write finds it.
TEST(GatheredFile, FailedDeferredWriteIs7AtTheClose) {
    rytest::TempDir dir;
    const std::string out = dir / "out.prn";
    GatherScope gather(size_t{1} << 20);
    auto options = Options();
    const std::string block(2048, 'b');
    {
        // The limit is declared before the channel, so it still holds when the channel is closed
        // or destroyed.
        FileSizeLimit limit(4096);
        ry::Channel c(&options, ry::kModeWrite);
        ASSERT_EQ(c.Open(out.c_str()), RY_OK);
        // Four blocks are 8192 bytes: twice the limit, but far below the 1 MiB buffer, so every
        // write still reports success.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Write(block.data(), 2048), 2048u);
        EXPECT_EQ(c.error, RY_OK) << "nothing has reached the host yet";
        EXPECT_EQ(c.Close(), RY_E_WRITE);
        EXPECT_EQ(c.error, RY_E_WRITE);
    }
    {
        // More than the buffer holds: a later write finds the failure.
        FileSizeLimit limit(4096);
        ry::Channel c(&options, ry::kModeWrite);
        ASSERT_EQ(c.Open(out.c_str()), RY_OK);
        int writes = 0;
        // The cap of 2000 ends the loop if the error never shows.
        while (c.error == RY_OK && writes < 2000) {
            c.Write(block.data(), 2048);
            ++writes;
        }
        EXPECT_EQ(c.error, RY_E_WRITE);
        // 1 MiB holds 512 blocks of 2048 bytes, so the 513th is the first that does not fit.
        EXPECT_LE(writes, 513) << "found at the write that overflows the first buffer";
        EXPECT_EQ(c.Close(), RY_E_WRITE);
    }
    // Without the limit the same writes succeed.
    ry::Channel c(&options, ry::kModeWrite);
    ASSERT_EQ(c.Open(out.c_str()), RY_OK);
    for (int i = 0; i < 4; ++i) c.Write(block.data(), 2048);
    EXPECT_EQ(c.Close(), RY_OK);
    EXPECT_EQ(ReadFile(out), block + block + block + block);
}

// A fault injected at any write or flush of a gathered file still fails the
// send with 7, from the first block to the last.
TEST(GatheredFile, EveryWriteAndFlushIsAFaultPoint) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin";
    const std::string out = dir / "out.prn";
    WriteFile(in, rytest::Pattern(5 * 2048));
    // The hook is given the host's form of the path, so the name is resolved once here to be
    // compared as a whole.
    const std::string outHost = ry::os::ResolvePath(out);
    GatherScope gather(size_t{1} << 20);
    for (ry::os::FaultPoint point : {ry::os::FaultPoint::Write, ry::os::FaultPoint::Flush}) {
        int seen = 0;
        {
            // The first pass only counts: the hook returns false and the send succeeds. Its block
            // must end before the next guard is made, because a guard's destructor clears the hook
            // instead of restoring an earlier one.
            FaultGuard fault([&](ry::os::FaultPoint p, const std::string &path) {
                if (p == point && path == outHost) ++seen;
                return false;
            });
            auto options = Options();
            ASSERT_EQ(RyDatSendFile(in.c_str(), out.c_str(), &options, 0), RY_OK);
        }
        // Five blocks must give at least five writes and five flushes, even though gathering
        // defers the real ones.
        ASSERT_GE(seen, 5);
        for (int failAt = 1; failAt <= seen; ++failAt) {
            // Counting restarts for each send, so failAt picks the same operation that the first
            // pass numbered.
            int count = 0;
            FaultGuard fault([&](ry::os::FaultPoint p, const std::string &path) {
                return p == point && path == outHost && ++count == failAt;
            });
            auto options = Options();
            EXPECT_EQ(RyDatSendFile(in.c_str(), out.c_str(), &options, 0), RY_E_WRITE)
                << (point == ry::os::FaultPoint::Write ? "write " : "flush ") << failAt;
        }
    }
}

// A FIFO is no regular file: its reader sees each block when it is written,
// before the channel closes.
TEST(GatheredFile, FifoSeesEachBlockAsItIsWritten) {
    rytest::TempDir dir;
    const std::string fifo = dir / "printer.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With O_NONBLOCK the reading end opens without waiting for a writer. It has to be open first,
    // so that the channel's open finds a reader.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    GatherScope gather(size_t{1} << 20);
    auto options = Options();
    ry::Channel c(&options, ry::kModeWrite);
    ASSERT_EQ(c.Open(fifo.c_str()), RY_OK);
    for (const char *block : {"first block", "second"}) {
        EXPECT_EQ(c.Write(block), std::strlen(block));
        pollfd p{reader, POLLIN, 0};
        // If the block were held back in the gather buffer, this would time out after 5 seconds.
        ASSERT_EQ(poll(&p, 1, 5000), 1) << block;
        // The zeroed buffer is longer than either block, so what is read is a terminated string.
        char got[64] = {};
        EXPECT_EQ(read(reader, got, sizeof got), static_cast<ssize_t>(std::strlen(block)));
        EXPECT_STREQ(got, block);
    }
    EXPECT_EQ(c.Close(), RY_OK);
    // The reader stays open until the channel has closed, since writing to a FIFO without a reader
    // raises SIGPIPE.
    close(reader);
}

}  // namespace
