// Builders for the download tests: small font files of every downloadable
// kind, and the bytes a printer must receive for them, written out here
// from the printer command forms (not from the library's code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RyApi.h"
#include "fonts/fontid_fixtures.h"
#include "support/printer_bytes.h"
#include "support/test_util.h"

namespace dltest {

using rytest::kPjlEnd;
using rytest::kUel;

inline std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// The start of a Type 1 program as font identification reads it.
inline std::string Type1Text(const std::string &name = "TestFont") {
    return "%!PS-AdobeFont-1.0: " + name + " 001.000\n/FontName /" + name +
           " def\n/Encoding StandardEncoding def\ncurrentfile eexec\n";
}

// A PFB program built segment by segment.
struct Pfb {
    std::string bytes;
    Pfb &Text(const std::string &text) { return Segment(1, text); }
    Pfb &Binary(const std::string &data) { return Segment(2, data); }
    Pfb &Segment(int type, const std::string &data, int64_t declared = -1) {
        bytes += '\x80';
        bytes += static_cast<char>(type);
        bytes += Le32(static_cast<uint32_t>(declared >= 0 ? declared : static_cast<int64_t>(data.size())));
        bytes += data;
        return *this;
    }
    Pfb &End() {
        bytes += "\x80\x03";
        return *this;
    }
};

// A usual PFB: text, binary, text (the zeros and cleartomark), end.
inline std::string PfbFont(const std::string &binary = rytest::Pattern(5000, 3)) {
    return Pfb().Text(Type1Text()).Binary(binary).Text(std::string(64, '0') + "\ncleartomark\n").End().bytes;
}

inline std::string PfaFont() {
    return Type1Text() + "A1B2C3D4E5F60718293A4B5C6D7E8F90\n" + std::string(64, '0') + "\ncleartomark\n";
}

// Capital hexadecimal text of the bytes.
inline std::string Hex(const std::string &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// The text (1) and binary (2) segments of a PFB program, up to the end
// segment, the end of the data or the first byte that is not a segment
// start; a segment that promises more than the data holds keeps what there is.
struct PfbSegment {
    int type;
    std::string data;
};
inline std::vector<PfbSegment> PfbSegments(const std::string &pfb) {
    std::vector<PfbSegment> segments;
    size_t at = 0;
    while (at + 6 <= pfb.size() && static_cast<unsigned char>(pfb[at]) == 0x80) {
        const int type = static_cast<unsigned char>(pfb[at + 1]);
        if (type != 1 && type != 2) break;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(pfb[at + 2 + i])) << (8 * i);
        segments.push_back({type, pfb.substr(at + 6, n)});
        at += 6 + static_cast<size_t>(n);
    }
    return segments;
}

// What a PostScript printer gets for a PFB program: text segments as they
// are, binary segments as hexadecimal text.
inline std::string PfbAsText(const std::string &pfb) {
    std::string out;
    for (const PfbSegment &segment : PfbSegments(pfb)) out += segment.type == 1 ? segment.data : Hex(segment.data);
    return out;
}

inline std::string ExitServer(const std::string &password = "0") {
    return "%% BeginExitServer " + password + "\n% Adobe Type 1 download\r\n\r\n serverdict begin   " + password +
           "   exitserver  \n%% EndExitServer\n";
}
const std::string kTrailer = std::string("%!\x04", 3);

inline std::string PclFontId(unsigned id) { return "\x1b*c" + std::to_string(id) + "D"; }
const std::string kMakePermanent = "\x1b*c5F";

inline std::string DlfNumber(uint16_t id) {
    if (id < 100) return std::string("\x1b=\x03\x00" "1\x08", 6) + static_cast<char>(id);
    return std::string("\x1b=\x04\x00" "1\x0e", 6) + static_cast<char>(id >> 8) + static_cast<char>(id & 0xff);
}

// The PPDS form of a Type 1 file: the font number command, then blocks of
// up to 2048 bytes behind their 14-byte headers.
inline std::string PpdsBlocks(const std::string &file, uint16_t id, uint16_t first, uint16_t second) {
    std::string out = std::string("\x1b=\x04\x00" "A\x0e", 6) + static_cast<char>(id >> 8) + static_cast<char>(id & 0xff);
    for (size_t at = 0; at < file.size(); at += 2048) {
        const size_t n = file.size() - at < 2048 ? file.size() - at : 2048;
        const uint16_t count = static_cast<uint16_t>(n + 8);
        const uint16_t v1 = static_cast<uint16_t>(first - 256);
        std::string h = {'\x1b', '=', static_cast<char>(count & 0xff), static_cast<char>(count >> 8), 'A', 1, 1, 0,
                         static_cast<char>(v1 >> 8), static_cast<char>(v1 & 0xff), static_cast<char>(second >> 8),
                         static_cast<char>(second & 0xff), static_cast<char>(at + n < file.size() ? 2 : 1), 0};
        out += h + file.substr(at, n);
    }
    return out;
}

inline const char *Device(int32_t target) {
    static const char *const kNames[] = {"ram", "flash1", "flash2", "disk1", "disk2"};
    return kNames[target - 1];
}
inline const char *LanguageName(int32_t language) {
    switch (language) {
    case 2: return "PPDS";
    case 3: return "POSTSCRIPT";
    case 4: return "GL";
    case 5: return "PCL";
    default: return nullptr;
    }
}
inline std::string SwitchCommand(int32_t language, uint8_t id = 0x31) {
    static const char kCodes[] = {0x00, 0x01, 0x08, 0x03, 0x02};
    return std::string("\x1b[K\x03\x00\x06", 6) + static_cast<char>(id) + kCodes[language - 1];
}
inline std::string StorageSwitch(char code) { return std::string("\x1b[K\x03\x00\x06\xc0", 7) + code; }

// The leading framing of a download job.
inline std::string Lead(const RyJobOptions &o, int32_t target) {
    std::string out;
    if (o.flags & RY_JOB_SWITCH) {
        out += SwitchCommand(o.language);
        if (o.language == 5 && o.copies) out += "\x1b&l" + std::to_string(o.copies) + "X";
    }
    if (o.flags & RY_JOB_PJL) {
        out += kUel;
        if (o.message) out += "@PJL RDYMSG DISPLAY = \"" + std::string(o.message).substr(0, 20) + "\"\n";
        if (LanguageName(o.language)) out += std::string("@PJL ENTER LANGUAGE = ") + LanguageName(o.language) + "\n";
    }
    if (target != 1) {
        if (o.storagePrefix == 2) out += std::string("\x1b[K\x01\x00\x01", 6);
        if (o.flags & RY_JOB_PJL) out += kUel + "@PJL SET QDOWNLOADTARGET = " + Device(target) + "\n";
        if (o.flags & RY_JOB_SWITCH) out += StorageSwitch('1');
    }
    return out;
}

// The closing framing of a download job.
inline std::string Tail(const RyJobOptions &o, int32_t target) {
    std::string out;
    if (target != 1) {
        if (o.flags & RY_JOB_PJL) out += kUel + "@PJL SET QDOWNLOADTARGET = ram\n";
        if (o.flags & RY_JOB_SWITCH) out += StorageSwitch('2');
    }
    if (o.flags & RY_JOB_PJL) out += kPjlEnd;
    return out;
}

// A bitmap PCL soft font (format 0, kind 9) with a few characters.
inline std::string PclBitmapFont(int characters = 3) {
    fontid::PclDescriptor d;
    return d.File(characters);
}

// A scalable PCL soft font (format 15, kind 20).
inline std::string PclScalableFont() {
    fontid::PclDescriptor d;
    d.format = 15;
    d.size = 72;
    d.name = "Scalable Test";
    return d.File(2) + "\x1b(s40W" + std::string(40, '\x07');
}

inline std::string DlfFont(size_t payload = 3000) {
    fontid::DlfHeader h;
    h.payload = rytest::Pattern(payload, 9);
    return h.Bytes();
}

}  // namespace dltest
