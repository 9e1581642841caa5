// Windows printer font metrics (PFM): acceptance, the facts of a file
// (ReadPfm), the AFM text written from those facts, and the identify step of
// the PFM kinds.
//
// A PFM file is a 117-byte header (version, file size, a 60-byte copyright
// field, text metrics, offsets of the device and face names), a 30-byte
// extension holding the offsets of the extended text metrics, the width
// (extent) table, the pair-kerning table and the driver information (the
// PostScript font name), and the pieces those offsets point at.  All numbers
// are little-endian.  Every piece is read through a ByteView, so an offset or
// a count that points past the bytes read makes the file unusable (27)
// instead of reading outside the image.
//
// The AFM text written from the facts has a header of global metrics, one line per
// character (with its StandardEncoding code where it has one, else -1) and
// the kerning pairs, named through a table of Windows ANSI glyph names.
#include "fonts/pfm.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "RyApi.h"
#include "files/fields.h"
#include "files/paths.h"
#include "fonts/afm.h"
#include "fonts/format.h"
#include "fonts/output_file.h"
#include "platform/platform.h"

namespace ry {
namespace {

// Header and extension offsets.
constexpr size_t kSizeField = 2;
constexpr size_t kCopyright = 6;
constexpr size_t kCopyrightSize = 60;
constexpr size_t kAscent = 74;
constexpr size_t kWeight = 83;
constexpr size_t kCharSet = 85;
constexpr size_t kPitchAndFamily = 90;
constexpr size_t kAverageWidth = 91;
constexpr size_t kMaxWidth = 93;
constexpr size_t kFirstChar = 95;
constexpr size_t kLastChar = 96;
constexpr size_t kFaceOffset = 105;
constexpr size_t kExtension = 117;
constexpr size_t kExtMetricsOffset = 119;
constexpr size_t kExtentOffset = 123;
constexpr size_t kPairKernOffset = 131;
constexpr size_t kDriverInfoOffset = 139;
// Within the extended text metrics.
constexpr size_t kEtmCapHeight = 14;
constexpr size_t kEtmXHeight = 16;
constexpr size_t kEtmLowerAscent = 18;
constexpr size_t kEtmLowerDescent = 20;

constexpr size_t kMinPfmSize = 256;

// ---------------------------------------------------------------------------
// Tables by Windows ANSI code
// ---------------------------------------------------------------------------

// The StandardEncoding code of each Windows code, 0 for none.
struct StandardCodes {
    uint8_t code[256] = {};
    StandardCodes() {
        for (int c = 32; c <= 127; ++c) code[c] = static_cast<uint8_t>(c);
        code[39] = 169;
        code[96] = 193;
        static const uint8_t pairs[][2] = {
            {4, 197},   {5, 198},   {6, 199},   {8, 202},   {10, 205},  {11, 206},  {12, 207},
            {130, 184}, {132, 185}, {133, 188}, {134, 178}, {135, 179}, {136, 94},  {137, 189},
            {139, 172}, {140, 234}, {145, 96},  {147, 170}, {148, 186}, {150, 177}, {151, 208},
            {152, 126}, {155, 173}, {156, 250}, {161, 161}, {162, 162}, {163, 163}, {164, 168},
            {165, 165}, {167, 167}, {168, 200}, {170, 227}, {171, 171}, {180, 194}, {182, 182},
            {183, 180}, {184, 203}, {186, 235}, {187, 187}, {191, 191}, {198, 225}, {216, 233},
            {223, 251}, {230, 241}, {248, 249}};
        for (const auto &p : pairs) code[p[0]] = p[1];
    }
};

// 1: always kept; 2: kept unless as wide as the space; 0: dropped unless it
// has a standard code.
struct KeepClasses {
    uint8_t keep[256] = {};
    KeepClasses() {
        for (int c = 32; c <= 126; ++c) keep[c] = 1;
        keep[145] = keep[146] = 1;
        for (int c = 160; c <= 255; ++c) keep[c] = 1;
        static const int twos[] = {4, 5, 6, 8, 10, 11, 12, 127, 130, 159};
        for (int c : twos) keep[c] = 2;
        for (int c = 132; c <= 140; ++c) keep[c] = 2;
        for (int c = 147; c <= 156; ++c) keep[c] = 2;
    }
};

// The glyph name written for each Windows code.
struct CodeNames {
    std::string name[256];
    CodeNames() {
        for (int c = 0; c < 256; ++c) {
            const char *n = c >= 32 ? GlyphNameFromCode(c) : nullptr;
            if (n) {
                name[c] = n;
            } else {
                char w[4];
                std::snprintf(w, sizeof w, "W%02x", c);
                name[c] = w;
            }
        }
        static const struct {
            int code;
            const char *name;
        } special[] = {{94, "asciicircum"}, {126, "asciitilde"}, {136, "asciicircum"},
                       {149, "bullet1"},    {152, "asciitilde"}, {160, "reqspace"},
                       {173, "syllable"},   {175, "overbar"},    {181, "mu"},
                       {131, "W83"},        {4, "macron"},       {5, "breve"},
                       {6, "dotaccent"},    {8, "ring"},         {16, "hungarumlaut"},
                       {17, "ogonek"},      {18, "caron"}};
        for (const auto &s : special) name[s.code] = s.name;
    }
};

const StandardCodes &Standard() {
    static const StandardCodes table;
    return table;
}
const KeepClasses &Keep() {
    static const KeepClasses table;
    return table;
}
const CodeNames &Names() {
    static const CodeNames table;
    return table;
}

// ---------------------------------------------------------------------------
// Reading the pieces
// ---------------------------------------------------------------------------

// A line end inside a text taken from the file would end the AFM line early
// and let the text pose as further AFM lines; it becomes a space.
std::string OneLine(std::string text) {
    for (char &c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The NUL-terminated text a piece offset points at: empty for offset 0,
// false when the offset lies outside the image.
bool PieceText(const ByteView &file, uint32_t offset, std::string *text) {
    text->clear();
    if (offset == 0) return true;
    return file.CString(offset, text);
}

void AppendNumber(std::string *out, long value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, " %ld", value);
    out->append(buffer);
}

}  // namespace

bool PfmAccepted(const ByteView &image, uint64_t fileLength) {
    if (fileLength < kMinPfmSize) return false;
    uint32_t sizeField = 0;
    uint32_t faceOffset = 0;
    uint16_t extensionSize = 0;
    if (!image.u32le(kSizeField, &sizeField) || !image.u32le(kFaceOffset, &faceOffset) ||
        !image.u16le(kExtension, &extensionSize)) {
        return false;
    }
    if (fileLength == sizeField && faceOffset > 34 && faceOffset < 2048) return true;
    return fileLength == static_cast<uint64_t>(sizeField) + 32 && extensionSize == 0;
}

bool PfmAccepted(const ByteView &file) { return PfmAccepted(file, file.size()); }

namespace {
RyResult ReadPfmImage(os::File &file, std::vector<uint8_t> *image, uint64_t *fileLength);
}  // namespace

RyResult LoadPfm(const std::string &path, std::vector<uint8_t> *image, uint64_t *fileLength) {
    image->clear();
    // Only a regular file is read: a FIFO would block the open, a device
    // could be read without end.
    os::FileStatus status;
    if (!os::Stat(path, &status) || !status.isRegular) return RY_E_UNSUPPORTED_FILE;
    os::File file;
    if (!file.Open(path, "rb")) return RY_E_UNSUPPORTED_FILE;
    return ReadPfmImage(file, image, fileLength);
}

namespace {

// The image of an open PFM file, read from its start.
RyResult ReadPfmImage(os::File &file, std::vector<uint8_t> *image, uint64_t *fileLength) {
    int64_t length = file.Size();
    if (length < 0) return RY_E_UNSUPPORTED_FILE;
    try {
        size_t want = static_cast<uint64_t>(length) < kMaxPfmFile ? static_cast<size_t>(length)
                                                                  : kMaxPfmFile;
        image->resize(want);
        size_t got = want ? file.Read(image->data(), want) : 0;
        image->resize(got);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    if (file.Error()) return RY_E_UNSUPPORTED_FILE;
    if (fileLength) *fileLength = static_cast<uint64_t>(length);
    ByteView view(image->data(), image->size());
    return PfmAccepted(view, static_cast<uint64_t>(length)) ? RY_OK : RY_E_UNSUPPORTED_FILE;
}

}  // namespace

RyResult LoadPfm(const std::string &path, std::vector<uint8_t> *image) {
    return LoadPfm(path, image, nullptr);
}

std::string PfmFaceName(const ByteView &file) {
    uint32_t offset = 0;
    std::string face;
    if (!file.u32le(kFaceOffset, &offset) || !PieceText(file, offset, &face)) face.clear();
    return face;
}

RyResult ReadPfmFaceName(const std::string &path, std::string *faceName) {
    faceName->clear();
    std::vector<uint8_t> image;
    uint32_t rc = LoadPfm(path, &image);
    if (rc != RY_OK) return rc;
    *faceName = PfmFaceName(ByteView(image.data(), image.size()));
    return RY_OK;
}

RyResult ReadPfm(const ByteView &file, uint64_t fileLength, PfmFacts *facts) {
    constexpr RyResult kBad = RY_E_UNSUPPORTED_FILE;
    PfmFacts &f = *facts;
    f = PfmFacts();
    if (!PfmAccepted(file, fileLength)) return kBad;

    // Header values.
    uint32_t faceOffset, etmOffset, extentOffset, kernOffset, driverOffset;
    if (!file.Bytes(kCopyright, kCopyrightSize, &f.copyright) || !file.u16le(kAscent, &f.ascent) ||
        !file.u16le(kWeight, &f.weight) || !file.u8(kCharSet, &f.charSet) ||
        !file.u8(kPitchAndFamily, &f.pitchAndFamily) || !file.u16le(kAverageWidth, &f.averageWidth) ||
        !file.u16le(kMaxWidth, &f.maxWidth) || !file.u8(kFirstChar, &f.firstChar) ||
        !file.u8(kLastChar, &f.lastChar) || !file.u32le(kFaceOffset, &faceOffset) ||
        !file.u32le(kExtMetricsOffset, &etmOffset) || !file.u32le(kExtentOffset, &extentOffset) ||
        !file.u32le(kPairKernOffset, &kernOffset) || !file.u32le(kDriverInfoOffset, &driverOffset)) {
        return kBad;
    }
    if (f.lastChar < f.firstChar) return kBad;  // no character range to describe
    // The copyright field is 60 bytes; a notice that fills it has no NUL.
    f.copyright = f.copyright.substr(0, f.copyright.find('\0'));

    f.hasFaceName = faceOffset != 0;
    if (!PieceText(file, driverOffset, &f.fontName) || !PieceText(file, faceOffset, &f.faceName)) {
        return kBad;
    }

    // Extended text metrics (absent: zeros).
    if (etmOffset != 0 &&
        (!file.s16le(size_t{etmOffset} + kEtmCapHeight, &f.capHeight) ||
         !file.s16le(size_t{etmOffset} + kEtmXHeight, &f.xHeight) ||
         !file.s16le(size_t{etmOffset} + kEtmLowerAscent, &f.lowerAscent) ||
         !file.s16le(size_t{etmOffset} + kEtmLowerDescent, &f.lowerDescent))) {
        return kBad;
    }

    // Widths, one per code from first to last.  A file without an extent
    // table describes a fixed-pitch font: every code has the average width.
    for (int code = f.firstChar; code <= f.lastChar; ++code) {
        uint16_t w = f.averageWidth;
        if (extentOffset != 0 && !file.u16le(size_t{extentOffset} + 2 * size_t(code - f.firstChar), &w)) {
            return kBad;
        }
        f.width[code] = w;
    }

    // Kerning pairs: a count, then key (first code low, second high) and amount.
    f.hasKernTable = kernOffset != 0;
    if (f.hasKernTable) {
        uint16_t count;
        if (!file.u16le(kernOffset, &count) || !file.Has(size_t{kernOffset} + 2, size_t{count} * 4)) {
            return kBad;
        }
        f.kernPairs.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = size_t{kernOffset} + 2 + 4 * i;
            PfmKernPair pair{0, 0, 0};
            file.u8(at, &pair.first);
            file.u8(at + 1, &pair.second);
            file.s16le(at + 2, &pair.amount);
            f.kernPairs.push_back(pair);
        }
    }
    return RY_OK;
}

void WriteAfmText(const PfmFacts &f, std::string *afm) {
    afm->clear();
    uint32_t width[256];
    std::memcpy(width, f.width, sizeof width);
    const int first = f.firstChar, last = f.lastChar;

    const bool fixedPitch = (f.pitchAndFamily & 1) == 0 || f.averageWidth == f.maxWidth;
    const std::string fontName = OneLine(f.fontName);
    std::string &out = *afm;
    out += "StartFontMetrics 2.0\n";
    out += "Comment " + OneLine(f.copyright) + "\n";
    out += "FontName " + fontName;
    out += "\nEncodingScheme ";
    out += f.charSet != 0 ? "FontSpecific\n" : "AdobeStandardEncoding\n";
    std::string fullName = fontName;
    for (char &c : fullName)
        if (c == '-') c = ' ';
    out += "FullName " + fullName;
    if (f.hasFaceName) out += "\nFamilyName " + OneLine(f.faceName);
    out += "\nWeight ";
    out += f.weight > 475 ? "Bold" : (f.weight >= 1 && f.weight <= 324) ? "Light" : "Medium";
    out += "\nIsFixedPitch ";
    out += fixedPitch ? "true" : "false";
    out += "\nFontBBox";
    AppendNumber(&out, fixedPitch ? -20 : -100);
    AppendNumber(&out, -5L - f.lowerDescent);
    AppendNumber(&out, long{f.maxWidth} + 10);
    AppendNumber(&out, long{f.ascent} + 5);
    out += "\nCapHeight";
    AppendNumber(&out, f.capHeight);
    out += "\nXHeight";
    AppendNumber(&out, f.xHeight);
    out += "\nDescender";
    AppendNumber(&out, -long{f.lowerDescent});
    out += "\nAscender";
    AppendNumber(&out, f.lowerAscent);
    out += "\n";

    // Character metrics.
    const uint32_t spaceWidth = (first <= 32 && 32 <= last) ? width[32] : 0;
    const StandardCodes &standard = Standard();
    const KeepClasses &keep = Keep();
    const CodeNames &names = Names();
    long count = long{last} - first + 1;
    std::map<int, int> byStandard;  // standard code -> Windows code
    if (f.charSet == 0) {
        for (int code = first; code <= last; ++code) {
            if (standard.code[code] != 0) {
                byStandard[standard.code[code]] = code;
            } else if (keep.keep[code] == 0 || (keep.keep[code] == 2 && width[code] == spaceWidth)) {
                width[code] = 0;
                --count;
            }
        }
    }
    auto charLine = [&out](long code, uint32_t w, const std::string *name) {
        out += "C ";
        AppendNumber(&out, code);
        out += " ; WX ";
        AppendNumber(&out, static_cast<long>(w));
        if (name) out += " ; N " + *name;
        out += " ;\n";
    };
    out += "StartCharMetrics";
    AppendNumber(&out, count);
    out += "\n";
    if (f.charSet != 0) {
        for (int code = first; code <= last; ++code)
            if (width[code] != 0) charLine(code, width[code], nullptr);
    } else {
        for (const auto &entry : byStandard) {
            charLine(entry.first, width[entry.second], &names.name[entry.second]);
            width[entry.second] = 0;
        }
        for (int code = first; code <= last; ++code)
            if (width[code] != 0) charLine(-1, width[code], &names.name[code]);
    }
    out += "EndCharMetrics\n";

    // Pairs of amount 0 kern nothing and are left out.
    if (f.hasKernTable) {
        long kerned = 0;
        for (const PfmKernPair &p : f.kernPairs)
            if (p.amount != 0) ++kerned;
        out += "StartKernData\nStartKernPairs";
        AppendNumber(&out, kerned);
        out += "\n";
        for (const PfmKernPair &p : f.kernPairs) {
            if (p.amount == 0) continue;
            out += "KPX " + names.name[p.first] + " " + names.name[p.second];
            AppendNumber(&out, p.amount);
            out += "\n";
        }
        out += "EndKernPairs\nEndKernData\n";
    }
    out += "EndFontMetrics\n";
}

RyResult PfmToAfmText(const ByteView &file, uint64_t fileLength, std::string *afm) {
    afm->clear();
    PfmFacts facts;
    const RyResult read = ReadPfm(file, fileLength, &facts);
    if (read != RY_OK) return read;
    WriteAfmText(facts, afm);
    return RY_OK;
}

RyResult PfmToAfmText(const ByteView &file, std::string *afm) {
    return PfmToAfmText(file, file.size(), afm);
}

RyResult ConvertPfmToAfm(const std::string &source, const std::string &target) {
    std::string output = target.empty() ? ReplaceExtension(source, "AFM") : target;
    if (output.empty()) return RY_E_ARGUMENT;
    std::string text;
    try {
        std::vector<uint8_t> image;
        uint64_t length = 0;
        uint32_t rc = LoadPfm(source, &image, &length);
        if (rc != RY_OK) return rc == RY_E_MEMORY ? rc : RY_E_UNSUPPORTED_FILE;
        rc = PfmToAfmText(ByteView(image.data(), image.size()), length, &text);
        if (rc != RY_OK) return rc;
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    return WriteOutputFile(output, text.data(), text.size(), OutputMode::kText);
}

namespace {

// Windows printer font metrics (PFM, PSM, PBM): the acceptance test of the
// PFM reader and the face name.
FontIdentification IdentifyPfm(const FontQuery &q) {
    RyFontInfo *info = q.info;
    std::string face;
    // Identification already checked that the path names a regular file.
    os::File file;
    std::vector<uint8_t> image;
    RyResult read = OpenQueriedFile(q, &file, "rb") ? ReadPfmImage(file, &image, nullptr) : RY_E_UNSUPPORTED_FILE;
    if (read == RY_OK) face = PfmFaceName(ByteView(image.data(), image.size()));
    if (read == RY_E_MEMORY) return RY_E_MEMORY;  // not a verdict on the file
    if (read != RY_OK || face.empty()) return RY_E_UNSUPPORTED_FILE;
    CopyField(info->description, face);
    info->flags |= RY_FONT_FLAG_BINARY | RY_FONT_FLAG_METRICS_KIND | RY_FONT_FLAG_METRICS_COMPANION;
    info->category = RY_FONT_CATEGORY_METRICS;
    info->kind = RY_FONT_KIND_PFM;
    return RY_OK;
}

}  // namespace

extern const FontFormat kPfmFormat = {{"PFM", "PSM", "PBM", nullptr}, true, IdentifyPfm};

}  // namespace ry
