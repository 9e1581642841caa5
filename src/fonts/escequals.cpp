// Escape-equals font headers and metrics files: listing lines and the
// identify steps of both kinds.
//
// The escape-equals header is six bytes (ESC, "=", a 16-bit little-endian
// length, "1", a header type 1 or 10) followed by a block whose numbers are
// big-endian; it lists as name, pitch or point size and code page.  Every
// field is read through a ByteView over the bytes read from the file, so a
// short file reads as missing fields, never past the end.
#include "fonts/escequals.h"

#include <cstring>

#include "files/byte_view.h"
#include "files/fields.h"
#include "fonts/format.h"
#include "fonts/listing.h"

namespace ry {

namespace {

uint8_t U8Or0(const ByteView &v, size_t offset) {
    uint8_t b = 0;
    v.u8(offset, &b);
    return b;
}

}  // namespace

std::string FormatDownloadFontHeader(const uint8_t *data, size_t size) {
    const ByteView v(data, size);
    uint8_t escape = 0, equals = 0, one = 0, type = 0;
    uint16_t length = 0;
    if (!v.u8(0, &escape) || !v.u8(1, &equals) || !v.u16le(2, &length) || !v.u8(4, &one) ||
        !v.u8(5, &type))
        return std::string();
    if (escape != 0x1b || equals != '=' || one != '1' || (type != 1 && type != 10)) return std::string();

    const bool own = type == 1;
    const size_t blockSize = own ? 58 : 38;
    const size_t minimum = own ? 34 : 14;
    const size_t available = size - 6;
    if (available < minimum) return std::string();

    // The block, with the bytes the file does not supply (and those past the
    // block, where the name may reach) as zeros.
    uint8_t block[64] = {};
    std::memcpy(block, data + 6, available < blockSize ? available : blockSize);
    const ByteView b(block, sizeof block);
    if (block[0] != (own ? 0 : 1)) return std::string();

    const int nameLength = (length >= 36 && length - 36 <= 24) ? length - 36 : 24;
    const size_t nameOffset = own ? 36 : 16;
    std::string name;
    for (int i = 0; i < nameLength; ++i) {
        const uint8_t c = U8Or0(b, nameOffset + static_cast<size_t>(i));
        name += c < 32 ? ' ' : static_cast<char>(c);
    }

    const uint8_t flags = block[1];
    uint16_t codePage = 0;
    b.u16be(2, &codePage);
    uint32_t value = 0;
    b.u32be(own ? 8 : 12, &value);  // point size (type 10: or the character width)
    const unsigned cp = codePage;

    uint32_t whole, tenths;
    if (flags & 1) {  // fixed pitch
        uint32_t width = value;
        if (own) b.u32be(28, &width);
        std::string pitch;
        if (width != 0) {
            SplitTenths(72000.0 / width, &whole, &tenths);
            pitch = FormatListing("%3u.%1u", static_cast<unsigned>(whole), static_cast<unsigned>(tenths));
        }
        if (own) {
            const uint8_t letterValue = block[32] >> 4;
            const char letter = letterValue ? static_cast<char>(64 + letterValue) : ' ';
            return FormatListing("%-26s %6s pitch  cp:%4u%c", name.c_str(), pitch.c_str(), cp, letter);
        }
        return FormatListing("%-26s %6s pitch  Referenced  cp:%4u%c", name.c_str(), pitch.c_str(), cp, ' ');
    }

    const size_t cut = own ? 22 : 20;
    if (name.size() > cut) name.resize(cut);
    name += (flags & 2) ? " PS  " : " Typo";
    SplitTenths(value * 0.01, &whole, &tenths);
    if (own) {
        const uint8_t letterValue = block[32] >> 4;
        const char letter = letterValue ? static_cast<char>(64 + letterValue) : ' ';
        return FormatListing("%-26s %3u.%1u point  cp:%4u%c", name.c_str(), static_cast<unsigned>(whole),
                      static_cast<unsigned>(tenths), cp, letter);
    }
    return FormatListing("%-26s %3u.%1u point  Referenced  cp:%4u", name.c_str(), static_cast<unsigned>(whole),
                  static_cast<unsigned>(tenths), cp);
}

char *ReadDownloadFontHeader(os::File &file, char *buffer, size_t capacity) {
    if (!buffer || capacity == 0) return buffer;
    buffer[0] = '\0';
    uint8_t head[6 + 58];
    if (!file.Rewind()) return buffer;
    const size_t n = file.Read(head, sizeof head);
    CopyField(buffer, capacity, FormatDownloadFontHeader(head, n));
    return buffer;
}

std::string ReadFmfDescription(os::File &file, size_t max) {
    uint8_t head[184];
    if (!file.Rewind()) return std::string();
    const size_t n = file.Read(head, sizeof head);
    if (n < sizeof head) return std::string();
    std::string text;
    ByteView(head, n).CString(52, &text, max);
    return text;
}

namespace {

// Escape-equals downloadable font: the listing line from its header; in
// mode 2 its FMF metrics file must lie beside it.
FontIdentification IdentifyDlf(const FontQuery &q) {
    RyFontInfo *info = q.info;
    {
        os::File file;
        if (!OpenQueriedFile(q, &file, "rb")) return RY_E_OPEN;
        ReadDownloadFontHeader(file, info->description, sizeof info->description);
        if (info->description[0] == '\0') return RY_E_UNSUPPORTED_FILE;
    }
    info->flags |= RY_FONT_FLAG_BINARY | RY_FONT_FLAG_METRICS_KIND;
    info->category = RY_FONT_CATEGORY_PROGRAM;
    info->kind = RY_FONT_KIND_DLF;
    info->printerMemory = AddClamped(info->fileSize, 320);
    if (q.mode != RY_QUERY_PROGRAM) return RY_OK;
    const std::string fmf = Companion(q.path, "FMF");
    if (!CompanionExists(fmf)) return RY_E_NOT_SUPPORTED;
    CopyField(info->companionPath1, fmf);
    return RY_OK;
}

// Escape-equals metrics file: a text from its fixed header.
FontIdentification IdentifyFmf(const FontQuery &q) {
    RyFontInfo *info = q.info;
    {
        os::File file;
        if (!OpenQueriedFile(q, &file, "rb")) return RY_E_OPEN;
        const std::string text = ReadFmfDescription(file, sizeof info->description - 1);
        if (text.empty()) return RY_E_UNSUPPORTED_FILE;
        CopyField(info->description, text);
    }
    info->flags |= RY_FONT_FLAG_BINARY | RY_FONT_FLAG_METRICS_KIND | RY_FONT_FLAG_METRICS_COMPANION;
    info->category = RY_FONT_CATEGORY_METRICS;
    info->kind = RY_FONT_KIND_FMF;
    const std::string dlf = Companion(q.path, "DLF");
    CopyField(info->companionPath1, dlf);
    CopyField(info->companionPath2, dlf);
    return RY_OK;
}

}  // namespace

// Two kinds in one format file: the fonts, and their metrics-only files.
extern const FontFormat kDlfFormat = {{"DLF", nullptr}, false, IdentifyDlf};
extern const FontFormat kFmfFormat = {{"FMF", nullptr}, true, IdentifyFmf};

}  // namespace ry
