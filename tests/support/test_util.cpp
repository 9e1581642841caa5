// The shared test helpers that are the same on every host (the standard
// library alone).  The temporary directory and the shell are the host's:
// test_util_posix.cpp here, windows/portable/test_util_win32.cpp for the
// Windows cross build.
#include "support/test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace rytest {

// Paths in the tests are UTF-8 (archive member names come out of the library
// in UTF-8): on Windows they reach the host as Unicode, not in the process's
// code page; on POSIX hosts the bytes pass unchanged.
fs::path HostPath(const std::string &utf8) { return fs::u8path(utf8); }
std::string Utf8Path(const fs::path &path) { return path.u8string(); }

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    if (!in) return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string &path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(HostPath(path), error));
}

std::vector<std::string> ListDir(const std::string &path) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(HostPath(path), error), end; !error && it != end; it.increment(error))
        names.push_back(Utf8Path(it->path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

RyJobOptions Options(uint32_t flags, int32_t language, uint16_t copies, const char *message) {
    RyJobOptions o;
    std::memset(&o, 0, sizeof o);
    o.flags = flags;
    o.language = language;
    o.copies = copies;
    o.message = message;
    return o;
}

std::string Escape(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

std::string Pattern(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

ScopedDirectory::ScopedDirectory(const std::string &dir) {
    old_ = Utf8Path(fs::current_path());
    fs::current_path(HostPath(dir));
}

ScopedDirectory::~ScopedDirectory() {
    std::error_code ignored;
    fs::current_path(HostPath(old_), ignored);
}

}  // namespace rytest
