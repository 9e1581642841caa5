// DOS dates and times (ZIP members) as host times.  Internal to the
// platform layer.
#pragma once

#include <cstdint>
#include <ctime>

namespace ry::os {

// The DOS date and time read as local time; false when it names no time
// the host can represent.
bool DosTimeToHost(uint16_t dosDate, uint16_t dosTime, time_t *out);

#ifdef _WIN32
// The DOS date and time (local) as a Windows file time (UTC, 100 ns ticks
// since 1601), as DosDateTimeToFileTime and LocalFileTimeToFileTime give it.
bool DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime, uint64_t *ticks);
#endif

}  // namespace ry::os
