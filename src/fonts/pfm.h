// Windows printer font metrics (PFM) files: the acceptance test used by font
// identification, the facts of a file (ReadPfm), and the AFM text written
// from those facts (the PFM -> AFM conversion).
//
// Reading and writing are separate so that conversions reuse the reading
// half: LoadPfm gives a file's image, ReadPfm the facts of that image, and
// WriteAfmText the AFM text of the facts.  The identify step of the PFM
// kinds (kPfmFormat, format.h) lives beside these readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RyApi.h"
#include "fonts/metrics.h"

namespace ry {

// Most bytes of a PFM file read into its image (the whole file in practice);
// pieces past them make the file unusable.
constexpr size_t kMaxPfmFile = 1 << 20;

// True when a file of `fileLength` bytes whose first bytes are `image` is an
// acceptable PFM file: at least 256 bytes, and either the size field equals
// the length and the face name offset lies between 35 and 2047, or the
// length is the size field plus 32 and the 16-bit value at offset 117 is 0.
bool PfmAccepted(const ByteView &image, uint64_t fileLength);
// The same for an image holding the whole file.
bool PfmAccepted(const ByteView &file);

// Reads the PFM file at `path` (binary, at most kMaxPfmFile bytes) into
// *image and tests it; *fileLength (may be null) receives the file's length.
// Results: RY_OK accepted; RY_E_UNSUPPORTED_FILE missing, no regular file,
// unreadable or not accepted; RY_E_MEMORY no memory.
RyResult LoadPfm(const std::string &path, std::vector<uint8_t> *image,
                 uint64_t *fileLength);
RyResult LoadPfm(const std::string &path, std::vector<uint8_t> *image);

// The face name of an accepted PFM image: the NUL-terminated text at the
// face name offset, ending at the end of the image at the latest.  Empty
// when the offset is 0 or lies outside the image.
std::string PfmFaceName(const ByteView &file);

// For identification: loads and tests the PFM file and gives its face name
// (possibly empty).  Results as LoadPfm.
RyResult ReadPfmFaceName(const std::string &path, std::string *faceName);

// One kerning pair of the pair-kerning table, as stored.
struct PfmKernPair {
    uint8_t first;   // Windows code of the first character
    uint8_t second;  // of the second
    int16_t amount;  // 0 for a pair that kerns nothing
};

// The facts of an accepted PFM image, as its bytes give them.  Texts are
// taken as they stand (up to their NUL; line ends are left in).
struct PfmFacts {
    std::string copyright;       // the 60-byte notice up to its first NUL
    uint16_t ascent = 0;
    uint16_t weight = 0;         // 1..1000
    uint8_t charSet = 0;         // 0 ANSI, others a font-specific set
    uint8_t pitchAndFamily = 0;  // bit 0: variable pitch; family class in bits 4-7
    uint16_t averageWidth = 0;
    uint16_t maxWidth = 0;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;        // not below firstChar
    bool hasFaceName = false;    // the face name offset is not 0
    std::string faceName;        // at the face name offset
    std::string fontName;        // the PostScript name of the driver information
    // Extended text metrics (0 when the file has none).
    int16_t capHeight = 0;
    int16_t xHeight = 0;
    int16_t lowerAscent = 0;
    int16_t lowerDescent = 0;
    // Widths of firstChar..lastChar (others 0); a file without a width table
    // gives every code the average width.
    uint32_t width[256] = {};
    bool hasKernTable = false;   // the pair-kerning offset is not 0
    std::vector<PfmKernPair> kernPairs;  // every stored pair, in file order
};

// Reads the facts of a PFM image of a file of `fileLength` bytes into
// *facts (reset first).  Results: RY_OK; RY_E_UNSUPPORTED_FILE when the
// image is not accepted, has no character range, or a piece it names lies
// outside it.  May throw std::bad_alloc.
RyResult ReadPfm(const ByteView &image, uint64_t fileLength, PfmFacts *facts);

// The AFM text (lines ending in "\n") describing the facts: a header of
// global metrics, one line per character (its StandardEncoding code where it
// has one, else -1) and the kerning pairs of non-zero amount.  A line end in
// a text of the file becomes a space, so no text poses as further lines.
void WriteAfmText(const PfmFacts &facts, std::string *afm);

// ReadPfm, then WriteAfmText.  Results as ReadPfm; *afm is empty on failure.
RyResult PfmToAfmText(const ByteView &image, uint64_t fileLength, std::string *afm);
RyResult PfmToAfmText(const ByteView &file, std::string *afm);

// Converts the PFM file `source` into the AFM file `target` (written in text
// mode, so lines end in CR LF on disk); an empty target is the source with
// extension AFM.  The text goes through WriteOutputFile, so a failure leaves
// no file under the target name.  Results: RY_OK; RY_E_ARGUMENT no usable
// target name; RY_E_UNSUPPORTED_FILE the PFM file cannot be read or is not
// accepted; RY_E_OPEN the AFM file cannot be created; RY_E_WRITE a write
// failed; RY_E_MEMORY no memory.
RyResult ConvertPfmToAfm(const std::string &source, const std::string &target);

}  // namespace ry
