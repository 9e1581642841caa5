// Font identification: the kind of font file a path names, described in a
// RyFontInfo record (RyFonQueryInfo).  The formats themselves are modules
// (format.h); this is their dispatcher.
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// RyFonQueryInfo for callers inside the library (font download, conversions,
// resource search).  Clears *info, then identifies `path` (at most 260
// characters).  mode: companion files that must exist (2, 4, 5; others only
// the PFB of an AFM file).  acceptMetrics 0 refuses metrics-only files.
// Results: RY_OK; RY_E_ARGUMENT null info or path, too long, no extension;
// RY_E_NOT_FOUND no such file; RY_E_OPEN cannot open; RY_E_MEMORY no
// memory; RY_E_UNSUPPORTED_FILE not a supported font file (also FOT, an
// excluded extension, a refused metrics file, anything but a regular file);
// RY_E_NOT_SUPPORTED a required companion is missing (the record stays
// filled); RY_E_LIMIT an AFM or INF file too long for the metrics parser.
RyResult QueryFontInfo(const char *path, RyFontInfo *info, int32_t mode, int32_t acceptMetrics);

// The class of the last PCL descriptor identified whose header format and
// size matched a known kind (kPclClass* of softfont.h; also when its font
// type then refused it): a library-wide value, 0 when no descriptor has
// been identified since the library was loaded.  Set by QueryFontInfo only.
int32_t LastPclFontClass();

}  // namespace ry
