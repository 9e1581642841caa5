// Sends whose file bytes are copied inside the host, against the same sends
// block by block (gather size 0), on every host: every mode and framing, a
// fault in the middle of the file, the stream positions around the copy.
#include <gtest/gtest.h>

#include <string>

#include "copied_send.h"
#include "output/channel.h"
#include "platform/platform.h"
#include "support/test_util.h"

using chantest::FaultGuard;
using chantest::GatherScope;
using copytest::ExpectSame;
using copytest::Framing;
using copytest::kFramings;
using copytest::kGathered;
using copytest::kLarge;
using copytest::Send;
using copytest::Sent;
using ry::os::FaultPoint;
using rytest::Options;
using rytest::ReadFile;
using rytest::WriteFile;

namespace {

// Overwriting or appending, framed or not, small or past a piece: the same
// bytes as block by block; unframed sends hold exactly the copies asked.
TEST(CopiedSend, SameBytesAsBlocksInEveryModeAndFraming) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin", out = dir / "out.prn";
    const std::string old = "old contents\n";
    for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, kLarge}) {
        const std::string data = rytest::Pattern(size, static_cast<uint32_t>(size) + 7);
        WriteFile(in, data);
        for (int32_t append : {0, 1}) {
            for (const Framing &f : kFramings) {
                SCOPED_TRACE(testing::Message() << "size " << size << " append " << append << " flags " << f.flags
                                                << " copies " << f.copies);
                const auto options = Options(f.flags, f.language, f.copies);
                const Sent copied = Send(in, out, old, options, append, kGathered);
                ExpectSame(copied, Send(in, out, old, options, append, 0));
                EXPECT_EQ(copied.result, RY_OK);
                if (f.flags == 0) {
                    std::string expected = append ? old : "";
                    for (int i = 0; i < (f.copies ? f.copies : 1); ++i) expected += data;
                    EXPECT_TRUE(copied.bytes == expected);
                } else {
                    EXPECT_NE(copied.bytes.find(data), std::string::npos);
                }
            }
        }
    }
}

// A fault at a read, write or flush of the file's blocks, at the first
// block, inside the second piece, and at the last block (for reads: the
// read that finds the end): the result and the bytes left are those of the
// same fault block by block.
TEST(CopiedSend, FaultInTheMiddleOfTheFileAsBlockByBlock) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin", out = dir / "out.prn";
    // 4608 blocks; the PJL prologue is two writes and two flushes.
    WriteFile(in, rytest::Pattern(size_t{9} << 20, 5));
    const std::string outHost = ry::os::ResolvePath(out), inHost = ry::os::ResolvePath(in);
    struct Case {
        FaultPoint point;
        long failAt;
        RyResult expected;
    } cases[] = {
        {FaultPoint::Read, 1, RY_E_READ},     {FaultPoint::Read, 4097, RY_E_READ},
        {FaultPoint::Read, 4609, RY_E_READ},  {FaultPoint::Write, 3, RY_E_WRITE},
        {FaultPoint::Write, 4100, RY_E_WRITE}, {FaultPoint::Write, 4610, RY_E_WRITE},
        {FaultPoint::Flush, 3, RY_E_WRITE},   {FaultPoint::Flush, 4099, RY_E_WRITE},
        {FaultPoint::Flush, 4610, RY_E_WRITE},
    };
    for (const Case &c : cases) {
        for (int32_t append : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "point " << static_cast<int>(c.point) << " fault " << c.failAt
                                            << " append " << append);
            Sent sent[2];
            for (size_t gather : {kGathered, size_t{0}}) {
                long seen = 0;
                FaultGuard fault([&](FaultPoint p, const std::string &path) {
                    return p == c.point && (path == outHost || path == inHost) && ++seen == c.failAt;
                });
                sent[gather ? 0 : 1] = Send(in, out, "old", Options(RY_JOB_PJL, 5), append, gather);
            }
            EXPECT_EQ(sent[0].result, c.expected);
            ExpectSame(sent[0], sent[1]);
        }
    }
}

// The copy starts where the source stream stands (a sender that read a
// header first), and the channel's later writes follow the copied bytes;
// the stream then reads on (and rewinds) as after blocks.
TEST(CopiedSend, FromTheReadPositionToTheWritePosition) {
    rytest::TempDir dir;
    const std::string in = dir / "in.bin", out = dir / "out.prn";
    const std::string data = rytest::Pattern(300000, 13);
    WriteFile(in, data);
    for (int mode : {ry::kModeWrite, ry::kModeAppend}) {
        std::string result[2];
        for (size_t gather : {kGathered, size_t{0}}) {
            GatherScope scope(gather);
            WriteFile(out, "old");
            ry::os::File source;
            ASSERT_TRUE(source.Open(in, "rb"));
            char header[100];
            ASSERT_EQ(source.Read(header, sizeof header), sizeof header);
            auto options = Options();
            ry::Channel channel(&options, mode);
            ASSERT_EQ(channel.Open(out.c_str()), RY_OK);
            channel.Write("head");
            EXPECT_EQ(ry::SendFileBlocks(source, channel, 0), RY_OK);
            EXPECT_EQ(source.Tell(), static_cast<int64_t>(data.size()));
            EXPECT_EQ(source.Read(header, 1), 0u);
            channel.Write("middle");
            ASSERT_TRUE(source.Rewind());
            EXPECT_EQ(ry::SendFileBlocks(source, channel, 0), RY_OK);
            channel.Write("tail");
            EXPECT_EQ(channel.Close(), RY_OK);
            result[gather ? 0 : 1] = ReadFile(out);
        }
        const std::string expected =
            std::string(mode == ry::kModeAppend ? "old" : "") + "head" + data.substr(100) + "middle" + data + "tail";
        EXPECT_TRUE(result[0] == expected) << "mode " << mode;
        EXPECT_TRUE(result[1] == expected) << "mode " << mode;
    }
}

}  // namespace
