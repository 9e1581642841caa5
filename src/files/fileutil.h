// The file utilities behind RyFilQuerySize, RyFilCopy, RyFilBackup,
// RyFilModify, RyFilMakePath, RyStrCpyFile and RyStrCpyPath (files/api.cpp);
// the existence test is ry::FileExists of files/paths.h.
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// The size of the file, or of the first entry matching a wildcard pattern
// (a directory counts 0); 0 when nothing matches.  Sizes past 32 bits are
// held at 0xffffffff.
uint32_t QueryFileSize(const char *path);

// Copies the source over the target (only a regular file; the copy is never
// readable by more people than the source).  RY_OK, RY_E_ARGUMENT, or the copy's
// error table: RY_E_NOT_FOUND, RY_E_ACCESS, RY_E_BAD_DRIVE, RY_E_IN_USE,
// RY_E_DRIVE_LOCKED, RY_E_DISK_FULL, RY_E_UNSUPPORTED_FILE, RY_E_OTHER.
RyResult CopyFileOver(const char *source, const char *target);

// Copies the source to the first free name NAME.001 ... NAME.998 and writes
// that name into `backupName` (261 bytes); a name that another process
// claims meanwhile is left to it and the next one taken.  RY_E_UNSUPPORTED_FILE: no
// source; RY_E_LIMIT: every name taken; otherwise as CopyFileOver.
RyResult BackupFile(const char *source, char *backupName);

// Rewrites a regular text file line by line through the callback (anything
// else is RY_E_OPEN); the file is
// replaced only when the whole new text was written.  The callback gets each
// line as a Windows text-mode reader gives it (a CR LF line end arrives as a
// single LF) and each line is written back with the ending it was read with
// (every LF left in a CR LF line's buffer written as CR LF), so a callback
// that changes nothing leaves the file byte for byte as it was.  RY_OK, RY_E_ARGUMENT,
// RY_E_OPEN, RY_E_ACCESS, RY_E_READ, RY_E_WRITE, RY_E_CLOSE, or the copy's
// table for the replacement.
RyResult ModifyFile(const char *path, int32_t value, RyLineCallback callback);

// Creates every missing directory of the path and lists the created ones in
// `createdNames` (261 bytes, or absent).  RY_OK, RY_E_ARGUMENT, RY_E_SYSTEM.
RyResult MakePath(const char *path, char *createdNames);

// The file-name part (or the directory part, with its last separator) of a
// path in capital letters into a 261-byte target; the target, a
// library-owned empty text without a target, or null when it would not fit.
char *CopyFileNamePart(char *target, const char *path);
char *CopyDirectoryPart(char *target, const char *path);

}  // namespace ry
