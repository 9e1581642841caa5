// Wildcard matching of names, the same on every host: the layer matches the
// names of a directory itself, so that the rules are its own.
#include "platform/platform.h"

namespace ry::os {

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchFrom(const char *p, const char *n) {
    // Iterative glob with backtracking on the last "*".
    const char *star = nullptr, *resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && LowerAscii(*p) == LowerAscii(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}
}  // namespace

bool MatchWildcard(const std::string &pattern, const std::string &name) {
    if (MatchFrom(pattern.c_str(), name.c_str())) return true;
    // "NAME.*" also matches NAME without any extension, as on Windows.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return MatchFrom(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

}  // namespace ry::os
