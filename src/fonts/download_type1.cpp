// Type 1 font programs on their way to a printer.
//
// A PostScript printer takes a Type 1 program behind an exitserver header
// (so the font outlives the job) as PostScript text: a PFA file is that text
// already; a PFB file is the same program cut into segments, each starting
// with 0x80 and a type byte (1 text, 2 binary, 3 end of file), types 1 and 2
// followed by a 32-bit little-endian length and that many bytes.  Text
// segments go as they are, binary segments as hexadecimal text, which the
// program's eexec reader accepts.  A PPDS printer takes the file itself in
// escape-equals blocks.
//
// Segment lengths come from the file, so they are never trusted to size a
// buffer or a read: the chain is checked against the file's real size before
// anything is sent, and the data is copied in bounded pieces.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/byte_view.h"
#include "fonts/download.h"
#include "output/settings.h"

namespace ry {

namespace {

constexpr uint8_t kSegmentMarker = 0x80;
constexpr uint8_t kSegmentText = 1;
constexpr uint8_t kSegmentBinary = 2;
constexpr size_t kSegmentHeader = 6;  // marker, type, 32-bit length
constexpr size_t kTextPiece = 2048;   // text bytes per write
constexpr size_t kBinaryPiece = 1024; // binary bytes per write (2048 digits)

constexpr size_t kPpdsBlock = 2048;       // file bytes per escape-equals block
constexpr size_t kPpdsBlockHeader = 14;

// The two capital hexadecimal digits of every byte value, in byte order.
struct HexPairs {
    char text[512];
    constexpr HexPairs() : text() {
        const char digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            text[2 * b] = digits[b >> 4];
            text[2 * b + 1] = digits[b & 15];
        }
    }
};
constexpr HexPairs kHexPairs;

// Reads exactly `size` bytes; false on a short read.
bool ReadExactly(os::File &file, uint8_t *buffer, size_t size) { return file.Read(buffer, size) == size; }

}  // namespace

std::string ExitServerHeader() {
    const std::string &password = ServerPassword();
    return "%% BeginExitServer " + password + "\n" + "% Adobe Type 1 download\r\n\r\n" + " serverdict begin   " +
           password + "   exitserver  \n" + "%% EndExitServer\n";
}

RyResult CheckPfbSegments(os::File &font) {
    const int64_t size = font.Size();
    if (size < 0 || !font.Rewind()) return RY_E_READ;
    uint64_t position = 0;
    RyResult result = RY_OK;
    for (;;) {
        uint8_t bytes[kSegmentHeader];
        const size_t got = font.Read(bytes, sizeof bytes);
        if (font.Error()) {
            result = RY_E_READ;
            break;
        }
        const ByteView header(bytes, got);
        uint8_t marker = 0, type = 0;
        // The end of the file, a foreign byte or an unknown type ends the
        // chain where it stands.
        if (!header.u8(0, &marker) || marker != kSegmentMarker) break;
        if (!header.u8(1, &type) || (type != kSegmentText && type != kSegmentBinary)) break;
        uint32_t length = 0;
        if (!header.u32le(2, &length) ||
            position + kSegmentHeader + length > static_cast<uint64_t>(size)) {
            result = RY_E_UNSUPPORTED_FILE;  // a text or binary segment cut short
            break;
        }
        position += kSegmentHeader + length;
        if (!font.Seek(static_cast<int64_t>(position))) {
            result = RY_E_READ;
            break;
        }
    }
    if (!font.Rewind() && result == RY_OK) result = RY_E_READ;
    return result;
}

RyResult SendPfbSegments(os::File &font, Channel &channel) {
    std::vector<uint8_t> source, digits;
    try {
        source.resize(kTextPiece);
        digits.resize(2 * kBinaryPiece);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    for (;;) {
        uint8_t bytes[kSegmentHeader];
        if (font.Read(bytes, 2) != 2) return font.Error() ? RY_E_READ : RY_OK;
        const ByteView start(bytes, 2);
        uint8_t marker = 0, type = 0;
        start.u8(0, &marker);
        start.u8(1, &type);
        if (marker != kSegmentMarker || (type != kSegmentText && type != kSegmentBinary)) return RY_OK;
        if (!ReadExactly(font, bytes + 2, 4)) return RY_E_READ;
        uint32_t remaining = 0;
        ByteView(bytes, sizeof bytes).u32le(2, &remaining);
        const bool binary = type == kSegmentBinary;
        while (remaining > 0) {
            const size_t piece = std::min<size_t>(remaining, binary ? kBinaryPiece : kTextPiece);
            if (!ReadExactly(font, source.data(), piece)) return RY_E_READ;
            remaining -= static_cast<uint32_t>(piece);
            uint32_t asked = static_cast<uint32_t>(piece);
            const uint8_t *out = source.data();
            if (binary) {
                for (size_t i = 0; i < piece; ++i) std::memcpy(&digits[2 * i], &kHexPairs.text[2 * source[i]], 2);
                asked *= 2;
                out = digits.data();
            }
            if (channel.Write(out, asked) < asked || channel.error) return RY_OK;
        }
    }
}

RyResult SendPpdsType1(os::File &font, Channel &channel) {
    std::vector<uint8_t> block;
    try {
        block.resize(kPpdsBlockHeader + kPpdsBlock);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    const RyJobOptions &options = *channel.options;
    const uint16_t id = options.resourceId;
    const uint8_t number[8] = {0x1b, '=', 4, 0, 'A', 14, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    channel.Write(number, sizeof number);
    if (channel.error) return channel.error;

    // The size of the file as it is open, not of whatever the name meant
    // when it was identified; reads must deliver exactly that many bytes.
    const int64_t size = font.Size();
    if (size < 0) return RY_E_READ;
    const uint16_t first = static_cast<uint16_t>(options.ppdsValue1 - 256);
    const uint16_t second = options.ppdsValue2;
    uint64_t remaining = static_cast<uint64_t>(size);
    while (remaining > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, kPpdsBlock));
        if (!ReadExactly(font, block.data() + kPpdsBlockHeader, n)) return RY_E_READ;
        remaining -= n;
        const uint16_t count = static_cast<uint16_t>(n + 8);
        const uint8_t header[kPpdsBlockHeader] = {
            0x1b, '=', static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 'A', 1, 1, 0,
            static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first), static_cast<uint8_t>(second >> 8),
            static_cast<uint8_t>(second), static_cast<uint8_t>(remaining > 0 ? 2 : 1), 0};
        std::memcpy(block.data(), header, sizeof header);
        channel.Write(block.data(), static_cast<uint32_t>(kPpdsBlockHeader + n));
        if (channel.error) return channel.error;
    }
    return channel.error;
}

}  // namespace ry
