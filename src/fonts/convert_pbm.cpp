// Record-structured printer fonts to PBM metrics.
//
// The font file is a run of records, each a 12-byte header (bytes 4 to 7 the
// record length, little-endian; byte 9 the record type) and its data, whose
// numbers are big-endian.  The first record's data is the 76-byte font
// header; every character has a record of type 2 (data byte 0 bit 0: more
// records of the character follow; byte 1 the code; bytes 20 and 21 the
// width), possibly followed by continuation records.  A record's length
// counts from byte 2 of its header, so after reading part of its data the
// next record lies length - read - 2 bytes further on; a length too small
// for what was read leaves the position where it is (a record never leads
// backwards), and every loop ends at the end of the file.
//
// The PBM file is PFM-shaped: header, width table (proportional fonts),
// extension, extended text metrics, then fixed fields for the face name,
// the device name and a driver information text.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "fonts/convert.h"
#include "fonts/convert_image.h"
#include "fonts/printerfont_pbm.h"

namespace ry {

namespace {

constexpr size_t kRecordHeader = 12;
constexpr size_t kFontHeader = 76;
constexpr size_t kCharacterData = 22;     // up to the width
constexpr size_t kContinuationData = 2;   // up to the flags
constexpr int kMaxRecords = 256;
constexpr uint8_t kCharacterRecord = 2;
constexpr size_t kMaxPrinterFont = size_t{1} << 28;
const char kDeviceName[] = "Avo LaserPrinter";

struct Record {
    uint32_t length = 0;
    uint8_t type = 0;
    size_t data = 0;  // where its data starts
};

bool ReadRecordHeader(const ByteView &file, size_t pos, Record *r) {
    if (!file.Has(pos, kRecordHeader)) return false;
    file.u32le(pos + 4, &r->length);
    file.u8(pos + 9, &r->type);
    r->data = pos + kRecordHeader;
    return true;
}

// The position of the record after `r`, whose first `read` data bytes were
// read; never before the end of what was read.
size_t NextRecord(const ByteView &file, const Record &r, size_t read) {
    const uint64_t here = r.data + read;
    const uint64_t length = r.length;
    const uint64_t skip = length > read + 2 ? length - read - 2 : 0;
    return static_cast<size_t>(std::min<uint64_t>(here + skip, file.size()));
}

uint8_t U8(const ByteView &v, size_t offset) {
    uint8_t b = 0;
    v.u8(offset, &b);
    return b;
}
uint32_t U16(const ByteView &v, size_t offset) {
    uint16_t w = 0;
    v.u16be(offset, &w);
    return w;
}
uint32_t U32(const ByteView &v, size_t offset) {
    uint32_t l = 0;
    v.u32be(offset, &l);
    return l;
}

std::string FaceNameOf(const ByteView &header) {
    std::string name;
    header.CString(52, &name, 24);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (const char *style : {" Italic", " Bold"}) {
        const size_t n = std::char_traits<char>::length(style);
        if (name.size() >= n && name.compare(name.size() - n, n, style) == 0) name.resize(name.size() - n);
    }
    return name;
}

}  // namespace

RyResult PrinterFontToPbmImage(const ByteView &file, std::vector<uint8_t> *image) {
    image->clear();
    Record first;
    ByteView header;
    if (!ReadRecordHeader(file, 0, &first) || !file.Sub(first.data, kFontHeader, &header)) return RY_E_TRUNCATED;
    const uint8_t flags = U8(header, 1);
    const uint32_t secondNumber = U16(header, 4);
    const uint32_t firstNumber = U16(header, 8);
    const int64_t sizeValue = U32(header, 12);
    const int64_t pixelBase = U16(header, 16);
    const int64_t headerAscent = U16(header, 20);
    const int64_t pixelCorrection = U8(header, 40);
    const int64_t pitchValue = U32(header, 44);
    const int64_t italic = U8(header, 49);
    const int64_t weightClass = U8(header, 50);
    const bool fixedPitch = (flags & 1) != 0;

    // The character records.
    uint16_t width[256] = {};
    bool hasWidth[256] = {};
    int lowest = 256, highest = -1;
    int64_t largest = 0;
    size_t pos = NextRecord(file, first, kFontHeader);
    for (int n = 0; n < kMaxRecords; ++n) {
        Record r;
        if (!ReadRecordHeader(file, pos, &r)) break;
        if (r.type != kCharacterRecord) {
            pos = NextRecord(file, r, 0);
            continue;
        }
        ByteView data;
        if (!file.Sub(r.data, kCharacterData, &data)) break;
        const uint8_t code = U8(data, 1);
        width[code] = static_cast<uint16_t>(U16(data, 20));
        hasWidth[code] = true;
        lowest = std::min<int>(lowest, code);
        highest = std::max<int>(highest, code);
        largest = std::max<int64_t>(largest, width[code]);
        pos = NextRecord(file, r, kCharacterData);
        bool more = (U8(data, 0) & 1) != 0;
        while (more) {
            Record c;
            ByteView cdata;
            if (!ReadRecordHeader(file, pos, &c) || !file.Sub(c.data, kContinuationData, &cdata)) {
                pos = file.size();
                break;
            }
            more = (U8(cdata, 0) & 1) != 0;
            pos = NextRecord(file, c, kContinuationData);
        }
        if (pos >= file.size()) break;
    }
    if (!fixedPitch && !hasWidth[32]) width[32] = static_cast<uint16_t>(pitchValue / 60);

    const std::string faceName = FaceNameOf(header);
    if (faceName.empty()) return RY_OK;

    // A font without characters counts from the space; the last character
    // is never below the first, so the width table never has a negative size.
    if (lowest > highest) lowest = 32;
    const int firstChar = lowest <= 33 ? 32 : lowest;
    const int lastChar = std::max(highest, firstChar);
    const size_t widthTable = fixedPitch ? 0 : static_cast<size_t>(lastChar - firstChar + 2) * 2;

    PfmHeader h;
    h.version = 0x0200;
    h.fileSize = static_cast<int64_t>(288 + widthTable);
    h.points = sizeValue / 100;
    h.verticalResolution = h.horizontalResolution = 1200;
    h.ascent = headerAscent * 4;
    h.pixelHeight = (pixelBase - pixelCorrection) * 4;
    h.internalLeading = h.pixelHeight - sizeValue / 6;
    const int64_t leading = sizeValue / 6 / 5;
    if (h.internalLeading + h.externalLeading < leading) h.externalLeading = leading - h.internalLeading;
    h.italic = italic;
    h.weight = weightClass * 100 - 100;
    h.firstChar = firstChar;
    h.lastChar = lastChar;
    h.defaultChar = 46 - firstChar;
    h.breakChar = 32 - firstChar;
    h.faceOffset = static_cast<int64_t>(199 + widthTable);
    h.deviceOffset = static_cast<int64_t>(231 + widthTable);
    if (fixedPitch) {
        h.pitchAndFamily = 0x30;
        h.pixelWidth = h.averageWidth = h.maximumWidth = pitchValue / 60;
    } else {
        h.pixelWidth = 0;
        h.maximumWidth = largest;
        h.averageWidth = largest / 2;
        switch (firstNumber >> 12) {
        case 0: h.pitchAndFamily = 0x31; break;
        case 8: h.pitchAndFamily = 0x21; break;
        case 9: h.pitchAndFamily = 0x41; break;
        case 10: h.pitchAndFamily = 0x51; break;
        default: h.pitchAndFamily = 0x11; break;
        }
    }

    ImageWriter out;
    PutPfmHeader(out, h);
    if (!fixedPitch) {
        for (int code = firstChar; code <= lastChar; ++code) out.U16(width[code]);
        out.U16(0);
    }
    PfmExtension ext;
    ext.extTextMetricsOffset = static_cast<int64_t>(147 + widthTable);
    ext.driverInfoOffset = static_cast<int64_t>(251 + widthTable);
    PutPfmExtension(out, ext);
    ExtTextMetrics m;
    m.orientation = 3;
    PutExtTextMetrics(out, m);
    out.Field(faceName, 32);
    out.Field(kDeviceName, 20);
    const int styleCode = flags == 2 ? 2 : flags == 3 ? 1 : 3;
    char driver[40];
    std::snprintf(driver, sizeof driver, "%u,%d,%u", firstNumber, styleCode, secondNumber);
    out.Field(driver, 37);
    *image = out.Take();
    return RY_OK;
}

RyResult ConvertPrinterFontToPbm(const std::string &source, const std::string &target) {
    try {
        std::vector<uint8_t> file;
        if (RyResult r = ReadConversionSource(source, kMaxPrinterFont, RY_E_OPEN, RY_E_MEMORY, &file)) return r;
        std::vector<uint8_t> image;
        if (RyResult r = PrinterFontToPbmImage(ByteView(file.data(), file.size()), &image)) return r;
        if (image.empty()) return RY_OK;  // no face name: nothing to describe
        return WriteConvertedFile(target, image);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
}

}  // namespace ry
