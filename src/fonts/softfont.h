// PCL soft fonts: the font descriptor, read into a struct of facts, and the
// listing lines of RyFontInfo formatted from those facts.
//
// A PCL soft font is a stream of PCL commands that begins with the font
// descriptor command: ESC ")s" <count> "W" and the descriptor bytes (the PCL 5
// font header; every 16- and 32-bit number in it is big-endian).  Reading and
// formatting are separate so that the conversions of soft fonts reuse the
// reading half: OpenPclSoftFont and ReadPclDescriptor give the facts of a
// file's descriptor, FormatPclListing turns them into listing texts, and
// ReadPclFontHeader does both into a RyFontInfo record for identification.
//
// The class of a descriptor (PclFontFacts::fontClass) travels in the facts;
// font identification publishes the class of the last descriptor it read
// (LastPclFontClass, queryinfo.h).  The identify step of soft fonts
// (kPclSoftFontFormat, format.h) lives beside these readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RyApi.h"
#include "fonts/listing.h"
#include "platform/platform.h"

namespace ry {

// Descriptor classes, by header format: the conversion of soft fonts to
// metrics chooses its path by them.
constexpr int32_t kPclClassBitmap = 0;    // format 0
constexpr int32_t kPclClassFormat5 = 1;   // format 5
constexpr int32_t kPclClassFormat9 = 2;   // formats 9 and 12
constexpr int32_t kPclClassScalable = 4;  // formats 10, 11, 15 and 20

// Bytes every descriptor has, and those of a format 20 descriptor (which
// adds its X and Y resolution).
constexpr size_t kPclBaseDescriptor = 64;
constexpr size_t kPclResolutionDescriptor = 68;

// The facts of a PCL font descriptor, as its bytes give them.  Fields the
// bytes do not reach stay 0.
struct PclFontFacts {
    // Header format and descriptor size matched a known kind: `kind` (a
    // RY_FONT_KIND_PCL_* value) and `fontClass` (kPclClass*) are set.
    bool classified = false;
    uint32_t kind = 0;
    int32_t fontClass = 0;

    uint16_t descriptorSize = 0;
    uint8_t headerFormat = 0;
    uint8_t fontType = 0;       // 0-2 bound, 10 and 11 unbound
    uint8_t spacing = 0;        // bit 0: proportional
    uint16_t symbolSet = 0;     // number * 32 + letter - 64
    uint16_t height = 0;        // quarter dots
    uint8_t style = 0;          // low byte; posture in bits 0 and 1
    int8_t strokeWeight = 0;    // -7 .. 7
    uint16_t typeface = 0;      // vendor in bits 12-15, value in bits 0-11
    uint8_t vendor = 0;         // vendor letter in bits 0-6
    uint32_t fontNumber = 0;    // 24 bits
    std::string name;           // the 16 name bytes up to the first NUL

    // Format 20: both resolutions were present.
    bool hasResolution = false;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;

    bool Unbound() const { return fontType == 10 || fontType == 11; }
};

// Kind and class of a descriptor header format and descriptor size; false
// when the pair names no kind this library knows.
bool ClassifyPclDescriptor(uint8_t headerFormat, uint16_t descriptorSize,
                           uint32_t *kind, int32_t *fontClass);

// True for the scalable PCL kinds (RY_FONT_KIND_PCL_SCALABLE, _UNBOUND,
// _SCALABLE15).
bool IsScalablePclKind(uint32_t kind);

// Opens `path` as raw bytes and accepts it as a PCL soft font when its first
// three bytes are ESC ")s" and a "W" follows within the next six bytes.  On
// success *file is open just after the "W" (the first descriptor byte).
// On failure the file is closed.
bool OpenPclSoftFont(const std::string &path, os::File *file);
// The same test on a file already open at its start (raw bytes).
bool AcceptPclSoftFont(os::File *file);

// Reads the facts of the descriptor bytes in memory (the bytes after "W")
// into *facts (reset first).  RY_OK, or RY_E_UNSUPPORTED_FILE for fewer than
// 64 bytes, a format and size of no known kind, a format 20 descriptor
// without a usable Y resolution, or a rejected font type; facts->classified
// tells whether format and size matched, also when the result is not RY_OK.
RyResult ParsePclDescriptor(const uint8_t *data, size_t size, PclFontFacts *facts);

// The same on the descriptor at the stream's position: reads 64 bytes, 68
// for format 20, and leaves the stream just after them.
RyResult ReadPclDescriptor(os::File &file, PclFontFacts *facts);

// The listing texts of an accepted descriptor.
struct PclListing {
    std::string description;  // name, weight and point size, or "[Outline]"; symbol set
    std::string detail;       // "Ven:%u  Typ:%u  Fon:%c%lu"
    std::string symbolSet;    // "19U"; empty for an unbound font
};
PclListing FormatPclListing(const PclFontFacts &facts);

// Fills the PCL fields of `info` from the facts and the result of reading
// them: kind (when classified) and the format 20 resolutions (when present)
// whatever the result; for RY_OK also RY_FONT_FLAG_PROPORTIONAL and the
// listing texts.
void DescribePclFont(const PclFontFacts &facts, RyResult read, RyFontInfo *info);

// ReadPclDescriptor and DescribePclFont: reads the descriptor at the
// stream's position into `info` (cleared by the caller).  *facts (may be
// null) receives the facts, with the descriptor's class.
RyResult ReadPclFontHeader(os::File &file, RyFontInfo *info, PclFontFacts *facts = nullptr);

// The same on descriptor bytes already in memory (the bytes after "W").
RyResult ParsePclFontHeader(const uint8_t *data, size_t size, RyFontInfo *info,
                            PclFontFacts *facts = nullptr);

// The symbol set text of a PCL symbol set value (number * 32 + letter - 64):
// 629 gives "19U".  `buffer` holds at least 6 bytes.
void FormatSymbolSet(uint16_t value, char *buffer);
// The name of a symbol set text from the symbol set table, or nullptr.
const char *SymbolSetName(const char *text);

}  // namespace ry
