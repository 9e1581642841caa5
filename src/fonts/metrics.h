// The font metrics record shared by the AFM/INF reader, the PFM reader and
// writers, and font identification.
//
// RyFontMetrics is plain data (no pointers): the caller allocates it (it is
// about 11 KiB, so a heap allocation is the usual choice) and a parser fills
// it.  It can be parsed once and written several times.
//
// The bounds-checked view through which the font readers look at the bytes
// of outside files, ByteView, is in files/byte_view.h (included here for the
// readers that take one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/byte_view.h"

namespace ry {

// Metrics of one character.  The box is the glyph's bounding box as the AFM
// "B" field gives it (llx, ury, urx, lly).  width -1 marks an entry that
// received no metrics.
struct RyCharMetrics {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t width;
};

// One kerning pair: key = second character code * 256 + first character code.
struct RyKernPair {
    uint16_t key;
    int16_t amount;
};

constexpr int kMaxKernPairs = 1024;
constexpr size_t kMetricsNameSize = 80;  // 79 characters and a NUL

// Family class bits of a Windows pitch-and-family byte.
constexpr int32_t kFamilyRoman = 0x10;
constexpr int32_t kFamilySwiss = 0x20;
constexpr int32_t kFamilyDecorative = 0x50;

struct RyFontMetrics {
    int32_t firstChar;           // 32 after parsing
    int32_t lastChar;            // 255 after parsing
    int32_t averageWidth;        // see ComputeAverageWidth
    int32_t maxWidth;            // largest width of codes 32..255, >= 0, 16-bit range
    int32_t italicAngle;         // tenths of a degree, 16-bit range
    int32_t pitchAndFamily;      // kFamily* bits, 0 when no INF file was read
    int32_t underlinePosition;
    int32_t underlineThickness;
    int32_t charSet;             // 2 symbol, 0 ANSI
    int32_t proportional;        // 1 proportional, 0 fixed pitch
    char fontName[kMetricsNameSize];  // PostScript font name, NUL-terminated
    char menuName[kMetricsNameSize];  // Windows menu name (INF), NUL-terminated
    int32_t weight;              // 300, 400 or 700
    int32_t kernPairCount;       // pairs stored in kernPairs, sorted by key
    RyKernPair kernPairs[kMaxKernPairs + 1];  // the entry after the last pair is zero
    struct {
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
    } fontBox;                   // AFM FontBBox llx, ury, urx, lly
    RyCharMetrics chars[256];    // by Windows ANSI code
    int32_t serif;               // INF Serif flag (nonzero: true)
    int32_t pi;                  // INF Pi flag (nonzero: true)
};

}  // namespace ry
