// A builder of QSF files for the configuration tests, with the word
// checksum computed independently of the library.
#pragma once

#include <cstdint>
#include <string>

namespace qsftest {

// Word checksum computed here independently of the library: 0 minus every
// little-endian word except word `skip` (numbered from 1).
inline uint16_t ReferenceChecksum(const std::string &bytes, uint64_t skip) {
    uint32_t sum = 0;
    uint64_t word = 0;
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        ++word;
        if (word != skip)
            sum += static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    }
    if (i < bytes.size()) {
        ++word;
        uint8_t high = i >= 1 ? static_cast<uint8_t>(bytes[i - 1]) : 0;
        if (word != skip) sum += static_cast<uint8_t>(bytes[i]) | (high << 8);
    }
    return static_cast<uint16_t>(0u - sum);
}

inline void Put16(std::string *b, size_t at, uint32_t v) {
    (*b)[at] = static_cast<char>(v & 0xFF);
    (*b)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string *b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A QSF file builder: header fields, two tables, and a correct checksum
// unless asked otherwise.
struct QsfBuilder {
    uint8_t kind = 3;
    uint8_t version = 1;
    uint8_t byte6 = 0;
    std::string signature = "QS";
    std::string table1 = std::string(30, '\x11');
    std::string table2 = "table two bytes";
    uint16_t records1 = 3;
    uint16_t records2 = 2;
    bool hasTable2 = true;
    // Offsets written as given when set; otherwise where the tables are.
    int64_t offset1 = -1, offset2 = -1;

    std::string Build() const {
        std::string b(74, '\0');
        b[0] = signature[0];
        b[1] = signature[1];
        b[4] = static_cast<char>(kind);
        b[5] = static_cast<char>(version);
        b[6] = static_cast<char>(byte6);
        for (size_t i = 7; i < 44; ++i) b[i] = static_cast<char>('a' + i % 26);
        Put32(&b, 44, offset1 >= 0 ? static_cast<uint32_t>(offset1) : 74);
        Put16(&b, 48, records1);
        const uint32_t t2 = static_cast<uint32_t>(74 + table1.size());
        Put32(&b, 50, offset2 >= 0 ? static_cast<uint32_t>(offset2) : (hasTable2 ? t2 : 0));
        Put16(&b, 54, hasTable2 ? records2 : 0);
        b += table1;
        if (hasTable2) b += table2;
        Put16(&b, 2, ReferenceChecksum(b, 2));
        return b;
    }
};

}  // namespace qsftest
