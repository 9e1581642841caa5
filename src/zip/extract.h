// The operations behind RyZipExplode and RyZipImplode (zip/api.cpp).
#pragma once

#include "RyApi.h"

namespace ry::zip {

// Extracts the members of the archive (the path as given, else with ".zip"
// appended) that match the pattern (all when absent or empty) into the
// current directory.  RY_OK (also with only warnings), RY_E_ARGUMENT,
// RY_E_NOT_FOUND, RY_E_OPEN, RY_E_TRUNCATED, RY_E_MEMORY, RY_E_DISK_FULL,
// RY_E_UNSUPPORTED_FILE, RY_E_IN_USE (a member that cannot be written), or
// RY_E_OTHER for a call made while an extraction runs.
RyResult Explode(const char *archive, const char *pattern, RyZipProgress progress);

// Checks the arguments of an archive to create: RY_E_ARGUMENT, else
// RY_E_NOT_SUPPORTED (creating archives is not provided).
RyResult Implode(const char *archive, const char *names);

}  // namespace ry::zip
