// RyFonConvert's dispatcher and the AFM/INF to PFM conversions.
//
// Every conversion gets its final output name from here.  Names are formed
// whole or refused: a directory target joined with a long file name, or a
// source whose extension cannot be replaced within kMaxPath characters,
// gives RY_E_ARGUMENT rather than a name cut into another path.  Each file is
// written through an AtomicFile, so a failure leaves the old target whole.
#include "fonts/convert.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/paths.h"
#include "fonts/afm.h"
#include "fonts/format.h"
#include "fonts/output_file.h"
#include "fonts/pfm.h"
#include "fonts/pfm_writer.h"
#include "output/settings.h"
#include "platform/platform.h"

namespace ry {
namespace {

// The average-width method of the first file of modes 1 and 2: the plain
// mean of all 256 widths; the PSM file of mode 2 takes the weighted one.
constexpr int kPlainAverage = 3;
constexpr int kWeightedAverage = 2;

// A name that fits, or "".
std::string Fitting(std::string name) { return name.size() <= kMaxPath ? name : std::string(); }

// Opens a metrics file for reading: only a regular file (opening a FIFO
// would wait for a writer, a device could be read without end).  The bytes
// are read unchanged: the AFM and INF reader ends lines at CR LF, LF or CR
// alike, so the text mode's CR LF translation would give the same lines at
// the cost of a pass over every byte.
bool OpenMetricsFile(const std::string &path, os::File *file) { return OpenRegularFile(file, path, "rb"); }

// The reader marks codes that received no metrics with width -1 and lends
// them the bullet's metrics; a font without a bullet (symbol and pi fonts
// often have none) leaves them at -1, which a PFM width table would carry as
// 65535 units and the average width as a sum wrapped below zero.  Such codes
// are given width 0, and the average is taken again.
void ClearUnsetWidths(RyFontMetrics *m) {
    bool cleared = false;
    for (RyCharMetrics &c : m->chars) {
        if (c.width == -1) {
            c.width = 0;
            cleared = true;
        }
    }
    if (cleared) ComputeAverageWidth(m, kPlainAverage);
}

}  // namespace

std::string ConversionTarget(int32_t mode, const std::string &source, const std::string &target) {
    static const char *const kExtensions[] = {"", "PFM", "PFM", "AFM", "PBM", "PFM", "PFM"};
    if (mode < 1 || mode > 6) return "";
    if (target.empty()) return ReplaceExtension(source, kExtensions[mode]);
    if (mode == 1 && target.find('.') == std::string::npos) {
        const std::string name = ReplaceExtension(ToUpperAscii(source.substr(FileNamePart(source))), "PFM");
        if (name.empty()) return "";
        return Fitting(JoinPath(target, name));
    }
    return Fitting(target);
}

RyResult ConvertAfmToPfm(const std::string &source, const std::string &pfm, const std::string &psm) {
    const std::string inf = Companion(source, "INF");
    if (inf.empty()) return RY_E_ARGUMENT;
    std::string infSpelling;
    if (!CompanionExists(inf, &infSpelling)) return RY_E_NOT_FOUND;
    os::File afmFile, infFile;
    if (!OpenMetricsFile(source, &afmFile) || !OpenMetricsFile(infSpelling, &infFile)) return RY_E_OPEN;
    std::unique_ptr<RyFontMetrics> metrics(new (std::nothrow) RyFontMetrics);
    if (!metrics) return RY_E_MEMORY;
    if (RyResult r = ParseFontMetrics(&afmFile, &infFile, metrics.get(), kPlainAverage)) return r;
    ClearUnsetWidths(metrics.get());
    if (psm.empty()) return WritePfm(*metrics, pfm, PfmForm::kPostScript);
    // Both images first, then both files: a failure on the way leaves the
    // old pair, never a new PFM beside an old PSM.
    std::vector<uint8_t> pfmImage, psmImage;
    if (RyResult r = BuildPfmImage(*metrics, PfmForm::kPostScript, CopyrightNotice(), &pfmImage)) return r;
    ComputeAverageWidth(metrics.get(), kWeightedAverage);
    if (RyResult r = BuildPfmImage(*metrics, PfmForm::kPsm, CopyrightNotice(), &psmImage)) return r;
    return WriteOutputPair(pfm, pfmImage, psm, psmImage);
}

RyResult ConvertFont(const char *source, const char *target, RyFontInfo *fontInfo, int32_t fontType,
                     int32_t mode) {
    if (!source || strnlen(source, kMaxPath + 1) > kMaxPath) return RY_E_ARGUMENT;
    if (!FileExists(source)) return RY_E_NOT_FOUND;
    if (mode < 1 || mode > 6) return RY_E_ARGUMENT;
    if (mode == 6 && !fontInfo) return RY_E_ARGUMENT;
    const std::string from = source;
    const std::string to = target ? target : "";
    if (mode == 2) {
        // Both names come from the target, or from the source without one;
        // both are formed before anything is written.
        const std::string &base = to.empty() ? from : to;
        const std::string pfm = ReplaceExtension(base, "PFM");
        const std::string psm = ReplaceExtension(base, "PSM");
        if (pfm.empty() || psm.empty()) return RY_E_ARGUMENT;
        return ConvertAfmToPfm(from, pfm, psm);
    }
    const std::string output = ConversionTarget(mode, from, to);
    if (output.empty()) return RY_E_ARGUMENT;
    switch (mode) {
        case 1: return ConvertAfmToPfm(from, output, "");
        case 3: return ConvertPfmToAfm(from, output);
        case 4: return ConvertPrinterFontToPbm(from, output);
        case 5: return ConvertSoftFontToPfm(from, output);
        default: return ConvertTfmToPfm(output, fontInfo, fontType);
    }
}

}  // namespace ry
