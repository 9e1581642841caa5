// QSF files, their variable lists and the word checksum.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RyApi.h"
#include "qsf_builder.h"
#include "support/test_util.h"

namespace {

using rytest::TempDir;
using rytest::WriteFile;
using qsftest::QsfBuilder;
using qsftest::Put16;
using qsftest::ReferenceChecksum;

struct QsfCloser {
    RyQsfHandle *handle = nullptr;
    ~QsfCloser() { RyQsfClose(handle); }
};

TEST(WordChecksum, KnownWords) {
    TempDir dir;
    struct Case { std::string bytes; uint16_t skip; uint16_t sum; };
    const Case cases[] = {
        {std::string("\x01\x00\x02\x00", 4), 0, 0xFFFD},
        {std::string("\x01\x00\x02\x00", 4), 2, 0xFFFF},
        {std::string("\x01\x00\x02\x00", 4), 1, 0xFFFE},
        {std::string("\x01\x00\x02\x00", 4), 9, 0xFFFD},
        // An odd last byte borrows the high byte of the word before it.
        {std::string("\x01\x02\x03", 3), 0, static_cast<uint16_t>(0u - 0x0201u - 0x0203u)},
        {std::string("\x05", 1), 0, 0xFFFB},
        {std::string(), 0, 0},
        {std::string("\xFF\xFF\x01\x00", 4), 0, 0},
    };
    for (const Case &c : cases) {
        WriteFile(dir / "w.bin", c.bytes);
        uint16_t sum = 0x1234;
        EXPECT_EQ(RyFilChecksum((dir / "w.bin").c_str(), 0, c.skip, &sum), RY_OK);
        EXPECT_EQ(sum, c.sum) << rytest::Escape(c.bytes) << " skip " << c.skip;
    }
}

// Stored checksums compare the skip index with the word number in 16 bits:
// in a large file every word whose number ends in the index is left out.
TEST(WordChecksum, LargeFileSkipIndexIsSixteenBits) {
    TempDir dir;
    std::string bytes(300001, '\0');
    uint32_t seed = 12345;
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    WriteFile(dir / "big.bin", bytes);
    auto word = [&](size_t n) {  // word n, numbered from 1
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * n - 2]) |
                                     static_cast<uint8_t>(bytes[2 * n - 1]) << 8);
    };
    uint16_t all = 0;
    ASSERT_EQ(RyFilChecksum((dir / "big.bin").c_str(), 0, 0, &all), RY_OK);
    EXPECT_EQ(all, ReferenceChecksum(bytes, 0));
    for (uint16_t skip : {2, 65535}) {
        uint16_t sum = 0;
        EXPECT_EQ(RyFilChecksum((dir / "big.bin").c_str(), 0, skip, &sum), RY_OK);
        uint16_t expected = all;
        for (size_t n = skip; n <= bytes.size() / 2; n += 65536) expected = static_cast<uint16_t>(expected + word(n));
        EXPECT_EQ(sum, expected) << skip;
    }
}

TEST(WordChecksum, OpenDescriptor) {
    TempDir dir;
    WriteFile(dir / "d.bin", std::string("\x01\x00\x02\x00\x03", 5));
    int fd = open((dir / "d.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 3, SEEK_SET), 3);
    uint16_t sum = 0;
    // Read from the start whatever the position, left at the end and open.
    EXPECT_EQ(RyFilChecksum(nullptr, static_cast<uint32_t>(fd), 0, &sum), RY_OK);
    EXPECT_EQ(sum, static_cast<uint16_t>(0u - 1 - 2 - 3));
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
    EXPECT_EQ(RyFilChecksum("", static_cast<uint32_t>(fd), 2, &sum), RY_OK);
    EXPECT_EQ(sum, static_cast<uint16_t>(0u - 1 - 3));
    EXPECT_EQ(close(fd), 0);

    // A pipe cannot be read from its start: an error, not a partial sum.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "\x01\x00", 2), 2);
    sum = 0x1234;
    EXPECT_EQ(RyFilChecksum(nullptr, static_cast<uint32_t>(pipeFds[0]), 0, &sum), RY_E_SEEK);
    EXPECT_EQ(sum, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);

    // A descriptor that can be positioned but not read.
    int dirFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    sum = 0x1234;
    EXPECT_EQ(RyFilChecksum(nullptr, static_cast<uint32_t>(dirFd), 0, &sum), RY_E_READ);
    EXPECT_EQ(sum, 0);
    close(dirFd);
    EXPECT_EQ(RyFilChecksum((dir.path() + "/").c_str(), 0, 0, &sum), RY_E_OPEN);  // by path: no file

    EXPECT_EQ(RyFilChecksum(nullptr, 0, 0, &sum), RY_E_ARGUMENT);
    EXPECT_EQ(RyFilChecksum((dir / "d.bin").c_str(), 0, 0, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyFilChecksum((dir / "missing.bin").c_str(), 0, 0, &sum), RY_E_OPEN);
    EXPECT_EQ(RyFilChecksum(nullptr, 0x7FFFFFF0u, 0, &sum), RY_E_SEEK);  // not an open descriptor
    EXPECT_EQ(RyFilChecksum(nullptr, 0xFFFFFFFFu, 0, &sum), RY_E_SEEK);
}

// Only regular files are opened by path: a FIFO without a writer would block
// the open and /dev/zero would be checksummed without end.  Each call runs in
// a child process under an alarm, so a hang fails the test instead of
// stopping the suite.
TEST(WordChecksum, OnlyRegularFilesByPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.qsf").c_str(), 0600), 0);
    for (const std::string &path : {std::string("/dev/zero"), dir / "fifo.qsf", dir.path() + "/"}) {
        EXPECT_EXIT(
            {
                alarm(5);
                uint16_t sum = 0x1234;
                const RyResult r = RyFilChecksum(path.c_str(), 0, 0, &sum);
                std::exit(r == RY_E_OPEN && sum == 0x1234 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << path;
        EXPECT_EXIT(
            {
                alarm(5);
                RyQsfHandle *handle = nullptr;
                const RyResult r = RyQsfOpen(path.c_str(), 0, &handle);
                std::exit(r == RY_E_OPEN && handle == nullptr ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << path;
    }
}

TEST(QsfOpen, HeaderChecks) {
    TempDir dir;
    struct Case {
        const char *name;
        QsfBuilder builder;
        uint8_t kind;
        RyResult result;
    };
    auto with = [](auto change) {
        QsfBuilder b;
        change(b);
        return b;
    };
    const Case cases[] = {
        {"good", QsfBuilder(), 3, RY_OK},
        {"version 0", with([](QsfBuilder &b) { b.version = 0; }), 3, RY_OK},
        {"no table 2", with([](QsfBuilder &b) { b.hasTable2 = false; }), 3, RY_OK},
        {"other kind", QsfBuilder(), 4, RY_E_OTHER_KIND},
        {"other kind, bad signature", with([](QsfBuilder &b) { b.signature = "XS"; }), 4, RY_E_OTHER_KIND},
        {"signature Q", with([](QsfBuilder &b) { b.signature = "XS"; }), 3, RY_E_WRONG_KIND},
        {"signature S", with([](QsfBuilder &b) { b.signature = "QX"; }), 3, RY_E_WRONG_KIND},
        {"version 2", with([](QsfBuilder &b) { b.version = 2; }), 3, RY_E_WRONG_KIND},
        {"byte 6", with([](QsfBuilder &b) { b.byte6 = 1; }), 3, RY_E_WRONG_KIND},
        {"empty table 1", with([](QsfBuilder &b) { b.records1 = 0; }), 3, RY_E_WRONG_KIND},
    };
    for (const Case &c : cases) {
        WriteFile(dir / "h.qsf", c.builder.Build());
        RyQsfHandle *handle = reinterpret_cast<RyQsfHandle *>(&dir);
        EXPECT_EQ(RyQsfOpen((dir / "h.qsf").c_str(), c.kind, &handle), c.result) << c.name;
        EXPECT_EQ(handle != nullptr, c.result == RY_OK) << c.name;
        RyQsfClose(handle);
    }
}

TEST(QsfOpen, ChecksumAndTruncation) {
    TempDir dir;
    const std::string good = QsfBuilder().Build();
    // Any byte changed outside the checksum word is noticed.
    for (size_t at : {size_t{7}, size_t{60}, size_t{74}, good.size() - 1}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x40);
        WriteFile(dir / "c.qsf", bad);
        RyQsfHandle *handle = nullptr;
        EXPECT_EQ(RyQsfOpen((dir / "c.qsf").c_str(), 3, &handle), RY_E_CHECKSUM) << at;
        EXPECT_EQ(handle, nullptr);
    }
    // Cut anywhere inside the header: not openable; past it: the checksum.
    for (size_t length = 0; length < good.size(); ++length) {
        WriteFile(dir / "t.qsf", good.substr(0, length));
        RyQsfHandle *handle = nullptr;
        RyResult r = RyQsfOpen((dir / "t.qsf").c_str(), 3, &handle);
        if (length < 74) {
            EXPECT_EQ(r, RY_E_OPEN) << length;
        } else {
            EXPECT_NE(r, RY_OK) << length;
        }
        EXPECT_EQ(handle, nullptr);
    }
    RyQsfHandle *handle = nullptr;
    EXPECT_EQ(RyQsfOpen((dir / "missing.qsf").c_str(), 3, &handle), RY_E_OPEN);
    EXPECT_EQ(RyQsfOpen(nullptr, 3, &handle), RY_E_ARGUMENT);
    EXPECT_EQ(RyQsfOpen((dir / "c.qsf").c_str(), 3, nullptr), RY_E_ARGUMENT);
}

TEST(QsfGetVariables, Tables) {
    TempDir dir;
    QsfBuilder builder;
    for (size_t i = 0; i < builder.table1.size(); ++i) builder.table1[i] = static_cast<char>(i);
    WriteFile(dir / "v.qsf", builder.Build());
    QsfCloser qsf;
    ASSERT_EQ(RyQsfOpen((dir / "v.qsf").c_str(), 3, &qsf.handle), RY_OK);
    // Each call hands over a new block.
    for (int round = 0; round < 2; ++round) {
        uint8_t *block = nullptr;
        uint16_t count = 0;
        ASSERT_EQ(RyQsfGetVariables(qsf.handle, 1, &block, &count), RY_OK);
        EXPECT_EQ(count, 3);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(block), 30), builder.table1);
        RyMemFree(block);
        ASSERT_EQ(RyQsfGetVariables(qsf.handle, 2, &block, &count), RY_OK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(block), builder.table2.size()), builder.table2);
        RyMemFree(block);
    }
    uint8_t *block = reinterpret_cast<uint8_t *>(&dir);
    uint16_t count = 9;
    EXPECT_EQ(RyQsfGetVariables(qsf.handle, 3, &block, &count), RY_E_ARGUMENT);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(RyQsfGetVariables(qsf.handle, 0, &block, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyQsfGetVariables(nullptr, 1, &block, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyQsfGetVariables(qsf.handle, 1, nullptr, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyQsfGetVariables(qsf.handle, 1, &block, nullptr), RY_E_ARGUMENT);
}

TEST(QsfGetVariables, TableBoundsFromTheHeader) {
    TempDir dir;
    struct Case {
        const char *name;
        int64_t offset1, offset2;
        bool hasTable2;
        uint16_t records2;
        RyResult result1, result2;
        size_t start1, size1, start2, size2;  // size 0: no block
    };
    // The file is 74 + 30 + 15 = 119 bytes.
    const Case cases[] = {
        {"no table 2: table 1 to the end", -1, -1, false, 0, RY_OK, RY_OK, 74, 45, 0, 0},
        {"empty table 2", -1, -1, true, 0, RY_OK, RY_OK, 74, 30, 0, 0},
        {"table 2 past the end", -1, 500, true, 2, RY_E_UNSUPPORTED_FILE, RY_E_UNSUPPORTED_FILE, 0, 0, 0, 0},
        {"table 2 at the end", -1, 119, true, 2, RY_OK, RY_E_UNSUPPORTED_FILE, 74, 45, 0, 0},
        {"table 1 after table 2", 110, 100, true, 2, RY_E_UNSUPPORTED_FILE, RY_OK, 0, 0, 100, 19},
        {"table 1 past the end", 0xFFFFFFF0, -1, false, 0, RY_E_UNSUPPORTED_FILE, RY_OK, 0, 0, 0, 0},
        {"tables start together", 80, 80, true, 2, RY_E_UNSUPPORTED_FILE, RY_OK, 0, 0, 80, 39},
    };
    for (const Case &c : cases) {
        QsfBuilder builder;
        builder.offset1 = c.offset1;
        builder.offset2 = c.offset2;
        builder.hasTable2 = c.hasTable2;
        builder.records2 = c.records2;
        std::string bytes = builder.Build();
        if (!c.hasTable2) bytes += std::string(15, 'z');  // same length in every case
        Put16(&bytes, 2, ReferenceChecksum(bytes, 2));
        ASSERT_EQ(bytes.size(), 119u);
        WriteFile(dir / "b.qsf", bytes);
        QsfCloser qsf;
        ASSERT_EQ(RyQsfOpen((dir / "b.qsf").c_str(), 3, &qsf.handle), RY_OK) << c.name;
        for (int table : {1, 2}) {
            uint8_t *block = nullptr;
            uint16_t count = 77;
            EXPECT_EQ(RyQsfGetVariables(qsf.handle, table, &block, &count),
                      table == 1 ? c.result1 : c.result2) << c.name << " table " << table;
            const size_t start = table == 1 ? c.start1 : c.start2;
            const size_t size = table == 1 ? c.size1 : c.size2;
            EXPECT_EQ(block != nullptr, size != 0) << c.name << " table " << table;
            EXPECT_EQ(count, size == 0 ? 0 : (table == 1 ? 3 : 2)) << c.name << " table " << table;
            if (block) {
                EXPECT_EQ(std::string(reinterpret_cast<char *>(block), size), bytes.substr(start, size))
                    << c.name << " table " << table;
            }
            RyMemFree(block);
        }
    }
}

TEST(QsfGetVariables, FileCutShortAfterOpening) {
    TempDir dir;
    WriteFile(dir / "s.qsf", QsfBuilder().Build());
    QsfCloser qsf;
    ASSERT_EQ(RyQsfOpen((dir / "s.qsf").c_str(), 3, &qsf.handle), RY_OK);
    ASSERT_EQ(truncate((dir / "s.qsf").c_str(), 90), 0);
    uint8_t *block = nullptr;
    uint16_t count = 0;
    EXPECT_EQ(RyQsfGetVariables(qsf.handle, 1, &block, &count), RY_E_UNSUPPORTED_FILE);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(QsfClose, AbsentAndReleasedHandles) {
    TempDir dir;
    WriteFile(dir / "r.qsf", QsfBuilder().Build());
    RyQsfHandle *handle = nullptr;
    ASSERT_EQ(RyQsfOpen((dir / "r.qsf").c_str(), 3, &handle), RY_OK);
    RyQsfClose(handle);
    RyQsfClose(handle);  // already released: nothing happens
    RyQsfClose(nullptr);
    uint8_t *block = nullptr;
    uint16_t count = 0;
    EXPECT_EQ(RyQsfGetVariables(handle, 1, &block, &count), RY_E_ARGUMENT);
}

class QsfIniSection : public ::testing::Test {
protected:
    RyIniHandle *Open(const std::string &text) {
        WriteFile(dir_ / "vars.ini", text);
        RyIniHandle *ini = RyIniOpen((dir_ / "vars.ini").c_str());
        EXPECT_NE(ini, nullptr);
        return ini;
    }
    TempDir dir_;
};

TEST_F(QsfIniSection, Lists) {
    RyIniHandle *ini = Open(
        "[005REQUIRED]\nNUMVARS=3\nNUMENTRIES=2\nOMVARS1=0010 0020\nOMVARS2=0x30\n"
        "[005OPTIONAL]\nNUMVARS=2\nNUMENTRIES=1\nOMVARS1=  ab12   FFFF1  \n"
        "[000REQUIRED]\nNUMVARS=1\nNUMENTRIES=1\nOMVARS1=7\n");
    ASSERT_NE(ini, nullptr);
    struct Case { int32_t list; uint8_t entry; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {1, 5, {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}},
        {2, 5, {0xAB, 0x12, 0xFF, 0xF1}},  // low 16 bits of a longer item
        {1, 0, {0x00, 0x07}},
    };
    for (const Case &c : cases) {
        uint16_t *block = nullptr;
        uint16_t count = 0;
        ASSERT_EQ(RyQsfIniGetSection(ini, c.list, c.entry, &block, &count), RY_OK) << c.entry;
        ASSERT_EQ(count * 2u, c.bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t *>(block),
                                       reinterpret_cast<uint8_t *>(block) + c.bytes.size()),
                  c.bytes);
        RyMemFree(block);
    }
    EXPECT_EQ(RyIniClose(ini), 1);
}

TEST_F(QsfIniSection, LargestCount) {
    std::string line1, line2;
    for (int i = 0; i < 65535; ++i) (i < 40000 ? line1 : line2) += (i ? " " : "") + std::to_string(i % 10);
    RyIniHandle *ini = Open("[255OPTIONAL]\nNUMVARS=65535\nNUMENTRIES=2\nOMVARS1=" + line1 +
                            "\nOMVARS2=" + line2 + "\n");
    ASSERT_NE(ini, nullptr);
    uint16_t *block = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(RyQsfIniGetSection(ini, 2, 255, &block, &count), RY_OK);
    EXPECT_EQ(count, 65535);
    const uint8_t *bytes = reinterpret_cast<uint8_t *>(block);
    EXPECT_EQ(bytes[2 * 65534 + 1], 65534 % 10);
    EXPECT_EQ(bytes[2 * 39999 + 1], 39999 % 10);
    RyMemFree(block);
    EXPECT_EQ(RyIniClose(ini), 1);
}

TEST_F(QsfIniSection, BadLists) {
    RyIniHandle *ini = Open(
        "[001REQUIRED]\nNUMVARS=2\nNUMENTRIES=2\nOMVARS1=0010 0020\nOMVARS2=0x30\n"  // too many
        "[002REQUIRED]\nNUMVARS=4\nNUMENTRIES=2\nOMVARS1=1 2\nOMVARS2=3\n"            // too few
        "[003REQUIRED]\nNUMVARS=0\nNUMENTRIES=1\nOMVARS1=1\n"
        "[004REQUIRED]\nNUMVARS=1\nNUMENTRIES=0\nOMVARS1=1\n"
        "[005REQUIRED]\nNUMVARS=2\nNUMENTRIES=2\nOMVARS1=1 2\nOMVARS2=\n"           // empty line
        "[006REQUIRED]\nNUMVARS=1\nNUMENTRIES=2\nOMVARS1=1\n"                        // missing line
        "[007REQUIRED]\nNUMVARS=-1\nNUMENTRIES=1\nOMVARS1=1\n"
        "[008REQUIRED]\nNUMVARS=65536\nNUMENTRIES=1\nOMVARS1=1\n"
        "[009REQUIRED]\nNUMVARS=99999999999999999999\nNUMENTRIES=1\nOMVARS1=1\n"
        "[010REQUIRED]\nNUMVARS=1\nNUMENTRIES=-5\nOMVARS1=1\n"
        "[011REQUIRED]\nNUMENTRIES=1\nOMVARS1=1\n"
        "[012REQUIRED]\nNUMVARS=1\nOMVARS1=1\n");
    ASSERT_NE(ini, nullptr);
    struct Case { int32_t list; uint8_t entry; RyResult result; };
    const Case cases[] = {
        {1, 1, RY_E_UNSUPPORTED_FILE}, {1, 2, RY_E_UNSUPPORTED_FILE}, {1, 3, RY_E_UNSUPPORTED_FILE},
        {1, 4, RY_E_UNSUPPORTED_FILE}, {1, 5, RY_E_UNSUPPORTED_FILE}, {1, 6, RY_E_UNSUPPORTED_FILE},
        {1, 7, RY_E_UNSUPPORTED_FILE}, {1, 8, RY_E_UNSUPPORTED_FILE}, {1, 9, RY_E_UNSUPPORTED_FILE},
        {1, 10, RY_E_UNSUPPORTED_FILE}, {1, 11, RY_E_KEY_NOT_FOUND},  {1, 12, RY_E_KEY_NOT_FOUND},
        {2, 1, RY_E_SECTION_NOT_FOUND}, {1, 99, RY_E_SECTION_NOT_FOUND}, {0, 1, RY_E_ARGUMENT},
        {3, 1, RY_E_ARGUMENT},
    };
    for (const Case &c : cases) {
        uint16_t *block = reinterpret_cast<uint16_t *>(this);
        uint16_t count = 9;
        EXPECT_EQ(RyQsfIniGetSection(ini, c.list, c.entry, &block, &count), c.result)
            << c.list << "/" << int(c.entry);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(count, 0);
    }
    uint16_t *block = nullptr;
    uint16_t count = 0;
    EXPECT_EQ(RyQsfIniGetSection(nullptr, 1, 1, &block, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyQsfIniGetSection(ini, 1, 1, nullptr, &count), RY_E_ARGUMENT);
    EXPECT_EQ(RyQsfIniGetSection(ini, 1, 1, &block, nullptr), RY_E_ARGUMENT);
    EXPECT_EQ(RyIniClose(ini), 1);
}

}  // namespace
