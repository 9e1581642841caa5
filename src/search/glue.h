// Font glue files (GLUE.TXT): the text file beside a directory of scalable
// PCL fonts that names each font's TFM metrics file, symbol set and printer
// memory, and the font files of cartridges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ry {

// One cartridge line or font block of a glue file.  Texts are empty and the
// resource 0 when the file does not give them; a path that would not fit a
// 260-byte path field (more than 259 characters) counts as not given.
struct GlueEntry {
    std::string fontPath;   // the font file
    std::string tfmPath;    // its TFM metrics file
    std::string symbolSet;  // such as "19U": one word of at most 5 characters
    uint32_t resource = 0;  // printer memory the font needs, in bytes
};

// What a glue file yields: the cartridge entries first, then the font
// entries, each group in file order.
struct GlueFile {
    std::vector<GlueEntry> entries;
    size_t cartridges = 0;  // the first `cartridges` entries
    size_t fonts = 0;       // the rest
};

// A glue file larger than this is not read (treated as unreadable).
constexpr size_t kMaxGlueFile = 1024 * 1024;

// The entries of a glue file's bytes.
GlueFile ParseGlueText(const uint8_t *data, size_t size);

// Reads the glue file at `path`: no entries when it is missing, is not a
// regular file, cannot be read or is larger than kMaxGlueFile.  Throws
// std::bad_alloc when memory runs out.
GlueFile ReadGlueFile(const std::string &path);

}  // namespace ry
