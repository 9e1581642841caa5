// Exact framed bytes of every framing step, written through file channels.
#include <gtest/gtest.h>

#include <string>

#include "output/channel.h"
#include "output/framing.h"
#include "support/printer_bytes.h"
#include "support/test_util.h"

using rytest::Escape;
using rytest::kPanelClear;
using rytest::kPjlEnd;
using rytest::kUel;
using rytest::Options;
using rytest::ReadFile;

namespace {

// Runs `frame` on a file channel and returns the bytes written.
template <typename F>
std::string Framed(RyJobOptions options, F frame, int32_t target = 0) {
    rytest::TempDir dir;
    const std::string out = dir / "out.prn";
    ry::Channel channel(&options, ry::kModeWrite, target);
    EXPECT_EQ(channel.Open(out.c_str()), RY_OK);
    frame(channel);
    EXPECT_EQ(channel.Close(), RY_OK);
    EXPECT_EQ(channel.error, RY_OK);
    return ReadFile(out);
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

TEST(PjlPrologue, MessageCutCopiesAndLanguage) {
    auto options = Options(RY_JOB_PJL, 3, 2, "ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
    std::string bytes = Framed(options, [](ry::Channel &c) { ry::SendPjlPrologue(c, true); });
    EXPECT_EQ(Escape(bytes), Escape(kUel + "@PJL RDYMSG DISPLAY = \"ABCDEFGHIJKLMNOPQRST\"\n"
                                           "@PJL SET COPIES = 2\n@PJL ENTER LANGUAGE = POSTSCRIPT\n"));
}

TEST(PjlPrologue, Variants) {
    struct Case {
        int language;
        uint16_t copies;
        bool withCopies;
        const char *message;
        std::string expected;
    } cases[] = {
        {0, 3, true, nullptr, kUel + "@PJL SET COPIES = 3\n"},
        {1, 0, true, "Job", kUel + "@PJL RDYMSG DISPLAY = \"Job\"\n"},
        {2, 5, false, nullptr, kUel + "@PJL ENTER LANGUAGE = PPDS\n"},
        {4, 0, true, nullptr, kUel + "@PJL ENTER LANGUAGE = GL\n"},
        {5, 1, true, "", kUel + "@PJL RDYMSG DISPLAY = \"\"\n@PJL SET COPIES = 1\n@PJL ENTER LANGUAGE = PCL\n"},
        {7, 0, true, nullptr, kUel},
        // Quotes and control characters cannot end the PJL line.
        {5, 0, true, "a\"b\n@PJL X\r\x1b", kUel + "@PJL RDYMSG DISPLAY = \"a b @PJL X  \"\n@PJL ENTER LANGUAGE = PCL\n"},
    };
    for (const Case &c : cases) {
        auto options = Options(RY_JOB_PJL, c.language, c.copies, c.message);
        bool withCopies = c.withCopies;
        std::string bytes = Framed(options, [&](ry::Channel &ch) { ry::SendPjlPrologue(ch, withCopies); });
        EXPECT_EQ(Escape(bytes), Escape(c.expected)) << "language " << c.language;
    }
}

TEST(PjlEpilogue, WithAndWithoutReset) {
    auto options = Options(RY_JOB_PJL, 5, 0, "Shown");
    EXPECT_EQ(Escape(Framed(options, [](ry::Channel &c) { ry::SendPjlEpilogue(c, true); })),
              Escape(kUel + kPanelClear + "@PJL RESET\n" + kUel));
    EXPECT_EQ(Escape(Framed(options, [](ry::Channel &c) { ry::SendPjlEpilogue(c, false); })),
              Escape(kPjlEnd));
}

TEST(LanguageSwitch, CommandsAndCopies) {
    struct Case {
        int language;
        uint16_t copies;
        std::string expected;
    } cases[] = {
        {1, 2, Bytes({0x1b, '[', 'K', 3, 0, 6, 0x31, 0x00})},
        {2, 0, Bytes({0x1b, '[', 'K', 3, 0, 6, 0x31, 0x01})},
        {3, 0, Bytes({0x1b, '[', 'K', 3, 0, 6, 0x31, 0x08})},
        {4, 0, Bytes({0x1b, '[', 'K', 3, 0, 6, 0x31, 0x03})},
        {5, 2, Bytes({0x1b, '[', 'K', 3, 0, 6, 0x31, 0x02}) + "\x1b&l2X"},
        {0, 12, "\x1b&l12X"},
        {0, 0, ""},
        {9, 3, ""},
    };
    for (const Case &c : cases) {
        auto options = Options(RY_JOB_SWITCH, c.language, c.copies);
        EXPECT_EQ(Escape(Framed(options, [](ry::Channel &ch) { ry::SendLanguageSwitch(ch); })), Escape(c.expected))
            << "language " << c.language;
    }
}

// The identifier byte a caller sets stays in that language's command for
// the rest of the process; other languages keep theirs.
TEST(LanguageSwitch, IdentifierByteIsKept) {
    auto options = Options(RY_JOB_SWITCH, 4, 0);
    options.switchId = 0x32;
    EXPECT_EQ(Framed(options, [](ry::Channel &c) { ry::SendLanguageSwitch(c); })[6], 0x32);
    options.switchId = 0;
    EXPECT_EQ(Framed(options, [](ry::Channel &c) { ry::SendLanguageSwitch(c); })[6], 0x32);
    auto other = Options(RY_JOB_SWITCH, 2, 0);
    EXPECT_EQ(Framed(other, [](ry::Channel &c) { ry::SendLanguageSwitch(c); })[6], 0x31);
    options.switchId = 0x31;  // leave the process as it was for later tests
    Framed(options, [](ry::Channel &c) { ry::SendLanguageSwitch(c); });
}

TEST(StorageCommand, EveryCommandAndFraming) {
    const std::string prefix = Bytes({0x1b, '[', 'K', 1, 0, 1});
    auto storage = [](char code) { return Bytes({0x1b, '[', 'K', 3, 0, 6, 0xc0, code}); };
    struct Case {
        int command;
        uint32_t flags;
        int32_t storagePrefix;
        int32_t target;
        std::string expected;
    } cases[] = {
        {2, RY_JOB_PJL | RY_JOB_SWITCH, 0, 3, kUel + "@PJL SET QDOWNLOADTARGET = flash2\n" + storage('1')},
        {2, RY_JOB_PJL, 2, 4, prefix + kUel + "@PJL SET QDOWNLOADTARGET = disk1\n"},
        {2, 0, 2, 1, prefix},
        {2, 0, 0, 1, ""},
        {1, RY_JOB_PJL | RY_JOB_SWITCH, 2, 2, kUel + "@PJL SET QDOWNLOADTARGET = ram\n" + storage('2')},
        {1, RY_JOB_SWITCH, 0, 2, storage('2')},
        {3, RY_JOB_PJL, 0, 5, kUel + "@PJL QFORMAT DEVICE = disk2\n"},
        {3, RY_JOB_SWITCH, 0, 5, storage('F')},
        {4, RY_JOB_PJL, 0, 1, kUel + "@PJL QPRINTDIRECTORY\n"},
        {4, 0, 0, 1, storage('P')},
        {9, RY_JOB_PJL, 0, 1, kUel},
    };
    for (const Case &c : cases) {
        auto options = Options(c.flags);
        options.storagePrefix = c.storagePrefix;
        int command = c.command;
        std::string bytes = Framed(options, [&](ry::Channel &ch) { ry::SendStorageCommand(command, ch); }, c.target);
        EXPECT_EQ(Escape(bytes), Escape(c.expected)) << "command " << c.command << " flags " << c.flags;
    }
}

}  // namespace
