// The metrics conversions behind RyFonConvert.  The dispatcher checks the
// arguments and derives the output name; each conversion gets the final
// target path (never empty) and writes it through an AtomicFile, so a failed
// conversion leaves no file under the target name and an existing one whole.
#pragma once

#include <string>

#include "RyApi.h"

namespace ry {

// RyFonConvert: checks the arguments in order (source null or longer than
// kMaxPath: RY_E_ARGUMENT; source missing: RY_E_NOT_FOUND; mode outside 1..6:
// RY_E_ARGUMENT; mode 6 without a font information record: RY_E_ARGUMENT),
// derives the output name and runs the mode's conversion, whose result it
// returns unchanged.  An output name that cannot be formed within kMaxPath
// characters is refused with RY_E_ARGUMENT, never cut.
RyResult ConvertFont(const char *source, const char *target, RyFontInfo *fontInfo, int32_t fontType,
                     int32_t mode);

// The output name of modes 1 and 3 to 6: a non-empty target as it stands
// (mode 1: a target without a dot names a directory, which gets the source's
// file name in capitals with extension PFM), else the source with the mode's
// extension (PFM, AFM, PBM, PFM, PFM).  Empty when the name would be longer
// than kMaxPath.
std::string ConversionTarget(int32_t mode, const std::string &source, const std::string &target);

// Modes 1 and 2: the AFM file `source` and the INF file beside it (source
// with extension INF) to the PostScript-form PFM file `pfm` and, when `psm`
// is not empty, to the PSM file `psm` with the weighted average width.
// Results: RY_OK; RY_E_NOT_FOUND no INF file; RY_E_OPEN a file cannot be
// opened or created; RY_E_LIMIT a file longer than 65534 bytes; RY_E_READ;
// RY_E_WRITE; RY_E_MEMORY.  A failed PSM leaves the PFM file written.
RyResult ConvertAfmToPfm(const std::string &source, const std::string &pfm, const std::string &psm);

// Mode 4: a record-structured printer font file to a PBM metrics file.
RyResult ConvertPrinterFontToPbm(const std::string &source, const std::string &target);

// Mode 5: a PCL soft font to a PFM file for the PCL driver.
RyResult ConvertSoftFontToPfm(const std::string &source, const std::string &target);

// Mode 6: the TFM file named in `info` (companionPath1 for fontType 2,
// companionPath2 for 4) to a PFM file for the scalable-font PCL driver;
// `info->symbolSet` may be rewritten with the symbol set actually used.
RyResult ConvertTfmToPfm(const std::string &target, RyFontInfo *info, int32_t fontType);

}  // namespace ry
