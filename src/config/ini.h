// The INI engine's handle and the helpers that the operator-panel and QSF
// readers (and any other subsystem) use to look values up.
//
// An open INI file is a sequence of lines held in memory.  The first entry is
// an empty line that belongs to no section; the file's lines follow it in
// file order, without their line ends.  Lines are kept whole however long
// they are: nothing is split or cut.  RyIniClose rewrites the file (CR LF
// line ends, through an atomic rewrite) only when a write or delete call
// touched the handle.
//
// Memory stays proportional to the file: the loaded lines live in one
// buffer (each shaped as loading shapes it and followed by a NUL, or a line
// feed when it holds NULs of its own), and the
// sequence is a list of pieces: runs of loaded lines as they stand in the
// buffer, and lines added or changed later, kept apart one to a piece.  A
// load is one piece; each change adds at most two.
//
// A handle opened for reading keeps its comment and empty lines out of
// sight, so no lookup, read or write ever sees them, but holds them in place
// in the sequence as hidden lines, and the rewrite writes them where they
// stand.  A line inserted after a visible line goes before that line's
// hidden lines (they then follow the new line); the hidden lines of a
// removed line follow the line before it.
//
// Handles are tracked while they are open, so a handle that was never opened
// or was already closed is refused like an absent one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "RyApi.h"

struct RyIniHandle {
    std::string path;      // the name given to the open call
    std::string hostPath;  // the file actually opened; the close rewrites it
    uint32_t flags = 0;    // kIniChanged, kIniReadMode
    // Length plus one of the longest line added (loaded, inserted or
    // replaced); a buffer of this size holds any value of the list.
    uint32_t longestLine = 0;
    // The loaded lines, each followed by a NUL.
    std::vector<char> text;
    // The offsets of the loaded lines that hold NUL bytes of their own, in
    // order; each of them is followed by a line feed instead of a NUL.
    std::vector<uint32_t> nulLines;
    // Lines added or changed since the load (a deque: their texts never move).
    std::deque<std::string> edited;
    // The sequence in file order.  A piece that begins below text.size() is
    // the run of loaded lines from `begin` to `end` in `text`; any other is
    // the one line edited[begin - text.size()].
    struct Piece {
        uint32_t begin;
        uint32_t end;
    };
    std::vector<Piece> pieces;
    // The line the next read without a section starts at: a loaded line's
    // offset, text.size() plus an edited line's index, or kNoLine.
    static constexpr uint32_t kNoLine = UINT32_MAX;
    uint32_t cursor = kNoLine;
    uint16_t style = 0;    // operator-panel file style (RyOpcRegisterCfg)
};

namespace ry {

constexpr uint32_t kIniChanged = 0x1;
constexpr uint32_t kIniReadMode = 0x2;

// The engine's operations behind RyIniOpen2 ... RyIniDelete.  Absent or
// closed handles are refused by every one of them.

// RyIniOpen2: mode RY_INI_READ, RY_INI_READ_WRITE, RY_INI_EMPTY (emptied at
// once) or RY_INI_APPEND (created when missing); null for any other mode, a path that is absent,
// empty or longer than 260 characters, a file that is not regular or does
// not open, or a load that stopped at a read error.
RyIniHandle *IniOpen(const char *path, int32_t mode);
// RyIniOpen: IniOpen in mode RY_INI_READ, and null for a file without a kept line.
RyIniHandle *IniOpenForReading(const char *path);
// RyIniClose: rewrites a changed file, then releases the handle on every
// path; false when the rewrite failed or the handle was not open.
bool IniClose(RyIniHandle *ini);
// RyIniRead: the value (with a key) or the whole line (without one) found
// in the section, or continuing at the cursor without a section; an empty
// text when nothing is found.  The text lives in the handle.
const char *IniRead(RyIniHandle *ini, const char *section, const char *key);
// RyIniRead2: RY_OK, RY_E_ARGUMENT, RY_E_KEY_NOT_FOUND, RY_E_BUFFER_TOO_SMALL
// (the buffer filled without a NUL) or RY_E_SECTION_NOT_FOUND (also after
// the default was copied).
RyResult IniReadInto(RyIniHandle *ini, const char *section, const char *key,
                     const char *defaultText, char *buffer, uint32_t size, uint32_t *count);

// How a write treats an existing line of the key.
enum class IniWriteMode {
    kReplace,     // RyIniWrite: the first line of the key takes the new value
    kAddValue,    // RyIniWriteAll: a line is added unless key and value exist
};
// RyIniWrite, RyIniWriteAll: false for a refused handle or text (one that
// could start a line, a key holding "=" or starting with "[").  Lines
// inserted before memory ran out stay.
bool IniWrite(RyIniHandle *ini, const char *section, const char *key, const char *value,
              IniWriteMode mode);
// RyIniDelete: removes the section's header (without a key) or the first
// line of the key (and value); true also when nothing matched.
bool IniDelete(RyIniHandle *ini, const char *section, const char *key, const char *value);

// True for a handle returned by an open call and not yet closed.
bool IniIsOpen(const RyIniHandle *ini);

// Looks a key up the way RyIniRead2 does, without a buffer: the whole value
// (up to a NUL byte, if the line holds one) of the first line of that key in
// the first section of that name.  RY_OK, RY_E_KEY_NOT_FOUND,
// RY_E_SECTION_NOT_FOUND, or RY_E_ARGUMENT for an absent or closed handle or
// an absent section or key.  *value is cleared unless RY_OK.
RyResult IniLookup(const RyIniHandle *ini, const char *section, const char *key,
                   std::string *value);

// The value of the key, or `fallback` when the key, the section or the
// handle is missing.
std::string IniGetString(const RyIniHandle *ini, const char *section, const char *key,
                         const std::string &fallback = std::string());

// The visible lines after the first entry, in order (for tests).
std::vector<std::string> IniVisibleLines(const RyIniHandle *ini);

// Called by RyIniClose before a handle is released, so that the operator-panel
// registration table never keeps a released handle.
void OpcForgetHandle(const RyIniHandle *ini);

// The C library's atoi over a text, without its undefined overflow: leading
// white space, an optional sign, decimal digits; anything else ends the
// number.  Values past +/- 2^40 are held at that bound, so callers can check
// ranges in wide arithmetic.
int64_t ParseDecimal(const std::string &text);

// Splits a text at any of the delimiter characters, as strtok does: empty
// items are skipped.
std::vector<std::string> SplitItems(const std::string &text, const char *delimiters);

}  // namespace ry
