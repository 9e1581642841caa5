// The metrics conversions behind RyFonConvert.  The dispatcher checks the
// arguments and derives the output name; each conversion gets the final
// target path (never empty) and writes it through an AtomicFile, so a failed
// conversion leaves no file under the target name and an existing one whole.
#pragma once

#include <string>

#include "RyApi.h"

namespace ry {

// Mode 4: a record-structured printer font file to a PBM metrics file.
RyResult ConvertPrinterFontToPbm(const std::string &source, const std::string &target);

// Mode 5: a PCL soft font to a PFM file for the PCL driver.
RyResult ConvertSoftFontToPfm(const std::string &source, const std::string &target);

// Mode 6: the TFM file named in `info` (companionPath1 for fontType 2,
// companionPath2 for 4) to a PFM file for the scalable-font PCL driver;
// `info->symbolSet` may be rewritten with the symbol set actually used.
RyResult ConvertTfmToPfm(const std::string &target, RyFontInfo *info, int32_t fontType);

}  // namespace ry
