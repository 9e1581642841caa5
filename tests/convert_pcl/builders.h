// Builders of the inputs of the PCL-side metrics conversions (PCL soft
// fonts, TFM files, record-structured printer fonts) and a reader of the
// little-endian fields of their output.  Header-only, so the fuzz targets
// can write their seeds from the same builders.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace convtest {

inline void PutBe16(std::string &s, size_t at, uint32_t v) {
    if (s.size() < at + 2) s.resize(at + 2);
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v);
}
inline void PutBe32(std::string &s, size_t at, uint32_t v) {
    PutBe16(s, at, v >> 16);
    PutBe16(s, at + 2, v & 0xFFFF);
}
inline void PutByte(std::string &s, size_t at, uint32_t v) {
    if (s.size() < at + 1) s.resize(at + 1);
    s[at] = static_cast<char>(v);
}

// ---------------------------------------------------------------------------
// PCL soft fonts
// ---------------------------------------------------------------------------

// The fields of a PCL font descriptor that the converter reads.
struct PclFontDescriptor {
    uint16_t size = 64;        // descriptor size (bytes 0-1)
    uint8_t format = 0;        // header format
    uint8_t fontType = 1;
    uint8_t styleHigh = 0;
    uint16_t baseline = 38;
    uint16_t cellWidth = 30;
    uint16_t cellHeight = 50;
    uint8_t orientation = 0;
    uint8_t spacing = 0;       // 0 fixed, 1 proportional
    uint16_t symbolSet = 277;  // 8U
    uint16_t pitch = 120;      // quarter dots
    uint16_t height = 200;     // quarter dots
    uint16_t xHeight = 0;      // word 20 (formats 5 and 9)
    uint8_t styleLow = 0;
    int8_t strokeWeight = 0;
    uint16_t typeface = 3;     // low byte at 25, high byte at 26
    uint16_t word32 = 0;       // formats 5 and 9: pixel height x 4
    uint8_t byte30 = 0, byte31 = 0;
    uint8_t pitchExtended = 0, heightExtended = 0;
    std::string name = "Courier         ";
    std::vector<std::pair<size_t, uint8_t>> extra;  // further bytes (offset, value)
    size_t length = 64;        // bytes written into the descriptor command

    std::string Bytes() const {
        std::string d(length, '\0');
        PutBe16(d, 0, size);
        PutByte(d, 2, format);
        PutByte(d, 3, fontType);
        PutByte(d, 4, styleHigh);
        PutBe16(d, 6, baseline);
        PutBe16(d, 8, cellWidth);
        PutBe16(d, 10, cellHeight);
        PutByte(d, 12, orientation);
        PutByte(d, 13, spacing);
        PutBe16(d, 14, symbolSet);
        PutBe16(d, 16, pitch);
        PutBe16(d, 18, height);
        PutBe16(d, 20, xHeight);
        PutByte(d, 23, styleLow);
        PutByte(d, 24, static_cast<uint8_t>(strokeWeight));
        PutByte(d, 25, typeface & 0xFF);
        PutByte(d, 26, typeface >> 8);
        PutByte(d, 30, byte30);
        PutByte(d, 31, byte31);
        PutBe16(d, 32, word32);
        PutByte(d, 40, pitchExtended);
        PutByte(d, 41, heightExtended);
        for (size_t i = 0; i < 16; ++i) PutByte(d, 48 + i, i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
        for (const auto &e : extra) PutByte(d, e.first, e.second);
        d.resize(length);
        return d;
    }
};

// A bitmap character descriptor (16 bytes; fields big-endian, signed).
struct BitmapCharacter {
    uint8_t orientation = 0;
    int16_t left = 0, top = 0, width = 0, height = 0;
    int16_t deltaX = 120;  // quarter dots

    std::string Bytes() const {
        std::string c(16, '\0');
        PutByte(c, 0, 4);  // format
        PutByte(c, 2, 14);
        PutByte(c, 3, 1);
        PutByte(c, 4, orientation);
        PutBe16(c, 6, static_cast<uint16_t>(left));
        PutBe16(c, 8, static_cast<uint16_t>(top));
        PutBe16(c, 10, static_cast<uint16_t>(width));
        PutBe16(c, 12, static_cast<uint16_t>(height));
        PutBe16(c, 14, static_cast<uint16_t>(deltaX));
        return c;
    }
};

// A formats 5/9 character block: width = (byte 4 + byte 6 + byte 7) / 2.
inline std::string Format5Character(uint8_t b4, uint8_t b6, uint8_t b7) {
    std::string c(8, '\0');
    PutByte(c, 4, b4);
    PutByte(c, 6, b6);
    PutByte(c, 7, b7);
    return c;
}

// A soft font command stream.
class SoftFont {
public:
    SoftFont &Descriptor(const std::string &bytes) {
        s_ += "\x1b)s" + std::to_string(bytes.size()) + "W" + bytes;
        return *this;
    }
    SoftFont &Code(unsigned code) {
        s_ += "\x1b*c" + std::to_string(code) + "E";
        return *this;
    }
    SoftFont &Definition(const std::string &bytes) {
        s_ += "\x1b(s" + std::to_string(bytes.size()) + "W" + bytes;
        return *this;
    }
    SoftFont &Character(unsigned code, const std::string &bytes) { return Code(code).Definition(bytes); }
    SoftFont &Raw(const std::string &bytes) {
        s_ += bytes;
        return *this;
    }
    const std::string &Bytes() const { return s_; }

private:
    std::string s_;
};

// ---------------------------------------------------------------------------
// TFM files
// ---------------------------------------------------------------------------

enum TfmType : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSShort = 17 };

// A TFM file: entries collected in one directory (or several), values that
// do not fit in an entry laid out in a data area before the directories.
class Tfm {
public:
    explicit Tfm(bool bigEndian = false) : big_(bigEndian) {}

    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        std::string data;       // the value bytes, in the file's byte order
        bool rawValue = false;  // value field given as it stands
        uint32_t value = 0;
    };

    std::string U16(uint32_t v) const {
        std::string s(2, '\0');
        if (big_) {
            s[0] = static_cast<char>(v >> 8);
            s[1] = static_cast<char>(v);
        } else {
            s[0] = static_cast<char>(v);
            s[1] = static_cast<char>(v >> 8);
        }
        return s;
    }
    std::string U32(uint32_t v) const {
        return big_ ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }

    Tfm &Short(uint16_t tag, int v, uint16_t type = kSShort) {
        return Add({tag, type, 1, U16(static_cast<uint32_t>(v) & 0xFFFF)});
    }
    Tfm &Byte(uint16_t tag, uint8_t v) { return Add({tag, kByte, 1, std::string(1, static_cast<char>(v))}); }
    Tfm &Rational(uint16_t tag, uint32_t num, uint32_t den) { return Add({tag, kRational, 1, U32(num) + U32(den)}); }
    Tfm &Text(uint16_t tag, const std::string &text) {
        return Add({tag, kAscii, static_cast<uint32_t>(text.size() + 1), text + std::string(1, '\0')});
    }
    Tfm &Shorts(uint16_t tag, const std::vector<int> &values) {
        std::string d;
        for (int v : values) d += U16(static_cast<uint32_t>(v) & 0xFFFF);
        return Add({tag, kSShort, static_cast<uint32_t>(values.size()), d});
    }
    // An entry whose count and value field are given as they stand.
    Tfm &RawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Entry e{tag, type, count, std::string()};
        e.rawValue = true;
        e.value = value;
        return Add(e);
    }
    Tfm &Add(const Entry &e) {
        dirs_.back().push_back(e);
        return *this;
    }
    // Further entries go into a new directory chained after the last one.
    Tfm &NextDirectory() {
        dirs_.emplace_back();
        return *this;
    }

    struct SymbolSet {
        std::string description, identifier;
        std::vector<uint16_t> glyphs;
        bool listOutside = false;  // a list offset past the end of the file
    };
    // Tag 404 from these entries; each entry's texts and list go into the
    // data area.
    Tfm &SymbolSets(const std::vector<SymbolSet> &sets) {
        sets_ = sets;
        haveSets_ = true;
        return *this;
    }
    // Where the last directory's next-directory field points (0 ends).
    Tfm &LastNext(uint32_t offset) {
        lastNext_ = offset;
        return *this;
    }

    std::string Bytes() const {
        std::string file = big_ ? "MM" : "II";
        file += U16(42);
        file += U32(0);  // first directory, filled in below
        std::vector<std::vector<Entry>> dirs = dirs_;
        if (haveSets_) {
            std::string table;
            for (const SymbolSet &s : sets_) {
                const uint32_t desc = static_cast<uint32_t>(file.size());
                file += s.description + std::string(1, '\0');
                const uint32_t id = static_cast<uint32_t>(file.size());
                file += s.identifier + std::string(1, '\0');
                const uint32_t list = s.listOutside ? 0x7FFFFFF0u : static_cast<uint32_t>(file.size());
                for (uint16_t g : s.glyphs) file += U16(g);
                table += U32(desc) + U32(id) + U32(list) + U16(static_cast<uint32_t>(s.glyphs.size()));
            }
            dirs.front().insert(dirs.front().begin(), Entry{404, kByte, static_cast<uint32_t>(table.size()), table});
        }
        // Values of more than 4 bytes go into the data area.
        std::vector<std::vector<uint32_t>> values(dirs.size());
        for (size_t d = 0; d < dirs.size(); ++d) {
            for (const Entry &e : dirs[d]) {
                uint32_t v = e.value;
                if (!e.rawValue) {
                    if (e.data.size() > 4) {
                        v = static_cast<uint32_t>(file.size());
                        file += e.data;
                        if (file.size() % 2) file += '\0';
                    } else {
                        std::string inl = e.data + std::string(4 - e.data.size(), '\0');
                        v = big_ ? static_cast<uint32_t>(static_cast<uint8_t>(inl[0])) << 24 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(inl[1])) << 16 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(inl[2])) << 8 |
                                       static_cast<uint8_t>(inl[3])
                                 : static_cast<uint32_t>(static_cast<uint8_t>(inl[0])) |
                                       static_cast<uint32_t>(static_cast<uint8_t>(inl[1])) << 8 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(inl[2])) << 16 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(inl[3])) << 24;
                    }
                }
                values[d].push_back(v);
            }
        }
        // The directories, chained.
        std::vector<size_t> nextFields;
        for (size_t d = 0; d < dirs.size(); ++d) {
            const uint32_t at = static_cast<uint32_t>(file.size());
            if (d == 0) {
                file.replace(4, 4, U32(at));
            } else {
                file.replace(nextFields.back(), 4, U32(at));
            }
            file += U16(static_cast<uint32_t>(dirs[d].size()));
            for (size_t i = 0; i < dirs[d].size(); ++i) {
                const Entry &e = dirs[d][i];
                file += U16(e.tag) + U16(e.type) + U32(e.count) + U32(values[d][i]);
            }
            nextFields.push_back(file.size());
            file += U32(0);
        }
        file.replace(nextFields.back(), 4, U32(lastNext_));
        return file;
    }

private:
    bool big_;
    std::vector<std::vector<Entry>> dirs_{1};
    std::vector<SymbolSet> sets_;
    bool haveSets_ = false;
    uint32_t lastNext_ = 0;
};

// Small valid inputs of the dispatcher's kinds: a soft font of one bitmap
// character, and a TFM file of one typeface with one symbol set.
inline std::string SampleSoftFont() {
    SoftFont f;
    BitmapCharacter c;
    f.Descriptor(PclFontDescriptor().Bytes()).Character('A', c.Bytes());
    return f.Bytes();
}

inline std::string SampleTfm() {
    Tfm t;
    t.Rational(406, 1, 1).Rational(407, 12, 1).Rational(408, 8782, 1).Rational(419, 500, 1);
    t.Short(412, 0).Text(417, "CGTimes").Shorts(433, std::vector<int>(10, 500)).Text(442, "4101");
    t.SymbolSets({{"set", "8U", std::vector<uint16_t>(256, 1)}});
    return t.Bytes();
}

// ---------------------------------------------------------------------------
// Record-structured printer fonts
// ---------------------------------------------------------------------------

// One record: a 12-byte header (length at 4-7, little-endian; type at 9)
// and its data.  The length counts from byte 2 of the header.
inline std::string PrinterFontRecord(uint8_t type, const std::string &data, int64_t length = -1) {
    std::string r(12, '\0');
    const uint32_t len = length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(data.size() + 2);
    r[4] = static_cast<char>(len);
    r[5] = static_cast<char>(len >> 8);
    r[6] = static_cast<char>(len >> 16);
    r[7] = static_cast<char>(len >> 24);
    r[9] = static_cast<char>(type);
    return r + data;
}

struct PrinterFontHeader {
    uint8_t flags = 0;           // bit 0 fixed pitch
    uint16_t secondNumber = 678;
    uint16_t firstNumber = 12345;
    uint32_t size = 1200;        // hundredths of a point
    uint16_t pixelBase = 60;
    uint16_t ascent = 10;
    uint8_t correction = 4;
    uint32_t pitch = 1800;       // width x 60
    uint8_t italic = 0;
    uint8_t weightClass = 5;
    std::string face = "Courier";

    std::string Data() const {
        std::string d(76, '\0');
        PutByte(d, 1, flags);
        PutBe16(d, 4, secondNumber);
        PutBe16(d, 8, firstNumber);
        PutBe32(d, 12, size);
        PutBe16(d, 16, pixelBase);
        PutBe16(d, 20, ascent);
        PutByte(d, 40, correction);
        PutBe32(d, 44, pitch);
        PutByte(d, 49, italic);
        PutByte(d, 50, weightClass);
        for (size_t i = 0; i < 24; ++i) PutByte(d, 52 + i, i < face.size() ? static_cast<uint8_t>(face[i]) : ' ');
        return d;
    }
};

// The data of a character record: flags (bit 0: continuation records
// follow), code, width at 20-21.
inline std::string PrinterFontCharacter(uint8_t code, uint16_t width, uint8_t flags = 0) {
    std::string d(22, '\0');
    PutByte(d, 0, flags);
    PutByte(d, 1, code);
    PutBe16(d, 20, width);
    return d;
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

// Little-endian fields of a converted file.
struct Image {
    std::string bytes;
    uint32_t u8(size_t at) const { return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0xFFFFFFFFu; }
    uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    int32_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
    std::string text(size_t at) const {
        if (at >= bytes.size()) return "<outside>";
        return std::string(bytes.c_str() + at);
    }
    // Where the extension starts (117 plus the width table).
    size_t extension = 117;
    uint32_t ext(size_t field) const { return field == 0 ? u16(extension) : u32(extension + 2 + 4 * (field - 1)); }
    // Extended text metrics field i (0 = size ... 25 = kerning tracks).
    int32_t etm(size_t i) const { return s16(ext(1) + 2 * i); }
};

}  // namespace convtest
