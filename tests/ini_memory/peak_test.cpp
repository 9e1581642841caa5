// The heap an INI handle takes stays proportional to its file: a 40 MB file
// of one-character (or empty, comment or NUL) lines is opened, read, changed and closed with a peak of
// at most four times the file's size plus 1 MiB.  Every operator new of the
// program is counted (a header before each block holds its size), so the
// figure is the same on every run; the program is its own, as the counting
// allocator replaces the whole program's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "RyApi.h"
#include "support/test_util.h"

namespace {

std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};
constexpr size_t kHeader = 16;  // keeps the caller's block aligned as malloc's

void *Allocate(size_t size) {
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t *>(block) = size;
    const size_t now = g_current.fetch_add(size) + size;
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

void Free(void *pointer) {
    if (!pointer) return;
    auto *block = static_cast<unsigned char *>(pointer) - kHeader;
    g_current.fetch_sub(*reinterpret_cast<size_t *>(block));
    std::free(block);
}

}  // namespace

void *operator new(size_t size) {
    if (void *p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void operator delete(void *p) noexcept { Free(p); }
void operator delete[](void *p) noexcept { Free(p); }
void operator delete(void *p, size_t) noexcept { Free(p); }
void operator delete[](void *p, size_t) noexcept { Free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { Free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { Free(p); }

namespace {

// Writes `lines` lines of `line` (its line end included) without holding
// the file in memory.
void WriteLines(const std::string &path, const std::string &head, const std::string &line, size_t lines) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += line;
    for (size_t done = 0; done < lines; done += 4096)
        std::fwrite(chunk.data(), line.size(), lines - done < 4096 ? lines - done : 4096, f);
    std::fclose(f);
}

struct PeakCase {
    const char *name;
    std::string line;  // one line of the file, with its end
    int32_t mode;
};

TEST(IniPeakHeap, ProportionalToTheFile) {
    constexpr size_t kFile = 40u * 1000u * 1000u;
    const PeakCase cases[] = {
        {"one-character lines, LF", "x\n", 7},
        {"one-character lines, CR LF", "x\r\n", 7},
        {"comment lines, read mode (hidden)", ";\n", 1},
        {"key lines", "k=v\n", 7},
        {"empty lines, read mode (hidden)", "\n", 1},
        {"empty lines", "\n", 7},
        {"NUL lines", std::string("\0\n", 2), 7},
    };
    for (const PeakCase &c : cases) {
        rytest::TempDir dir;
        const std::string path = dir / "big.ini";
        const std::string head = "[S]\nkey=old\n";
        const size_t lines = (kFile - head.size()) / c.line.size();
        WriteLines(path, head, c.line, lines);
        const size_t size = head.size() + lines * c.line.size();
        const size_t before = g_current.load();
        g_peak.store(before);
        RyIniHandle *ini = RyIniOpen2(path.c_str(), c.mode);
        ASSERT_NE(ini, nullptr) << c.name;
        EXPECT_STREQ(RyIniRead(ini, "S", "key"), "old") << c.name;
        EXPECT_EQ(RyIniWrite(ini, "S", "key", "new"), 1) << c.name;
        EXPECT_EQ(RyIniWrite(ini, "T", "added", "1"), 1) << c.name;
        EXPECT_STREQ(RyIniRead(ini, "T", "added"), "1") << c.name;
        EXPECT_EQ(RyIniClose(ini), 1) << c.name;
        const size_t peak = g_peak.load() - before;
        EXPECT_LE(peak, 4 * size + (1u << 20)) << c.name << ": peak " << peak << " bytes for a file of " << size;
        std::printf("%s: peak heap %zu bytes for a file of %zu (%.2fx)\n", c.name, peak, size,
                    static_cast<double>(peak) / static_cast<double>(size));
        // The rewrite holds every line, the changed ones included.
        std::FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char start[14] = {};
        EXPECT_EQ(std::fread(start, 1, sizeof start, f), sizeof start);
        EXPECT_EQ(std::string(start, sizeof start), "[S]\r\nkey=new\r\n") << c.name;
        std::fclose(f);
    }
}

}  // namespace
