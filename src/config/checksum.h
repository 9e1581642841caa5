// The word checksum of a file (RyFilChecksum, and the QSF reader's check).
#pragma once

#include <cstdint>

#include "RyApi.h"
#include "platform/descriptor.h"

namespace ry {

// The word checksum of the whole file, read from its start: 0 minus the sum
// of its 16-bit little-endian words, numbered from 1, except word `skip`
// (0 skips none), modulo 65536.  An odd last byte is the low byte of a last
// word whose high byte is that of the word before it (0 in a one-byte file).
// 0 with file.error() set (RY_E_SEEK, RY_E_READ) when the file cannot be
// positioned at its start or read; the file is left at its end otherwise,
// with its error cleared.
uint16_t WordChecksum(uint16_t skip, os::Handle &file);

// RyFilChecksum: with a path the file is opened, checksummed and closed;
// without one, the caller's open descriptor `native` is read from its start
// and left open at its end.  RY_OK; RY_E_ARGUMENT (neither a path nor a
// descriptor); RY_E_OPEN (the path names no regular file that opens);
// RY_E_READ, RY_E_SEEK (the checksum is then 0); RY_E_CLOSE (the opened file
// did not close).
RyResult FileChecksum(const char *path, uint32_t native, uint16_t skip, uint16_t *checksum);

}  // namespace ry
