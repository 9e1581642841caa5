// Path texts of the library: Windows paths in which "\\", "/" and ":" all
// end a component, of at most 260 characters.
#pragma once

#include <cstddef>
#include <string>

namespace ry {

constexpr size_t kMaxPath = 260;  // characters of a path text, without the NUL

// Where the file-name part of the path starts (after the last "\\", "/" or ":").
size_t FileNamePart(const std::string &path);

// The path with its extension replaced by `extension` (given without the
// dot, such as "PFM"); "" when the result would not fit 259 characters.
std::string ReplaceExtension(const std::string &path, const std::string &extension);

// 1 when the extension of the path's last component is one the library
// never treats as data (BAT, CMD, COM, DLL, DRV, EXE, HLP, INI, SYS).
int IsExcludedExtension(const std::string &path);

// The library's own join of a directory and a name, with the host separator
// unless the directory already ends in a separator.
std::string JoinPath(const std::string &directory, const std::string &name);

// True when the path names an existing file the process may read (what
// RyFilExists answers, for the library's own callers).
bool FileExists(const char *path);

// ASCII letters made capital.
std::string ToUpperAscii(std::string text);

}  // namespace ry
