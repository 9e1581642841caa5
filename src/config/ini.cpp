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
// hides comment lines (";") and empty lines: they stay in place, out of
// sight of every lookup, and are written back where they stand.  Lines are
// kept whole, whatever their length.
//
// Texts that callers write are refused when they could change the file's
// structure: a CR or LF anywhere, a key holding "=" or starting with "[".
#include "config/ini.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "files/paths.h"
#include "platform/platform.h"

namespace ry {

namespace {

const char kEmptyText[] = "";

// Offsets and indexes are 32-bit: the loaded text stays below this size.
constexpr size_t kMaxText = 0xF0000000u;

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

// One line of the sequence: its bytes (followed by a NUL) and its length.
struct Line {
    const char *data;
    size_t size;
    bool empty() const { return size == 0; }
    // For a key line, where its "=" is; npos for every other line.
    size_t KeyEnd() const {
        if (IsHeader()) return std::string::npos;
        return Find('=');
    }
    size_t Find(char c) const {
        const void *at = std::memchr(data, c, size);
        return at ? static_cast<size_t>(static_cast<const char *>(at) - data) : std::string::npos;
    }
    bool IsHeader() const { return size != 0 && data[0] == '['; }
};

// A place in the sequence, for the span of one call: a piece and the
// offset of a loaded line in it (an edited line's piece: its begin).
struct Pos {
    size_t piece;
    uint32_t at;
};

bool IsLoaded(const RyIniHandle *ini, const RyIniHandle::Piece &piece) { return piece.begin < ini->text.size(); }

bool AtEnd(const RyIniHandle *ini, const Pos &pos) { return pos.piece >= ini->pieces.size(); }

Pos StartOf(const RyIniHandle *ini, size_t piece) {
    return piece < ini->pieces.size() ? Pos{piece, ini->pieces[piece].begin} : Pos{ini->pieces.size(), 0};
}

// The first entry: an empty line of its own, never removed.
Pos First(const RyIniHandle *ini) { return StartOf(ini, 0); }

size_t LoadedLength(const RyIniHandle *ini, uint32_t at) {
    const char *line = ini->text.data() + at;
    if (!ini->nulLines.empty() && std::binary_search(ini->nulLines.begin(), ini->nulLines.end(), at)) {
        // Ended by a line feed, which no loaded line holds.
        return static_cast<size_t>(static_cast<const char *>(std::memchr(line, '\n', ini->text.size() - at)) - line);
    }
    return std::strlen(line);
}

Line Get(const RyIniHandle *ini, const Pos &pos) {
    if (pos.at >= ini->text.size()) {
        const std::string &line = ini->edited[pos.at - ini->text.size()];
        return {line.c_str(), line.size()};
    }
    return {ini->text.data() + pos.at, LoadedLength(ini, pos.at)};
}

Pos Next(const RyIniHandle *ini, const Pos &pos) {
    const RyIniHandle::Piece &piece = ini->pieces[pos.piece];
    if (IsLoaded(ini, piece)) {
        const size_t next = pos.at + LoadedLength(ini, pos.at) + 1;
        if (next < piece.end) return {pos.piece, static_cast<uint32_t>(next)};
    }
    return StartOf(ini, pos.piece + 1);
}

// The line a cursor names (see RyIniHandle::cursor), or the end.
Pos Locate(const RyIniHandle *ini, uint32_t line) {
    if (line != RyIniHandle::kNoLine) {
        for (size_t i = 0; i < ini->pieces.size(); ++i) {
            const RyIniHandle::Piece &piece = ini->pieces[i];
            if (IsLoaded(ini, piece) ? (line >= piece.begin && line < piece.end) : line == piece.begin)
                return {i, line};
        }
    }
    return {ini->pieces.size(), 0};
}

uint32_t LineAt(const RyIniHandle *ini, const Pos &pos) { return AtEnd(ini, pos) ? RyIniHandle::kNoLine : pos.at; }

// A comment or empty line of a handle opened for reading: out of sight of
// every lookup, read and write.  Only loaded lines are ever hidden.
bool Hidden(const RyIniHandle *ini, const Pos &pos) {
    if (!(ini->flags & kIniReadMode) || pos.at >= ini->text.size()) return false;
    const Line line = Get(ini, pos);
    return line.empty() || (line.data[0] == ';' && line.Find('=') == std::string::npos);
}

// The first visible line at or after `pos`, or the end.
Pos Visible(const RyIniHandle *ini, Pos pos) {
    while (!AtEnd(ini, pos) && Hidden(ini, pos)) pos = Next(ini, pos);
    return pos;
}

Pos NextVisible(const RyIniHandle *ini, const Pos &pos) { return Visible(ini, Next(ini, pos)); }

Pos LastVisible(const RyIniHandle *ini) {
    Pos last = First(ini);  // the first entry is always visible
    for (Pos pos = NextVisible(ini, last); !AtEnd(ini, pos); pos = NextVisible(ini, pos)) last = pos;
    return last;
}

bool IsHeaderOf(const Line &line, const char *section) {
    return line.size >= 2 && line.data[0] == '[' && line.data[line.size - 1] == ']' &&
           EqualsIgnoreCase(line.data + 1, line.size - 2, section);
}

bool KeyIs(const Line &line, const char *key) {
    size_t eq = line.KeyEnd();
    return eq != std::string::npos && EqualsIgnoreCase(line.data, eq, key);
}

// The first header of the section after the first entry, or the end.
Pos FindSection(const RyIniHandle *ini, const char *section) {
    Pos pos = Next(ini, First(ini));
    while (!AtEnd(ini, pos) && !IsHeaderOf(Get(ini, pos), section)) pos = Next(ini, pos);
    return pos;
}

void NoteLength(RyIniHandle *ini, size_t size) {
    uint64_t length = static_cast<uint64_t>(size) + 1;
    if (length > UINT32_MAX) length = UINT32_MAX;
    if (length > ini->longestLine) ini->longestLine = static_cast<uint32_t>(length);
}

// Room for two more pieces, so that no change stops half made.
void ReservePieces(RyIniHandle *ini) {
    std::vector<RyIniHandle::Piece> &pieces = ini->pieces;
    if (pieces.capacity() < pieces.size() + 2) pieces.reserve(pieces.size() * 2 + 8);
}

// Cuts the piece at `pos` so that its line begins a piece; that piece's index.
size_t SplitAt(RyIniHandle *ini, const Pos &pos) {
    RyIniHandle::Piece &piece = ini->pieces[pos.piece];
    if (pos.at == piece.begin) return pos.piece;
    const RyIniHandle::Piece tail{pos.at, piece.end};
    piece.end = pos.at;
    ini->pieces.insert(ini->pieces.begin() + static_cast<std::ptrdiff_t>(pos.piece + 1), tail);
    return pos.piece + 1;
}

// Inserts a new line directly after the visible line at `after`, ahead of
// that line's hidden lines, which then follow the new line; its place.
Pos InsertAfter(RyIniHandle *ini, const Pos &after, std::string text) {
    const size_t id = ini->text.size() + ini->edited.size();
    if (id >= RyIniHandle::kNoLine) throw std::bad_alloc();  // no number left to name it
    ReservePieces(ini);
    NoteLength(ini, text.size());
    ini->edited.push_back(std::move(text));
    const uint32_t line = static_cast<uint32_t>(id);
    const Pos next = Next(ini, after);
    const size_t at = AtEnd(ini, next) ? ini->pieces.size() : SplitAt(ini, next);
    ini->pieces.insert(ini->pieces.begin() + static_cast<std::ptrdiff_t>(at), RyIniHandle::Piece{line, line + 1});
    return {at, line};
}

void Erase(RyIniHandle *ini, const Pos &pos) {
    // A cursor never names a removed line: it moves on to the next one.
    // The removed line's hidden lines now follow the line before it.
    if (ini->cursor == pos.at) ini->cursor = LineAt(ini, Next(ini, pos));
    ReservePieces(ini);
    RyIniHandle::Piece &piece = ini->pieces[pos.piece];
    const uint32_t end = IsLoaded(ini, piece)
                             ? static_cast<uint32_t>(pos.at + LoadedLength(ini, pos.at) + 1)
                             : piece.end;
    if (pos.at == piece.begin && end == piece.end) {
        ini->pieces.erase(ini->pieces.begin() + static_cast<std::ptrdiff_t>(pos.piece));
    } else if (pos.at == piece.begin) {
        piece.begin = end;
    } else if (end == piece.end) {
        piece.end = pos.at;
    } else {
        const RyIniHandle::Piece tail{end, piece.end};
        piece.end = pos.at;
        ini->pieces.insert(ini->pieces.begin() + static_cast<std::ptrdiff_t>(pos.piece + 1), tail);
    }
}

// Gives the line at `pos` a new text; a cursor naming it names the new one.
void Replace(RyIniHandle *ini, const Pos &pos, std::string text) {
    if (pos.at >= ini->text.size()) {
        NoteLength(ini, text.size());
        ini->edited[pos.at - ini->text.size()] = std::move(text);
        return;
    }
    InsertAfter(ini, pos, std::move(text));
    Erase(ini, pos);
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

// Reads the whole file (through the text mode's CR LF rule) into the
// handle's buffer, with one byte to spare; its length, or false on a read
// error or a file too large to index.
bool ReadText(os::File &file, std::vector<char> *text, size_t *length) {
    const int64_t size = file.Size();
    if (size > static_cast<int64_t>(kMaxText)) return false;
    text->resize(size > 0 ? static_cast<size_t>(size) + 1 : 1);
    size_t n = 0;
    for (;;) {
        if (n + 1 == text->size()) {
            // Full: the file may have grown since its size was taken.
            char probe[4096];
            const size_t got = file.Read(probe, sizeof probe);
            if (got == 0) break;
            if (n + got >= kMaxText) return false;
            text->resize(n + got + 1 + n / 2);
            std::memcpy(text->data() + n, probe, got);
            n += got;
            continue;
        }
        const size_t got = file.Read(text->data() + n, text->size() - 1 - n);
        if (got == 0) break;
        n += got;
    }
    *length = n;
    return !file.Error();
}

// Shapes the loaded text in place into the handle's lines.  Loading trims
// the line feed and trailing spaces of every line and the spaces between a
// key and its "="; each line is then followed by a NUL in the buffer (a line
// holding NULs of its own by a line feed).  No
// line grows, so the lines are written over the text they came from.
void ShapeLines(RyIniHandle *ini, size_t length) {
    char *buffer = ini->text.data();
    size_t withNul = 0;
    for (size_t r = 0; r < length;) {
        const char *lf = static_cast<const char *>(std::memchr(buffer + r, '\n', length - r));
        const size_t end = lf ? static_cast<size_t>(lf - buffer) : length;
        if (std::memchr(buffer + r, 0, end - r)) ++withNul;
        r = end + 1;
    }
    ini->nulLines.reserve(withNul);
    size_t r = 0, w = 0;
    while (r < length) {
        const char *lf = static_cast<const char *>(std::memchr(buffer + r, '\n', length - r));
        const size_t end = lf ? static_cast<size_t>(lf - buffer) : length;
        size_t contentEnd = end;
        while (contentEnd > r && buffer[contentEnd - 1] == ' ') --contentEnd;
        const size_t start = w;
        auto copy = [&](size_t from, size_t to) {
            if (to > from) std::memmove(buffer + w, buffer + from, to - from);
            w += to - from;
        };
        const void *eq = contentEnd > r && buffer[r] != '['
                             ? std::memchr(buffer + r, '=', contentEnd - r)
                             : nullptr;
        if (eq) {
            const size_t at = static_cast<size_t>(static_cast<const char *>(eq) - buffer);
            size_t keyEnd = at;
            while (keyEnd > r && buffer[keyEnd - 1] == ' ') --keyEnd;
            copy(r, keyEnd);
            copy(at, contentEnd);
        } else {
            copy(r, contentEnd);
        }
        const size_t size = w - start;
        // A line holding NUL bytes of its own ends at a line feed instead; as
        // a C text it still ends at its first NUL.
        const bool nul = std::memchr(buffer + start, 0, size) != nullptr;
        if (nul) ini->nulLines.push_back(static_cast<uint32_t>(start));
        buffer[w++] = nul ? '\n' : 0;
        // Hidden lines (see Hidden) never count towards the longest line.
        const bool hidden = (ini->flags & kIniReadMode) && !eq && (size == 0 || buffer[start] == ';');
        if (!hidden) NoteLength(ini, size);
        r = end + 1;
    }
    ini->text.resize(w);  // keeps the block: no copy
    // The first entry, an empty line of its own, then the loaded lines.
    const uint32_t first = static_cast<uint32_t>(w);
    ini->edited.emplace_back();
    ini->pieces.reserve(8);
    ini->pieces.push_back({first, first + 1});
    if (w > 0) ini->pieces.push_back({0, first});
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

std::vector<std::string> IniVisibleLines(const RyIniHandle *ini) {
    std::vector<std::string> lines;
    if (!IniIsOpen(ini)) return lines;
    for (Pos pos = NextVisible(ini, First(ini)); !AtEnd(ini, pos); pos = NextVisible(ini, pos)) {
        const Line line = Get(ini, pos);
        lines.emplace_back(line.data, line.size);
    }
    return lines;
}

RyResult IniLookup(const RyIniHandle *ini, const char *section, const char *key,
                   std::string *value) {
    value->clear();
    if (!IniIsOpen(ini) || !section || !key) return RY_E_ARGUMENT;
    const Pos header = FindSection(ini, section);
    if (AtEnd(ini, header)) return RY_E_SECTION_NOT_FOUND;
    for (Pos pos = NextVisible(ini, header); !AtEnd(ini, pos); pos = NextVisible(ini, pos)) {
        const Line line = Get(ini, pos);
        if (KeyIs(line, key)) {
            value->assign(line.data + line.Find('=') + 1);  // a value ends at a NUL byte, as a C text does
            return RY_OK;
        }
        if (line.IsHeader()) break;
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
    ini->path = path;
    ini->hostPath = file.path();
    if (mode == RY_INI_READ) ini->flags = kIniReadMode;
    // A load that stopped at a read error gives no handle: closing a partial
    // text after a change would cut the file short.
    size_t length = 0;
    if (!ReadText(file, &ini->text, &length)) return nullptr;
    ShapeLines(ini.get(), length);
    return ini.release();
}

RyIniHandle *IniOpenForReading(const char *path) {
    OwnedHandle ini(IniOpen(path, RY_INI_READ));
    if (!ini || AtEnd(ini.get(), NextVisible(ini.get(), First(ini.get())))) return nullptr;
    return ini.release();
}

bool IniClose(RyIniHandle *handle) {
    if (!IniIsOpen(handle)) return false;
    OpcForgetHandle(handle);
    OwnedHandle ini(handle);
    if (!(ini->flags & kIniChanged)) return true;
    // The new contents go to a file beside the old one, which replaces it
    // only once written whole; hidden lines are written where they stand.
    os::AtomicFile out;
    if (out.Begin(ini->hostPath, "w") != 0) return false;
    os::File &file = out.file();
    for (Pos pos = Next(ini.get(), First(ini.get())); !AtEnd(ini.get(), pos); pos = Next(ini.get(), pos)) {
        const Line line = Get(ini.get(), pos);
        if (file.Write(line.data, line.size) != line.size || file.Write("\n", 1) != 1) return false;
    }
    return out.Commit() == 0;
}

const char *IniRead(RyIniHandle *ini, const char *section, const char *key) {
    ini = Live(ini);
    if (!ini) return kEmptyText;
    Pos pos;
    if (section) {
        const Pos header = FindSection(ini, section);
        if (AtEnd(ini, header)) return kEmptyText;
        pos = Next(ini, header);
    } else {
        pos = Locate(ini, ini->cursor);
        if (AtEnd(ini, pos)) return kEmptyText;
    }
    for (pos = Visible(ini, pos); !AtEnd(ini, pos); pos = NextVisible(ini, pos)) {
        const Line line = Get(ini, pos);
        if (key) {
            if (KeyIs(line, key)) {
                ini->cursor = LineAt(ini, Next(ini, pos));
                return line.data + line.Find('=') + 1;
            }
        } else if (!line.IsHeader()) {
            ini->cursor = LineAt(ini, Next(ini, pos));
            return line.data;
        }
        if (line.IsHeader()) break;
    }
    ini->cursor = RyIniHandle::kNoLine;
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
    const Pos header = FindSection(ini, section);
    if (AtEnd(ini, header)) {
        Pos at = LastVisible(ini);
        if (!Get(ini, at).empty()) at = InsertAfter(ini, at, std::string());
        at = InsertAfter(ini, at, "[" + std::string(section) + "]");
        InsertAfter(ini, at, std::move(newLine));
        return true;
    }
    // The section's block runs to its first empty line or the next header.
    Pos last = header;
    for (Pos pos = NextVisible(ini, header); !AtEnd(ini, pos); pos = NextVisible(ini, pos)) {
        const Line line = Get(ini, pos);
        if (line.empty() || line.IsHeader()) break;
        if (KeyIs(line, key)) {
            if (mode == IniWriteMode::kReplace) {
                Replace(ini, pos, std::move(newLine));
                return true;
            }
            size_t eq = line.Find('=');
            if (EqualsIgnoreCase(line.data + eq + 1, line.size - eq - 1, value)) return true;
        }
        last = pos;
    }
    InsertAfter(ini, last, std::move(newLine));
    return true;
}

bool IniDelete(RyIniHandle *ini, const char *section, const char *key, const char *value) {
    ini = Live(ini);
    if (!ini || !section || !SafeTexts(section, key, value)) return false;
    ini->flags |= kIniChanged;
    const Pos header = FindSection(ini, section);
    if (AtEnd(ini, header)) return true;
    if (!key) {
        // Only the header goes; its lines then follow the section before it.
        Erase(ini, header);
        return true;
    }
    for (Pos pos = NextVisible(ini, header); !AtEnd(ini, pos); pos = NextVisible(ini, pos)) {
        const Line line = Get(ini, pos);
        if (line.IsHeader()) break;
        size_t eq = line.Find('=');
        if (eq == std::string::npos || !EqualsIgnoreCase(line.data, eq, key)) continue;
        if (value) {
            const Line rest{line.data + eq + 1, line.size - eq - 1};
            size_t next = rest.Find('=');
            if (next == std::string::npos) next = rest.size;
            if (!EqualsIgnoreCase(rest.data, next, value)) continue;
        }
        Erase(ini, pos);
        break;
    }
    return true;
}

}  // namespace ry
