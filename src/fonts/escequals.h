// Fonts in the escape-equals command form (DLF) and their metrics files
// (FMF): the listing line of a font's header and the description of a
// metrics file.
//
// An escape-equals font begins with ESC "=" <16-bit little-endian length>
// "1" and a header type byte (1: the font's own header, 10: a referenced
// font), followed by a block whose numbers are big-endian.  An FMF file has
// a fixed header with a description text.  The identify steps of both kinds
// (kDlfFormat and kFmfFormat, format.h) live beside these readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace ry {

// Reads the escape-equals header from the start of the stream and writes
// its listing line into `buffer`, at most `capacity` bytes with the NUL.
// A header of any other form leaves the buffer empty.  Returns buffer.
char *ReadDownloadFontHeader(os::File &file, char *buffer, size_t capacity);

// The listing line of escape-equals header bytes in memory ("" when the
// bytes are not such a header).
std::string FormatDownloadFontHeader(const uint8_t *data, size_t size);

// Description of an escape-equals metrics file (FMF): the NUL-terminated text
// at byte 52 of its first 184 bytes, cut at byte 184 and to `max` bytes;
// empty when the file is shorter than 184 bytes.
std::string ReadFmfDescription(os::File &file, size_t max = 79);

}  // namespace ry
