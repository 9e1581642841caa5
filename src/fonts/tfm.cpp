// Reading tagged font metrics files.
//
// Every number is read in the file's byte order through a ByteView, every
// offset and count is checked against the file before use (count x size in
// 64 bits, so no product wraps), and each directory is visited once: a
// chain that points back at a directory already read ends there.
#include "fonts/tfm.h"

#include <set>

namespace ry {

namespace {

// Bytes per value of the entry types; 0 for a type this reader does not know.
uint32_t TypeSize(uint16_t type) {
    switch (type) {
    case 1: case 2: case 16: return 1;  // byte, text, signed byte
    case 3: case 17: return 2;          // short, signed short
    case 4: case 18: return 4;          // long, signed long
    case 5: return 8;                   // rational: numerator, denominator
    default: return 0;
    }
}

class Reader {
public:
    Reader(const ByteView &file, bool bigEndian) : file_(file), big_(bigEndian) {}

    bool U16(size_t offset, uint16_t *out) const { return big_ ? file_.u16be(offset, out) : file_.u16le(offset, out); }
    bool U32(size_t offset, uint32_t *out) const { return big_ ? file_.u32be(offset, out) : file_.u32le(offset, out); }

    // One value of `type` at `offset`, widened (signed types keep their sign).
    bool Value(uint16_t type, size_t offset, int64_t *out) const {
        uint8_t b;
        uint16_t w;
        uint32_t l;
        switch (type) {
        case 1: case 2:
            if (!file_.u8(offset, &b)) return false;
            *out = b;
            return true;
        case 16:
            if (!file_.u8(offset, &b)) return false;
            *out = static_cast<int8_t>(b);
            return true;
        case 3:
            if (!U16(offset, &w)) return false;
            *out = w;
            return true;
        case 17:
            if (!U16(offset, &w)) return false;
            *out = static_cast<int16_t>(w);
            return true;
        case 4:
            if (!U32(offset, &l)) return false;
            *out = l;
            return true;
        case 18:
            if (!U32(offset, &l)) return false;
            *out = static_cast<int32_t>(l);
            return true;
        case 5: {  // a rational as a number: the quotient
            uint32_t num, den;
            if (!U32(offset, &num) || !U32(offset + 4, &den)) return false;
            *out = den != 0 ? num / den : 0;
            return true;
        }
        default:
            return false;
        }
    }

    const ByteView &file() const { return file_; }

private:
    ByteView file_;
    bool big_;
};

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    size_t data;     // offset of the value in the file
    uint64_t bytes;  // count x the size of the type
};

// Where an entry's value lies; false when it does not lie wholly inside the
// file (or its type is unknown).
bool LocateValue(const Reader &r, size_t entryOffset, Entry *e) {
    const uint32_t size = TypeSize(e->type);
    if (size == 0) return false;
    e->bytes = uint64_t{size} * e->count;
    if (e->bytes > 4) {
        uint32_t offset;
        if (!r.U32(entryOffset + 8, &offset)) return false;
        e->data = offset;
    } else {
        e->data = entryOffset + 8;
    }
    return e->bytes <= r.file().size() && r.file().Has(e->data, static_cast<size_t>(e->bytes));
}

// A NUL-terminated text within the value's bytes.
std::string TextOf(const Reader &r, const Entry &e, size_t max = SIZE_MAX) {
    ByteView value;
    std::string text;
    if (r.file().Sub(e.data, static_cast<size_t>(e.bytes), &value)) value.CString(0, &text, max);
    return text;
}

bool ReadNumber(const Reader &r, const Entry &e, int64_t *out) {
    if (e.count == 0) return false;
    return r.Value(e.type, e.data, out);
}

bool ReadRational(const Reader &r, const Entry &e, TfmRational *out) {
    if (e.count == 0) return false;
    TfmRational v;
    v.present = true;
    if (e.type == 5) {
        if (!r.U32(e.data, &v.numerator) || !r.U32(e.data + 4, &v.denominator)) return false;
    } else {
        int64_t n;
        if (!r.Value(e.type, e.data, &n) || n < 0) return false;
        v.numerator = static_cast<uint32_t>(n);
        v.denominator = 1;
    }
    *out = v;
    return true;
}

// Tag 404: count / 14 entries of 14 bytes: offsets of the description and
// of the identifier, offset of the glyph index list, the list's length.
bool ReadSymbolSets(const Reader &r, const Entry &e, std::vector<TfmSymbolSet> *sets) {
    constexpr size_t kEntry = 14;
    constexpr size_t kMaxIdentifier = 5;
    sets->clear();
    const size_t n = static_cast<size_t>(e.bytes / kEntry);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = e.data + i * kEntry;
        uint32_t identifier, list;
        uint16_t length;
        if (!r.U32(at + 4, &identifier) || !r.U32(at + 8, &list) || !r.U16(at + 12, &length)) return false;
        TfmSymbolSet set;
        r.file().CString(identifier, &set.identifier, kMaxIdentifier);
        set.listOffset = list;
        set.listLength = length;
        sets->push_back(set);
    }
    return true;
}

bool ReadWidths(const Reader &r, const Entry &e, std::vector<int32_t> *widths) {
    const uint32_t size = TypeSize(e.type);
    widths->clear();
    widths->reserve(e.count);
    for (uint32_t i = 0; i < e.count; ++i) {
        int64_t v;
        if (!r.Value(e.type, e.data + size_t{i} * size, &v)) return false;
        widths->push_back(static_cast<int32_t>(v));
    }
    return true;
}

bool ReadEntry(const Reader &r, size_t entryOffset, TfmFont *font) {
    Entry e{};
    uint32_t count;
    if (!r.U16(entryOffset, &e.tag) || !r.U16(entryOffset + 2, &e.type) || !r.U32(entryOffset + 4, &count))
        return false;
    e.count = count;
    if (e.tag == 403) {  // only its count is used
        font->haveGlyphCount = true;
        font->glyphCount = e.count;
        return true;
    }
    if (e.tag < 404 || e.tag > 442) return true;
    switch (e.tag) {
    case 404: case 406: case 407: case 408: case 410: case 411: case 412: case 413: case 414:
    case 415: case 417: case 419: case 420: case 422: case 423: case 424: case 427: case 428:
    case 429: case 430: case 433: case 442:
        break;
    default:
        return true;  // a tag the conversion does not use
    }
    if (!LocateValue(r, entryOffset, &e)) return false;
    switch (e.tag) {
    case 404:
        font->haveSymbolSets = true;
        return ReadSymbolSets(r, e, &font->symbolSets);
    case 406: return ReadRational(r, e, &font->designScale);
    case 407: return ReadRational(r, e, &font->pointSize);
    case 408: return ReadRational(r, e, &font->masterUnits);
    case 419: return ReadRational(r, e, &font->averageWidth);
    case 417:
        font->typefaceName = TextOf(r, e);
        return true;
    case 442:
        font->haveTypefaceSelection = true;
        font->typefaceSelection = TextOf(r, e);
        return true;
    case 433:
        font->haveWidths = true;
        return ReadWidths(r, e, &font->widths);
    default:
        break;
    }
    int64_t v = 0;
    if (!ReadNumber(r, e, &v)) return e.count == 0;  // no value: the tag says nothing
    switch (e.tag) {
    case 410: font->structure = static_cast<uint8_t>(v); break;
    case 411: font->weight = static_cast<uint8_t>(v); break;
    case 414: font->widthType = static_cast<uint8_t>(v); break;
    case 415: font->serifStyle = static_cast<uint8_t>(v); break;
    case 412: font->pitch = static_cast<int16_t>(v); break;
    case 413: font->slant = static_cast<int16_t>(v); break;
    case 420: font->maximumWidth = static_cast<int16_t>(v); break;
    case 422: font->externalLeading = static_cast<int16_t>(v); break;
    case 423: font->capHeight = static_cast<int16_t>(v); break;
    case 424: font->xHeight = static_cast<int16_t>(v); break;
    case 427: font->lowerAscent = static_cast<int16_t>(v); break;
    case 428: font->lowerDescent = static_cast<int16_t>(v); break;
    case 429: font->underlineOffset = static_cast<int16_t>(v); break;
    case 430: font->underlineWidth = static_cast<int16_t>(v); break;
    default: break;
    }
    return true;
}

}  // namespace

RyResult ReadTfm(const ByteView &file, TfmFont *font) {
    *font = TfmFont();
    uint8_t a, b;
    if (!file.u8(0, &a) || !file.u8(1, &b) || a != b || (a != 'I' && a != 'M')) return RY_E_UNSUPPORTED_FILE;
    font->bigEndian = a == 'M';
    const Reader r(file, font->bigEndian);
    uint32_t offset;
    if (!r.U32(4, &offset)) return RY_E_UNSUPPORTED_FILE;
    std::set<uint32_t> visited;
    // Directories of a sound file do not overlap, so their entries together
    // take no more than the file: more means directories laid over each
    // other, which only a lying file has.
    size_t entriesRead = 0;
    while (offset != 0 && visited.insert(offset).second) {
        uint16_t count;
        if (!r.U16(offset, &count)) return RY_E_UNSUPPORTED_FILE;
        entriesRead += count;
        if (entriesRead > file.size() / 12) return RY_E_UNSUPPORTED_FILE;
        const size_t entries = size_t{offset} + 2;
        if (!file.Has(entries, size_t{count} * 12 + 4)) return RY_E_UNSUPPORTED_FILE;
        for (size_t i = 0; i < count; ++i)
            if (!ReadEntry(r, entries + i * 12, font)) return RY_E_UNSUPPORTED_FILE;
        if (!r.U32(entries + size_t{count} * 12, &offset)) return RY_E_UNSUPPORTED_FILE;
    }
    return RY_OK;
}

bool TfmGlyphList(const ByteView &file, const TfmFont &font, const TfmSymbolSet &set,
                  std::vector<uint16_t> *glyphs) {
    glyphs->clear();
    const size_t bytes = size_t{set.listLength} * 2;
    if (!file.Has(set.listOffset, bytes)) return false;
    const Reader r(file, font.bigEndian);
    glyphs->reserve(set.listLength);
    for (size_t i = 0; i < set.listLength; ++i) {
        uint16_t g = 0;
        r.U16(set.listOffset + i * 2, &g);
        glyphs->push_back(g);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Face names
// ---------------------------------------------------------------------------

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool StartsWith(const std::string &s, size_t at, const char *prefix) {
    return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::string NormaliseTfmTypeface(const std::string &typeface) {
    constexpr size_t kTypefaceCut = 19;
    constexpr size_t kOutput = 64;
    constexpr size_t kFaceName = 49;
    const std::string name = typeface.substr(0, kTypefaceCut);
    std::string out;
    size_t i = 0;
    // A vendor prefix written together with the name is set apart.
    if (StartsWith(name, 0, "CG")) {
        out = "CG ";
        i = 2;
    } else if (StartsWith(name, 0, "VGC")) {
        out = "VGC ";
        i = 3;
    } else if (StartsWith(name, 0, "ITC")) {
        out = "ITC ";
        i = 3;
        if (StartsWith(name, i, "LSC") || StartsWith(name, i, "L&C")) {
            out += name.substr(i, 3) + " ";
            i += 3;
            // "ITCLSCaslon": the C is also the first letter of the name.
            if (i < name.size() && IsLower(name[i])) out += "C";
        }
    }
    // The rest: one space where there were several, and words written
    // together (a capital after a lowercase letter) come apart.
    for (; i < name.size() && out.size() < kOutput; ++i) {
        const char c = name[i];
        if (c == ' ' && i + 1 < name.size() && name[i + 1] == ' ') continue;
        if (IsUpper(c) && i > 0 && IsLower(name[i - 1]) && out.size() + 1 < kOutput) out += ' ';
        out += c;
    }
    if (out.size() > kOutput) out.resize(kOutput);
    // Style words go, each at its first occurrence, unless that occurrence
    // is the start of a longer word.
    static const char *const kStyleWords[] = {"Italic", "It", "Ob", "Dia", "Krsv", "Rmn", "Antiqua", "Bd",
                                              "Hlb", "ITALIC", "Bold", "BOLD", "Bk", "Md", "Rg"};
    for (const char *word : kStyleWords) {
        const size_t at = out.find(word);
        if (at == std::string::npos) continue;
        const size_t end = at + std::char_traits<char>::length(word);
        if (end < out.size() && IsLower(out[end])) continue;
        out.erase(at, end - at);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::string face;
    for (char c : out) {
        if (c == ' ' && !face.empty() && face.back() == ' ') continue;
        face += c;
    }
    if (face.size() > kFaceName) face.resize(kFaceName);
    return face;
}

}  // namespace ry
