// Font download throughput: RyFonDownload of the URW base 35 Type 1 fonts as
// PFB programs (binary segments turned into hexadecimal text on the way) and
// of generated PCL soft fonts to a file destination, side by side with one
// `cat` of the same files to the same file system.  Rounds alternate between
// the two; the median of each counts.  Prints the input bytes per second of
// each, their ratio (target: at least 0.5) and the peak resident set sizes.
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench --target bench_download
//   build-bench/bench/bench_download [ROUNDS] [DIRECTORY]
//
// Needs fonts-urw-base35 and t1utils (scripts/packages/download.txt).  The
// streams written are checked once against the forms built independently by
// the test fixtures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RyApi.h"
#include "download/download_fixtures.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

const char kUrwDir[] = "/usr/share/fonts/type1/urw-base35";

double Seconds(const std::chrono::steady_clock::duration &d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string ReadFile(const std::string &path) {
    std::string bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// A PCL soft font with `characters` bitmap characters of `rows` x 8 bytes.
std::string PclFont(int index, int characters, int rows) {
    fontid::PclDescriptor d;
    d.name = "Bench " + std::to_string(index);
    std::string f = "\x1b)s" + std::to_string(d.Bytes().size()) + "W" + d.Bytes();
    for (int c = 0; c < characters; ++c) {
        f += "\x1b*c" + std::to_string(32 + c) + "E";
        std::string glyph(16 + 8 * rows, '\0');
        glyph[0] = 4;
        glyph[2] = 14;
        glyph[3] = 1;
        fontid::PutBe16(&glyph, 10, 64);
        fontid::PutBe16(&glyph, 12, static_cast<uint16_t>(rows));
        for (size_t i = 16; i < glyph.size(); ++i) glyph[i] = static_cast<char>((i * 7 + c) & 0xff);
        f += "\x1b(s" + std::to_string(glyph.size()) + "W" + glyph;
    }
    return f;
}

struct Font {
    std::string path;
    int32_t language;
};

// The stream a printer gets for the font, built by the test fixtures.
std::string Expected(const Font &f) {
    const std::string bytes = ReadFile(f.path);
    if (f.language == 3) return dltest::ExitServer() + dltest::PfbAsText(bytes) + dltest::kTrailer;
    return dltest::PclFontId(1) + bytes + dltest::kMakePermanent;
}

// Runs the shell command in a child; its peak resident set size in KiB, or
// -1 when it failed.
long RunMeasured(const std::string &command) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string base = argc > 2 ? argv[2] : ry::os::TempDirectory();
    const std::string name = ry::os::CreateTempFile(base, "rydownloadbench-");
    if (name.empty() || !ry::os::RemoveFile(name) || ry::os::MakeDirectory(name) != 0) {
        std::fprintf(stderr, "no scratch directory in %s\n", base.c_str());
        return 1;
    }
    const fs::path work = name;
    const fs::path fonts = work / "fonts";
    fs::create_directories(fonts);

    std::vector<Font> set;
    uint64_t inputBytes = 0;
    for (const auto &entry : fs::directory_iterator(kUrwDir)) {
        const fs::path p = entry.path();
        if (p.extension() != ".t1") continue;
        const std::string pfb = (fonts / (p.stem().string() + ".pfb")).string();
        if (std::system(("t1binary '" + p.string() + "' '" + pfb + "'").c_str()) != 0) {
            std::fprintf(stderr, "t1binary failed on %s\n", p.c_str());
            return 1;
        }
        set.push_back({pfb, 3});
    }
    if (set.size() != 35) {
        std::fprintf(stderr, "fonts-urw-base35 and t1utils must be installed (%zu fonts)\n", set.size());
        return 1;
    }
    for (int i = 0; i < 24; ++i) {
        const std::string path = (fonts / ("pcl" + std::to_string(i) + ".sfp")).string();
        const std::string font = PclFont(i, 96, 16 + 4 * (i % 8));
        WriteFile(path, font);
        set.push_back({path, 5});
    }
    std::sort(set.begin(), set.end(), [](const Font &a, const Font &b) { return a.path < b.path; });
    std::string catCommand = "exec cat";
    for (const Font &f : set) {
        catCommand += " '" + f.path + "'";
        inputBytes += fs::file_size(f.path);
    }
    const std::string ours = (work / "download.prn").string();
    const std::string theirs = (work / "cat.prn").string();
    catCommand += " > '" + theirs + "'";

    auto download = [&] {
        unlink(ours.c_str());
        for (const Font &f : set) {
            RyJobOptions o;
            std::memset(&o, 0, sizeof o);
            o.language = f.language;
            o.resourceId = 1;
            if (RyFonDownload(f.path.c_str(), ours.c_str(), &o, 1) != RY_OK) {
                std::fprintf(stderr, "download of %s failed\n", f.path.c_str());
                std::exit(1);
            }
        }
    };
    long catRss = 0;
    auto cat = [&] {
        const long rss = RunMeasured(catCommand);
        if (rss < 0) {
            std::fprintf(stderr, "cat failed\n");
            std::exit(1);
        }
        catRss = std::max(catRss, rss);
    };

    // Warm the caches and check both outputs once, in a child process so the
    // expected streams do not count in this process's peak memory.
    download();
    cat();
    const pid_t checker = fork();
    if (checker == 0) {
        std::string expected, concatenated;
        for (const Font &f : set) {
            expected += Expected(f);
            concatenated += ReadFile(f.path);
        }
        _exit(ReadFile(ours) == expected && ReadFile(theirs) == concatenated ? 0 : 1);
    }
    int status = 1;
    if (checker < 0 || waitpid(checker, &status, 0) != checker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "output differs from the expected stream\n");
        return 1;
    }
    const uint64_t streamBytes = fs::file_size(ours);

    std::vector<double> oursTimes, catTimes;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        download();
        oursTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        cat();
        catTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    const double t1 = Median(oursTimes), t2 = Median(catTimes);
    struct rusage self;
    getrusage(RUSAGE_SELF, &self);

    std::printf("fonts: %zu files (35 URW PFB, 24 PCL), %.2f MB in, %.2f MB of printer stream (%s)\n", set.size(),
                inputBytes / 1e6, streamBytes / 1e6, fonts.c_str());
    std::printf("RyFonDownload: median %.4f s of %d rounds, %.1f MB/s of font files (%.1f MB/s written)\n", t1,
                rounds, inputBytes / t1 / 1e6, streamBytes / t1 / 1e6);
    std::printf("cat:           median %.4f s of %d rounds, %.1f MB/s\n", t2, rounds, inputBytes / t2 / 1e6);
    std::printf("ratio RyFonDownload / cat (bytes per second): %.2f (target >= 0.5)\n", t2 / t1);
    std::printf("peak RSS: RyFonDownload (this process) %ld KiB, cat %ld KiB\n", self.ru_maxrss, catRss);

    fs::remove_all(work);
    return 0;
}
