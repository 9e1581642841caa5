// PCL soft font descriptors: classification, the facts of a descriptor,
// and its listing lines; the identify step of soft fonts.
//
// The PCL font descriptor (the bytes after ESC ")s<count>W") starts with a
// 16-bit descriptor size and the header format byte; together they tell the
// kind of font.  Bitmap fonts list as name, weight text, point size and
// symbol set; scalable fonts as name, "[Outline]" and symbol set.
//
// Every field is read through a ByteView over a buffer that holds what was
// read from the file, so a short or lying file reads as missing fields,
// never past the end.
#include "fonts/softfont.h"

#include <cstdio>
#include <cstring>

#include "files/byte_view.h"
#include "files/fields.h"
#include "fonts/format.h"

namespace ry {

namespace {

// Turns the first bytes of a PCL soft font into a PclFontFacts record and formats listing text
// from it. For identification, the stream is first checked and placed just after the "W", then the
// descriptor bytes are read and parsed, and last the facts are copied into the caller's
// RyFontInfo. The order matters: reading starts at the stream's current position, and formatting
// relies on checks made while parsing. Nothing is kept between calls; the descriptor class travels
// back in the facts and the identification result.
uint8_t U8Or0(const ByteView &v, size_t offset) {
    uint8_t b = 0;
    v.u8(offset, &b);
    return b;
}

struct PclKindRow {
    uint8_t headerFormat;
    uint16_t sizes[3];  // accepted descriptor sizes (0 = unused)
    uint32_t kind;
    int32_t fontClass;
};

// Each header format has one row, so row order does not affect the result. Format 9 with size 74
// gives kPclClassFormat9, while format 9 with size 80 matches nothing and the descriptor is
// refused.
const PclKindRow kPclKinds[] = {
    {0, {64, 0, 0}, RY_FONT_KIND_PCL_BITMAP, kPclClassBitmap},
    {5, {72, 74, 92}, RY_FONT_KIND_PCL_OTHER, kPclClassFormat5},
    {9, {72, 74, 92}, RY_FONT_KIND_PCL_OTHER, kPclClassFormat9},
    {12, {72, 74, 92}, RY_FONT_KIND_PCL_OTHER, kPclClassFormat9},
    {10, {80, 0, 0}, RY_FONT_KIND_PCL_SCALABLE, kPclClassScalable},     // bound scalable
    {11, {88, 0, 0}, RY_FONT_KIND_PCL_UNBOUND, kPclClassScalable},      // unbound scalable
    {15, {72, 0, 0}, RY_FONT_KIND_PCL_SCALABLE15, kPclClassScalable},   // TrueType scalable
    {20, {68, 0, 0}, RY_FONT_KIND_PCL_RESOLUTION, kPclClassScalable},   // resolution-specified bitmap
};

struct SymbolSetRow {
    const char *text;
    const char *name;
};

// The text column must be spelled exactly as FormatSymbolSet writes it: the number without leading
// zeros, then a capital letter.
const SymbolSetRow kSymbolSets[] = {
    {"7J", "DeskTop"},
    {"0N", "ISO 8859-1 Latin 1"},
    {"1E", "ISO  4: United Kingdom"},
    {"0U", "ISO  6: ASCII"},
    {"3S", "ISO 10: Swedish"},
    {"0S", "ISO 11: Swedish Names"},
    {"0K", "ISO 14: JIS ASCII"},
    {"0I", "ISO 15: Italian"},
    {"4S", "ISO 16: Portugese"},
    {"2S", "ISO 17: Spanish"},
    {"1G", "ISO 21: German"},
    {"0F", "ISO 25: French"},
    {"2K", "ISO 57: Chinese"},
    {"0D", "ISO 60: Norwegian v1"},
    {"1D", "ISO 61: Norwegian v2"},
    {"1F", "ISO 69: French"},
    {"5S", "ISO 84: Portugese"},
    {"6S", "ISO 85: Spanish"},
    {"1U", "Legal"},
    {"8M", "Math-8"},
    {"10U", "PC-8"},
    {"11U", "PC-8 D/N"},
    {"9T", "PC-8 Turkish"},
    {"12U", "PC-850"},
    {"17U", "PC-852"},
    {"10L", "PS ITC Zapf Dingbats"},
    {"5M", "PS Math"},
    {"10J", "PS Text"},
    {"8U", "Roman-8"},
    {"9U", "Windows 3.0 Latin 1"},
    {"19U", "Windows 3.1 Latin 1"},
    {"9E", "Windows 3.1 Latin 2"},
    {"5T", "Windows 3.1 Latin 5"},
    {"0G", "German"},
    {"1S", "Spanish"},
    {"16Q", "Ink Jet"},
    {"2U", "ISO  2: International Ref."},
    {"2N", "ISO 8859-2 Latin 2"},
    {"5N", "ISO 8859-9 Latin 5"},
    {"11L", "ITC Zapf Dingbats S100"},
    {"12L", "ITC Zapf Dingbats S200"},
    {"13L", "ITC Zapf Dingbats S300"},
    {"0B", "Line Draw-7"},
    {"0L", "Line Draw-7"},
    {"8L", "Line Draw-8"},
    {"12J", "MC Text"},
    {"6J", "Microsoft Publishing"},
    {"15U", "Pi Font"},
    {"22R", "Postscript"},
    {"0E", "Roman Extensions"},
    {"19M", "Symbol"},
    {"13J", "Ventura International"},
    {"9L", "Ventura ITC Zapf Dingbats"},
    {"6M", "Ventura Math"},
    {"14J", "Ventura US"},
    {"579L", "Wingdings"},
};

// Stroke weight -7 .. 7.
const char *const kWeights[15] = {"Ut", "Et", "Tn", "Xl", "Lt", "Dl", "Sl", "",
                                  "Sb", "Db", "Bd", "Xb", "Bk", "Ek", "Uk"};

// Descriptor offsets.
constexpr size_t kDescriptorSize = 0;
constexpr size_t kHeaderFormat = 2;
constexpr size_t kFontType = 3;
constexpr size_t kSpacing = 13;
constexpr size_t kSymbolSet = 14;
constexpr size_t kHeight = 18;
constexpr size_t kStyleLow = 23;
constexpr size_t kStrokeWeight = 24;
// The typeface bytes are stored low byte first, unlike the 16-bit fields, so they are read one by
// one and joined.
constexpr size_t kTypefaceLow = 25;
constexpr size_t kTypefaceHigh = 26;
constexpr size_t kVendor = 44;
constexpr size_t kFontNumber = 45;
// The name ends at 48 + 16 = 64, the end of the base descriptor; only the two resolution words lie
// beyond it.
constexpr size_t kFontName = 48;
constexpr size_t kFontNameSize = 16;
constexpr size_t kXResolution = 64;
constexpr size_t kYResolution = 66;

}  // namespace

// On false neither output is written, so the caller's earlier values stay.
bool ClassifyPclDescriptor(uint8_t headerFormat, uint16_t descriptorSize, uint32_t *kind,
                           int32_t *fontClass) {
    for (const PclKindRow &row : kPclKinds) {
        if (row.headerFormat != headerFormat) continue;
        for (uint16_t s : row.sizes) {
            // Without the zero test, a descriptor size of 0 would match the unused slots of a row.
            if (s != 0 && s == descriptorSize) {
                *kind = row.kind;
                *fontClass = row.fontClass;
                return true;
            }
        }
    }
    return false;
}

// Format 20 belongs to class kPclClassScalable, but its kind is not scalable here, so it is listed
// with weight and point size like a bitmap font.
bool IsScalablePclKind(uint32_t kind) {
    return kind == RY_FONT_KIND_PCL_SCALABLE || kind == RY_FONT_KIND_PCL_UNBOUND ||
           kind == RY_FONT_KIND_PCL_SCALABLE15;
}

// The largest value, 65535, gives 2047 and a final character: four digits, one character and the
// NUL fill exactly 6 bytes. For 277, 277 / 32 = 8 and 277 % 32 = 21, which gives "8U".
void FormatSymbolSet(uint16_t value, char *buffer) {
    std::snprintf(buffer, 6, "%u%c", static_cast<unsigned>(value / 32),
                  static_cast<char>(value % 32 + 64));
}

const char *SymbolSetName(const char *text) {
    for (const SymbolSetRow &row : kSymbolSets)
        if (std::strcmp(row.text, text) == 0) return row.name;
    return nullptr;
}

bool OpenPclSoftFont(const std::string &path, os::File *file) {
    return file->Open(path, "rb") && AcceptPclSoftFont(file);
}

// Nine bytes cover the three fixed ones and up to five count digits before the "W". The bytes
// between "s" and "W" are not checked to be digits.
bool AcceptPclSoftFont(os::File *file) {
    uint8_t head[9];
    const size_t n = file->Read(head, sizeof head);
    ByteView v(head, n);
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    if (v.u8(0, &b0) && v.u8(1, &b1) && v.u8(2, &b2) && b0 == 0x1b && b1 == ')' && b2 == 's') {
        for (size_t i = 3; i < n; ++i) {
            if (head[i] == 'W') {
                // The read has usually gone past the "W" already, so the stream must be moved
                // back. With ESC ")s88W" the "W" is at index 5 and the stream goes to 6, although
                // nine bytes were consumed.
                if (file->Seek(static_cast<int64_t>(i + 1))) return true;
                break;
            }
        }
    }
    file->Close();
    return false;
}

RyResult ParsePclDescriptor(const uint8_t *data, size_t size, PclFontFacts *facts) {
    PclFontFacts &f = *facts;
    f = PclFontFacts();
    const ByteView v(data, size);
    // The facts are already reset here, so a short descriptor leaves them all at their defaults
    // with classified false.
    if (size < kPclBaseDescriptor) return RY_E_UNSUPPORTED_FILE;

    v.u16be(kDescriptorSize, &f.descriptorSize);
    v.u8(kHeaderFormat, &f.headerFormat);
    v.u8(kFontType, &f.fontType);
    f.classified = ClassifyPclDescriptor(f.headerFormat, f.descriptorSize, &f.kind, &f.fontClass);
    if (!f.classified) return RY_E_UNSUPPORTED_FILE;

    // Format 20 carries its own resolution; the point size divides by the Y
    // resolution, so a descriptor cut off before it or giving 0 is unusable.
    if (f.headerFormat == 20) {
        uint16_t x = 0, y = 0;
        if (!v.u16be(kXResolution, &x) || !v.u16be(kYResolution, &y)) return RY_E_UNSUPPORTED_FILE;
        // Set before the zero test, so DescribePclFont still reports both resolutions of a
        // descriptor refused for a Y resolution of 0.
        f.hasResolution = true;
        f.xResolution = x;
        f.yResolution = y;
        if (y == 0) return RY_E_UNSUPPORTED_FILE;
    }
    // Font types 3 to 9 and those above 11 are refused. This comes after classification, so the
    // kind and class still reach the caller.
    if (f.fontType > 2 && !f.Unbound()) return RY_E_UNSUPPORTED_FILE;

    f.spacing = U8Or0(v, kSpacing);
    v.u16be(kSymbolSet, &f.symbolSet);
    v.u16be(kHeight, &f.height);
    f.style = U8Or0(v, kStyleLow);
    // The byte is signed: 0xFD becomes -3.
    f.strokeWeight = static_cast<int8_t>(U8Or0(v, kStrokeWeight));
    // Bytes 0x03 at offset 25 and 0x10 at offset 26 give 0x1003, listed as "Ven:1  Typ:3".
    f.typeface = static_cast<uint16_t>(U8Or0(v, kTypefaceHigh) << 8 | U8Or0(v, kTypefaceLow));
    f.vendor = U8Or0(v, kVendor);
    v.u24be(kFontNumber, &f.fontNumber);
    // The 16 name bytes, up to the first NUL.
    for (size_t i = 0; i < kFontNameSize; ++i) {
        // A name that uses all 16 bytes has no NUL; the loop bound ends it.
        const uint8_t c = U8Or0(v, kFontName + i);
        if (c == 0) break;
        f.name += static_cast<char>(c);
    }
    return RY_OK;
}

RyResult ReadPclDescriptor(os::File &file, PclFontFacts *facts) {
    // The 64 bytes every descriptor has; format 20 adds its two resolution
    // words.  The stream is left just after what the descriptor kind reads.
    uint8_t descriptor[kPclResolutionDescriptor];
    size_t n = file.Read(descriptor, kPclBaseDescriptor);
    // The format byte is looked at only when all 64 bytes arrived, since a short read leaves the
    // rest of the buffer unset.
    if (n == kPclBaseDescriptor && descriptor[kHeaderFormat] == 20)
        n += file.Read(descriptor + n, kPclResolutionDescriptor - kPclBaseDescriptor);
    // Passing the count really read lets the parser refuse a format 20 descriptor that ends, say,
    // after 66 bytes.
    return ParsePclDescriptor(descriptor, n, facts);
}

// Expects facts that ParsePclDescriptor accepted: the point size divides by yResolution for format
// 20, and only the parser rules out 0.
PclListing FormatPclListing(const PclFontFacts &f) {
    PclListing out;
    std::string &line = out.description;
    if (IsScalablePclKind(f.kind)) {
        line = f.name;
        // A parsed name has at most 16 characters, so this only pads and never cuts.
        line.resize(17, ' ');
        line += " [Outline] ";
    } else {
        // Adding 7 maps -7 to 7 onto indexes 0 to 14: weight 3 picks "Bd", and weight 0 an empty
        // text. The range test must stay, as the descriptor byte can hold other values.
        std::string weightText = (f.strokeWeight >= -7 && f.strokeWeight <= 7) ? kWeights[f.strokeWeight + 7] : "";
        // Postures 0 and 3 add no suffix.
        const uint8_t posture = f.style & 3;
        if (posture == 1) weightText += "It";
        if (posture == 2) weightText += "Al";
        line = FormatListing("%-.13s%4s", f.name.c_str(), weightText.c_str());
        const double resolution = f.headerFormat == 20 ? f.yResolution : 300.0;
        uint32_t whole, tenths;
        // Quarter dots / 4 / resolution * 72 points per inch reduces to 18 / resolution. A height
        // of 200 at 300 dots per inch gives 200 * 18 / 300 = 12.0 points.
        SplitTenths(f.height * 18.0 / resolution, &whole, &tenths);
        line += FormatListing(" [%2u.%1u Pt.]", static_cast<unsigned>(whole), static_cast<unsigned>(tenths));
    }

    // An unbound font has no symbol set of its own, so out.symbolSet stays empty.
    if (f.Unbound()) {
        line += " (unbound)";
    } else {
        char text[6];
        FormatSymbolSet(f.symbolSet, text);
        out.symbolSet = text;
        const char *setName = SymbolSetName(text);
        line += " (";
        // A set without a table row is shown by its code, such as "(3U)".
        line += setName ? setName : text;
        line += ")";
    }

    // Only the low nine typeface bits are tested, so 0x1200 counts as 0 too. Format 20 fonts have
    // another kind and never get this mark.
    if (f.kind == RY_FONT_KIND_PCL_BITMAP && (f.typeface & 0x1ff) == 0 &&
        line.compare(0, 12, "Line Printer") != 0)
        line += " *TF:0";

    const uint8_t vendorBits = f.vendor & 0x7f;
    // A vendor byte with bits 0 to 6 clear would put a NUL character into the text, so "?" stands
    // in.
    out.detail = FormatListing("Ven:%u  Typ:%u  Fon:%c%lu", static_cast<unsigned>(f.typeface >> 12),
                               static_cast<unsigned>(f.typeface & 0xfff),
                               vendorBits ? static_cast<char>(vendorBits) : '?',
                               static_cast<unsigned long>(f.fontNumber));
    return out;
}

// The caller must have cleared the record: fields are skipped when facts are lacking, and the flag
// is added to those already set.
void DescribePclFont(const PclFontFacts &facts, RyResult read, RyFontInfo *info) {
    if (facts.classified) info->kind = facts.kind;
    if (facts.hasResolution) {
        info->xResolution = facts.xResolution;
        info->yResolution = facts.yResolution;
    }
    if (read != RY_OK) return;
    const PclListing listing = FormatPclListing(facts);
    CopyField(info->description, listing.description);
    CopyField(info->detail, listing.detail);
    CopyField(info->symbolSet, listing.symbolSet);
    if (facts.spacing & 1) info->flags |= RY_FONT_FLAG_PROPORTIONAL;
}

RyResult ParsePclFontHeader(const uint8_t *data, size_t size, RyFontInfo *info, PclFontFacts *facts) {
    PclFontFacts local;
    // The facts are needed for describing even when the caller does not want them, so a local
    // record takes their place.
    PclFontFacts &f = facts ? *facts : local;
    const RyResult read = ParsePclDescriptor(data, size, &f);
    DescribePclFont(f, read, info);
    return read;
}

RyResult ReadPclFontHeader(os::File &file, RyFontInfo *info, PclFontFacts *facts) {
    PclFontFacts local;
    PclFontFacts &f = facts ? *facts : local;
    const RyResult read = ReadPclDescriptor(file, &f);
    DescribePclFont(f, read, info);
    return read;
}

namespace {

// Any extension no other format names: a PCL soft font when the contents
// say so.  The descriptor's class goes out with the result.
FontIdentification IdentifyPclSoftFont(const FontQuery &q) {
    RyFontInfo *info = q.info;
    os::File file;
    if (!OpenQueriedFile(q, &file, "rb") || !AcceptPclSoftFont(&file)) return RY_E_UNSUPPORTED_FILE;
    PclFontFacts facts;
    FontIdentification id = ReadPclFontHeader(file, info, &facts);
    // Copied before the result is tested, so the class is published even for a descriptor whose
    // font type was refused.
    id.pclClassRead = facts.classified;
    id.pclFontClass = facts.fontClass;
    if (id.result != RY_OK) return id;
    info->flags |= RY_FONT_FLAG_BINARY;
    if (IsScalablePclKind(info->kind)) info->flags |= RY_FONT_FLAG_METRICS_KIND | RY_FONT_FLAG_METRICS_COMPANION;
    info->category = RY_FONT_CATEGORY_PROGRAM;
    info->printerMemory = AddClamped(info->fileSize, 320);
    return id;
}

}  // namespace

// The empty extension list makes this entry answer for every extension, so it has to stay last in
// the dispatcher's table. The extern is needed because a const object at namespace scope is
// otherwise local to its source file.
extern const FontFormat kPclSoftFontFormat = {{nullptr}, false, IdentifyPclSoftFont};

}  // namespace ry
