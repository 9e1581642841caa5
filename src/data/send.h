// Sending caller data to a printer (RyDatSendFile, RyDatSendString).
#pragma once

#include "RyApi.h"

namespace ry {

// The file's bytes, `copies` times unless framed (PJL or the language
// switch frame it once).  RY_OK; RY_E_ARGUMENT (a missing argument, a path
// or destination longer than kMaxPath, a language out of range, the input
// as its own destination); RY_E_NOT_FOUND; RY_E_OPEN; RY_E_SEEK; RY_E_READ;
// else the channel's results (RY_E_SYSTEM, RY_E_WRITE, RY_E_PRINTER,
// RY_E_CLOSE).
RyResult SendDataFile(const char *path, const char *destination, RyJobOptions *options, bool append);

// "%path" as SendDataFile, "$escaped text" decoded, or hexadecimal pairs.
// RY_E_ARGUMENT also for an odd count of digits or a non-hexadecimal pair.
RyResult SendDataString(const char *text, const char *destination, RyJobOptions *options, bool append);

}  // namespace ry
