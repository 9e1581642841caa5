// PostScript Type 1 font programs (PFA text form, PFB segmented binary form):
// the few texts font identification needs from them.  The identify step of
// the kind (kType1Format, format.h) lives beside these readers.
#pragma once

#include <string>

#include "platform/platform.h"

namespace ry {

// The /FontName of a PFA program: the first line (of up to 255 characters)
// that begins with "/FontName /" gives the text after it, up to a space, tab
// or line end.  Empty when no such line exists.  Reads from the start.
std::string ReadPfaFontName(os::File &file);

// The FontName of a PFB program (read byte by byte from the start: after each
// "/" the rest of the line, at most 39 characters, is looked at), and whether
// its Encoding entry names StandardEncoding (false when there is none).
// Empty when no name was found.
std::string ReadPfbFontName(os::File &file, bool *standardEncoding);

}  // namespace ry
