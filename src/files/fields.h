// Fixed text fields of the library's records (RyFontInfo descriptions and
// paths, the names of RyFontMetrics): a text is cut to the field and always
// NUL-terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace ry {

// Copies `text` into the field of `size` bytes at `field`: at most size - 1
// bytes, then a NUL.  A field of size 0 is left alone.
inline void CopyField(char *field, size_t size, std::string_view text) {
    if (size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n) std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The same for a field declared as an array, whose size is its own.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
    CopyField(field, N, text);
}

}  // namespace ry
