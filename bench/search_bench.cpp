// Font search throughput: RyFonFind (type filter 26, category filter 5, mode
// 0, recursive) over a tree of font files, side by side with fc-scan over
// the same tree and with RyFonQueryInfo called alone on the same files.
// Targets: at least 20 times fc-scan's files per second, and at least 0.8
// times the rate of identification alone (the walk, the glue phase and the
// duplicate test cost little beside identification).  Also printed: the time
// at 5,000 and at 30,000 files (the cost grows linearly) and the peak memory
// of a search of 30,000 files beside the size of its list.
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench --target bench_search
//   build-bench/bench/bench_search [ROUNDS]
//
// Needs fonts-urw-base35, fonts-dejavu-core and fontconfig
// (scripts/packages/search.txt).  Each directory of the tree holds the
// installed fonts (the URW Type 1 programs with their AFM files beside them,
// the URW OpenType and the DejaVu TrueType fonts; hard links to the installed
// files, copies where linking fails) and 73 generated PCL soft fonts and PFM
// files whose descriptions differ across the whole tree, so the list grows
// with the tree while copies of one installed font share one entry.
// Directories nest two levels deep.
//
// Every side runs twice to warm the caches (page and directory caches for
// all three; fc-scan reads the files itself and keeps no cache of its own).
// Each ratio is then measured on its own, in ROUNDS rounds (default 8) of
// the two sides back to back, the side that goes first alternating: a run
// of fc-scan leaves the processor's caches cold for whatever follows it, so
// the two library sides are never timed after it, and RyFonFind follows
// fc-scan in half of its rounds.  Medians count, with their spread (slowest
// minus fastest round); each ratio is also given round by round (one
// round's two times, so a slow stretch of a shared machine hits both sides
// of it alike), as its median and range.  Peak RSS: fc-scan's from its
// child processes, ours from a child that runs one search.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"
#include "fonts/fontid_fixtures.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

const char kType1Dir[] = "/usr/share/fonts/X11/Type1";
const char kAfmDir[] = "/usr/share/fonts/type1/urw-base35";
const char kOpenTypeDir[] = "/usr/share/fonts/opentype/urw-base35";
const char kDejaVuDir[] = "/usr/share/fonts/truetype/dejavu";
constexpr int kGeneratedPerDirectory = 73;

double Seconds(const std::chrono::steady_clock::duration &d) { return std::chrono::duration<double>(d).count(); }

double Time(const std::function<void()> &run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return Seconds(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median and range of per-round ratios a[i] / b[i].
void PrintRoundRatios(const char *what, const std::vector<double> &a, const std::vector<double> &b,
                      double target) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("ratio %s, round by round: median %.2f, range %.2f to %.2f (target >= %.1f)\n", what,
                Median(ratios), *lo, *hi, target);
}

void WriteFile(const fs::path &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// The installed fonts one directory of the tree holds.
std::vector<fs::path> InstalledFonts() {
    std::vector<fs::path> fonts;
    auto take = [&](const char *dir, const char *extension) {
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == extension) fonts.push_back(entry.path());
    };
    take(kType1Dir, ".pfb");
    take(kAfmDir, ".afm");
    take(kOpenTypeDir, ".otf");
    take(kDejaVuDir, ".ttf");
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

void LinkOrCopy(const fs::path &from, const fs::path &to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to);
}

// A tree of `directories` directories (two levels); returns its file count.
size_t MakeTree(const fs::path &root, int directories, const std::vector<fs::path> &installed, int *serial) {
    size_t files = 0;
    for (int d = 0; d < directories; ++d) {
        const fs::path dir = root / ("vendor" + std::to_string(d / 10)) / ("set" + std::to_string(d % 10));
        fs::create_directories(dir);
        for (const fs::path &font : installed) {
            LinkOrCopy(font, dir / font.filename());
            ++files;
        }
        for (int g = 0; g < kGeneratedPerDirectory; ++g, ++*serial) {
            const std::string name = "G" + std::to_string(*serial);
            if (g % 2 == 0) {
                fontid::PclDescriptor p;
                p.name = name;
                p.height = static_cast<uint16_t>(100 + *serial % 200);
                WriteFile(dir / ("pcl" + std::to_string(g) + ".sfp"), p.File(24));
            } else {
                WriteFile(dir / ("face" + std::to_string(g) + ".pfm"), fontid::PfmFile("Face " + name, 1200));
            }
            ++files;
        }
    }
    return files;
}

std::vector<std::string> ListFiles(const fs::path &root) {
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

uint16_t Search(const fs::path &root) {
    uint16_t count = 0;
    RyFindEntry *list = RyFonFind(root.c_str(), &count, 26, 5, 0, 1);
    uint16_t listed = 0;
    for (RyFindEntry *e = list; e; e = e->next) ++listed;
    RyFonFindFree(list);
    if (listed != count) {
        std::fprintf(stderr, "list of %u entries, count %u\n", listed, count);
        std::exit(1);
    }
    return count;
}

// Identification alone; the number of distinct descriptions of the files
// identified, which is what the search must list.
size_t IdentifyAll(const std::vector<std::string> &files) {
    std::set<std::string> descriptions;
    for (const std::string &path : files) {
        RyFontInfo info;
        if (RyFonQueryInfo(path.c_str(), &info, 0, 1) == RY_OK) descriptions.insert(info.description);
    }
    return descriptions.size();
}

// Peak resident memory (KiB) of a fresh process (this program started again
// with --search) that runs one search and nothing else.
long SearchPeakRss(const fs::path &root) {
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "bench_search", "--search", root.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--search") == 0) {
        Search(argv[2]);
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const std::vector<fs::path> installed = InstalledFonts();
    if (installed.size() < 100) {
        std::fprintf(stderr, "install fonts-urw-base35 and fonts-dejavu-core (scripts/packages/search.txt)\n");
        return 1;
    }
    const std::string name = ry::os::CreateTempFile(ry::os::TempDirectory(), "rysearchbench-");
    if (name.empty() || !ry::os::RemoveFile(name) || ry::os::MakeDirectory(name) != 0) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const fs::path work = name;
    const int perDirectory = static_cast<int>(installed.size()) + kGeneratedPerDirectory;
    int serial = 0;
    const fs::path small = work / "small", large = work / "large";
    const size_t smallFiles = MakeTree(small, (5000 + perDirectory - 1) / perDirectory, installed, &serial);
    const size_t largeFiles = MakeTree(large, (30000 + perDirectory - 1) / perDirectory, installed, &serial);
    const std::vector<std::string> smallList = ListFiles(small);
    if (smallList.size() != smallFiles) {
        std::fprintf(stderr, "tree holds %zu files, expected %zu\n", smallList.size(), smallFiles);
        return 1;
    }
    std::printf("trees: %zu and %zu files, %d per directory (%zu installed fonts, %d generated)\n", smallFiles,
                largeFiles, perDirectory, installed.size(), kGeneratedPerDirectory);

    // Output verified: the search lists one entry per distinct description.
    const size_t expected = IdentifyAll(smallList);
    const uint16_t listed = Search(small);
    std::printf("RyFonFind lists %u entries for %zu distinct descriptions: %s\n", listed, expected,
                listed == expected ? "verified" : "MISMATCH");
    if (listed != expected) return 1;

    const std::string fcScan = "fc-scan --format '%{file}\\n' '" + small.string() + "' >/dev/null 2>&1";
    bench::Sample find, findBesidePeer, query, peer;
    bool peerOk = true;
    auto runPeer = [&](bool keep) {
        double seconds = 0;
        peerOk &= bench::TimeCommand(fcScan, &seconds, &peer.peakKib);
        if (keep) peer.seconds.push_back(seconds);
    };
    auto runFind = [&](bool keep) {
        const double seconds = Time([&] { Search(small); });
        if (keep) find.seconds.push_back(seconds);
    };
    auto runFindBesidePeer = [&](bool keep) {
        const double seconds = Time([&] { Search(small); });
        if (keep) findBesidePeer.seconds.push_back(seconds);
    };
    auto runQuery = [&](bool keep) {
        const double seconds = Time([&] { IdentifyAll(smallList); });
        if (keep) query.seconds.push_back(seconds);
    };
    for (int warm = 0; warm < 2; ++warm) {
        runFind(false);
        runQuery(false);
        runPeer(false);
    }
    // RyFonFind beside fc-scan, then beside identification alone (twice the
    // rounds: they are short).
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            runFindBesidePeer(true);
            runPeer(true);
        } else {
            runPeer(true);
            runFindBesidePeer(true);
        }
    }
    for (int r = 0; r < 2 * rounds; ++r) {
        if (r % 2 == 0) {
            runFind(true);
            runQuery(true);
        } else {
            runQuery(true);
            runFind(true);
        }
    }
    if (!peerOk) {
        std::fprintf(stderr, "fc-scan failed\n");
        return 1;
    }
    find.peakKib = SearchPeakRss(small);
    findBesidePeer.peakKib = query.peakKib = find.peakKib;
    std::printf("RyFonFind:              %.3f s (+-%.3f), %.0f files/s; in the rounds beside fc-scan %.3f s "
                "(+-%.3f)\n",
                find.Median(), find.Spread(), smallFiles / find.Median(), findBesidePeer.Median(),
                findBesidePeer.Spread());
    std::printf("RyFonQueryInfo alone:   %.3f s (+-%.3f), %.0f files/s\n", query.Median(), query.Spread(),
                smallFiles / query.Median());
    std::printf("fc-scan:                %.3f s (+-%.3f), %.0f files/s\n", peer.Median(), peer.Spread(),
                smallFiles / peer.Median());
    bench::PrintRow("RyFonFind 5000 files", "fc-scan", findBesidePeer, peer, 20);
    bench::PrintRow("RyFonFind 5000 files", "RyFonQueryInfo alone", find, query, 0.8);
    std::printf("ratio RyFonFind / fc-scan: %.1f (target >= 20)\n", peer.Median() / findBesidePeer.Median());
    std::printf("ratio RyFonFind / RyFonQueryInfo alone: %.2f (target >= 0.8)\n", query.Median() / find.Median());
    PrintRoundRatios("RyFonFind / fc-scan", peer.seconds, findBesidePeer.seconds, 20);
    PrintRoundRatios("RyFonFind / RyFonQueryInfo alone", query.seconds, find.seconds, 0.8);

    // Growth: the same search over six times the files, the two trees in
    // turns.
    Search(large);
    std::vector<double> smallTimes, largeTimes;
    uint16_t largeListed = 0;
    for (int r = 0; r < rounds; ++r) {
        smallTimes.push_back(Time([&] { Search(small); }));
        largeTimes.push_back(Time([&] { largeListed = Search(large); }));
    }
    const double perFileSmall = Median(smallTimes) / smallFiles, perFileLarge = Median(largeTimes) / largeFiles;
    std::printf("time at %zu files: %.3f s; at %zu files: %.3f s (%u entries); per file %.2f us and %.2f us "
                "(ratio %.2f, 1.0 is linear)\n",
                smallFiles, Median(smallTimes), largeFiles, Median(largeTimes), largeListed, perFileSmall * 1e6,
                perFileLarge * 1e6, perFileLarge / perFileSmall);

    const long rss = SearchPeakRss(large);
    const double listKiB = largeListed * (sizeof(RyFindEntry) + sizeof(RyFontInfo)) / 1024.0;
    std::printf("peak RSS of a process that searches %zu files: %ld KiB (the list: %u entries, %.0f KiB)\n",
                largeFiles, rss, largeListed, listKiB);

    fs::remove_all(work);
    return 0;
}
