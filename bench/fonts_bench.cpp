// Identification throughput: RyFonQueryInfo (mode 0, metrics files accepted)
// over a tree of font files, beside one `file` run over the same files (it
// recognises every kind we do: the strong peer) and one fc-scan over the
// tree (it reads only the programs and TrueType files), at 5,000 and 30,000
// files.
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench --target bench_fonts
//   build-bench/bench/bench_fonts [FILES...] (default 5000 30000)
//
// Needs fonts-urw-base35, fonts-dejavu-core, t1utils, fontforge-nox,
// fontconfig and file (scripts/packages/fonts.txt).  The tree: nested copies
// of one font directory holding the URW fonts laid out as a printer
// application keeps them (.pfa and .pfb programs made with t1utils, the AFM
// files, PFM files made by fontforge), the DejaVu TrueType fonts and 24
// generated PCL soft fonts and escape-equals fonts, as many copies as make
// at least FILES files.  Every round of ours checks each file's kind against
// the table of what it was made as (an AFM file over 65534 bytes: 37); `file` must name every file, fc-scan
// must succeed.  Five interleaved rounds (order turned each round) after a
// warm-up; rows give medians, spreads, ratios (peer time / ours) and RSS.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"
#include "fonts/fontid_fixtures.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

const char kUrwDir[] = "/usr/share/fonts/type1/urw-base35";
const char kDejaVuDir[] = "/usr/share/fonts/truetype/dejavu";

int Run(const std::string &command) {
    const int status = std::system(command.c_str());
    return status;
}

void WriteFile(const fs::path &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// One font directory: URW Type 1 layout, DejaVu, PCL and escape-equals fonts.
void MakeMaster(const fs::path &master, const fs::path &scratch) {
    fs::create_directories(master);
    fs::create_directories(scratch);
    for (const auto &entry : fs::directory_iterator(kUrwDir)) {
        const fs::path p = entry.path();
        if (p.extension() != ".t1") continue;
        const std::string base = (master / p.stem()).string();
        if (Run("t1ascii '" + p.string() + "' '" + base + ".pfa'") != 0 ||
            Run("t1binary '" + p.string() + "' '" + base + ".pfb'") != 0) {
            std::fprintf(stderr, "t1utils failed on %s\n", p.c_str());
            std::exit(1);
        }
        fs::copy_file(fs::path(kUrwDir) / (p.stem().string() + ".afm"), base + ".afm");
    }
    const fs::path script = scratch / "pfm.py";
    WriteFile(script,
              "import fontforge, os, sys\n"
              "src, dst = sys.argv[1], sys.argv[2]\n"
              "for name in sorted(os.listdir(src)):\n"
              "    if not name.endswith('.t1'): continue\n"
              "    f = fontforge.open(os.path.join(src, name))\n"
              "    f.generate(os.path.join(dst, name[:-3] + '.pfb'), flags=('pfm',))\n"
              "    f.close()\n");
    if (Run("fontforge -quiet -lang=py -script '" + script.string() + "' " + kUrwDir + " '" + scratch.string() +
            "' >/dev/null 2>&1 && cp '" + scratch.string() + "'/*.pfm '" + master.string() + "'") != 0) {
        std::fprintf(stderr, "fontforge failed\n");
        std::exit(1);
    }
    for (const auto &entry : fs::directory_iterator(kDejaVuDir))
        if (entry.path().extension() == ".ttf") fs::copy_file(entry.path(), master / entry.path().filename());
    for (int i = 0; i < 16; ++i) {
        fontid::PclDescriptor d;
        const uint8_t formats[][2] = {{0, 64}, {5, 74}, {15, 72}, {20, 68}};
        d.format = formats[i % 4][0];
        d.size = formats[i % 4][1];
        d.height = static_cast<uint16_t>(100 + 10 * i);
        d.name = "Generated " + std::to_string(i);
        WriteFile(master / ("pcl" + std::to_string(i) + ".sfp"), d.File(96));
    }
    for (int i = 0; i < 8; ++i) {
        fontid::DlfHeader h;
        h.type = i % 2 ? 10 : 1;
        h.pointSize = static_cast<uint32_t>(800 + 100 * i);
        h.payload = std::string(8000, static_cast<char>(i));
        WriteFile(master / ("esc" + std::to_string(i) + ".dlf"), h.Bytes());
    }
}


std::vector<std::string> ListFiles(const fs::path &root) {
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The kind each file was made as, from its name.
uint32_t ExpectedKind(const fs::path &path) {
    const std::string ext = path.extension().string();
    if (ext == ".pfa" || ext == ".pfb" || ext == ".afm") return RY_FONT_KIND_TYPE1;
    if (ext == ".pfm") return RY_FONT_KIND_PFM;
    if (ext == ".ttf") return RY_FONT_KIND_TRUETYPE;
    if (ext == ".dlf") return RY_FONT_KIND_DLF;
    if (ext == ".sfp") {
        // pcl<i>.sfp: header formats 0, 5, 15, 20 in turn.
        static const uint32_t kByFormat[] = {RY_FONT_KIND_PCL_BITMAP, RY_FONT_KIND_PCL_OTHER,
                                             RY_FONT_KIND_PCL_SCALABLE15, RY_FONT_KIND_PCL_RESOLUTION};
        return kByFormat[std::atoi(path.stem().string().c_str() + 3) % 4];
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<size_t>(std::max(1, std::atoi(argv[i]))));
    if (sizes.empty()) sizes = {5000, 30000};
    // A fresh temporary name, made a directory.
    const std::string name = ry::os::CreateTempFile(ry::os::TempDirectory(), "ryfontbench-");
    if (name.empty() || !ry::os::RemoveFile(name) || ry::os::MakeDirectory(name) != 0) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const fs::path work = name;
    MakeMaster(work / "master", work / "scratch");
    const size_t perCopy = ListFiles(work / "master").size();
    int status = 0;
    for (size_t wanted : sizes) {
        const fs::path tree = work / ("tree" + std::to_string(wanted));
        const size_t copies = (wanted + perCopy - 1) / perCopy;
        for (size_t i = 0; i < copies; ++i) {
            const fs::path target =
                tree / ("set" + std::to_string(i % 3)) / ("vendor" + std::to_string(i)) / "fonts";
            fs::create_directories(target.parent_path());
            fs::copy(work / "master", target, fs::copy_options::recursive);
        }
        const std::vector<std::string> files = ListFiles(tree);
        const fs::path list = work / ("list" + std::to_string(wanted));
        {
            std::string text;
            for (const std::string &f : files) text += f + "\n";
            WriteFile(list, text);
        }
        std::printf("tree: %zu font files in %zu nested directories\n", files.size(), copies);
        const fs::path fileOut = work / "file.out";
        const std::string fileCommand = "file -b -f '" + list.string() + "' > '" + fileOut.string() + "'";
        const std::string fcScan = "fc-scan --format '%{file}\\n' '" + tree.string() + "' >/dev/null 2>&1";

        bench::Sample ours, byFile, byFcScan;
        // One round of a side; rounds < 0 is the warm-up, not counted.
        auto round = [&](int side, bool counted) {
            double seconds = 0;
            if (side == 0) {
                size_t wrong = 0;
                seconds = bench::Time([&] {
                    for (const auto &entry : fs::recursive_directory_iterator(tree)) {
                        if (!entry.is_regular_file()) continue;
                        RyFontInfo info;
                        const RyResult r = RyFonQueryInfo(entry.path().c_str(), &info, 0, 1);
                        // An AFM file over 65534 bytes is refused with 37.
                        const bool tooLong = entry.path().extension() == ".afm" && entry.file_size() > 65534;
                        if (tooLong ? r != RY_E_LIMIT : r != RY_OK || info.kind != ExpectedKind(entry.path())) {
                            if (++wrong <= 3)
                                std::fprintf(stderr, "%s: result %u, kind %u, made as %u\n", entry.path().c_str(), r,
                                             info.kind, ExpectedKind(entry.path()));
                        }
                    }
                });
                ours.peakKib = std::max(ours.peakKib, bench::SelfPeakKib());
                if (wrong) {
                    std::fprintf(stderr, "RyFonQueryInfo: %zu of %zu files not identified as made\n", wrong,
                                 files.size());
                    status = 1;
                    return;
                }
                if (counted) ours.seconds.push_back(seconds);
            } else if (side == 1) {
                if (!bench::TimeCommand(fileCommand, &seconds, &byFile.peakKib)) {
                    std::fprintf(stderr, "file failed\n");
                    status = 1;
                    return;
                }
                // One answer per file, none of them a failure to read it.
                std::FILE *f = std::fopen(fileOut.c_str(), "r");
                size_t lines = 0, bad = 0;
                char line[1024];
                while (f && std::fgets(line, sizeof line, f)) {
                    ++lines;
                    if (std::strstr(line, "cannot open") || std::strncmp(line, "empty", 5) == 0) ++bad;
                }
                if (f) std::fclose(f);
                if (lines != files.size() || bad) {
                    std::fprintf(stderr, "file: %zu answers for %zu files, %zu unread\n", lines, files.size(), bad);
                    status = 1;
                    return;
                }
                if (counted) byFile.seconds.push_back(seconds);
            } else {
                if (!bench::TimeCommand(fcScan, &seconds, &byFcScan.peakKib)) {
                    std::fprintf(stderr, "fc-scan failed\n");
                    status = 1;
                    return;
                }
                if (counted) byFcScan.seconds.push_back(seconds);
            }
        };
        for (int side = 0; side < 3; ++side) round(side, false);
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 3; ++k) round(r % 2 ? 2 - k : k, true);
        const std::string job = "identify " + std::to_string(files.size()) + " font files";
        bench::PrintRow(job, "file -f (one run)", ours, byFile, 1.0);
        bench::PrintRow(job, "fc-scan (one run)", ours, byFcScan, 10.0);
        fs::remove_all(tree);
    }
    fs::remove_all(work);
    return status;
}
