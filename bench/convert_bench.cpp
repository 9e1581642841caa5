// AFM -> PFM conversion throughput: RyFonConvert (mode 1, AFM and INF to a
// PostScript-form PFM file) over the URW fonts, side by side with fontforge
// writing the PFM files of the same fonts from their .pfb programs in one
// process.  Interleaved rounds; the medians give fonts per second of each and
// the ratio (target: at least 20 times fontforge's rate), with peak RSS.  The
// ratio is taken on /dev/shm (see main).
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench --target bench_convert
//   build-bench/bench/bench_convert [ROUNDS]
//
// Needs fonts-urw-base35, t1utils and fontforge-nox (scripts/packages/
// convert.txt).  The set: the 35 URW fonts, each AFM file with an INF file
// beside it; the AFM files longer than the reader's 65534-byte limit cut at
// a line end below it (fontforge gets the same cut file beside the program).
// Every round's output is checked: one PFM file per font on each side, ours
// with the font's name, face name and a width table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"
#include "pfm_fields.h"
#include "platform/platform.h"
#include "urw_set.h"

namespace {

bool CheckOurs(const std::vector<converttest::UrwFont> &fonts, const std::string &out) {
    for (const converttest::UrwFont &f : fonts) {
        converttest::PfmFields p(converttest::ReadAll(out + "/" + f.name + ".pfm"));
        if (p.bytes.size() < 256 || p.fileSize() != p.bytes.size() ||
            p.driver() != converttest::AfmValue(f.afm, "FontName") ||
            p.face() != converttest::AfmValue(f.afm, "FamilyName") || p.extentOffset() == 0) {
            std::fprintf(stderr, "bad PFM for %s\n", f.name.c_str());
            return false;
        }
    }
    return true;
}

bool CheckTheirs(const std::vector<converttest::UrwFont> &fonts, const std::string &dir) {
    for (const converttest::UrwFont &f : fonts) {
        const std::string path = dir + "/" + f.name + ".pfm";
        converttest::PfmFields p(converttest::ReadAll(path));
        if (p.bytes.size() < 256 || p.fileSize() != p.bytes.size()) {
            std::fprintf(stderr, "fontforge wrote no PFM for %s\n", f.name.c_str());
            return false;
        }
        ry::os::RemoveFile(path);
    }
    return true;
}

// Makes the set under `base` and runs the interleaved rounds there; prints
// the figures and the table row.  False when a side failed.
bool Measure(const std::string &base, const std::string &label, int rounds, bool row) {
    const std::string work = ry::os::CreateTempFile(base, "ryconvertbench-");
    if (work.empty() || !ry::os::RemoveFile(work) || ry::os::MakeDirectory(work) != 0 ||
        ry::os::MakeDirectory(work + "/out") != 0) {
        std::fprintf(stderr, "no temporary directory in %s\n", base.c_str());
        return false;
    }
    const std::vector<converttest::UrwFont> fonts = converttest::MakeUrwSet(work);
    if (fonts.empty()) {
        std::fprintf(stderr, "fonts-urw-base35 and t1utils are needed\n");
        return false;
    }
    std::vector<std::string> pfbs, afms, targets;
    for (const converttest::UrwFont &f : fonts) {
        pfbs.push_back(f.pfbPath);
        afms.push_back(f.afmPath);
        targets.push_back(work + "/out/" + f.name + ".pfm");
    }
    std::printf("set: %zu URW fonts in %s (%s)\n", fonts.size(), work.c_str(), label.c_str());

    bench::Sample ours, theirs;
    bool ok = true;
    // One warm-up round of each side, then interleaved measured rounds.
    for (int round = -1; round < rounds && ok; ++round) {
        bool failed = false;
        const double t = bench::Time([&] {
            for (size_t i = 0; i < afms.size(); ++i)
                if (RyFonConvert(afms[i].c_str(), targets[i].c_str(), nullptr, 0, 1) != RY_OK) failed = true;
        });
        if (failed || !CheckOurs(fonts, work + "/out")) {
            ok = false;
            break;
        }
        ours.peakKib = bench::SelfPeakKib();

        std::string command = "timeout 600 fontforge -quiet -lang=ff -c 'i = 1; while (i < $argc); Open($argv[i]); "
                              "Generate($argv[i]:r + \".\", \"\", 2); Close(); i++; endloop'";
        for (const std::string &p : pfbs) command += " '" + p + "'";
        command += " </dev/null >/dev/null 2>&1";
        double peer = 0;
        if (!bench::TimeCommand(command, &peer, &theirs.peakKib) || !CheckTheirs(fonts, work)) {
            std::fprintf(stderr, "fontforge failed\n");
            ok = false;
            break;
        }
        if (round >= 0) {
            ours.seconds.push_back(t);
            theirs.seconds.push_back(peer);
        }
    }
    if (ok) {
        const double n = static_cast<double>(fonts.size());
        std::printf("RyFonConvert: %.4f s median, %.0f fonts/s\n", ours.Median(), n / ours.Median());
        std::printf("fontforge:    %.4f s median, %.0f fonts/s\n", theirs.Median(), n / theirs.Median());
        if (row) {
            std::printf("ratio RyFonConvert / fontforge fonts per second (%s): %.1f (target >= 20)\n", label.c_str(),
                        theirs.Median() / ours.Median());
            bench::PrintRow("AFM -> PFM, URW fonts", "fontforge PFM", ours, theirs, 20);
        } else {
            std::printf("on %s: RyFonConvert / fontforge %.1f times; peak RSS %ld / %ld KiB\n", label.c_str(),
                        theirs.Median() / ours.Median(), ours.peakKib, theirs.peakKib);
        }
    }
    std::system(("rm -rf '" + work + "'").c_str());
    return ok;
}

}  // namespace

// The ratio is taken on a memory file system (/dev/shm), where both sides
// pay for their file writes alike.  A second run on the temporary
// directory's file system is printed for information: there every converted
// file is synced to the disk before it is renamed into place, which fontforge
// never does, and the sync (milliseconds per file on a disk) outweighs the
// conversion itself.
int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    ry::os::FileStatus shm;
    const bool memory = ry::os::Stat("/dev/shm", &shm) && shm.isDirectory;
    bool ok = Measure(memory ? "/dev/shm" : ry::os::TempDirectory(), memory ? "memory file system" : "temporary directory",
                      rounds, true);
    if (memory) ok = Measure(ry::os::TempDirectory(), "the temporary directory's disk, synced", 3, false) && ok;
    return ok ? 0 : 1;
}
