// Names that reach printer commands: font, demonstration, macro and overlay
// names written into PJL values, PostScript names and strings and comment
// lines.  One check for all of them, applied to the name as the caller's
// function formed it (defaulted to the file name, cut to its field).
#pragma once

#include <cstddef>

namespace ry {

// True when every character of the name is a visible ASCII character
// (0x21 to 0x7E) other than the ones that end or open a PostScript token or
// string or a quoted PJL value: " ( ) < > [ ] { } / % and backslash.  The
// empty name passes (each caller handles it as its format says).
bool IsSafePrinterName(const char *name, size_t length);
bool IsSafePrinterName(const char *name);

}  // namespace ry
