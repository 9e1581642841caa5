#include "files/paths.h"

#include "platform/platform.h"

namespace ry {

namespace {
bool EndsComponent(char c) { return c == '\\' || c == '/' || c == ':'; }
}  // namespace

size_t FileNamePart(const std::string &path) {
    for (size_t i = path.size(); i > 0; --i)
        if (EndsComponent(path[i - 1])) return i;
    return 0;
}

std::string ToUpperAscii(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string ReplaceExtension(const std::string &path, const std::string &extension) {
    if (path.size() > kMaxPath - 1) return "";
    std::string out = path;
    size_t last = out.find_last_of(".\\/:");
    const bool dotted = !extension.empty() && extension[0] == '.';
    if (last != std::string::npos && out[last] == '.') {
        out.resize(dotted ? last : last + 1);
    } else if (!dotted) {
        out += '.';
    }
    out += extension;
    if (out.size() > kMaxPath - 1) return "";
    return out;
}

int IsExcludedExtension(const std::string &path) {
    const std::string name = path.substr(FileNamePart(path));
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string ext = ToUpperAscii(name.substr(dot + 1, 3));
    static const char *const kExcluded[] = {"BAT", "CMD", "COM", "DLL", "DRV", "EXE", "HLP", "INI", "SYS"};
    for (const char *e : kExcluded)
        if (ext == e) return 1;
    return 0;
}

std::string JoinPath(const std::string &directory, const std::string &name) {
    if (directory.empty()) return name;
    if (EndsComponent(directory.back())) return directory + name;
    return directory + os::kSeparator + name;
}

// Readable implies existence: the readable target of a link means the link
// exists too, so one resolution and one access test answer both.
bool FileExists(const char *path) { return path && *path && os::Readable(path); }

}  // namespace ry
