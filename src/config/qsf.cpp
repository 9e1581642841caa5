// QSF files (RyQsfOpen, RyQsfClose, RyQsfGetVariables) and the variable
// lists of their companion INI files (RyQsfIniGetSection), exported in
// config/api.cpp.
//
// A QSF file starts with a 74-byte header, numbers little-endian:
//   0  "QS"                 signature
//   2  u16 checksum         word checksum of the file with word 2 skipped,
//                           so that all words of the file sum to 0
//   4  u8 kind              must be the kind the caller opens
//   5  u8 version           0 or 1
//   6  u8                   must be 0
//   44 u32, 48 u16          offset and record count of table 1 (count > 0)
//   50 u32, 54 u16          offset and record count of table 2 (offset 0:
//                           none)
// Table 1 runs from its offset to table 2 (or the end of the file), table 2
// to the end of the file.  The tables are handed out as raw bytes; a table
// whose start is not below its end, or whose end lies past the end of the
// file, is refused as a short table.
//
// The companion INI file has, per entry, sections "%03dREQUIRED" and
// "%03dOPTIONAL" with NUMVARS (1 to 65535), NUMENTRIES and the lines
// OMVARS1 ... OMVARS<NUMENTRIES> of hexadecimal variable numbers separated by
// spaces.
#include "config/qsf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "config/ini.h"
#include "config/checksum.h"
#include "files/byte_view.h"
#include "platform/descriptor.h"

struct RyQsfHandle {
    ry::os::Handle file;  // closed by its destructor
    uint8_t header[74] = {};
    uint64_t size = 0;
};

namespace ry {

namespace {

constexpr size_t kQsfHeaderSize = 74;

std::unordered_set<const RyQsfHandle *> &OpenQsfHandles() {
    static std::unordered_set<const RyQsfHandle *> handles;
    return handles;
}

bool QsfIsOpen(const RyQsfHandle *qsf) { return qsf && OpenQsfHandles().count(qsf) != 0; }

// A hexadecimal item: every hexadecimal digit is taken, four bits each, most
// significant first; any other character is skipped ("0x1F" reads as 0x1F).
uint16_t HexItem(const std::string &item) {
    uint16_t value = 0;
    for (char c : item) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else continue;
        value = static_cast<uint16_t>((value << 4) | digit);
    }
    return value;
}

struct FreeBlock {
    void operator()(void *block) const { std::free(block); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;

}  // namespace

RyResult QsfOpen(const char *path, uint8_t kind, RyQsfHandle **handle) {
    if (!handle) return RY_E_ARGUMENT;
    *handle = nullptr;
    if (!path) return RY_E_ARGUMENT;
    // The handle owns the file from its open on, so every failure closes it.
    auto qsf = std::make_unique<RyQsfHandle>();
    os::Handle &state = qsf->file;
    if (!state.OpenForReading(path)) return RY_E_OPEN;

    uint8_t header[kQsfHeaderSize];
    if (state.Read(header, sizeof header) != sizeof header) return RY_E_OPEN;
    const ByteView view(header, sizeof header);
    uint8_t fileKind = 0, version = 0, reserved = 0;
    uint16_t storedSum = 0, records1 = 0;
    view.u8(4, &fileKind);
    view.u8(5, &version);
    view.u8(6, &reserved);
    view.u16le(2, &storedSum);
    view.u16le(48, &records1);
    // The kind is tested first: a file of another kind says so even when it
    // is not a QSF file at all.
    if (fileKind != kind) return RY_E_OTHER_KIND;
    if (records1 == 0 || header[0] != 'Q' || header[1] != 'S' || version > 1 || reserved != 0)
        return RY_E_WRONG_KIND;

    const uint16_t sum = WordChecksum(2, state);
    if (state.error()) return state.error();
    if (sum != storedSum) return RY_E_CHECKSUM;

    const int64_t size = state.Seek(0, SEEK_END);
    if (size < 0) return RY_E_OPEN;

    std::copy(header, header + sizeof header, qsf->header);
    qsf->size = static_cast<uint64_t>(size);
    OpenQsfHandles().insert(qsf.get());
    *handle = qsf.release();
    return RY_OK;
}

void QsfClose(RyQsfHandle *qsf) {
    if (!QsfIsOpen(qsf)) return;
    OpenQsfHandles().erase(qsf);
    delete qsf;  // closes the file
}

RyResult QsfVariables(RyQsfHandle *qsf, int32_t table, uint8_t **block, uint16_t *count) {
    if (block) *block = nullptr;
    if (count) *count = 0;
    if (!QsfIsOpen(qsf) || (table != 1 && table != 2) || !block || !count) return RY_E_ARGUMENT;
    const ByteView view(qsf->header, sizeof qsf->header);
    uint32_t offset1 = 0, offset2 = 0;
    uint16_t records1 = 0, records2 = 0;
    view.u32le(44, &offset1);
    view.u16le(48, &records1);
    view.u32le(50, &offset2);
    view.u16le(54, &records2);

    const uint16_t records = table == 1 ? records1 : records2;
    if (records == 0) return RY_OK;
    uint64_t start, end;
    if (table == 1) {
        start = offset1;
        end = offset2 != 0 ? offset2 : qsf->size;
    } else {
        start = offset2;
        end = qsf->size;
    }
    if (start >= end || end > qsf->size) return RY_E_UNSUPPORTED_FILE;

    qsf->file.ClearError();
    if (qsf->file.Seek(static_cast<int64_t>(start), SEEK_SET) < 0) return RY_E_SEEK;
    const size_t length = static_cast<size_t>(end - start);
    // Blocks handed to callers are malloc blocks (RyMemFree frees them).
    Block bytes(static_cast<uint8_t *>(std::malloc(length)));
    if (!bytes) return RY_E_MEMORY;
    const size_t got = qsf->file.Read(bytes.get(), length);
    if (got != length) return qsf->file.error() == RY_E_READ ? RY_E_READ : RY_E_UNSUPPORTED_FILE;
    *block = bytes.release();
    *count = records;
    return RY_OK;
}

RyResult QsfIniSection(RyIniHandle *ini, int32_t list, uint8_t entry, uint16_t **block,
                       uint16_t *count) {
    if (block) *block = nullptr;
    if (count) *count = 0;
    if (!IniIsOpen(ini) || (list != 1 && list != 2) || !block || !count) return RY_E_ARGUMENT;
    char section[16];
    std::snprintf(section, sizeof section, "%03d%s", static_cast<int>(entry),
                  list == 1 ? "REQUIRED" : "OPTIONAL");
    std::string value;
    if (RyResult r = IniLookup(ini, section, "NUMVARS", &value)) return r;
    const int64_t n = ParseDecimal(value);
    if (n <= 0 || n > UINT16_MAX) return RY_E_UNSUPPORTED_FILE;
    if (RyResult r = IniLookup(ini, section, "NUMENTRIES", &value)) return r;
    const int64_t lines = ParseDecimal(value);
    if (lines <= 0) return RY_E_UNSUPPORTED_FILE;

    // Blocks handed to callers are malloc blocks (RyMemFree frees them).
    Block bytes(static_cast<uint8_t *>(std::malloc(2 * static_cast<size_t>(n))));
    if (!bytes) return RY_E_MEMORY;
    int64_t stored = 0;
    for (int64_t line = 1; line <= lines; ++line) {
        char key[32];
        std::snprintf(key, sizeof key, "OMVARS%lld", static_cast<long long>(line));
        // A missing line reads as empty, which no list may be.
        if (IniLookup(ini, section, key, &value) != RY_OK || value.empty())
            return RY_E_UNSUPPORTED_FILE;
        for (const std::string &item : SplitItems(value, " ")) {
            if (stored == n) return RY_E_UNSUPPORTED_FILE;
            const uint16_t number = HexItem(item);
            bytes.get()[2 * stored] = static_cast<uint8_t>(number >> 8);
            bytes.get()[2 * stored + 1] = static_cast<uint8_t>(number & 0xFF);
            ++stored;
        }
    }
    if (stored < n) return RY_E_UNSUPPORTED_FILE;
    *block = reinterpret_cast<uint16_t *>(bytes.release());
    *count = static_cast<uint16_t>(n);
    return RY_OK;
}

}  // namespace ry
