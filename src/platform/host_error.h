// The calling thread's last host error as the host file (posix.cpp,
// win32.cpp) keeps it, for the parts of the platform layer that are the
// same on every host (rewrite.cpp).  Internal to the platform layer.
#pragma once

#include <cstdint>

namespace ry::os {

// Keeps `error` (a Windows error number, 0 for none) as the last error;
// returns it.
uint32_t KeepError(uint32_t error);
// Keeps the Windows error number for a C library errno value; returns it.
uint32_t KeepErrno(int error);

}  // namespace ry::os
