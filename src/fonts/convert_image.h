// The file image of a converted metrics file (PFM for the PCL drivers, PBM)
// and its one way onto the disk.
//
// A converter lays its file out in memory with an ImageWriter (little-endian
// numbers, texts, fields patched once later offsets are known), then hands
// the finished bytes to WriteConvertedFile, which writes them to a temporary
// file beside the target and renames it into place only when every byte,
// the flush and the close have succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RyApi.h"

namespace ry {

class ImageWriter {
public:
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

    // Numbers keep their low bits: a field holds the value in its width.
    void U8(int64_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void U16(int64_t value) {
        U8(value);
        U8(value >> 8);
    }
    void U32(int64_t value) {
        U16(value);
        U16(value >> 16);
    }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // The text and a NUL.
    void Text(const std::string &text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        U8(0);
    }
    // The text in a field of `width` bytes, cut to the width and NUL-padded
    // (a text as long as the field fills it without a NUL).
    void Field(const std::string &text, size_t width) {
        const size_t n = text.size() < width ? text.size() : width;
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        Zeros(width - n);
    }
    void Patch16(size_t offset, int64_t value) {
        bytes_.at(offset) = static_cast<uint8_t>(value);
        bytes_.at(offset + 1) = static_cast<uint8_t>(value >> 8);
    }
    void Patch32(size_t offset, int64_t value) {
        Patch16(offset, value);
        Patch16(offset + 2, value >> 16);
    }

private:
    std::vector<uint8_t> bytes_;
};

// The 117-byte header of a Windows printer font metrics file.
struct PfmHeader {
    int64_t version = 0x0100;
    int64_t fileSize = 0;
    std::string copyright;  // 60-byte field
    int64_t type = 0x0080;
    int64_t points = 0;
    int64_t verticalResolution = 300;
    int64_t horizontalResolution = 300;
    int64_t ascent = 0;
    int64_t internalLeading = 0;
    int64_t externalLeading = 0;
    int64_t italic = 0;
    int64_t underline = 0;
    int64_t strikeOut = 0;
    int64_t weight = 0;
    int64_t charSet = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    int64_t pitchAndFamily = 0;
    int64_t averageWidth = 0;
    int64_t maximumWidth = 0;
    int64_t firstChar = 0;
    int64_t lastChar = 0;
    int64_t defaultChar = 0;
    int64_t breakChar = 0;
    int64_t widthBytes = 0;
    int64_t deviceOffset = 0;
    int64_t faceOffset = 0;
    int64_t bitsPointer = 0;
    int64_t bitsOffset = 0;
};
constexpr size_t kPfmHeaderSize = 117;
constexpr size_t kPfmFileSizeField = 2;
void PutPfmHeader(ImageWriter &out, const PfmHeader &h);

// The 30-byte extension.
struct PfmExtension {
    int64_t extTextMetricsOffset = 0;
    int64_t extentTableOffset = 0;
    int64_t originTableOffset = 0;
    int64_t pairKernOffset = 0;
    int64_t trackKernOffset = 0;
    int64_t driverInfoOffset = 0;
};
constexpr size_t kPfmExtensionSize = 30;
void PutPfmExtension(ImageWriter &out, const PfmExtension &e);

// The extended text metrics: 26 signed 16-bit values, 52 bytes.
struct ExtTextMetrics {
    int64_t pointSize = 0;
    int64_t orientation = 0;
    int64_t masterHeight = 0;
    int64_t minScale = 0;
    int64_t maxScale = 0;
    int64_t masterUnits = 0;
    int64_t capHeight = 0;
    int64_t xHeight = 0;
    int64_t lowerAscent = 0;
    int64_t lowerDescent = 0;
    int64_t slant = 0;
    int64_t superscript = 0;
    int64_t subscript = 0;
    int64_t superscriptSize = 0;
    int64_t subscriptSize = 0;
    int64_t underlineOffset = 0;
    int64_t underlineWidth = 0;
    int64_t doubleUpperOffset = 0;
    int64_t doubleLowerOffset = 0;
    int64_t doubleUpperWidth = 0;
    int64_t doubleLowerWidth = 0;
    int64_t strikeOutOffset = 0;
    int64_t strikeOutWidth = 0;
    int64_t kernPairs = 0;
    int64_t kernTracks = 0;
};
constexpr size_t kExtTextMetricsSize = 52;
void PutExtTextMetrics(ImageWriter &out, const ExtTextMetrics &m);

// Writes `image` as the file `target` (WriteOutputFile: a temporary file
// renamed over the target when complete).  0; 1 a target longer than a
// path may be; 3 when the file cannot be created; 36 when a write, the
// flush, the close or the rename fails (the target keeps what it held).
RyResult WriteConvertedFile(const std::string &target, const std::vector<uint8_t> &image);

// Reads the whole input file of a conversion.  0; `unreadable` when it
// cannot be opened or read; `tooLong` when it is longer than `limit` bytes
// or does not fit in memory.
RyResult ReadConversionSource(const std::string &path, size_t limit, RyResult unreadable,
                              RyResult tooLong, std::vector<uint8_t> *data);

}  // namespace ry
