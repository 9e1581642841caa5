// Fuzz target of the ZIP extractor: the archive reader and every decoder.
//
// The first byte chooses the work.  Values below 0xC0: the rest is an
// archive, extracted with RyZipExplode into a private directory that is
// emptied after each run.  Otherwise: the rest is one member's compressed
// data for the decoder that the byte's low bits select, with an output size
// taken from the next two bytes.
//
// With RYAPI_FUZZ_SEEDS set to a directory, seeds for every decoder are
// written there first (made by the tests' encoders): one archive holding a
// member of each method (stored, shrunk, reduced 1-4, imploded in its four
// forms, deflated), and each member's data alone behind its decoder's byte.
//
// Build: CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF
//        cmake --build build-fuzz --target fuzz_zip
// Run:   build-fuzz/fuzz/fuzz_zip -max_total_time=60
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/zip/legacy_encoders.h"
#include "../tests/zip/zip_builder.h"
#include "RyApi.h"
#include "zip/decoders.h"

namespace {

class Discard : public ry::zip::Sink {
public:
    bool Put(const uint8_t *, size_t size) override {
        total += size;
        return true;
    }
    size_t total = 0;
};

// A private directory for the archive and its output, removed at exit.
struct WorkArea {
    WorkArea() {
        char pattern[] = "/tmp/ryzipfuzz.XXXXXX";
        const char *made = mkdtemp(pattern);
        if (!made) std::abort();
        path = made;
    }
    ~WorkArea() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

const std::string &WorkDir() {
    static WorkArea area;
    return area.path;
}

void Clear(const std::filesystem::path &dir) {
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

void WriteSeed(const std::filesystem::path &path, const std::string &bytes) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The decoder form of a seed: the selector byte, the output size in units
// of four bytes, the packed data.
std::string DecoderSeed(uint8_t mode, const ziptest::Member &member) {
    const size_t units = (member.content.size() + 3) / 4;
    std::string seed;
    seed += static_cast<char>(mode);
    seed += static_cast<char>(units & 0xFF);
    seed += static_cast<char>((units >> 8) & 0xFF);
    return seed + member.packed;
}

void WriteSeeds(const std::filesystem::path &dir) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i % 7) + " of the font data, again and again\n";
    std::string mixed = text;
    for (int i = 0; i < 300; ++i) mixed += static_cast<char>((i * 37) ^ (i >> 3));
    auto packed = [&](const std::string &name, uint16_t method, uint16_t flags, const std::string &data) {
        ziptest::Member m = ziptest::Stored(name, mixed);
        m.method = method;
        m.flags = flags;
        m.packed = data;
        return m;
    };
    std::vector<std::pair<uint8_t, ziptest::Member>> members = {
        {0xC5, ziptest::Stored("stored.txt", mixed)},
        {0xC0, packed("shrunk.txt", 1, 0, ziptest::Shrink(mixed, 300))},
        {0xC3, ziptest::Deflated("deflated.txt", mixed)},
    };
    for (int factor = 1; factor <= 4; ++factor)
        members.push_back({static_cast<uint8_t>(0xC1 | ((factor - 1) << 3)),
                           packed("reduced" + std::to_string(factor) + ".txt", static_cast<uint16_t>(1 + factor), 0,
                                  ziptest::Reduce(mixed, factor))});
    for (int form = 0; form < 4; ++form) {
        const bool big = form & 1, literal = form & 2;
        members.push_back({static_cast<uint8_t>(0xC2 | (form << 4)),
                           packed("imploded" + std::to_string(form) + ".txt", 6, static_cast<uint16_t>(form << 1),
                                  ziptest::Implode(mixed, big, literal))});
    }
    std::vector<ziptest::Member> all;
    int n = 0;
    for (const auto &[mode, member] : members) {
        WriteSeed(dir / ("decoder-" + std::to_string(n++)), DecoderSeed(mode, member));
        WriteSeed(dir / ("member-" + member.name), std::string(1, '\0') + ziptest::Build({member}));
        all.push_back(member);
    }
    WriteSeed(dir / "deflate-streaming", DecoderSeed(0xC4, members[2].second));
    WriteSeed(dir / "all-methods", std::string(1, '\0') + ziptest::Build(all));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (const char *seeds = std::getenv("RYAPI_FUZZ_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    if (mode >= 0xC0) {
        if (size < 3) return 0;
        const uint64_t out = static_cast<uint64_t>(data[1] | (data[2] << 8)) * 4;
        ry::ByteView in(data + 3, size - 3);
        Discard sink;
        switch (mode & 7) {
        case 0: ry::zip::Unshrink(in, out, sink); break;
        case 1: ry::zip::Unreduce(in, out, 1 + ((mode >> 3) & 3), sink); break;
        case 2: ry::zip::Explode(in, out, static_cast<uint16_t>(mode & 0x30) >> 3, sink); break;
        case 3: ry::zip::Inflate(in, out, sink); break;
        case 4: ry::zip::InflateStreaming(in, out, sink); break;
        default: ry::zip::Store(in, out, sink); break;
        }
        if (sink.total > out) std::abort();
        return 0;
    }
    const std::filesystem::path dir = WorkDir();
    const std::filesystem::path archive = dir / "archive.zip";
    const std::filesystem::path out = dir / "out";
    std::filesystem::create_directories(out);
    if (FILE *f = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    char old[4096];
    if (!getcwd(old, sizeof old) || chdir(out.c_str()) != 0) std::abort();
    RyZipExplode(archive.c_str(), nullptr, nullptr);
    if (chdir(old) != 0) std::abort();
    Clear(out);
    return 0;
}
