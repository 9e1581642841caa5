// PFM writer.
//
// A PFM file is a sequence of pieces, all numbers little-endian:
//
//   header (117 bytes)     version, file size, 60-byte copyright, the Windows
//                          text metrics (ascent, leading, weight, widths,
//                          character range...), device and face name offsets
//   extension (30 bytes)   offsets of the extended text metrics, the width
//                          (extent) table, the pair-kerning table and the
//                          driver information
//   extended text metrics  26 signed 16-bit values
//   names                  device name, face name (the Windows menu name),
//                          driver information (the PostScript font name)
//   width table            one 16-bit width per code, first to last
//   pair-kerning table     a 16-bit count, then key and amount per pair
//
// The PostScript form lays these out as listed, names as NUL-terminated
// texts.  The PSM form puts its width table (with a closing zero) before the
// extension, uses fixed fields for the names (20 bytes of device name, 32 of
// face name, 37 of driver information ending in the character range), and
// adds a table of 32-bit pixel widths at 10 points and 300 dpi that no
// offset points at.  Fixed-pitch fonts get no width tables in the PSM form.
//
// The image is laid out front to back; each piece's offset is noted as it is
// appended and patched into the header and extension at the end, with the
// total size.
#include "fonts/pfm_writer.h"

#include <algorithm>
#include <new>

#include "fonts/output_file.h"
#include "output/settings.h"

namespace ry {
namespace {

// Header fields.
constexpr size_t kSizeField = 2;
constexpr size_t kCopyrightSize = 60;
constexpr size_t kDeviceOffset = 101;
constexpr size_t kFaceOffset = 105;
// Extension fields, relative to the extension.
constexpr size_t kExtensionSize = 30;
constexpr size_t kExtEtm = 2;
constexpr size_t kExtExtent = 6;
constexpr size_t kExtPairKern = 14;
constexpr size_t kExtDriverInfo = 22;

constexpr size_t kPsmDeviceField = 20;
constexpr size_t kPsmFaceField = 32;
constexpr size_t kPsmFontNameField = 32;

// The glyphs whose boxes give the extended metrics: "H", "x", "d", "p".
constexpr int kCodeH = 72;
constexpr int kCodeX = 120;
constexpr int kCodeD = 100;
constexpr int kCodeP = 112;

constexpr uint16_t kVersion = 0x0100;
constexpr uint16_t kTypePostScript = 0x0081;
constexpr uint16_t kTypePsm = 0x8280;
constexpr uint16_t kPsmExternalLeading = 196;

// Appends little-endian numbers and texts; values keep their low bits.
class Image {
public:
    explicit Image(std::vector<uint8_t> *bytes) : bytes_(*bytes) { bytes_.clear(); }
    size_t size() const { return bytes_.size(); }
    void u8(int64_t v) { bytes_.push_back(static_cast<uint8_t>(v & 0xff)); }
    void u16(int64_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(int64_t v) {
        u16(v);
        u16(v >> 16);
    }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    // A NUL-terminated text.
    void Text(const char *text) {
        while (*text) u8(*text++);
        u8(0);
    }
    // A text in a field of `size` bytes: cut to the field, NUL-padded.
    void Field(const std::string &text, size_t size) {
        const size_t n = std::min(text.size(), size);
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        Zeros(size - n);
    }
    void Put16(size_t at, int64_t v) {
        bytes_[at] = static_cast<uint8_t>(v & 0xff);
        bytes_[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
    }
    void Put32(size_t at, int64_t v) {
        Put16(at, v);
        Put16(at + 2, v >> 16);
    }

private:
    std::vector<uint8_t> &bytes_;
};

// A NUL-terminated text of a fixed-size record field (ending at the field's
// end at the latest).
std::string FieldText(const char (&field)[kMetricsNameSize]) {
    return std::string(field, std::find(field, field + kMetricsNameSize, '\0'));
}

void Header(Image &out, const RyFontMetrics &m, PfmForm form, const std::string &copyright) {
    const bool psm = form == PfmForm::kPsm;
    const int64_t top = m.fontBox.top;
    const int64_t height = top - m.fontBox.bottom;
    out.u16(kVersion);
    out.u32(0);  // file size, patched
    out.Field(copyright, kCopyrightSize);
    out.u16(psm ? kTypePsm : kTypePostScript);
    out.u16(10);   // nominal size in points
    out.u16(300);  // vertical resolution
    out.u16(300);  // horizontal resolution
    out.u16(top);  // ascent
    out.u16(std::max<int64_t>(height - 1000, 0));  // internal leading
    out.u16(psm ? kPsmExternalLeading : 0);
    out.u8(m.italicAngle != 0 ? 1 : 0);
    out.u8(0);  // underline
    out.u8(0);  // strike-out
    out.u16(m.weight);
    out.u8(m.charSet);
    out.u16(psm && m.proportional ? 0 : m.maxWidth);  // pixel width
    out.u16(height);                                  // pixel height
    out.u8(m.pitchAndFamily | (m.proportional ? 1 : 0));
    out.u16(m.averageWidth);
    out.u16(m.maxWidth);
    out.u8(m.firstChar);
    out.u8(m.lastChar);
    out.u8(149 - int64_t{m.firstChar});  // default character: the bullet
    out.u8(0);                           // break character
    out.u16(0);                          // width bytes
    out.u32(0);                          // device name offset, patched
    out.u32(0);                          // face name offset, patched
    out.u32(0);                          // bits pointer
    out.u32(0);                          // bits offset
}

void ExtendedMetrics(Image &out, const RyFontMetrics &m) {
    const int64_t position = m.underlinePosition;
    const int64_t thickness = m.underlineThickness;
    const int64_t values[26] = {
        52,                      // size
        240,                     // point size
        0,                       // orientation
        1000,                    // master height
        3,                       // minimum scale
        1000,                    // maximum scale
        1000,                    // master units
        m.chars[kCodeH].top,     // cap height
        m.chars[kCodeX].top,     // x-height
        m.chars[kCodeD].top,     // lower-case ascent
        -int64_t{m.chars[kCodeP].bottom},  // lower-case descent
        m.italicAngle,           // slant, tenths of a degree
        -500,                    // superscript
        250,                     // subscript
        500,                     // superscript size
        500,                     // subscript size
        position,                // underline offset
        thickness,               // underline width
        position / 2,            // double upper underline offset
        position,                // double lower underline offset
        thickness / 2,           // double upper underline width
        thickness / 2,           // double lower underline width
        500,                     // strike-out offset
        100,                     // strike-out width
        m.kernPairCount,         // kerning pairs
        0};                      // kerning tracks
    for (int64_t v : values) out.u16(v);
}

void PairKerning(Image &out, const RyFontMetrics &m) {
    out.u16(m.kernPairCount);
    for (int i = 0; i < m.kernPairCount; ++i) {
        out.u16(m.kernPairs[i].key);
        out.u16(m.kernPairs[i].amount);
    }
}

void Widths(Image &out, const RyFontMetrics &m) {
    for (int code = m.firstChar; code <= m.lastChar; ++code) out.u16(m.chars[code].width);
}

}  // namespace

RyResult BuildPfmImage(const RyFontMetrics &m, PfmForm form, const std::string &copyright,
                       std::vector<uint8_t> *image) {
    if (m.firstChar < 0 || m.lastChar > 255 || m.firstChar > m.lastChar) return RY_E_ARGUMENT;
    if (m.kernPairCount < 0 || m.kernPairCount > kMaxKernPairs) return RY_E_ARGUMENT;
    image->reserve(kMaxPfmImage);
    Image out(image);
    const bool kerning = m.kernPairCount > 0;
    size_t extension, etm, device, face, driver, extent = 0, kern = 0;

    Header(out, m, form, copyright);
    if (form == PfmForm::kPostScript) {
        extension = out.size();
        out.Zeros(kExtensionSize);
        etm = out.size();
        ExtendedMetrics(out, m);
        device = out.size();
        out.Text("PostScript");
        face = out.size();
        out.Text(FieldText(m.menuName).c_str());
        driver = out.size();
        out.Text(FieldText(m.fontName).c_str());
        extent = out.size();
        Widths(out, m);
    } else {
        if (m.proportional) {
            extent = out.size();
            Widths(out, m);
            out.u16(0);
        }
        extension = out.size();
        out.Zeros(kExtensionSize);
        device = out.size();
        out.Field("Avo LaserPrinter", kPsmDeviceField);
        face = out.size();
        out.Field(FieldText(m.menuName), kPsmFaceField);
        etm = out.size();
        ExtendedMetrics(out, m);
        if (m.proportional) {
            // Pixels at 10 points and 300 dpi: width * 416 / 1000 / 10.
            for (int code = m.firstChar; code <= m.lastChar; ++code)
                out.u32(int64_t{m.chars[code].width} * 416 / 1000 / 10);
        }
        driver = out.size();
        out.Field(FieldText(m.fontName), kPsmFontNameField);
        out.u8(0);
        out.u8(m.firstChar);
        out.u8(m.lastChar);
        out.u8(3);
        out.u8(0x33);
    }
    if (kerning) {
        kern = out.size();
        PairKerning(out, m);
    }

    out.Put32(kSizeField, out.size());
    out.Put32(kDeviceOffset, device);
    out.Put32(kFaceOffset, face);
    out.Put16(extension, kExtensionSize);
    out.Put32(extension + kExtEtm, etm);
    out.Put32(extension + kExtExtent, extent);
    out.Put32(extension + kExtPairKern, kern);
    out.Put32(extension + kExtDriverInfo, driver);
    return RY_OK;
}

RyResult WritePfm(const RyFontMetrics &metrics, const std::string &path, PfmForm form) {
    std::vector<uint8_t> image;
    try {
        if (RyResult r = BuildPfmImage(metrics, form, CopyrightNotice(), &image)) return r;
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    return WriteOutputFile(path, image.data(), image.size(), OutputMode::kBinary);
}

}  // namespace ry
