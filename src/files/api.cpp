// The exported file utilities and path texts.  Each adapts its arguments
// and runs the utility through the boundary guard; when memory runs out (or
// any other failure escapes) it gives the failure value of its own table:
//   RyFilExists, RyFilQuerySize                  0
//   RyFilCopy, RyFilBackup, RyFilModify,
//   RyFilMakePath                                RY_E_MEMORY (RY_E_OTHER)
//   RyStrCpyFile, RyStrCpyPath                   NULL
// RyFilChecksum is exported with the configuration files (config/api.cpp).
#include "RyApi.h"
#include "files/boundary.h"
#include "files/fileutil.h"
#include "files/paths.h"

extern "C" {

RYAPI int32_t RyFilExists(const char *path) {
    return ry::GuardedOr<int32_t>(0, [&] { return ry::FileExists(path) ? 1 : 0; });
}

RYAPI uint32_t RyFilQuerySize(const char *path) {
    return ry::GuardedOr<uint32_t>(0, [&] { return ry::QueryFileSize(path); });
}

RYAPI RyResult RyFilCopy(const char *source, const char *target) {
    return ry::GuardedResult([&] { return ry::CopyFileOver(source, target); });
}

RYAPI RyResult RyFilBackup(const char *source, char *backupName) {
    return ry::GuardedResult([&] { return ry::BackupFile(source, backupName); });
}

RYAPI RyResult RyFilModify(const char *path, int32_t value, RyLineCallback callback) {
    return ry::GuardedResult([&] { return ry::ModifyFile(path, value, callback); });
}

RYAPI RyResult RyFilMakePath(const char *path, char *createdNames) {
    return ry::GuardedResult([&] { return ry::MakePath(path, createdNames); });
}

RYAPI char *RyStrCpyFile(char *target, const char *path) {
    return ry::GuardedOr<char *>(nullptr, [&] { return ry::CopyFileNamePart(target, path); });
}

RYAPI char *RyStrCpyPath(char *target, const char *path) {
    return ry::GuardedOr<char *>(nullptr, [&] { return ry::CopyDirectoryPart(target, path); });
}

}  // extern "C"
