// Reader of AFM (Adobe font metrics) and INF (Windows menu name and family
// class) files into RyFontMetrics, the INF menu name for font listings, and
// the identify step of AFM files (kAfmFormat, format.h).
#pragma once

#include <cstdint>
#include <string>

#include "fonts/metrics.h"

namespace ry {
namespace os {
class File;
}

// Longest AFM or INF file the reader takes, in bytes.
constexpr size_t kMaxMetricsFile = 65534;

// The Windows ANSI code of a glyph name from the reader's glyph-name table
// (exact, case-sensitive), or 0 for a name the table lacks.
int GlyphCodeFromName(const char *name);

// The glyph-name table's name of a Windows ANSI code, or null for a code the
// table has no name for.
const char *GlyphNameFromCode(int code);

// Reads the AFM file and, when `inf` is given and open, the INF file first,
// into *metrics.  Both streams are open for reading (text or binary mode; CR
// LF and LF line ends are both taken) and stay open.  averageMethod: 2 for
// the weighted average width, any other value for the plain mean.
// Results: 0; 1 null afm or metrics; 6 a read error; 37 a file longer than
// kMaxMetricsFile bytes (an INF file that is too long is reported before the
// AFM file is read); 11 no memory.
uint32_t ParseFontMetrics(os::File *afm, os::File *inf, RyFontMetrics *metrics,
                          int averageMethod);

// The same on texts in memory (`inf` null: no INF file).  Results: 0, 1, 37.
uint32_t ParseFontMetricsText(const std::string &afm, const std::string *inf,
                              RyFontMetrics *metrics, int averageMethod);

// Recomputes metrics->averageWidth: method 2 is the weighted average of the
// widths of "a".."z" and the space; any other method the sum of all 256
// widths shifted right by 8.
void ComputeAverageWidth(RyFontMetrics *metrics, int method);

// The INF menu name with its style: "Times", "Times,BOLD", "Times,ITALIC" or
// "Times,BOLDITALIC" (from the last "MSMenuName (...)" line and the
// "VPStyle (B|I|T)" line).  Empty when the file gives no menu name.
std::string ReadInfMenuStyle(os::File &file);

}  // namespace ry
