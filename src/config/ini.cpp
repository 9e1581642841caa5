// The INI file engine behind RyIniOpen, RyIniOpen2, RyIniClose, RyIniRead,
// RyIniRead2, RyIniWrite, RyIniWriteAll and RyIniDelete (config/api.cpp).
//
// Line kinds, as every lookup sees them:
// - a line whose first character is "[" is a section header; it names a
//   section when the whole line is "[", the name and "]" (letter case of a
//   to z ignored);
// - any other line holding "=" is a key line: the key is the text before the
//   first "=", the value the text after it;
// - everything else (comments, empty lines, other text) never matches.
//
// Loading trims trailing line feeds and spaces from every line and the
// spaces between a key and its "="; in read mode (RY_INI_READ) it also
// hides comment lines (";") and empty lines: they are kept apart from the
// list and written back in place.  Lines are kept whole, whatever their
// length.
//
// Texts that callers write are refused when they could change the file's
// structure: a CR or LF anywhere, a key holding "=" or starting with "[".
#include "config/ini.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_set>

#include "files/paths.h"
#include "platform/platform.h"

namespace ry {

namespace {

using LineList = std::list<std::string>;
using LineIt = LineList::iterator;

const char kEmptyText[] = "";

std::unordered_set<const RyIniHandle *> &OpenHandles() {
    static std::unordered_set<const RyIniHandle *> handles;
    return handles;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equality of a piece of a line with a caller's text, ignoring the case of
// the letters a to z.  The piece may hold NUL bytes; they never match.
bool EqualsIgnoreCase(const char *piece, size_t length, const char *text) {
    size_t textLength = std::strlen(text);
    if (length != textLength) return false;
    for (size_t i = 0; i < length; ++i)
        if (LowerAscii(piece[i]) != LowerAscii(text[i])) return false;
    return true;
}

bool IsHeader(const std::string &line) { return !line.empty() && line[0] == '['; }

bool IsHeaderOf(const std::string &line, const char *section) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
           EqualsIgnoreCase(line.data() + 1, line.size() - 2, section);
}

// For a key line, where its "=" is; npos for every other line.
size_t KeyEnd(const std::string &line) {
    if (IsHeader(line)) return std::string::npos;
    return line.find('=');
}

bool KeyIs(const std::string &line, const char *key) {
    size_t eq = KeyEnd(line);
    return eq != std::string::npos && EqualsIgnoreCase(line.data(), eq, key);
}

// The first header of the section after the first node, or end.
LineIt FindSection(RyIniHandle *ini, const char *section) {
    auto it = ini->lines.begin();
    for (++it; it != ini->lines.end(); ++it)
        if (IsHeaderOf(*it, section)) return it;
    return ini->lines.end();
}

void NoteLength(RyIniHandle *ini, const std::string &line) {
    uint64_t length = static_cast<uint64_t>(line.size()) + 1;
    if (length > UINT32_MAX) length = UINT32_MAX;
    if (length > ini->longestLine) ini->longestLine = static_cast<uint32_t>(length);
}

// Moves the hidden lines after `from` to the end of those after `to`.
void MoveHidden(RyIniHandle *ini, const std::string &from, const std::string &to) {
    auto found = ini->hiddenAfter.find(&from);
    if (found == ini->hiddenAfter.end()) return;
    std::vector<std::string> moving = std::move(found->second);
    ini->hiddenAfter.erase(found);
    std::vector<std::string> &target = ini->hiddenAfter[&to];
    if (target.empty()) {
        target = std::move(moving);
    } else {
        target.insert(target.end(), std::make_move_iterator(moving.begin()),
                      std::make_move_iterator(moving.end()));
    }
}

// Inserts a new line directly after the line before `before`, ahead of that
// line's hidden lines, which then follow the new line.
LineIt Insert(RyIniHandle *ini, LineIt before, std::string text) {
    NoteLength(ini, text);
    const LineIt previous = std::prev(before);  // the first node is never removed
    const LineIt added = ini->lines.insert(before, std::move(text));
    MoveHidden(ini, *previous, *added);
    return added;
}

void Erase(RyIniHandle *ini, LineIt it) {
    // A cursor never points at a removed line: it moves on to the next one.
    if (ini->cursor == it) ++ini->cursor;
    MoveHidden(ini, *it, *std::prev(it));
    ini->lines.erase(it);
}

bool HasLineBreak(const char *text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Texts a write or delete accepts: none of them may start a new line, and a
// key may neither end early at an "=" nor look like a section header.
bool SafeTexts(const char *section, const char *key, const char *value) {
    if (section && HasLineBreak(section)) return false;
    if (key && (HasLineBreak(key) || std::strchr(key, '=') || key[0] == '[')) return false;
    if (value && HasLineBreak(value)) return false;
    return true;
}

RyIniHandle *Live(RyIniHandle *ini) { return IniIsOpen(ini) ? ini : nullptr; }

void Release(RyIniHandle *ini) {
    OpenHandles().erase(ini);
    delete ini;
}

// Adds one loaded line, shaped as loading shapes it.
void AddLoadedLine(RyIniHandle *ini, std::string line, int32_t mode) {
    while (!line.empty() && line.back() == '\n') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!IsHeader(line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            size_t keyEnd = eq;
            while (keyEnd > 0 && line[keyEnd - 1] == ' ') --keyEnd;
            if (keyEnd != eq) line.erase(keyEnd, eq - keyEnd);
        } else if (mode == RY_INI_READ && (line.empty() || line[0] == ';')) {
            ini->hiddenAfter[&ini->lines.back()].push_back(std::move(line));
            return;
        }
    }
    NoteLength(ini, line);
    ini->lines.push_back(std::move(line));
}

// Releases a handle that was never handed out.
struct HandleRelease {
    void operator()(RyIniHandle *ini) const { Release(ini); }
};
using OwnedHandle = std::unique_ptr<RyIniHandle, HandleRelease>;

}  // namespace

bool IniIsOpen(const RyIniHandle *ini) {
    return ini && OpenHandles().count(ini) != 0;
}

RyResult IniLookup(const RyIniHandle *constIni, const char *section, const char *key,
                   std::string *value) {
    value->clear();
    if (!IniIsOpen(constIni) || !section || !key) return RY_E_ARGUMENT;
    auto *ini = const_cast<RyIniHandle *>(constIni);
    LineIt header = FindSection(ini, section);
    if (header == ini->lines.end()) return RY_E_SECTION_NOT_FOUND;
    for (LineIt it = std::next(header); it != ini->lines.end(); ++it) {
        if (KeyIs(*it, key)) {
            const char *text = it->c_str() + it->find('=') + 1;
            value->assign(text);  // a value ends at a NUL byte, as a C text does
            return RY_OK;
        }
        if (IsHeader(*it)) break;
    }
    return RY_E_KEY_NOT_FOUND;
}

std::string IniGetString(const RyIniHandle *ini, const char *section, const char *key,
                         const std::string &fallback) {
    std::string value;
    return IniLookup(ini, section, key, &value) == RY_OK ? value : fallback;
}

int64_t ParseDecimal(const std::string &text) {
    constexpr int64_t kBound = int64_t{1} << 40;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kBound) value = kBound;
    }
    return negative ? -value : value;
}

std::vector<std::string> SplitItems(const std::string &text, const char *delimiters) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) end = text.size();
        items.push_back(text.substr(start, end - start));
        pos = end;
    }
    return items;
}

RyIniHandle *IniOpen(const char *path, int32_t mode) {
    const char *fileMode;
    switch (mode) {
    case RY_INI_READ: fileMode = "r"; break;
    case RY_INI_READ_WRITE: fileMode = "r+"; break;
    case RY_INI_EMPTY: fileMode = "w+"; break;
    case RY_INI_APPEND: fileMode = "a+"; break;
    default: return nullptr;
    }
    // Refused before anything is opened, so mode 8 never empties a file for
    // a handle that cannot exist.
    if (!path || !*path || std::strlen(path) > kMaxPath) return nullptr;
    // Only regular files: a device such as /dev/zero would be read until
    // memory runs out, a FIFO would block the open.
    os::FileStatus status;
    if (os::Stat(path, &status) && !status.isRegular) return nullptr;

    os::File file;
    if (!file.Open(path, fileMode)) return nullptr;
    file.Rewind();
    // Registered first, so that the handle releases itself on every failure.
    OwnedHandle ini(new RyIniHandle);
    OpenHandles().insert(ini.get());
    ini->cursor = ini->lines.end();
    ini->path = path;
    ini->hostPath = file.path();
    if (mode == RY_INI_READ) ini->flags = kIniReadMode;
    ini->lines.emplace_back();
    std::string line;
    while (file.ReadLine(&line)) AddLoadedLine(ini.get(), std::move(line), mode);
    // A load that stopped at a read error gives no handle: closing a partial
    // list after a change would cut the file short.
    if (file.Error()) return nullptr;
    return ini.release();
}

RyIniHandle *IniOpenForReading(const char *path) {
    OwnedHandle ini(IniOpen(path, RY_INI_READ));
    if (!ini || ini->lines.size() < 2) return nullptr;
    return ini.release();
}

bool IniClose(RyIniHandle *handle) {
    if (!IniIsOpen(handle)) return false;
    OpcForgetHandle(handle);
    OwnedHandle ini(handle);
    if (!(ini->flags & kIniChanged)) return true;
    // The new contents go to a file beside the old one, which replaces it
    // only once written whole.
    os::AtomicFile out;
    if (out.Begin(ini->hostPath, "w") != 0) return false;
    os::File &file = out.file();
    auto writeLine = [&file](const std::string &line) {
        return file.Write(line.data(), line.size()) == line.size() && file.Write("\n", 1) == 1;
    };
    for (auto it = ini->lines.begin(); it != ini->lines.end(); ++it) {
        if (it != ini->lines.begin() && !writeLine(*it)) return false;
        auto hidden = ini->hiddenAfter.find(&*it);
        if (hidden == ini->hiddenAfter.end()) continue;
        for (const std::string &line : hidden->second)
            if (!writeLine(line)) return false;
    }
    return out.Commit() == 0;
}

const char *IniRead(RyIniHandle *ini, const char *section, const char *key) {
    ini = Live(ini);
    if (!ini) return kEmptyText;
    LineIt it;
    if (section) {
        LineIt header = FindSection(ini, section);
        if (header == ini->lines.end()) return kEmptyText;
        it = std::next(header);
    } else {
        if (ini->cursor == ini->lines.end()) return kEmptyText;
        it = ini->cursor;
    }
    for (; it != ini->lines.end(); ++it) {
        if (key) {
            if (KeyIs(*it, key)) {
                ini->cursor = std::next(it);
                return it->c_str() + it->find('=') + 1;
            }
        } else if (!IsHeader(*it)) {
            ini->cursor = std::next(it);
            return it->c_str();
        }
        if (IsHeader(*it)) break;
    }
    ini->cursor = ini->lines.end();
    return kEmptyText;
}

RyResult IniReadInto(RyIniHandle *ini, const char *section, const char *key,
                     const char *defaultText, char *buffer, uint32_t size, uint32_t *count) {
    if (!IniIsOpen(ini) || !section || !key || !buffer || size == 0 || !count)
        return RY_E_ARGUMENT;
    *count = 0;
    std::string value;
    const RyResult found = IniLookup(ini, section, key, &value);
    if (found != RY_OK) {
        if (!defaultText) return found;
        value = defaultText;
    }
    buffer[0] = 0;
    uint32_t copied = 0;
    while (copied < value.size() && copied < size) {
        buffer[copied] = value[copied];
        ++copied;
    }
    *count = copied;
    if (copied == size) return RY_E_BUFFER_TOO_SMALL;  // no room left for a NUL
    buffer[copied] = 0;
    return found == RY_E_SECTION_NOT_FOUND ? RY_E_SECTION_NOT_FOUND : RY_OK;
}

bool IniWrite(RyIniHandle *ini, const char *section, const char *key, const char *value,
              IniWriteMode mode) {
    ini = Live(ini);
    if (!ini || !section || !key || !value || !SafeTexts(section, key, value)) return false;
    ini->flags |= kIniChanged;
    std::string newLine = std::string(key) + "=" + value;
    LineIt header = FindSection(ini, section);
    if (header == ini->lines.end()) {
        if (!ini->lines.back().empty()) Insert(ini, ini->lines.end(), std::string());
        Insert(ini, ini->lines.end(), "[" + std::string(section) + "]");
        Insert(ini, ini->lines.end(), std::move(newLine));
        return true;
    }
    // The section's block runs to its first empty line or the next header.
    LineIt last = header;
    for (LineIt it = std::next(header); it != ini->lines.end(); ++it) {
        if (it->empty() || IsHeader(*it)) break;
        if (KeyIs(*it, key)) {
            if (mode == IniWriteMode::kReplace) {
                *it = std::move(newLine);
                NoteLength(ini, *it);
                return true;
            }
            size_t eq = it->find('=');
            if (EqualsIgnoreCase(it->data() + eq + 1, it->size() - eq - 1, value)) return true;
        }
        last = it;
    }
    Insert(ini, std::next(last), std::move(newLine));
    return true;
}

bool IniDelete(RyIniHandle *ini, const char *section, const char *key, const char *value) {
    ini = Live(ini);
    if (!ini || !section || !SafeTexts(section, key, value)) return false;
    ini->flags |= kIniChanged;
    LineIt header = FindSection(ini, section);
    if (header == ini->lines.end()) return true;
    if (!key) {
        // Only the header goes; its lines then follow the section before it.
        Erase(ini, header);
        return true;
    }
    for (LineIt it = std::next(header); it != ini->lines.end() && !IsHeader(*it); ++it) {
        size_t eq = it->find('=');
        if (eq == std::string::npos || !EqualsIgnoreCase(it->data(), eq, key)) continue;
        if (value) {
            size_t next = it->find('=', eq + 1);
            if (next == std::string::npos) next = it->size();
            if (!EqualsIgnoreCase(it->data() + eq + 1, next - eq - 1, value)) continue;
        }
        Erase(ini, it);
        break;
    }
    return true;
}

}  // namespace ry
