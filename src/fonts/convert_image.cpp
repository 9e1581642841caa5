// Laying out PFM pieces and committing a converted metrics file.
#include "fonts/convert_image.h"

#include <new>

#include "fonts/output_file.h"
#include "platform/platform.h"

namespace ry {

// The order and widths of these calls are the file layout: they must add up to kPfmHeaderSize,
// because the converters compute table and string offsets from that sum and nothing here checks
// it.
void PutPfmHeader(ImageWriter &out, const PfmHeader &h) {
    out.U16(h.version);
    // Lands at byte 2, right after the 16-bit version, which is the position kPfmFileSizeField
    // names.
    out.U32(h.fileSize);
    out.Field(h.copyright, 60);
    out.U16(h.type);
    out.U16(h.points);
    out.U16(h.verticalResolution);
    out.U16(h.horizontalResolution);
    out.U16(h.ascent);
    out.U16(h.internalLeading);
    out.U16(h.externalLeading);
    out.U8(h.italic);
    out.U8(h.underline);
    out.U8(h.strikeOut);
    out.U16(h.weight);
    out.U8(h.charSet);
    out.U16(h.pixelWidth);
    out.U16(h.pixelHeight);
    out.U8(h.pitchAndFamily);
    out.U16(h.averageWidth);
    out.U16(h.maximumWidth);
    out.U8(h.firstChar);
    out.U8(h.lastChar);
    out.U8(h.defaultChar);
    out.U8(h.breakChar);
    out.U16(h.widthBytes);
    out.U32(h.deviceOffset);
    out.U32(h.faceOffset);
    out.U32(h.bitsPointer);
    out.U32(h.bitsOffset);
}

// One 16-bit size and seven 32-bit values give 2 + 7 * 4 = 30 bytes; a table offset left at 0
// stays 0 in the file.
void PutPfmExtension(ImageWriter &out, const PfmExtension &e) {
    out.U16(kPfmExtensionSize);
    out.U32(e.extTextMetricsOffset);
    out.U32(e.extentTableOffset);
    out.U32(e.originTableOffset);
    out.U32(e.pairKernOffset);
    out.U32(e.trackKernOffset);
    out.U32(e.driverInfoOffset);
    out.U32(0);  // reserved
}

void PutExtTextMetrics(ImageWriter &out, const ExtTextMetrics &m) {
    const int64_t values[] = {
        static_cast<int64_t>(kExtTextMetricsSize),
        m.pointSize, m.orientation, m.masterHeight, m.minScale, m.maxScale, m.masterUnits,
        m.capHeight, m.xHeight, m.lowerAscent, m.lowerDescent, m.slant,
        m.superscript, m.subscript, m.superscriptSize, m.subscriptSize,
        m.underlineOffset, m.underlineWidth, m.doubleUpperOffset, m.doubleLowerOffset,
        m.doubleUpperWidth, m.doubleLowerWidth, m.strikeOutOffset, m.strikeOutWidth,
        m.kernPairs, m.kernTracks,
    };
    // Catches a missing or extra entry, 26 * 2 = 52, but not two entries swapped.
    static_assert(sizeof values / sizeof values[0] * 2 == kExtTextMetricsSize, "26 fields");
    // Negative values keep their low 16 bits, so -5 is stored as the bytes FB FF.
    for (int64_t v : values) out.U16(v);
}

RyResult WriteConvertedFile(const std::string &target, const std::vector<uint8_t> &image) {
    // These conversions report a file that was not written whole as 36.
    const RyResult r = WriteOutputFile(target, image.data(), image.size(), OutputMode::kBinary);
    // Only the write failure is remapped; every other result passes through unchanged.
    return r == RY_E_WRITE ? RY_E_OTHER : r;
}

RyResult ReadConversionSource(const std::string &path, size_t limit, RyResult unreadable,
                              RyResult tooLong, std::vector<uint8_t> *data) {
    try {
        // Starts false, so a failed read that does not set it reports `unreadable`.
        bool over = false;
        if (os::ReadWholeFile(path, data, limit, &over)) return RY_OK;
        return over ? tooLong : unreadable;
    } catch (const std::bad_alloc &) {
        // Drops whatever was read before memory ran out, so the caller gets no partial file.
        data->clear();
        return tooLong;
    }
}

}  // namespace ry
