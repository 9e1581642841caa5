#include "output/printer_name.h"

#include <cstring>

namespace ry {

bool IsSafePrinterName(const char *name, size_t length) {
    if (!name) return length == 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x21 || c > 0x7E) return false;
        if (std::strchr("\"()<>[]{}/%\\", c)) return false;
    }
    return true;
}

bool IsSafePrinterName(const char *name) { return IsSafePrinterName(name, name ? std::strlen(name) : 0); }

}  // namespace ry
