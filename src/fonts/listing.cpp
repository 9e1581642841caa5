// Sizes shown to a tenth in listing lines.
#include "fonts/listing.h"

#include <cmath>

namespace ry {

void SplitTenths(double value, uint32_t *whole, uint32_t *tenths) {
    *whole = 0;
    *tenths = 0;
    if (!(value > 0)) return;  // negative numbers and NaN
    // The small allowance keeps a half that the division left a hair below
    // .x5 rounding upwards (12.25 as 1225 * 0.01).
    const double scaled = std::floor(value * 10.0 + 0.5 + 1e-7);
    if (scaled >= 4294967295.0 * 10.0) {
        *whole = 4294967295u;
        *tenths = 9;
        return;
    }
    const uint64_t t = static_cast<uint64_t>(scaled);
    *whole = static_cast<uint32_t>(t / 10);
    *tenths = static_cast<uint32_t>(t % 10);
}

}  // namespace ry
