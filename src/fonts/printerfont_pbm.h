// Record-structured printer fonts to PBM metrics for the "Avo LaserPrinter"
// driver.
#pragma once

#include <cstdint>
#include <vector>

#include "RyApi.h"
#include "files/byte_view.h"

namespace ry {

// The PBM image of the printer font `file` (its whole contents).  0 (with
// an empty image when the font's face name is empty: nothing is to be
// written), or 9 when the file ends inside the font header record.
RyResult PrinterFontToPbmImage(const ByteView &file, std::vector<uint8_t> *image);

}  // namespace ry
