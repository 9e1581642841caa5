// Member names: their conversion to UTF-8, the selection pattern and the
// mapping of names to output paths below the extraction directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ry::zip {

// General-purpose flag of an entry whose name (and comment) is UTF-8.
constexpr uint16_t kUtf8NameFlag = 0x800;

// How the bytes of a stored name are read.
enum class NameEncoding {
    kUtf8,        // the UTF-8 flag: valid UTF-8, or no name at all
    kCp437,       // code page 437, the DOS encoding of the archivers of that era
    kUtf8OrCp437, // UTF-8 when the bytes are valid UTF-8, else code page 437
};

// The encoding of an entry's name: UTF-8 with the UTF-8 flag; without it,
// code page 437 for an entry made on a DOS-family host (FAT, HPFS, NTFS,
// VFAT), whose archivers wrote the OEM code page; for an entry made on any
// other host (Unix archivers write the name's bytes as they are, UTF-8 on
// today's systems, without the flag) UTF-8 when valid, else code page 437.
NameEncoding EntryNameEncoding(uint16_t flags, uint16_t versionMadeBy);

// A stored name as a POSIX file name in UTF-8 (0x00-0x7F are ASCII in every
// encoding).  UTF-8 must be valid: shortest forms, no surrogates, nothing
// past U+10FFFF.  False, *out untouched, for a name read as kUtf8 that is
// not valid UTF-8.
bool NameToUtf8(const std::string &stored, NameEncoding encoding, std::string *out);

// Wildcard match of a whole name, letters a to z compared without regard
// to case: "*" any run, "?" one character, "[set]" one character of the set
// (ranges "a-z", a leading "!" or "^" negates, "\\" takes the next character
// literally).  An empty or unterminated set matches nothing.  Pattern and
// name are read as UTF-8, so "?" and a set take a whole character; a byte
// that is no part of a valid sequence counts as a character of its own.
bool MatchPattern(const std::string &pattern, const std::string &name);

// A stored name made safe: the directories to open (or create) below the
// extraction directory, in order, and the file name.
struct MappedName {
    std::vector<std::string> directories;
    std::string file;        // empty for a directory entry
    std::string path;        // directories and file joined with "/"
    bool isDirectory = false;
};

enum class NameResult { kOk, kNothing, kRefused };

// Maps a stored name: "/" and "\\" separate directories; every empty, "."
// and ".." component is dropped, so the result always lies below the
// extraction directory; every ":" becomes "_" (a drive "C:" too, so that
// "c:a.txt" and "a.txt" stay two files); a name ending
// in a separator is a directory entry.  kNothing: a directory entry that
// names the extraction directory itself.  kRefused: a file whose name
// becomes empty, a name holding a NUL byte, or a path longer than `limit`
// characters (UTF-8 sequences count one each).  Each component is made a
// name the host can create (platform/hostname.h: on Windows, device names
// such as CON or LPT1.TXT get a "_" in front).
NameResult MapName(const std::string &stored, size_t limit, MappedName *out);

}  // namespace ry::zip
