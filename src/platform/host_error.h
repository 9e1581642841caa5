// The calling thread's last host error (LastError()), kept for the whole
// platform layer in rewrite.cpp; the mapping of errno values is the host
// file's (posix.cpp, win32.cpp).  Internal to the platform layer.
#pragma once

#include <cstdint>

namespace ry::os {

// Keeps `error` (a Windows error number, 0 for none) as the last error;
// returns it.
uint32_t KeepError(uint32_t error);
// Keeps the Windows error number for a C library errno value; returns it.
uint32_t KeepErrno(int error);

}  // namespace ry::os
