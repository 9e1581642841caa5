// Macro creation throughput: RyMacCreate filtering a 500 MB PCL stream (pages
// rendered by ghostscript's ljet4 device, concatenated) into a PCL macro
// file, side by side with `cat` copying the same file to the same file
// system.  Rounds alternate between the two; the median of each counts.
// Prints both rates, the ratio (target: at least 0.5 of cat's throughput)
// and the peak resident set sizes.  The macro is checked once against the
// filter's output for each page on its own.
//
// RyMacCreate commits its file through an atomic rename after flushing it to
// the disk; cat does not flush.  A second row compares with cat followed by
// `sync` of the copy, the same durability.
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench --target bench_macros
//   build-bench/bench/bench_macros [ROUNDS] [MEGABYTES]
//
// Needs ghostscript (scripts/packages/macros.txt).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"
#include "macros/macros.h"
#include "macros/stream.h"
#include "platform/platform.h"

namespace {

int Run(const std::string &command) { return std::system(command.c_str()); }

std::string ReadFile(const std::string &path) {
    std::string bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

class StringSink final : public ry::mac::Sink {
public:
    void Put(const uint8_t *data, size_t size) override { bytes.append(reinterpret_cast<const char *>(data), size); }
    RyResult Error() const override { return RY_OK; }
    std::string bytes;
};

std::string Filtered(const std::string &path) {
    ry::os::File file;
    StringSink sink;
    if (!file.Open(path, "rb") || ry::mac::FilterStream(file, sink, 5, ry::kDefaultFilterMask, nullptr) != 0) {
        std::fprintf(stderr, "filter of %s failed\n", path.c_str());
        std::exit(1);
    }
    return sink.bytes;
}

// Compares the file with the expected pieces, streaming.
bool Matches(const std::string &path, const std::vector<const std::string *> &pieces) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> buffer;
    bool ok = true;
    for (const std::string *p : pieces) {
        buffer.resize(p->size());
        if (std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size() ||
            std::memcmp(buffer.data(), p->data(), p->size()) != 0) {
            ok = false;
            break;
        }
    }
    if (ok && std::fgetc(f) != EOF) ok = false;
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const size_t megabytes = argc > 2 ? static_cast<size_t>(std::atoll(argv[2])) : 500;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 1;
    const std::string scratch = std::string(cwd) + "/macros-bench-scratch";
    Run("rm -rf '" + scratch + "' && mkdir -p '" + scratch + "'");

    // Eight different pages: text, rules, gray fills and a gradient, so the
    // raster rows and their compression vary.
    std::string ps = "%!PS\n/Helvetica findfont 18 scalefont setfont\n";
    for (int page = 0; page < 8; ++page) {
        ps += "72 720 moveto (Form page " + std::to_string(page) + ") show\n";
        for (int row = 0; row < 30; ++row)
            ps += "72 " + std::to_string(680 - row * 20) + " moveto (" + std::string(20 + (row * 7 + page) % 40, 'W') +
                  ") show\n";
        ps += std::to_string(0.1 * page) + " setgray 300 100 200 " + std::to_string(100 + page * 40) + " rectfill\n";
        ps += "0 1 50 { dup 50 div setgray 10 mul 100 add 60 5 40 rectfill } for showpage\n";
    }
    std::FILE *f = std::fopen((scratch + "/pages.ps").c_str(), "wb");
    if (!f) return 1;
    std::fwrite(ps.data(), 1, ps.size(), f);
    std::fclose(f);
    std::vector<std::string> pages;
    for (int page = 1; page <= 8; ++page) {
        const std::string out = scratch + "/page" + std::to_string(page) + ".pcl";
        if (Run("gs -q -dSAFER -dBATCH -dNOPAUSE -r300 -sDEVICE=ljet4 -dFirstPage=" + std::to_string(page) +
                " -dLastPage=" + std::to_string(page) + " -sOutputFile='" + out + "' '" + scratch +
                "/pages.ps' </dev/null") != 0) {
            std::fprintf(stderr, "ghostscript failed (package ghostscript)\n");
            return 1;
        }
        pages.push_back(out);
    }
    std::vector<std::string> pageBytes, pageFiltered;
    for (const std::string &p : pages) {
        pageBytes.push_back(ReadFile(p));
        pageFiltered.push_back(Filtered(p));
    }

    // The stream: the pages over and over, to the size asked.
    const std::string source = scratch + "/stream.prn";
    f = std::fopen(source.c_str(), "wb");
    if (!f) return 1;
    size_t total = 0;
    std::vector<size_t> order;
    for (size_t i = 0; total < megabytes * 1000000; ++i) {
        const std::string &b = pageBytes[i % pageBytes.size()];
        std::fwrite(b.data(), 1, b.size(), f);
        total += b.size();
        order.push_back(i % pageBytes.size());
    }
    std::fclose(f);
    std::printf("stream: %.1f MB, %zu pages\n", total / 1e6, order.size());

    const std::string macro = scratch + "/form.mac";
    const std::string copy = scratch + "/copy.prn";
    bench::Sample ours, cat, catSync;
    for (int round = 0; round < rounds; ++round) {
        Run("rm -f '" + macro + "' '" + copy + "'; sync");
        RyJobOptions options{};
        options.language = 5;
        options.resourceId = 1;
        RyMacroInfo info{};
        info.flags = 0x02;
        RyResult r = RY_OK;
        ours.seconds.push_back(bench::Time([&] { r = RyMacCreate(source.c_str(), macro.c_str(), &options, &info); }));
        if (r != RY_OK) {
            std::fprintf(stderr, "RyMacCreate: %u\n", r);
            return 1;
        }
        if (round == 0) {
            const std::string start = "\x1b&f1y0X", stop = "\x1b&f1X";
            std::vector<const std::string *> pieces{&start};
            for (size_t i : order) pieces.push_back(&pageFiltered[i]);
            pieces.push_back(&stop);
            if (!Matches(macro, pieces)) {
                std::fprintf(stderr, "the macro is not the filtered pages\n");
                return 1;
            }
        }
        double t = 0;
        Run("sync");
        if (!bench::TimeCommand("cat '" + source + "' > '" + copy + "'", &t, &cat.peakKib)) return 1;
        cat.seconds.push_back(t);
        Run("rm -f '" + copy + "'; sync");
        if (!bench::TimeCommand("cat '" + source + "' > '" + copy + "' && sync '" + copy + "'", &t, &catSync.peakKib))
            return 1;
        catSync.seconds.push_back(t);
    }
    ours.peakKib = bench::SelfPeakKib();
    std::printf("RyMacCreate (filter) %8.1f MB/s\ncat                  %8.1f MB/s\ncat + sync           %8.1f MB/s\n",
                total / 1e6 / ours.Median(), total / 1e6 / cat.Median(), total / 1e6 / catSync.Median());
    bench::PrintRow("macro filter 500 MB PCL", "cat", ours, cat, 0.5);
    bench::PrintRow("macro filter 500 MB PCL", "cat + sync", ours, catSync, 0.5);
    std::printf("throughput ratio to cat: %.2f (target 0.5) %s\n", cat.Median() / ours.Median(),
                cat.Median() / ours.Median() >= 0.5 ? "met" : "NOT met");
    if (!std::getenv("RYAPI_BENCH_KEEP")) Run("rm -rf '" + scratch + "'");
    return 0;
}
