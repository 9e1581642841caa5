// The archive structures: end-of-central-directory record, central
// directory entries and local headers, each read through a ByteView of the
// bytes that should hold it.  Every reader fails cleanly when its record
// does not fit.
#pragma once

#include <cstdint>
#include <string>

#include "files/byte_view.h"

namespace ry::zip {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;

struct EndRecord {
    size_t position = 0;       // where the record starts in the file
    uint16_t thisDisk = 0;
    uint16_t directoryDisk = 0;
    uint16_t entriesHere = 0;
    uint16_t entries = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    uint16_t commentLength = 0;
};

// Looks backwards from the end of the file for the end record, over the
// last 22 + 65535 bytes (the record plus the longest comment); the last
// signature whose fixed part fits in the file wins.
bool FindEndRecord(ByteView file, EndRecord *out);

struct CentralEntry {
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t externalAttributes = 0;
    uint32_t localOffset = 0;
    std::string name;          // as stored, until the extractor converts it
    size_t recordSize = 0;     // fixed part, name, extra field and comment
};

enum class RecordStatus { kOk, kBadSignature, kTruncated };

// The central directory entry at `offset`.
RecordStatus ReadCentralEntry(ByteView file, size_t offset, CentralEntry *out);

struct LocalHeader {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    size_t dataOffset = 0;     // first byte of the member's data
};

// The local header at `offset` (its fixed part; the name and extra field
// are passed over, so the caller checks that the data lies in the file).
RecordStatus ReadLocalHeader(ByteView file, size_t offset, LocalHeader *out);

}  // namespace ry::zip
