// Tagged font metrics (TFM) to PFM for the scalable-font PCL driver
// ("PCL5 / HP LaserJet III").
//
// The PFM describes the font in one of the symbol sets its TFM file lists:
// widths in design units for the codes of that symbol set, metrics from the
// tags, and a font-selection command in which the driver replaces "#PITCH"
// or "#HEIGHT" by the size it wants.  The symbol set identifier and the
// typeface selection value go into that command, which the driver sends
// with every job set in the font, so each must have its one form (digits
// and a capital letter; digits) or the file is refused.
//
// Pieces: header (117 bytes), width table of a proportional font, extension
// (30), device name, face name, extended text metrics (52), driver
// information (22), selection command.
#include <algorithm>
#include <cstring>
#include <new>

#include "fonts/convert.h"
#include "fonts/convert_image.h"
#include "fonts/tfm.h"
#include "output/printer_name.h"
#include "output/settings.h"

namespace ry {

namespace {

constexpr size_t kMaxTfmFile = size_t{1} << 24;
const char kDeviceName[] = "PCL5 / HP LaserJet III";  // 22 characters and a NUL
constexpr size_t kMaxTypefaceSelection = 22;

// Digits, then one capital letter: "19U".
bool IsSymbolSetIdentifier(const std::string &id) {
    if (id.size() < 2) return false;
    for (size_t i = 0; i + 1 < id.size(); ++i)
        if (id[i] < '0' || id[i] > '9') return false;
    return id.back() >= 'A' && id.back() <= 'Z';
}

bool IsDigits(const std::string &text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// number x 32 + letter - 64, for an identifier of IsSymbolSetIdentifier.
uint32_t SymbolSetValue(const std::string &id) {
    uint32_t number = 0;
    for (size_t i = 0; i + 1 < id.size(); ++i) number = number * 10 + static_cast<uint32_t>(id[i] - '0');
    return number * 32 + static_cast<uint32_t>(id.back()) - 64;
}

// The last character code a symbol set's table reaches (-1: the list's).
int LastCharacterOf(uint32_t value) {
    static const struct {
        int last;
        uint32_t values[21];
    } kRows[] = {
        {127, {4, 6, 7, 9, 11, 19, 21, 36, 37, 38, 39, 51, 53, 75, 83, 85, 115, 147, 179, 211, 501}},
        {248, {202}},
        {251, {330}},
        {254, {173, 234, 269, 277, 341, 373, 565, 621}},
        {255, {14, 78, 121, 174, 205, 293, 308, 309, 394, 405, 426, 458, 629, 1044, 18540}},
    };
    for (const auto &row : kRows)
        for (uint32_t v : row.values)
            if (v != 0 && v == value) return row.last;
    return -1;
}

int TranslationClassOf(uint32_t value) {
    switch (value) {
    case 21: return 16;   // 0U
    case 53: return 7;    // 1U
    case 173: return 6;   // 5M
    case 269: return 3;   // 8M
    case 501: return 16;  // 15U
    default: return 17;
    }
}

int WeightOf(int64_t weightValue) {
    static const int kWeights[15] = {50, 100, 150, 200, 250, 300, 350, 400, 500, 600, 700, 750, 800, 850, 900};
    if (weightValue <= 17) return 50;
    const int64_t row = (weightValue - 1) / 17;  // 18-34 -> 1, ... 239-255 -> 14
    return kWeights[row > 14 ? 14 : row];
}

int PitchAndFamilyOf(const TfmFont &f) {
    if (f.pitch != 0) return 0x30;
    const int64_t serif = f.serifStyle;
    if (serif == 255) return 0x01;
    if (serif == 150 || (serif >= 170 && serif <= 254)) return 0x41;
    if ((serif >= 1 && serif <= 36) || (serif >= 151 && serif <= 169)) return 0x21;
    return 0x11;
}

int WidthCodeOf(int64_t widthValue) {
    if (widthValue < 21) return 4;
    if (widthValue < 48) return 3;
    if (widthValue < 75) return 2;
    if (widthValue < 129) return 1;
    if (widthValue < 156) return 0;
    if (widthValue < 210) return 6;
    return 7;
}

// A real number truncated toward zero, held inside 64 bits (NaN gives 0).
int64_t Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

double Ratio(const TfmRational &r) { return static_cast<double>(r.numerator) / r.denominator; }

// The directory entry for the symbol set: the one asked for, else 10L, else
// the first.
const TfmSymbolSet *ChooseSymbolSet(const TfmFont &f, const std::string &requested) {
    for (const std::string &want : {requested, std::string("10L")})
        for (const TfmSymbolSet &s : f.symbolSets)
            if (!want.empty() && s.identifier == want) return &s;
    return f.symbolSets.empty() ? nullptr : &f.symbolSets.front();
}

}  // namespace

RyResult TfmToPfmImage(const ByteView &file, const std::string &requested, uint32_t printerMemory,
                       const std::string &copyright, std::vector<uint8_t> *image, std::string *used) {
    image->clear();
    TfmFont f;
    if (RyResult r = ReadTfm(file, &f)) return r;
    // What the conversion cannot do without: symbol sets, widths, and every
    // scale it divides by.
    if (f.symbolSets.empty() || !f.haveWidths) return RY_E_UNSUPPORTED_FILE;
    for (const TfmRational *r : {&f.designScale, &f.pointSize, &f.masterUnits, &f.averageWidth})
        if (!r->present || r->denominator == 0) return RY_E_UNSUPPORTED_FILE;
    if (f.designScale.numerator == 0) return RY_E_UNSUPPORTED_FILE;

    const TfmSymbolSet *set = ChooseSymbolSet(f, requested);
    const std::string &id = set->identifier;
    if (!IsSymbolSetIdentifier(id) || !IsSafePrinterName(id.c_str())) return RY_E_UNSUPPORTED_FILE;
    if (!IsDigits(f.typefaceSelection) || f.typefaceSelection.size() > kMaxTypefaceSelection)
        return RY_E_UNSUPPORTED_FILE;
    std::vector<uint16_t> glyphs;
    if (set->listLength == 0 || !TfmGlyphList(file, f, *set, &glyphs)) return RY_E_UNSUPPORTED_FILE;

    const uint32_t value = SymbolSetValue(id);
    const int listLast = static_cast<int>(set->listLength) - 1;
    int last = LastCharacterOf(value);
    if (last < 0 || last > listLast) last = listLast;
    const bool proportional = f.pitch == 0;
    // The width list holds as many entries as tag 403 says (all of tag 433
    // when the file has no 403).
    const size_t glyphCount = f.haveGlyphCount ? f.glyphCount : f.widths.size();

    const std::string face = NormaliseTfmTypeface(f.typefaceName) + " (" + id + ")";
    const int64_t weightValue = f.weight;
    const int styleNumber = (f.slant != 0 ? 1 : 0) +
                            ((static_cast<int>(f.structure) & ~7) * 4 | WidthCodeOf(f.widthType) * 4);
    const std::string selection = "\x1b(" + id + "\x1b(s" + (proportional ? "1p" : "0p") +
                                  std::to_string(styleNumber) + "s" + std::to_string(weightValue / 17 - 7) + "b" +
                                  f.typefaceSelection + (proportional ? "T\x1b(s#HEIGHTV" : "T\x1b(s#PITCHH");

    const size_t widthTable = proportional ? (static_cast<size_t>(last) + 2) * 2 : 0;
    const size_t deviceOffset = kPfmHeaderSize + widthTable + kPfmExtensionSize;
    const size_t faceOffset = deviceOffset + sizeof kDeviceName;
    const size_t metricsOffset = faceOffset + face.size() + 1;
    const size_t driverOffset = metricsOffset + kExtTextMetricsSize;
    constexpr size_t kDriverInfoSize = 22;
    const size_t selectionOffset = driverOffset + kDriverInfoSize;
    const size_t total = selectionOffset + selection.size() + 1;

    const double designScale = Ratio(f.designScale);
    const double points = Ratio(f.pointSize);

    PfmHeader h;
    h.fileSize = static_cast<int64_t>(total);
    h.copyright = copyright;
    h.points = f.pointSize.numerator / f.pointSize.denominator;
    h.ascent = Truncate(static_cast<double>(f.capHeight) * f.designScale.denominator /
                        (72.0 * f.designScale.numerator));
    h.externalLeading = f.externalLeading / 6;
    h.italic = f.slant != 0 ? 1 : 0;
    h.weight = WeightOf(weightValue);
    h.pixelWidth = f.pitch;
    h.pitchAndFamily = PitchAndFamilyOf(f);
    h.averageWidth = f.averageWidth.numerator / f.averageWidth.denominator;
    h.maximumWidth = f.maximumWidth;
    h.firstChar = 0;
    h.lastChar = last;
    h.defaultChar = 127;
    h.breakChar = 32;
    h.deviceOffset = static_cast<int64_t>(deviceOffset);
    h.faceOffset = static_cast<int64_t>(faceOffset);

    ExtTextMetrics m;
    m.pointSize = Truncate(20.0 * points);
    m.orientation = 0;
    m.masterHeight = Truncate(300.0 * points * designScale);
    m.minScale = Truncate(1200.0 * designScale);
    m.maxScale = Truncate(300.0 * 999.0 * designScale);
    m.masterUnits = f.masterUnits.numerator / f.masterUnits.denominator;
    m.capHeight = f.capHeight;
    m.xHeight = f.xHeight;
    m.lowerAscent = f.lowerAscent;
    m.lowerDescent = f.lowerDescent;
    m.slant = f.slant;
    m.superscript = m.capHeight - m.xHeight;
    m.subscript = -m.lowerDescent;
    m.superscriptSize = m.subscriptSize = m.masterUnits;
    m.underlineOffset = f.underlineOffset;
    m.underlineWidth = f.underlineWidth;
    m.doubleUpperOffset = m.underlineOffset;
    m.doubleLowerOffset = m.underlineOffset + 2 * m.underlineWidth;
    m.doubleUpperWidth = m.doubleLowerWidth = m.underlineWidth;
    m.strikeOutOffset = m.xHeight / 2;
    m.strikeOutWidth = m.xHeight / 4;

    ImageWriter out;
    PutPfmHeader(out, h);
    if (proportional) {
        for (int code = 0; code <= last; ++code) {
            const uint16_t g = glyphs[static_cast<size_t>(code)];
            const bool known = g != 65535 && g < glyphCount && g < f.widths.size();
            out.U16(known ? f.widths[g] : 0);
        }
        out.U16(0);
    }
    PfmExtension ext;
    ext.extTextMetricsOffset = static_cast<int64_t>(metricsOffset);
    ext.extentTableOffset = proportional ? static_cast<int64_t>(kPfmHeaderSize) : 0;
    ext.driverInfoOffset = static_cast<int64_t>(driverOffset);
    PutPfmExtension(out, ext);
    out.Text(kDeviceName);
    out.Text(face);
    PutExtTextMetrics(out, m);
    out.U16(kDriverInfoSize);
    out.U16(1);
    out.U32(printerMemory);
    out.U32(static_cast<int64_t>(selectionOffset));
    out.U16(TranslationClassOf(value));
    out.Zeros(8);
    out.Text(selection);
    *image = out.Take();
    *used = id;
    return RY_OK;
}

RyResult ConvertTfmToPfm(const std::string &target, RyFontInfo *info, int32_t fontType) {
    if (fontType != 2 && fontType != 4) return RY_E_ARGUMENT;
    if (!info) return RY_E_ARGUMENT;
    const char *field = fontType == 2 ? info->companionPath1 : info->companionPath2;
    const std::string tfmPath(field, strnlen(field, sizeof info->companionPath1));
    const std::string requested(info->symbolSet, strnlen(info->symbolSet, sizeof info->symbolSet));
    try {
        std::vector<uint8_t> file;
        if (RyResult r = ReadConversionSource(tfmPath, kMaxTfmFile, RY_E_UNSUPPORTED_FILE,
                                              RY_E_UNSUPPORTED_FILE, &file))
            return r;
        std::vector<uint8_t> image;
        std::string used;
        if (RyResult r = TfmToPfmImage(ByteView(file.data(), file.size()), requested, info->printerMemory,
                                       CopyrightNotice(), &image, &used))
            return r;
        if (RyResult r = WriteConvertedFile(target, image)) return r;
        // The symbol set the file was written for (at most 5 characters, so
        // it fits the field with its NUL).
        std::memset(info->symbolSet, 0, sizeof info->symbolSet);
        std::memcpy(info->symbolSet, used.data(), std::min(used.size(), sizeof info->symbolSet - 1));
        return RY_OK;
    } catch (const std::bad_alloc &) {
        return RY_E_UNSUPPORTED_FILE;
    }
}

}  // namespace ry
