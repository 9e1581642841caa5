// Keyed data files: the record reader and the four library-wide slots
// behind RyDatOpenFile ... RyDatQueryCounts (exported from data/api.cpp).
//
// File form: one record per line; fields in table order, separated by runs
// of separators ("," ";" ":" space, and every byte that is not a letter,
// digit, punctuation mark, blank or line feed).  A line whose first
// significant character is "#" is a comment.  After the last field only
// separators may follow before the line feed (or the end of the file).
//
// Files are always opened read-only; the mode argument of the callers only
// selects the record layout, and this library knows one (mode 2).
#include "data/keyed.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "RyApi.h"
#include "files/paths.h"

namespace ry {

const KeyedField kCommandFields[9] = {
    {"szKey", 0, 6, 0, "P_PPPP"},
    {"szDescr", 0, 102, 6, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    {"szEmulation", 0, 6, 108, "XXXX"},
    {"szCommand", 0, 102, 114, "PPPPXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    {"szVarFormat", 0, 6, 216, "XXXX"},
    {"dVarRangeLo", 4, 8, 222, "##.##"},
    {"dVarRangeHi", 4, 8, 230, "##.##"},
    {"dVarIncrement", 4, 8, 238, "##.##"},
    {"szDuration", 0, 2, 246, "P"},
};

const KeyedKey kCommandKeys[2] = {
    {0, 6},    // szKey: the key of every search
    {6, 102},  // szDescr
};

static_assert(sizeof(RyDatRecord) == 248, "RyDatRecord size");
static_assert(offsetof(RyDatRecord, szDescr) == 6 && offsetof(RyDatRecord, szEmulation) == 108 &&
                  offsetof(RyDatRecord, szCommand) == 114 && offsetof(RyDatRecord, szVarFormat) == 216 &&
                  offsetof(RyDatRecord, dVarRangeLo) == 222 && offsetof(RyDatRecord, dVarRangeHi) == 230 &&
                  offsetof(RyDatRecord, dVarIncrement) == 238 && offsetof(RyDatRecord, szDuration) == 246,
              "the field table follows RyDatRecord");

namespace {

constexpr int kNoChar = -2;      // nothing pushed back
constexpr size_t kNumberKept = 24;

bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsPunct(int c) {
    return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
           (c >= 0x7b && c <= 0x7e);
}
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// Separators between fields and before a record.  The classes are the C
// locale's, whatever locale the calling program has set.
bool IsSeparator(int c) {
    if (c == EOF) return false;
    if (c == ',' || c == ';' || c == ':' || c == ' ') return true;
    return !(IsLetter(c) || IsDigit(c) || IsPunct(c) || IsBlank(c) || c == '\n');
}

bool EndsNumber(int c) { return c == ',' || c == ';' || c == ':' || c == '\n' || c == EOF; }

// One character at a time from the stream, with one character of push-back.
// A read error is remembered so that it is never taken for a clean end.
class CharReader {
public:
    explicit CharReader(os::File &file) : file_(file) {}
    int Get() {
        if (pushed_ != kNoChar) {
            int c = pushed_;
            pushed_ = kNoChar;
            return c;
        }
        unsigned char c;
        if (file_.Read(&c, 1) == 1) return c;
        if (file_.Error()) failed_ = true;
        return EOF;
    }
    void Unget(int c) { pushed_ = c; }
    // The stream position; only asked when nothing is pushed back.
    int64_t Tell() { return file_.Tell(); }
    int SkipSeparators() {
        int c = Get();
        while (IsSeparator(c)) c = Get();
        return c;
    }
    bool failed() const { return failed_; }

private:
    os::File &file_;
    int pushed_ = kNoChar;
    bool failed_ = false;
};

// A quoted text whose opening quote has been read.  `doubled`: "" inside
// stands for one quote.  Characters past size - 1 are dropped.
bool ReadQuoted(CharReader &in, uint8_t *out, size_t size, bool doubled) {
    size_t kept = 0;
    for (;;) {
        int c = in.Get();
        if (c == EOF) return false;  // cut off inside the text: damaged
        if (c == '"') {
            if (!doubled) break;
            int d = in.Get();
            if (d != '"') {
                in.Unget(d);
                break;
            }
        }
        if (kept + 1 < size) out[kept++] = static_cast<uint8_t>(c);
    }
    if (size > 0) out[kept] = 0;
    return true;
}

// The run of a number field, starting with `first`; the character that ends
// it is left for the caller.
std::string ReadNumberRun(CharReader &in, int first) {
    std::string run;
    int c = first;
    while (!EndsNumber(c)) {
        if (run.size() < kNumberKept) run.push_back(static_cast<char>(c));
        c = in.Get();
    }
    in.Unget(c);
    return run;
}

// Decimal texts only: digits, sign, point and exponent (no "inf", "nan" or
// hexadecimal forms), converted whole and within range.
bool OnlyDecimal(const std::string &text, bool floating) {
    for (char c : text)
        if (!(IsDigit(c) || c == '+' || c == '-' || (floating && (c == '.' || c == 'e' || c == 'E'))))
            return false;
    return true;
}

const char *SkipPlus(const std::string &text) {
    const char *p = text.c_str();
    if (p[0] == '+' && p[1] != '-' && p[1] != '+') ++p;
    return p;
}

bool ParseInteger(const std::string &text, long long *value) {
    if (text.empty() || !OnlyDecimal(text, false)) return false;
    const char *p = SkipPlus(text);
    const char *end = text.c_str() + text.size();
    auto r = std::from_chars(p, end, *value, 10);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseFloating(const std::string &text, double *value) {
    if (text.empty() || !OnlyDecimal(text, true)) return false;
    const char *p = SkipPlus(text);
    const char *end = text.c_str() + text.size();
    auto r = std::from_chars(p, end, *value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(*value);
}

// Reads one field whose first character `first` has been taken; the field's
// bytes lie inside the record (checked by the caller).
bool ReadField(CharReader &in, const KeyedField &field, int first, uint8_t *record) {
    uint8_t *out = record + field.position;
    switch (field.type) {
    case 0:
    case 5:
    case 7:
        if (first != '"') return false;
        return ReadQuoted(in, out, field.size, field.type != 0);
    case 1:
    case 2:
    case 8: {
        long long v;
        if (!ParseInteger(ReadNumberRun(in, first), &v)) return false;
        if (field.size == 2) {
            if (v < INT16_MIN || v > INT16_MAX) return false;
            int16_t s = static_cast<int16_t>(v);
            std::memcpy(out, &s, sizeof s);
        } else if (field.size == 4) {
            if (v < INT32_MIN || v > INT32_MAX) return false;
            int32_t s = static_cast<int32_t>(v);
            std::memcpy(out, &s, sizeof s);
        }
        return true;
    }
    case 3:
    case 4: {
        double v;
        if (!ParseFloating(ReadNumberRun(in, first), &v)) return false;
        if (field.size == 8) {
            std::memcpy(out, &v, sizeof v);
        } else if (field.size == 4) {
            if (std::fabs(v) > std::numeric_limits<float>::max()) return false;
            float f = static_cast<float>(v);
            std::memcpy(out, &f, sizeof f);
        }
        return true;
    }
    default:
        in.Unget(first);  // the field takes no input and stays zero-filled
        return true;
    }
}

}  // namespace

int16_t ReadKeyedRecord(os::File &file, const KeyedField *fields, size_t fieldCount,
                        uint8_t *record, size_t recordSize, int64_t *start) {
    if (fieldCount == 0) return keyed::kFormat;
    for (size_t i = 0; i < fieldCount; ++i)
        if (fields[i].position > recordSize || fields[i].size > recordSize - fields[i].position)
            return keyed::kFormat;
    std::memset(record, 0, recordSize);

    CharReader in(file);
    int c;
    // Skip blank, separator-only and comment lines; the record's line starts
    // where the last of these ended.
    for (;;) {
        *start = in.Tell();
        c = in.SkipSeparators();
        if (c == EOF) return in.failed() ? keyed::kFormat : keyed::kEnd;
        if (c == '\n') continue;
        if (c == '#') {
            do c = in.Get();
            while (c != '\n' && c != EOF);
            if (c == EOF) return in.failed() ? keyed::kFormat : keyed::kEnd;
            continue;
        }
        break;
    }

    for (size_t i = 0; i < fieldCount; ++i) {
        if (i > 0) c = in.SkipSeparators();
        if (c == EOF) return keyed::kFormat;  // the line ends before its fields do
        if (!ReadField(in, fields[i], c, record)) return keyed::kFormat;
    }

    c = in.SkipSeparators();
    if (c == '\n') return keyed::kOk;
    // A last record without a final line feed is complete as well.
    if (c == EOF && !in.failed()) return keyed::kOk;
    return keyed::kFormat;
}

namespace {

constexpr int kSlotCount = 4;
constexpr int32_t kCommandMode = 2;

struct KeyedSlot {
    bool inUse = false;
    int keyNumber = 0;
    uint16_t recordSize = 0;
    uint16_t fieldCount = 0;
    uint16_t keyCount = 0;
    const char *openMode = nullptr;
    const KeyedField *fields = nullptr;
    const KeyedKey *keys = nullptr;
    std::string path;
    os::File file;
    int64_t lastStart = -1;   // start of the record returned last; -1 after a failed search
    int64_t savedStart = -1;  // lastStart as RyDatGetNextKey found it
    uint8_t record[sizeof(RyDatRecord)] = {};
};

std::array<KeyedSlot, kSlotCount> g_slots;

void ClearSlots() {
    for (KeyedSlot &slot : g_slots) slot = KeyedSlot();
}

// The open slot of a handle, or null.
KeyedSlot *OpenSlot(int16_t handle) {
    if (handle < 0 || handle >= kSlotCount) return nullptr;
    KeyedSlot &slot = g_slots[static_cast<size_t>(handle)];
    return slot.inUse ? &slot : nullptr;
}

int16_t ReadIntoSlot(KeyedSlot &slot, int64_t *start) {
    return ReadKeyedRecord(slot.file, slot.fields, slot.fieldCount, slot.record, slot.recordSize, start);
}

bool KeyMatches(const KeyedSlot &slot, const char *prefix, size_t length) {
    const KeyedKey &key = slot.keys[slot.keyNumber];
    if (length > key.size) return false;
    return std::memcmp(slot.record + key.position, prefix, length) == 0;
}

char Capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Counter of a key letter: A F G P S T -> 0..5, or -1.
int LetterIndex(char c) {
    static const char kLetters[] = "AFGPST";
    const char *p = std::strchr(kLetters, Capital(c));
    return (c != 0 && p) ? static_cast<int>(p - kLetters) : -1;
}

}  // namespace

int16_t OpenKeyedFile(const char *path, int32_t mode) {
    if (!path || std::strlen(path) > kMaxPath || mode != kCommandMode) return keyed::kArgument;
    if (!os::Exists(path)) return keyed::kArgument;
    int free = -1;
    for (int i = 0; i < kSlotCount && free < 0; ++i)
        if (!g_slots[static_cast<size_t>(i)].inUse) free = i;
    if (free < 0) return keyed::kNoSlot;

    KeyedSlot &slot = g_slots[static_cast<size_t>(free)];
    slot = KeyedSlot();
    // Only regular files: a directory opens on POSIX but not on Windows,
    // a FIFO would block the open and /dev/zero would be read forever.
    os::FileStatus status;
    if (os::Stat(path, &status) && !status.isRegular) return keyed::kOpen;
    if (!slot.file.Open(path, "r")) return keyed::kOpen;
    slot.keyNumber = 0;
    slot.recordSize = sizeof(RyDatRecord);
    slot.fieldCount = 9;
    slot.keyCount = 2;
    slot.openMode = "r";
    slot.fields = kCommandFields;
    slot.keys = kCommandKeys;
    slot.path = path;
    slot.lastStart = -1;
    slot.savedStart = -1;
    slot.inUse = true;
    return static_cast<int16_t>(free);
}

int16_t CloseKeyedFile(int16_t handle) {
    if (handle < 0) return keyed::kCloseFailed;
    KeyedSlot *slot = OpenSlot(handle);
    if (!slot) return keyed::kHandle;
    const bool closed = slot->file.Close();
    *slot = KeyedSlot();
    bool anyOpen = false;
    for (const KeyedSlot &s : g_slots) anyOpen = anyOpen || s.inUse;
    if (!anyOpen) ClearSlots();
    return closed ? keyed::kOk : keyed::kCloseFailed;
}

int16_t FirstKeyedRecord(int16_t handle, RyDatRecord *record) {
    KeyedSlot *slot = OpenSlot(handle);
    if (!slot || !record) return keyed::kHandle;
    // The caller's key, within its field (it need not be terminated).
    const size_t length = strnlen(record->szKey, sizeof record->szKey);
    if (!slot->file.Rewind()) {
        slot->lastStart = -1;
        return keyed::kFormat;
    }
    for (;;) {
        int64_t start = -1;
        const int16_t r = ReadIntoSlot(*slot, &start);
        if (r == keyed::kEnd) {
            slot->lastStart = -1;
            return keyed::kNoRecord;
        }
        if (r != keyed::kOk) {
            slot->lastStart = -1;
            return keyed::kFormat;
        }
        slot->lastStart = start;
        if (length == 0 || KeyMatches(*slot, record->szKey, length)) {
            std::memcpy(record, slot->record, sizeof *record);
            return keyed::kOk;
        }
    }
}

int16_t NextKeyedRecord(int16_t handle, RyDatRecord *record) {
    KeyedSlot *slot = OpenSlot(handle);
    if (!slot || !record) return keyed::kHandle;
    slot->savedStart = slot->lastStart;
    if (slot->savedStart == -1) return keyed::kNoRecord;
    if (!slot->file.Seek(slot->savedStart)) {
        slot->lastStart = -1;
        return keyed::kFormat;
    }
    // The record returned last, then the one after it.
    int64_t start = -1;
    for (int pass = 0; pass < 2; ++pass) {
        const int16_t r = ReadIntoSlot(*slot, &start);
        if (r == keyed::kEnd) {
            slot->lastStart = slot->savedStart;  // stays at the end: -10 again next time
            return keyed::kEnd;
        }
        if (r != keyed::kOk) {
            slot->lastStart = -1;
            return keyed::kFormat;
        }
    }
    slot->lastStart = start;
    std::memcpy(record, slot->record, sizeof *record);
    return keyed::kOk;
}

namespace {

// A handle of a count, closed on every path (an allocation failure too).
class ScopedKeyedFile {
public:
    explicit ScopedKeyedFile(int16_t handle) : handle_(handle) {}
    ~ScopedKeyedFile() { Close(); }
    ScopedKeyedFile(const ScopedKeyedFile &) = delete;
    ScopedKeyedFile &operator=(const ScopedKeyedFile &) = delete;
    int16_t handle() const { return handle_; }
    int16_t Close() {
        if (handle_ < 0) return keyed::kOk;
        const int16_t closed = CloseKeyedFile(handle_);
        handle_ = -1;
        return closed;
    }

private:
    int16_t handle_;
};

}  // namespace

int16_t CountKeyedRecords(const char *path, RyDatRecord *record, int32_t mode) {
    if (!record) return keyed::kHandle;
    ScopedKeyedFile scoped(OpenKeyedFile(path, mode));
    const int16_t handle = scoped.handle();
    if (handle < 0) return keyed::kOpen;

    char prefix[5];
    const size_t length = strnlen(record->szKey, sizeof prefix);
    std::memcpy(prefix, record->szKey, length);

    int16_t count = 0;
    int16_t failure = keyed::kOk;
    int16_t r = FirstKeyedRecord(handle, record);
    while (r == keyed::kOk && std::memcmp(record->szKey, prefix, length) == 0) {
        if (count == INT16_MAX) {  // one more would wrap into a negative code
            failure = keyed::kFormat;
            break;
        }
        ++count;
        r = NextKeyedRecord(handle, record);
    }
    if (r == keyed::kFormat) failure = keyed::kFormat;  // stopped at a damaged record

    const int16_t closed = scoped.Close();
    if (closed != keyed::kOk) return closed;
    return failure != keyed::kOk ? failure : count;
}

int16_t CountKeyLetters(const char *path, uint16_t counters[12], int32_t mode) {
    if (!counters) return keyed::kHandle;
    ScopedKeyedFile scoped(OpenKeyedFile(path, mode));
    const int16_t handle = scoped.handle();
    if (handle < 0) return keyed::kOpen;
    for (int i = 0; i < 12; ++i) counters[i] = 0;

    int16_t failure = keyed::kOk;
    RyDatRecord record;
    std::memset(&record, 0, sizeof record);  // an empty key: every record in file order
    int16_t r = FirstKeyedRecord(handle, &record);
    while (r == keyed::kOk) {
        const int first = LetterIndex(record.szKey[0]);
        const int second = (first == 4) ? LetterIndex(record.szKey[1]) : -1;
        if ((first >= 0 && counters[first] == UINT16_MAX) ||
            (second >= 0 && counters[6 + second] == UINT16_MAX)) {
            failure = keyed::kFormat;  // a counter would wrap to 0
            break;
        }
        if (first >= 0) ++counters[first];
        if (second >= 0) ++counters[6 + second];
        r = NextKeyedRecord(handle, &record);
    }
    if (r == keyed::kFormat) failure = keyed::kFormat;

    const int16_t closed = scoped.Close();
    if (closed != keyed::kOk) return closed;
    return failure;
}

}  // namespace ry
