// The parts of a directory listing that are the same on every host.
#include "platform/listing.h"

#include <cstring>

namespace ry::os {

namespace {

// Bytes outside A to Z, those of UTF-8 sequences included, pass unchanged whatever the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsIgnoringCase(const char *a, const char *b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// An exact match ends the scan, while the first case variant is only remembered: with "README" and
// "readme" listed, "readme" gives 1 and "ReadMe" gives 0.
size_t DirectoryListing::Find(const char *wanted, size_t length) const {
    size_t variant = npos;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].length != length) continue;
        const char *candidate = name(i);
        if (std::memcmp(candidate, wanted, length) == 0) return i;
        if (variant == npos && EqualsIgnoringCase(candidate, wanted, length)) variant = i;
    }
    return variant;
}

}  // namespace ry::os
