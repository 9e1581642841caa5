#include "platform/hostname.h"

#include <cstring>

namespace ry::os {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The part before the first dot, trailing spaces dropped, names a device.
bool IsDeviceName(const std::string &name) {
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char &c : base) c = Lower(c);
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string HostComponentName(const std::string &component) {
    std::string name = component;
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>\"|?*", c)) c = '_';
    // The host drops final dots and spaces, so "NUL." is the device too.
    const bool device = IsDeviceName(name);
    for (size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i) name[i - 1] = '_';
    if (device) name.insert(name.begin(), '_');
    return name;
}

}  // namespace ry::os
