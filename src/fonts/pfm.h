// Windows printer font metrics (PFM) files: the acceptance test used by font
// identification, and the PFM -> AFM conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// Results: 0 accepted; 27 missing, no regular file, unreadable or not
// accepted; 11 no memory.
uint32_t LoadPfm(const std::string &path, std::vector<uint8_t> *image,
                 uint64_t *fileLength);
uint32_t LoadPfm(const std::string &path, std::vector<uint8_t> *image);

// The face name of an accepted PFM image: the NUL-terminated text at the
// face name offset, ending at the end of the image at the latest.  Empty
// when the offset is 0 or lies outside the image.
std::string PfmFaceName(const ByteView &file);

// For identification: loads and tests the PFM file and gives its face name
// (possibly empty).  Results as LoadPfm.
uint32_t ReadPfmFaceName(const std::string &path, std::string *faceName);

// The AFM text (lines ending in "\n") describing the PFM image.  Results: 0;
// 27 when the image is not accepted or a piece it names lies outside it.
uint32_t PfmToAfmText(const ByteView &image, uint64_t fileLength, std::string *afm);
uint32_t PfmToAfmText(const ByteView &file, std::string *afm);

// Converts the PFM file `source` into the AFM file `target` (written in text
// mode, so lines end in CR LF on disk); an empty target is the source with
// extension AFM.  The text goes through WriteOutputFile, so a failure leaves
// no file under the target name.  Results: 0; 1 no usable target name; 27 the PFM file
// cannot be read or is not accepted; 3 the AFM file cannot be created; 7 a
// write failed.
uint32_t ConvertPfmToAfm(const std::string &source, const std::string &target);

}  // namespace ry
