// What the listing lines of font files share (PCL soft fonts, escape-equals
// fonts): printf-style texts and sizes shown to a tenth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ry {

// A printf-style text of at most 255 characters.
template <typename... Args>
std::string FormatListing(const char *format, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

// Whole part and tenths digit of a non-negative number rounded to the
// nearest tenth, halves upwards (12.25 gives 12 and 3).  Negative numbers
// and NaN count as 0; numbers too large for 32 bits are held at the top.
void SplitTenths(double value, uint32_t *whole, uint32_t *tenths);

}  // namespace ry
