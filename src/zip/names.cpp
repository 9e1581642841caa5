// Member names: conversion to UTF-8, selection patterns and the safe
// mapping of names to output paths.
#include "zip/names.h"

#include "platform/hostname.h"

namespace ry::zip {

namespace {

// Code page 437 from 0x80 on, as Unicode code points.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void AppendUtf8(uint32_t c, std::string *out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Reads one UTF-8 sequence at `*at`: its code point, and `*at` moved past
// it.  False (`*at` unchanged) for a byte that starts no valid sequence: a
// stray continuation byte, a sequence cut short, a longer form than needed,
// a surrogate, or a value past U+10FFFF.
bool DecodeUtf8(const std::string &text, size_t *at, uint32_t *code) {
    const size_t i = *at;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    uint32_t c, least;
    if (lead < 0x80) {
        *code = lead;
        *at = i + 1;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *code = c;
    *at = i + length;
    return true;
}

// The characters of a text read as UTF-8; a byte that starts no valid
// sequence stands for itself, apart from every code point.
std::vector<uint32_t> Characters(const std::string &text) {
    constexpr uint32_t kStrayByte = 0x110000;
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t c;
        if (!DecodeUtf8(text, &i, &c)) c = kStrayByte + static_cast<unsigned char>(text[i++]);
        out.push_back(c);
    }
    return out;
}

uint32_t Lower(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Tests `c` against the set that starts after the "[" at `p`.  Returns the
// index after the closing "]", or npos for a malformed set.
size_t MatchSet(const std::vector<uint32_t> &pattern, size_t p, uint32_t c, bool *matched) {
    constexpr size_t npos = std::string::npos;
    bool negate = false;
    if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
        negate = true;
        ++p;
    }
    bool hit = false;
    bool any = false;
    const uint32_t lc = Lower(c);
    while (p < pattern.size() && pattern[p] != ']') {
        uint32_t first = pattern[p];
        if (first == '\\') {
            if (++p >= pattern.size()) return npos;
            first = pattern[p];
        }
        ++p;
        uint32_t last = first;
        if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
            ++p;
            last = pattern[p];
            if (last == '\\') {
                if (++p >= pattern.size()) return npos;
                last = pattern[p];
            }
            ++p;
        }
        any = true;
        if ((lc >= Lower(first) && lc <= Lower(last)) || (c >= first && c <= last)) hit = true;
    }
    if (p >= pattern.size() || !any) return npos;
    *matched = hit != negate;
    return p + 1;
}

}  // namespace

NameEncoding EntryNameEncoding(uint16_t flags, uint16_t versionMadeBy) {
    if (flags & kUtf8NameFlag) return NameEncoding::kUtf8;
    switch (versionMadeBy >> 8) {
    case 0:   // MS-DOS and OS/2 FAT
    case 6:   // OS/2 HPFS
    case 11:  // Windows NTFS
    case 14:  // Windows VFAT
        return NameEncoding::kCp437;
    default:
        return NameEncoding::kUtf8OrCp437;
    }
}

bool NameToUtf8(const std::string &stored, NameEncoding encoding, std::string *out) {
    if (encoding != NameEncoding::kCp437) {
        bool valid = true;
        uint32_t c;
        for (size_t i = 0; i < stored.size() && valid;) valid = DecodeUtf8(stored, &i, &c);
        if (valid) {
            *out = stored;
            return true;
        }
        if (encoding == NameEncoding::kUtf8) return false;
    }
    std::string text;
    text.reserve(stored.size());
    for (char byte : stored) {
        const auto b = static_cast<unsigned char>(byte);
        AppendUtf8(b < 0x80 ? b : kCp437High[b - 0x80], &text);
    }
    *out = std::move(text);
    return true;
}

bool MatchPattern(const std::string &patternText, const std::string &nameText) {
    const std::vector<uint32_t> pattern = Characters(patternText);
    const std::vector<uint32_t> name = Characters(nameText);
    size_t p = 0, n = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        bool advanced = false;
        if (p < pattern.size()) {
            const uint32_t pc = pattern[p];
            if (pc == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if (pc == '?') {
                ++p;
                ++n;
                advanced = true;
            } else if (pc == '[') {
                bool matched = false;
                size_t after = MatchSet(pattern, p + 1, name[n], &matched);
                if (after != std::string::npos && matched) {
                    p = after;
                    ++n;
                    advanced = true;
                }
            } else if (Lower(pc) == Lower(name[n])) {
                ++p;
                ++n;
                advanced = true;
            }
        }
        if (advanced) continue;
        if (starP == std::string::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

NameResult MapName(const std::string &stored, size_t limit, MappedName *out) {
    *out = MappedName();
    if (stored.find('\0') != std::string::npos) return NameResult::kRefused;
    const size_t start = 0;
    const bool directory = !stored.empty() && (stored.back() == '/' || stored.back() == '\\');

    std::vector<std::string> parts;
    std::string part;
    for (size_t i = start; i <= stored.size(); ++i) {
        const char c = i < stored.size() ? stored[i] : '/';
        if (c == '/' || c == '\\') {
            if (!part.empty() && part != "." && part != "..") parts.push_back(os::HostComponentName(part));
            part.clear();
        } else {
            part.push_back(c == ':' ? '_' : c);
        }
    }
    if (parts.empty()) return directory ? NameResult::kNothing : NameResult::kRefused;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out->path.push_back('/');
        out->path += parts[i];
    }
    size_t characters = 0;
    for (char c : out->path)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    if (characters > limit) return NameResult::kRefused;
    out->isDirectory = directory;
    if (!directory) {
        out->file = parts.back();
        parts.pop_back();
    }
    out->directories = std::move(parts);
    return NameResult::kOk;
}

}  // namespace ry::zip
