// A plain PFM reader for the conversion tests, independent of the library's:
// the header, extension and extended text metrics fields by offset, the names
// the offsets point at, the width table and the pair-kerning table.  Reading
// past the end of the bytes fails the test instead of reading outside them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace converttest {

struct PfmFields {
    std::string bytes;
    bool ok = true;  // every read lay inside the bytes

    explicit PfmFields(std::string b) : bytes(std::move(b)) {}

    uint32_t U(size_t at, int size) {
        if (at + size > bytes.size()) {
            ADD_FAILURE() << "read of " << size << " bytes at " << at << " past " << bytes.size();
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    }
    uint32_t u8(size_t at) { return U(at, 1); }
    uint32_t u16(size_t at) { return U(at, 2); }
    int s16(size_t at) { return static_cast<int16_t>(U(at, 2)); }
    uint32_t u32(size_t at) { return U(at, 4); }
    std::string Text(size_t at) {
        if (at >= bytes.size()) {
            ADD_FAILURE() << "text at " << at << " past " << bytes.size();
            ok = false;
            return "";
        }
        return std::string(bytes.c_str() + at);
    }
    std::string Raw(size_t at, size_t n) {
        if (at + n > bytes.size()) {
            ADD_FAILURE() << "field at " << at << " past " << bytes.size();
            ok = false;
            return "";
        }
        return bytes.substr(at, n);
    }

    // Header.
    uint32_t version() { return u16(0); }
    uint32_t fileSize() { return u32(2); }
    std::string copyright() { return Raw(6, 60); }
    uint32_t type() { return u16(66); }
    uint32_t points() { return u16(68); }
    uint32_t vres() { return u16(70); }
    uint32_t hres() { return u16(72); }
    uint32_t ascent() { return u16(74); }
    uint32_t internalLeading() { return u16(76); }
    uint32_t externalLeading() { return u16(78); }
    uint32_t italic() { return u8(80); }
    uint32_t underline() { return u8(81); }
    uint32_t strikeOut() { return u8(82); }
    uint32_t weight() { return u16(83); }
    uint32_t charSet() { return u8(85); }
    uint32_t pixelWidth() { return u16(86); }
    uint32_t pixelHeight() { return u16(88); }
    uint32_t pitchAndFamily() { return u8(90); }
    uint32_t averageWidth() { return u16(91); }
    uint32_t maxWidth() { return u16(93); }
    uint32_t firstChar() { return u8(95); }
    uint32_t lastChar() { return u8(96); }
    uint32_t defaultChar() { return u8(97); }
    uint32_t breakChar() { return u8(98); }
    uint32_t widthBytes() { return u16(99); }
    uint32_t deviceOffset() { return u32(101); }
    uint32_t faceOffset() { return u32(105); }
    uint32_t bitsPointer() { return u32(109); }
    uint32_t bitsOffset() { return u32(113); }

    // Extension: where it is depends on the form; the PostScript form has it
    // at 117.
    size_t extension = 117;
    uint32_t extensionSize() { return u16(extension); }
    uint32_t etmOffset() { return u32(extension + 2); }
    uint32_t extentOffset() { return u32(extension + 6); }
    uint32_t originOffset() { return u32(extension + 10); }
    uint32_t kernOffset() { return u32(extension + 14); }
    uint32_t trackOffset() { return u32(extension + 18); }
    uint32_t driverOffset() { return u32(extension + 22); }
    uint32_t reserved() { return u32(extension + 26); }

    // The extended text metrics value by index (0 size ... 25 kerning tracks).
    int Etm(int index) { return s16(etmOffset() + 2 * static_cast<size_t>(index)); }

    std::string device() { return Text(deviceOffset()); }
    std::string face() { return Text(faceOffset()); }
    std::string driver() { return Text(driverOffset()); }

    // Widths by code (0 outside the range); empty without an extent table.
    std::vector<int> Widths() {
        std::vector<int> w;
        if (extentOffset() == 0) return w;
        w.assign(256, 0);
        for (uint32_t c = firstChar(); c <= lastChar(); ++c) w[c] = u16(extentOffset() + 2 * (c - firstChar()));
        return w;
    }
    struct Pair {
        uint32_t key;
        int amount;
        bool operator<(const Pair &o) const { return key != o.key ? key < o.key : amount < o.amount; }
        bool operator==(const Pair &o) const { return key == o.key && amount == o.amount; }
    };
    std::vector<Pair> Pairs() {
        std::vector<Pair> p;
        if (kernOffset() == 0) return p;
        const uint32_t n = u16(kernOffset());
        for (uint32_t i = 0; i < n && ok; ++i)
            p.push_back(Pair{u16(kernOffset() + 2 + 4 * i), s16(kernOffset() + 4 + 4 * i)});
        return p;
    }
};

// Indexes of the extended text metrics values.
enum Etm {
    kEtmSize = 0, kEtmPointSize, kEtmOrientation, kEtmMasterHeight, kEtmMinScale, kEtmMaxScale,
    kEtmMasterUnits, kEtmCapHeight, kEtmXHeight, kEtmLowerAscent, kEtmLowerDescent, kEtmSlant,
    kEtmSuperscript, kEtmSubscript, kEtmSuperscriptSize, kEtmSubscriptSize, kEtmUnderlineOffset,
    kEtmUnderlineWidth, kEtmDoubleUpperOffset, kEtmDoubleLowerOffset, kEtmDoubleUpperWidth,
    kEtmDoubleLowerWidth, kEtmStrikeOutOffset, kEtmStrikeOutWidth, kEtmKernPairs, kEtmKernTracks
};

}  // namespace converttest
