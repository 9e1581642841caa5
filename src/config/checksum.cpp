// The word checksum (RyFilChecksum).
#include "config/checksum.h"

#include <cstdio>

namespace ry {

uint16_t WordChecksum(uint16_t skip, os::Handle &file) {
    // A descriptor that cannot be positioned (a pipe, a socket) would give
    // the checksum of whatever is left in it: refused instead.
    if (file.Seek(0, SEEK_SET) < 0) return 0;
    uint8_t chunk[16384];
    uint16_t sum = 0;
    uint64_t word = 0;       // number of the last word taken
    int pendingLow = -1;     // the low byte of a word whose high byte is to come
    uint8_t lastHigh = 0;    // high byte of the last whole word
    auto take = [&](uint16_t value) {
        ++word;
        // The index is compared in 16 bits, as the stored files' checksums
        // were made: in a file over 128 KiB words 65538, 131074, ... share
        // the index 2 of the checksum word and are left out too.
        if (skip == 0 || static_cast<uint16_t>(word) != skip) sum = static_cast<uint16_t>(sum - value);
    };
    for (;;) {
        size_t n = file.Read(chunk, sizeof chunk);
        if (file.error() == RY_E_READ) return 0;
        for (size_t i = 0; i < n; ++i) {
            if (pendingLow < 0) {
                pendingLow = chunk[i];
                continue;
            }
            lastHigh = chunk[i];
            take(static_cast<uint16_t>(pendingLow | (lastHigh << 8)));
            pendingLow = -1;
        }
        if (file.error() == RY_E_TRUNCATED) break;
    }
    if (pendingLow >= 0) take(static_cast<uint16_t>(pendingLow | (lastHigh << 8)));
    file.ClearError();
    return sum;
}

RyResult FileChecksum(const char *path, uint32_t native, uint16_t skip, uint16_t *checksum) {
    os::Handle file;
    if (path && *path) {
        if (!file.OpenForReading(path)) return file.error();
    } else if (native != 0) {
        file = os::Handle::Borrow(native);
    } else {
        return RY_E_ARGUMENT;
    }
    *checksum = WordChecksum(skip, file);
    file.Close();  // a borrowed descriptor stays open
    return file.error();
}

}  // namespace ry
