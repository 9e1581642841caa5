// The exported data functions (senders, keyed files, data file lists):
// argument adaptation only; the work is done by the internals in namespace
// ry.  Failure values when memory runs out (or any other exception stops a
// body):
//   RyDatSendFile, RyDatSendString   RY_E_MEMORY (RY_E_OTHER)
//   RyDatOpenFile, RyDatCloseFile, RyDatGetFirstKey, RyDatGetNextKey,
//   RyDatQueryCount, RyDatQueryCounts
//                                    keyed::kNoMemory (-2), for either
//   RyDatQueryFiles                  NULL with a count of 0 (no list kept)
//   RyDatQueryFilesFree              nothing (it has no result)
#include "RyApi.h"
#include "data/datafiles.h"
#include "data/keyed.h"
#include "data/send.h"
#include "files/boundary.h"

extern "C" {

// --- Senders -----------------------------------------------------------------

RYAPI RyResult RyDatSendFile(const char *path, const char *destination, RyJobOptions *options, int32_t append) {
    return ry::GuardedResult([&] { return ry::SendDataFile(path, destination, options, append != 0); });
}

RYAPI RyResult RyDatSendString(const char *text, const char *destination, RyJobOptions *options, int32_t append) {
    return ry::GuardedResult([&] { return ry::SendDataString(text, destination, options, append != 0); });
}

// --- Keyed data files ----------------------------------------------------------

RYAPI int16_t RYAPI_CALL RyDatOpenFile(const char *path, int32_t, int32_t mode) {
    return ry::GuardedOr(ry::keyed::kNoMemory, [&] { return ry::OpenKeyedFile(path, mode); });
}

RYAPI int16_t RYAPI_CALL RyDatCloseFile(int16_t handle) {
    return ry::GuardedOr(ry::keyed::kNoMemory, [&] { return ry::CloseKeyedFile(handle); });
}

RYAPI int16_t RYAPI_CALL RyDatGetFirstKey(int16_t handle, RyDatRecord *record) {
    return ry::GuardedOr(ry::keyed::kNoMemory, [&] { return ry::FirstKeyedRecord(handle, record); });
}

RYAPI int16_t RYAPI_CALL RyDatGetNextKey(int16_t handle, RyDatRecord *record) {
    return ry::GuardedOr(ry::keyed::kNoMemory, [&] { return ry::NextKeyedRecord(handle, record); });
}

RYAPI int16_t RYAPI_CALL RyDatQueryCount(const char *path, RyDatRecord *record, int32_t mode) {
    return ry::GuardedOr(ry::keyed::kNoMemory, [&] { return ry::CountKeyedRecords(path, record, mode); });
}

RYAPI int16_t RYAPI_CALL RyDatQueryCounts(const char *path, uint16_t counters[12], int32_t mode) {
    return ry::GuardedOr(ry::keyed::kNoMemory, [&] { return ry::CountKeyLetters(path, counters, mode); });
}

// --- Data file lists -------------------------------------------------------------

RYAPI RyDataFileEntry *RYAPI_CALL RyDatQueryFiles(const char *directory, int32_t kind, uint16_t *count) {
    if (!directory) return nullptr;
    if (count) *count = 0;
    return ry::GuardedOr<RyDataFileEntry *>(nullptr, [&] { return ry::ListDataFiles(directory, kind, count); });
}

RYAPI void RYAPI_CALL RyDatQueryFilesFree(RyDataFileEntry *list) {
    ry::GuardedVoid([&] { ry::FreeDataFiles(list); });
}

}  // extern "C"
