// Windows printer font metrics (PFM) files written from a RyFontMetrics
// record, in two forms:
//  - the PostScript form, for the PostScript driver (device "PostScript");
//  - the PSM form, for the "Avo LaserPrinter" driver: the same pieces with
//    fixed-size name fields, another order and a table of pixel widths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RyApi.h"
#include "fonts/metrics.h"

namespace ry {

// The form numbers are the ones callers of the writer pass.
enum class PfmForm { kPsm = 2, kPostScript = 3 };

// Most bytes a written file can take: the record's names and kerning pairs
// are bounded, so every image fits.
constexpr size_t kMaxPfmImage = 16384;

// The bytes of the PFM file for `metrics` in `form`, with `copyright` (cut
// to the 60-byte field) in the header.  Results: RY_OK; RY_E_ARGUMENT a
// record whose character range is not within 0..255 or whose kerning pair
// count is outside 0..kMaxKernPairs (the parser never leaves one).
RyResult BuildPfmImage(const RyFontMetrics &metrics, PfmForm form, const std::string &copyright,
                       std::vector<uint8_t> *image);

// Builds the image with the library's copyright notice and writes it as the
// file `path` (binary, through WriteOutputFile: a failed call leaves no file
// under that name and an existing one whole).  Results: RY_OK; RY_E_ARGUMENT
// as BuildPfmImage, or an empty or too long path; RY_E_MEMORY; RY_E_OPEN the
// file cannot be created; RY_E_WRITE a write, flush, close or rename failed.
RyResult WritePfm(const RyFontMetrics &metrics, const std::string &path, PfmForm form);

}  // namespace ry
