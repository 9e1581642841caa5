// Keyed data files: text files of printer command definitions, one record
// per line, read field by field into a fixed record.
//
// The reader is driven by a table of fields (type, size, position in the
// record).  Field types:
//   0     quoted text: "..." up to the next double quote
//   5, 7  quoted text in which "" stands for one double quote
//   1, 2, 8 decimal integer (size 2: int16, size 4: int32)
//   3, 4  decimal floating (size 8: double, size 4: float)
//   other the field stays zero-filled and no input is taken
// Texts keep at most size - 1 characters and a NUL; number fields are the run
// up to the next ",", ";", ":" or line feed (at most 24 characters kept),
// which must convert whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RyApi.h"
#include "platform/platform.h"

namespace ry {

// Results of the keyed-file family (signed 16-bit, negative on failure).
namespace keyed {
constexpr int16_t kOk = 0;
constexpr int16_t kArgument = -1;   // bad path or mode
constexpr int16_t kNoSlot = -2;     // every slot in use
constexpr int16_t kNoMemory = -2;   // no memory (any function of the family)
constexpr int16_t kFormat = -2;     // a damaged record; also a count that would overflow
constexpr int16_t kCloseFailed = -2;
constexpr int16_t kHandle = -3;     // handle not open, or no record buffer
constexpr int16_t kOpen = -5;       // the file cannot be opened
constexpr int16_t kNoRecord = -7;   // no (matching) record, or the last search failed
constexpr int16_t kEnd = -10;       // end of the file
}  // namespace keyed

struct KeyedField {
    const char *name;
    int type;
    uint16_t size;
    uint16_t position;
    const char *picture;  // documentation of the field's form; not read
};

struct KeyedKey {
    uint16_t position;
    uint16_t size;
};

// The one record layout of the library (mode 2): the RyDatRecord fields.
extern const KeyedField kCommandFields[9];
extern const KeyedKey kCommandKeys[2];

// Reads the next record of `file` into `record` (zero-filled first, then
// filled field by field).  Blank lines, lines of separators and comment lines
// ("#" as first significant character) before it are skipped; *start gets the
// position of the line the record starts on.
//   kOk     a record was read
//   kEnd    the file ended before a record began
//   kFormat a damaged record (bad field, missing field, text cut off by the
//           end of the file, trailing garbage, a read error); `record` holds
//           the fields read before the fault
// A field that would not lie inside `recordSize` bytes makes every read fail
// with kFormat.
int16_t ReadKeyedRecord(os::File &file, const KeyedField *fields, size_t fieldCount,
                        uint8_t *record, size_t recordSize, int64_t *start);

// The four library-wide slots (handles 0 to 3) of the exported family.
// Each gives a handle or kOk, or a negative code of the table above.

// RyDatOpenFile: kArgument (no path, a path longer than kMaxPath, a mode
// other than 2, nothing under the name), kNoSlot, kOpen (not a regular file
// that opens).
int16_t OpenKeyedFile(const char *path, int32_t mode);
// RyDatCloseFile: kOk, kCloseFailed (also for a negative handle), kHandle.
int16_t CloseKeyedFile(int16_t handle);
// RyDatGetFirstKey: the first record whose key starts with the record's
// key (every record for an empty key), from the start of the file.  kOk,
// kHandle, kNoRecord, kFormat.
int16_t FirstKeyedRecord(int16_t handle, RyDatRecord *record);
// RyDatGetNextKey: the record after the one returned last.  kOk, kHandle,
// kNoRecord (no search before, or it failed), kEnd, kFormat.
int16_t NextKeyedRecord(int16_t handle, RyDatRecord *record);
// RyDatQueryCount: the number of records whose key starts with the
// record's key, or kHandle, kOpen, kFormat, kCloseFailed.
int16_t CountKeyedRecords(const char *path, RyDatRecord *record, int32_t mode);
// RyDatQueryCounts: the records counted by the first letter of their key
// (A F G P S T, counters 0 to 5) and, for S, by the second (6 to 11).  kOk,
// kHandle, kOpen, kFormat, kCloseFailed.
int16_t CountKeyLetters(const char *path, uint16_t counters[12], int32_t mode);

}  // namespace ry
