// PCL soft font to PFM for the PCL driver.
//
// A soft font is a stream of PCL commands.  Three of them matter here, each
// introduced by ESC:
//
//   ESC ")s" <n> "W" and n bytes   the font descriptor (the font header)
//   ESC "*c" <c> "E"               the code of the next character
//   ESC "(s" <n> "W" and n bytes   the descriptor and data of one character
//
// <n> and <c> are runs of decimal digits; a run that is empty or 0 leaves the
// command unrecognised, and a code above 255 counts as 0.  Digits are added
// unsigned and saturate, so no count wraps to a small number.  Up to the
// descriptor only character codes may come before it; after it, bytes that
// start no command are skipped.  Of a command's n bytes at most the first
// 1024 are looked at, and only those the file actually holds: a field past
// them reads as missing.  A file that ends inside a command ends the scan
// with what it holds.
//
// Two descriptor families are read.  Bitmap descriptors (header formats 0
// and 20) give the metrics in dots at 300 dpi and characters whose delta X
// is the width in quarter dots; descriptor formats 5 and 9 give a few sizes
// in quarter dots and character blocks whose bytes 4, 6 and 7 add up to
// twice the width.  Which family is read follows the class of the last PCL
// descriptor identified.  All descriptor numbers are big-endian.
//
// Windows codes 128 to 255 take their widths through the translation table
// of the font's symbol set: each such code names a font code (and for a
// composed character a second one) whose width it takes.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "fonts/convert.h"
#include "fonts/convert_image.h"
#include "fonts/queryinfo.h"
#include "fonts/softfont.h"
#include "fonts/softfont_pfm.h"
#include "output/settings.h"

namespace ry {

namespace {

using pclpfm::SymbolSetInfo;

constexpr size_t kWorkingBuffer = 1024;     // bytes of a command looked at
constexpr size_t kMinDescriptor = 64;       // the part every descriptor has
constexpr size_t kBitmapCharacter = 16;     // fields of a bitmap character
constexpr size_t kFormat5Character = 8;     // fields of a format 5/9 block
constexpr size_t kFaceNameField = 80;
constexpr size_t kMaxSoftFont = size_t{1} << 28;
const char kDeviceName[] = "PCL / HP LaserJet";

enum class CommandKind { FontDescriptor, CharacterCode, CharacterDefinition };

struct Command {
    CommandKind kind;
    uint32_t number = 0;
    ByteView data;           // the bytes looked at (at most 1024)
    size_t next = 0;         // where the scan goes on
    bool truncated = false;  // the file ends before the command does
};

// Digits from `pos`, added unsigned and held at the top; the position of the
// first byte that is not a digit.
size_t ReadDecimal(const ByteView &file, size_t pos, uint32_t *value, bool *any) {
    uint64_t n = 0;
    *any = false;
    uint8_t b;
    while (file.u8(pos, &b) && b >= '0' && b <= '9') {
        n = std::min<uint64_t>(n * 10 + (b - '0'), UINT32_MAX);
        *any = true;
        ++pos;
    }
    *value = static_cast<uint32_t>(n);
    return pos;
}

// The command that starts at `pos`, if it is one of the three.
bool ScanCommand(const ByteView &file, size_t pos, Command *cmd) {
    uint8_t esc, group, letter;
    if (!file.u8(pos, &esc) || esc != 0x1b || !file.u8(pos + 1, &group) || !file.u8(pos + 2, &letter))
        return false;
    char terminator;
    if (group == ')' && letter == 's') {
        cmd->kind = CommandKind::FontDescriptor;
        terminator = 'W';
    } else if (group == '*' && letter == 'c') {
        cmd->kind = CommandKind::CharacterCode;
        terminator = 'E';
    } else if (group == '(' && letter == 's') {
        cmd->kind = CommandKind::CharacterDefinition;
        terminator = 'W';
    } else {
        return false;
    }
    bool any = false;
    const size_t end = ReadDecimal(file, pos + 3, &cmd->number, &any);
    uint8_t t;
    if (!any || cmd->number == 0 || !file.u8(end, &t) || t != terminator) return false;
    const size_t start = end + 1;
    if (cmd->kind == CommandKind::CharacterCode) {
        cmd->data = ByteView();
        cmd->next = start;
        cmd->truncated = false;
        return true;
    }
    const size_t available = file.size() - start;  // start <= size: the terminator was read
    const size_t count = cmd->number;
    cmd->truncated = count > available;
    const size_t held = std::min(count, available);
    file.Sub(start, std::min(held, kWorkingBuffer), &cmd->data);
    cmd->next = start + held;
    return true;
}

uint8_t U8(const ByteView &v, size_t offset) {
    uint8_t b = 0;
    v.u8(offset, &b);
    return b;
}
int32_t S8(const ByteView &v, size_t offset) { return static_cast<int8_t>(U8(v, offset)); }
uint32_t U16(const ByteView &v, size_t offset) {
    uint16_t w = 0;
    v.u16be(offset, &w);
    return w;
}
int32_t S16(const ByteView &v, size_t offset) { return static_cast<int16_t>(U16(v, offset)); }

enum class Path { Bitmap, Format5And9 };

// What the scan has learnt so far; cleared by every font descriptor.
struct Font {
    Path path = Path::Bitmap;
    PfmHeader header;
    ExtTextMetrics metrics;
    std::string faceName;
    std::string fontName;      // the descriptor's 16-byte name
    std::string selection;     // the font-selection command, "" for none
    uint32_t symbolSet = 0;
    SymbolSetInfo symbols{0, 16, ""};

    int32_t width[256] = {};    // by Windows code
    int lowest = 256;           // lowest and highest code seen
    int highest = -1;
    int64_t characters = 0;
    int64_t widthSum = 0;
    int32_t maxWidth = 0;
    int32_t previousWidth = 0;
    bool proportional = false;

    // Formats 5 and 9, translation class 19: the bytes 4, 6 and 7 and the
    // width of every font code, for the rebuild when code 255 arrives.
    uint8_t byte4[256] = {};
    int32_t fontWidth[256] = {};
};

void SeeCode(Font &f, int code) {
    f.lowest = std::min(f.lowest, code);
    f.highest = std::max(f.highest, code);
}

// Counting common to both families.
void CountCharacter(Font &f, int32_t width) {
    if (f.characters > 0 && width != f.previousWidth) f.proportional = true;
    f.previousWidth = width;
    ++f.characters;
    f.widthSum += width;
    f.maxWidth = std::max(f.maxWidth, width);
}

std::string FaceWithSuffix(const std::string &name, const SymbolSetInfo &symbols) {
    std::string face = name;
    const std::string suffix = symbols.suffix;
    if (!face.empty() && face.size() + suffix.size() < kFaceNameField) face += suffix;
    return face;
}

void ClearFont(Font &f, Path path, const ByteView &d) {
    f = Font();
    f.path = path;
    d.CString(48, &f.fontName, 16);
}

// The bitmap descriptor (header formats 0 and 20).
void ReadBitmapDescriptor(const ByteView &d, Font &f) {
    ClearFont(f, Path::Bitmap, d);
    const uint8_t fontType = U8(d, 3);
    const uint32_t styleHigh = U8(d, 4);
    const int32_t baseline = static_cast<int32_t>(U16(d, 6));
    const int32_t cellHeight = static_cast<int32_t>(U16(d, 10));
    const uint8_t orientation = U8(d, 12);
    const uint8_t spacing = U8(d, 13);
    f.symbolSet = U16(d, 14);
    const uint32_t pitch = U16(d, 16);
    const int32_t height = static_cast<int32_t>(U16(d, 18));
    const uint32_t styleLow = U8(d, 23);
    const int32_t strokeWeight = S8(d, 24);
    const uint32_t typeface = U8(d, 26) * 256u + U8(d, 25);
    const uint32_t pitchExtended = U8(d, 40);
    const uint32_t heightExtended = U8(d, 41);
    f.symbols = pclpfm::LookUpSymbolSet(f.symbolSet, fontType);

    PfmHeader &h = f.header;
    h.points = height * 72 / 1200;
    h.ascent = baseline;
    h.internalLeading = cellHeight - (height + 2) / 4;
    h.externalLeading = height / 4 - baseline;
    h.italic = (styleLow & 3) == 1 ? 1 : 0;
    h.weight = pclpfm::StrokeWeightToWeight(strokeWeight);
    h.charSet = f.symbols.charSet;
    h.pixelHeight = cellHeight;
    h.pitchAndFamily = pclpfm::TypefaceFamily(typeface);
    f.faceName = FaceWithSuffix(pclpfm::TypefaceName(typeface), f.symbols);

    ExtTextMetrics &m = f.metrics;
    m.pointSize = cellHeight * 1440 / 300;
    m.orientation = orientation != 0 ? 2 : 1;
    m.masterHeight = m.minScale = m.maxScale = m.masterUnits = cellHeight;
    m.capHeight = (height + 2) / 4 - cellHeight + baseline;
    m.superscriptSize = m.subscriptSize = cellHeight;

    // Size x 100: the height in points for a proportional descriptor, the
    // pitch in characters per inch for a fixed one (none for a pitch of 0).
    uint32_t size100 = 0;
    if (spacing != 0) {
        size100 = static_cast<uint32_t>((uint64_t{static_cast<uint32_t>(height)} * 256 + heightExtended) * 72 / 3072);
    } else {
        const uint32_t divisor = pitch * 256 + pitchExtended;
        if (divisor != 0) size100 = 30720000u / divisor;
    }
    char text[128];
    std::snprintf(text, sizeof text, "\x1b(%u%c\x1b(s%dp%u.%02u%c%us%db%uT", f.symbolSet / 32,
                  static_cast<char>(64 + f.symbolSet % 32), static_cast<int>(spacing), size100 / 100,
                  size100 % 100, spacing != 0 ? 'v' : 'h', styleHigh * 256 + styleLow, strokeWeight, typeface);
    f.selection = text;
}

// Descriptor formats 5 and 9.
void ReadFormat5Descriptor(const ByteView &d, Font &f) {
    ClearFont(f, Path::Format5And9, d);
    const uint8_t fontType = U8(d, 3);
    const uint8_t orientation = U8(d, 12);
    f.symbolSet = U16(d, 14);
    const int32_t word18 = static_cast<int32_t>(U16(d, 18));
    const int32_t word20 = static_cast<int32_t>(U16(d, 20));
    const int32_t word32 = static_cast<int32_t>(U16(d, 32));
    const uint8_t italic = U8(d, 23);
    const int32_t strokeWeight = S8(d, 24);
    const uint8_t typeface = U8(d, 25);
    f.symbols = pclpfm::LookUpSymbolSet(f.symbolSet, fontType);

    const int32_t pixelHeight = word32 / 4;
    int32_t ascent = pixelHeight * 75 / 100;
    if (pixelHeight * 75 % 100 > 33) ++ascent;
    const int32_t rest = pixelHeight - ascent;
    const int32_t internalLeading = rest / 3 * 2 + rest % 3;

    PfmHeader &h = f.header;
    h.points = word18 * 72 / 1200;
    h.ascent = ascent;
    h.internalLeading = internalLeading;
    h.externalLeading = internalLeading / 2;
    h.italic = italic == 1 ? 1 : 0;
    h.weight = pclpfm::StrokeWeightToWeight(strokeWeight);
    h.charSet = f.symbols.charSet;
    h.pixelHeight = pixelHeight;
    h.pitchAndFamily = pclpfm::TypefaceFamily(typeface);
    f.faceName = FaceWithSuffix(pclpfm::TypefaceName(typeface), f.symbols);

    ExtTextMetrics &m = f.metrics;
    m.pointSize = pixelHeight * 24 / 5;
    m.orientation = orientation != 0 ? 2 : 1;
    m.masterHeight = m.minScale = m.maxScale = m.masterUnits = pixelHeight;
    m.capHeight = ascent - internalLeading;
    m.xHeight = word20 / 4;
    m.lowerAscent = word32 * 58 / 100 / 4;
    m.lowerDescent = word32 * 18 / 100 / 4;
    m.subscript = S8(d, 70) + 1;
    m.underlineOffset = S8(d, 30);
    m.underlineWidth = U8(d, 31);
    m.strikeOutOffset = word20 / 8;
    m.strikeOutWidth = U8(d, 31);
}

// The descriptor, when the class reads its format: false otherwise.
bool ReadDescriptor(const ByteView &d, int32_t fontClass, Font &f) {
    if (d.size() < kMinDescriptor) return false;
    const uint8_t format = U8(d, 2);
    // Class 5 is no class the descriptor reader gives; it reads as bitmap.
    constexpr int32_t kBitmapClass5 = 5;
    switch (fontClass) {
    case kPclClassBitmap:
    case kPclClassScalable:
    case kBitmapClass5:
        if (format != 0 && format != 20) return false;
        ReadBitmapDescriptor(d, f);
        break;
    case kPclClassFormat5:
    case kPclClassFormat9:
        if (format != 5 && !(fontClass == kPclClassFormat9 && format == 9)) return false;
        ReadFormat5Descriptor(d, f);
        break;
    default:
        return false;
    }
    f.width[32] = static_cast<int32_t>(U16(d, 16)) / 4;
    return true;
}

void ReadBitmapCharacter(const ByteView &c, int code, Font &f) {
    if (c.size() < kBitmapCharacter) return;  // too short to describe a character
    const bool portrait = U8(c, 4) == 0;
    const int32_t leftOffset = S16(c, 6);
    const int32_t topOffset = S16(c, 8);
    const int32_t charWidth = S16(c, 10);
    const int32_t charHeight = S16(c, 12);
    const int32_t width = S16(c, 14) / 4;
    CountCharacter(f, width);
    if (code < 128) {
        f.width[code] = width;
        SeeCode(f, code);
    }
    for (unsigned w = 128; w < 256; ++w) {
        uint8_t primary, secondary;
        pclpfm::Translate(f.symbols.translationClass, w, &primary, &secondary);
        if (primary != 0 && primary == code) {
            f.width[w] = width;
            SeeCode(f, static_cast<int>(w));
        }
        if (secondary != 0 && secondary == code) {
            if (f.width[w] == 0) f.width[w] = width;
            SeeCode(f, static_cast<int>(w));
        }
    }
    // Landscape characters lie on their side: the left offset and the width
    // take the places of the top offset and the height.
    const int32_t top = portrait ? topOffset : leftOffset;
    const int32_t extent = portrait ? charHeight : charWidth;
    ExtTextMetrics &m = f.metrics;
    switch (code) {
    case 'x':
        m.xHeight = top;
        break;
    case 'd':
        m.lowerAscent = top;
        break;
    case 'p':
        m.lowerDescent = extent - top;
        break;
    case '_':
        m.underlineOffset = top;
        m.underlineWidth = extent;
        m.doubleLowerOffset = m.underlineOffset;
        m.doubleUpperOffset = m.underlineOffset + 2 * m.underlineWidth;
        m.doubleUpperWidth = m.doubleLowerWidth = m.underlineWidth;
        break;
    case '-':
        m.strikeOutWidth = extent;
        m.strikeOutOffset = top - extent;
        break;
    default:
        break;
    }
}

void ReadFormat5Character(const ByteView &c, int code, Font &f) {
    if (c.size() < kFormat5Character) return;
    const uint8_t b4 = U8(c, 4), b6 = U8(c, 6), b7 = U8(c, 7);
    const int32_t width = b4 == 255 ? 0 : (b4 + b6 + b7) / 2;
    CountCharacter(f, width);
    f.byte4[code] = b4;
    f.fontWidth[code] = width;
    if (code < 128) {
        f.width[code] = width;
        SeeCode(f, code);
    }
    const uint8_t cls = f.symbols.translationClass;
    for (unsigned w = 128; w < 256; ++w) {
        uint8_t primary, secondary;
        pclpfm::Translate(cls, w, &primary, &secondary);
        if ((primary != 0 && primary == code) || (secondary != 0 && secondary == code)) {
            f.width[w] = std::max(f.width[w], width);
            SeeCode(f, static_cast<int>(w));
        }
    }
    if (cls == 19 && code == 255) {
        // The last code of the font: every Windows code takes the width of
        // its primary font code, or of its second code where that one's
        // byte 4 (the larger part of the width) is the larger.
        for (unsigned w = 128; w < 256; ++w) {
            uint8_t primary, secondary;
            pclpfm::Translate(cls, w, &primary, &secondary);
            if (primary == 0) continue;
            int32_t width19 = f.fontWidth[primary];
            if (secondary != 0 && f.byte4[secondary] > f.byte4[primary]) width19 = f.fontWidth[secondary];
            f.width[w] = width19;
        }
    }
}

std::vector<uint8_t> LayOut(Font &f, const std::string &copyright) {
    // The values only known once every character has been seen.
    PfmHeader &h = f.header;
    ExtTextMetrics &m = f.metrics;
    const int first = std::min(f.lowest, 32);
    const int last = std::max(f.highest, first);  // a font without characters keeps a one-code range
    h.copyright = copyright;
    h.firstChar = first;
    h.lastChar = last;
    h.defaultChar = 127 - first;
    h.breakChar = 32 - first;
    if (f.proportional) h.pitchAndFamily |= 1;
    h.pixelWidth = f.proportional ? 0 : f.width[32];
    h.averageWidth = f.characters > 0 ? f.widthSum / f.characters : 0;
    h.maximumWidth = f.maxWidth;
    m.superscript = m.capHeight - m.xHeight;
    if (f.path == Path::Bitmap) m.subscript = -m.lowerDescent;
    m.doubleLowerOffset = m.underlineOffset;
    m.doubleUpperOffset = m.underlineOffset + 2 * m.underlineWidth;
    m.doubleUpperWidth = m.doubleLowerWidth = m.underlineWidth;

    if (f.faceName.empty()) f.faceName = f.fontName;
    char symbolText[32];
    std::snprintf(symbolText, sizeof symbolText, " (%u%c)", f.symbolSet / 32, static_cast<char>(64 + f.symbolSet % 32));
    f.faceName += symbolText;
    if (f.faceName.size() > kFaceNameField - 1) f.faceName.resize(kFaceNameField - 1);

    const size_t widthTable = f.proportional ? static_cast<size_t>(last - first + 2) * 2 : 0;
    const size_t faceOffset = kPfmHeaderSize + widthTable + kPfmExtensionSize;
    const size_t deviceOffset = faceOffset + f.faceName.size() + 1;
    const size_t metricsOffset = deviceOffset + sizeof kDeviceName;
    const size_t driverOffset = metricsOffset + kExtTextMetricsSize;
    constexpr size_t kDriverInfoSize = 22;
    const size_t selectionOffset = driverOffset + kDriverInfoSize;
    const size_t total = selectionOffset + (f.selection.empty() ? 0 : f.selection.size() + 1);
    h.fileSize = static_cast<int64_t>(total);
    h.faceOffset = static_cast<int64_t>(faceOffset);
    h.deviceOffset = static_cast<int64_t>(deviceOffset);

    ImageWriter out;
    PutPfmHeader(out, h);
    if (f.proportional) {
        for (int code = first; code <= last; ++code) out.U16(f.width[code]);
        out.U16(0);
    }
    PfmExtension ext;
    ext.extTextMetricsOffset = static_cast<int64_t>(metricsOffset);
    ext.driverInfoOffset = static_cast<int64_t>(driverOffset);
    PutPfmExtension(out, ext);
    out.Text(f.faceName);
    out.Text(kDeviceName);
    PutExtTextMetrics(out, m);
    // Driver information: the printer memory the font takes and the command
    // that selects it.
    out.U16(kDriverInfoSize);
    out.U16(1);
    out.U32(((f.widthSum + 7) / 8) * h.pixelHeight + 63);
    out.U32(f.selection.empty() ? 0 : static_cast<int64_t>(selectionOffset));
    out.U16(f.symbols.translationClass);
    out.Zeros(8);
    if (!f.selection.empty()) out.Text(f.selection);
    return out.Take();
}

}  // namespace

RyResult SoftFontToPfmImage(const ByteView &file, int32_t fontClass, const std::string &copyright,
                            std::vector<uint8_t> *image) {
    image->clear();
    auto font = std::make_unique<Font>();
    bool haveDescriptor = false;
    int code = 0;  // the code of the next character definition
    size_t pos = 0;
    while (pos < file.size()) {
        Command cmd;
        if (!ScanCommand(file, pos, &cmd)) {
            if (!haveDescriptor) return RY_E_UNSUPPORTED_FILE;
            ++pos;
            continue;
        }
        switch (cmd.kind) {
        case CommandKind::CharacterCode:
            code = cmd.number > 255 ? 0 : static_cast<int>(cmd.number);
            break;
        case CommandKind::FontDescriptor:
            if (!ReadDescriptor(cmd.data, fontClass, *font)) return RY_E_UNSUPPORTED_FILE;
            haveDescriptor = true;
            break;
        case CommandKind::CharacterDefinition:
            if (!haveDescriptor) return RY_E_UNSUPPORTED_FILE;
            if (font->path == Path::Bitmap)
                ReadBitmapCharacter(cmd.data, code, *font);
            else
                ReadFormat5Character(cmd.data, code, *font);
            break;
        }
        if (cmd.truncated) break;
        pos = cmd.next;
    }
    if (!haveDescriptor) return RY_E_UNSUPPORTED_FILE;
    *image = LayOut(*font, copyright);
    return RY_OK;
}

RyResult ConvertSoftFontToPfm(const std::string &source, const std::string &target) {
    try {
        std::vector<uint8_t> file;
        if (RyResult r = ReadConversionSource(source, kMaxSoftFont, RY_E_OPEN, RY_E_MEMORY, &file)) return r;
        std::vector<uint8_t> image;
        if (RyResult r = SoftFontToPfmImage(ByteView(file.data(), file.size()), LastPclFontClass(),
                                            CopyrightNotice(), &image))
            return r;
        return WriteConvertedFile(target, image);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
}

}  // namespace ry
