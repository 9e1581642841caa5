// QSF files and the variable lists of their companion INI files: the
// operations behind RyQsfOpen, RyQsfClose, RyQsfGetVariables and
// RyQsfIniGetSection (config/api.cpp).
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// Opens a QSF file of the kind and checks its header and checksum.  RY_OK
// with *handle set; RY_E_ARGUMENT, RY_E_OPEN (also a header cut short),
// RY_E_OTHER_KIND, RY_E_WRONG_KIND, RY_E_CHECKSUM, RY_E_READ, RY_E_SEEK or
// RY_E_MEMORY with *handle null.
RyResult QsfOpen(const char *path, uint8_t kind, RyQsfHandle **handle);
// Closes an open handle; others are ignored.
void QsfClose(RyQsfHandle *qsf);
// The raw bytes of table 1 or 2 in a block the caller frees with RyMemFree,
// and its record count (no block for a table without records).  RY_OK,
// RY_E_ARGUMENT, RY_E_UNSUPPORTED_FILE (a table outside the file),
// RY_E_SEEK, RY_E_READ, RY_E_MEMORY.
RyResult QsfVariables(RyQsfHandle *qsf, int32_t table, uint8_t **block, uint16_t *count);
// The variable numbers of list 1 ("%03dREQUIRED") or 2 ("%03dOPTIONAL") of
// an entry, high byte first, in a block the caller frees with RyMemFree.
// RY_OK, RY_E_ARGUMENT, RY_E_SECTION_NOT_FOUND, RY_E_KEY_NOT_FOUND,
// RY_E_UNSUPPORTED_FILE (counts or lists that disagree), RY_E_MEMORY; no
// block unless RY_OK.
RyResult QsfIniSection(RyIniHandle *ini, int32_t list, uint8_t entry, uint16_t **block,
                       uint16_t *count);

}  // namespace ry
