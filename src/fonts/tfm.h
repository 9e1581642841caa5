// Tagged font metrics (TFM) files of scalable PCL fonts.
//
// A TFM file is laid out like a TIFF file: a byte-order mark ("II" little-
// endian, "MM" big-endian), a 16-bit number, the 32-bit offset of the first
// directory; each directory is a 16-bit entry count, that many 12-byte
// entries (tag, type, count, value or offset) and the offset of the next
// directory (0 ends the chain).  A value whose bytes (count x the size of its
// type) exceed 4 lies at the offset the entry gives; otherwise it stands in
// the entry itself.  The tags 401 to 442 carry the font's metrics, the width
// list of its glyphs and a directory of the symbol sets it supports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RyApi.h"
#include "files/byte_view.h"

namespace ry {

struct TfmRational {
    bool present = false;
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

// One symbol set the font supports (tag 404): its identifier ("19U") and
// where its list of glyph indices lies (one 16-bit index per character code
// from 0 upwards, 65535 for none).  The list is not checked against the
// file until it is used.
struct TfmSymbolSet {
    std::string identifier;  // cut to 5 characters; "" when outside the file
    uint32_t listOffset = 0;
    uint32_t listLength = 0;
};

// What a TFM file says, as read (tags met again overwrite earlier values).
struct TfmFont {
    bool bigEndian = false;
    bool haveGlyphCount = false;
    uint32_t glyphCount = 0;                  // 403 (its count field)
    bool haveSymbolSets = false;
    std::vector<TfmSymbolSet> symbolSets;     // 404
    TfmRational designScale;                  // 406
    TfmRational pointSize;                    // 407
    TfmRational masterUnits;                  // 408
    int64_t structure = 0;                    // 410
    int64_t weight = 0;                       // 411
    int64_t pitch = 0;                        // 412: 0 for a proportional font
    int64_t slant = 0;                        // 413
    int64_t widthType = 0;                    // 414
    int64_t serifStyle = 0;                   // 415
    std::string typefaceName;                 // 417
    TfmRational averageWidth;                 // 419
    int64_t maximumWidth = 0;                 // 420
    int64_t externalLeading = 0;              // 422
    int64_t capHeight = 0;                    // 423
    int64_t xHeight = 0;                      // 424
    int64_t lowerAscent = 0;                  // 427
    int64_t lowerDescent = 0;                 // 428
    int64_t underlineOffset = 0;              // 429
    int64_t underlineWidth = 0;               // 430
    bool haveWidths = false;
    std::vector<int32_t> widths;              // 433, by glyph index
    bool haveTypefaceSelection = false;
    std::string typefaceSelection;            // 442
};

// Reads the TFM file held in `file`.  0, or 27 when it has no byte-order
// mark or a directory or a value the font needs lies outside the file.
// Each directory of the chain is read once, however the chain loops.
RyResult ReadTfm(const ByteView &file, TfmFont *font);

// The glyph index of `code` in a symbol set's list, 65535 when the list does
// not reach it.  False when the list lies outside the file.
bool TfmGlyphList(const ByteView &file, const TfmFont &font, const TfmSymbolSet &set,
                  std::vector<uint16_t> *glyphs);

// The PFM image for the scalable-font PCL driver of the font in `file`
// (read with ReadTfm) in the symbol set `requested`, or 10L, or the font's
// first one; *used receives the identifier chosen.  0, or 27 when the file
// lacks what the conversion needs (symbol sets, widths, a scale to divide
// by) or a value that goes into the font-selection command is not of its
// form (identifier: digits and one capital letter; typeface selection:
// digits).
RyResult TfmToPfmImage(const ByteView &file, const std::string &requested, uint32_t printerMemory,
                       const std::string &copyright, std::vector<uint8_t> *image, std::string *used);

// The face name of a typeface name (tag 417): vendor prefixes set apart,
// words written together split, style words removed, at most 49 characters.
std::string NormaliseTfmTypeface(const std::string &name);

}  // namespace ry
