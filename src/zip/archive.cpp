// Readers of the archive structures, each given the bytes of the file that
// hold its record.  Layouts (little-endian):
//   end record: signature, this disk (2), directory disk (2), entries here
//     (2), entries (2), directory size (4), directory offset (4), comment
//     length (2), comment;
//   central entry: signature, made by (2), needed (2), flags (2), method
//     (2), time (2), date (2), CRC (4), compressed (4), size (4), name
//     length (2), extra length (2), comment length (2), disk (2), internal
//     attributes (2), external attributes (4), local offset (4), name,
//     extra, comment;
//   local header: signature, needed (2), flags (2), method (2), time (2),
//     date (2), CRC (4), compressed (4), size (4), name length (2), extra
//     length (2), name, extra.
#include "zip/archive.h"

namespace ry::zip {

bool FindEndRecord(ByteView file, EndRecord *out) {
    constexpr size_t kFixed = 22;
    if (file.size() < kFixed) return false;
    const size_t last = file.size() - kFixed;
    const size_t first = last > 65535 ? last - 65535 : 0;
    for (size_t at = last + 1; at-- > first;) {
        uint32_t signature = 0;
        if (!file.u32le(at, &signature) || signature != kEndSignature) continue;
        EndRecord r;
        r.position = at;
        if (!file.u16le(at + 4, &r.thisDisk) || !file.u16le(at + 6, &r.directoryDisk) ||
            !file.u16le(at + 8, &r.entriesHere) || !file.u16le(at + 10, &r.entries) ||
            !file.u32le(at + 12, &r.directorySize) || !file.u32le(at + 16, &r.directoryOffset) ||
            !file.u16le(at + 20, &r.commentLength))
            continue;
        *out = r;
        return true;
    }
    return false;
}

RecordStatus ReadCentralEntry(ByteView file, size_t offset, CentralEntry *out) {
    uint32_t signature = 0;
    if (!file.u32le(offset, &signature)) return RecordStatus::kTruncated;
    if (signature != kCentralSignature) return RecordStatus::kBadSignature;
    CentralEntry e;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0;
    if (!file.u16le(offset + 4, &e.versionMadeBy) || !file.u16le(offset + 6, &e.versionNeeded) ||
        !file.u16le(offset + 8, &e.flags) || !file.u16le(offset + 10, &e.method) ||
        !file.u16le(offset + 12, &e.time) || !file.u16le(offset + 14, &e.date) ||
        !file.u32le(offset + 16, &e.crc) || !file.u32le(offset + 20, &e.compressedSize) ||
        !file.u32le(offset + 24, &e.size) || !file.u16le(offset + 28, &nameLength) ||
        !file.u16le(offset + 30, &extraLength) || !file.u16le(offset + 32, &commentLength) ||
        !file.u32le(offset + 38, &e.externalAttributes) || !file.u32le(offset + 42, &e.localOffset))
        return RecordStatus::kTruncated;
    e.recordSize = size_t{46} + nameLength + extraLength + commentLength;
    ByteView name;
    if (!file.Has(offset, e.recordSize) || !file.Sub(offset + 46, nameLength, &name))
        return RecordStatus::kTruncated;
    e.name.assign(reinterpret_cast<const char *>(name.data()), name.size());
    *out = std::move(e);
    return RecordStatus::kOk;
}

RecordStatus ReadLocalHeader(ByteView file, size_t offset, LocalHeader *out) {
    uint32_t signature = 0;
    if (!file.u32le(offset, &signature)) return RecordStatus::kTruncated;
    if (signature != kLocalSignature) return RecordStatus::kBadSignature;
    LocalHeader h;
    uint16_t nameLength = 0, extraLength = 0;
    if (!file.u16le(offset + 6, &h.flags) || !file.u16le(offset + 8, &h.method) ||
        !file.u32le(offset + 14, &h.crc) || !file.u32le(offset + 18, &h.compressedSize) ||
        !file.u32le(offset + 22, &h.size) || !file.u16le(offset + 26, &nameLength) ||
        !file.u16le(offset + 28, &extraLength))
        return RecordStatus::kTruncated;
    h.dataOffset = offset + 30 + nameLength + extraLength;
    *out = h;
    return RecordStatus::kOk;
}

}  // namespace ry::zip
