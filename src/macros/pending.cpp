// Not built yet.
#include "macros/macros.h"

namespace ry {
RyResult CreateMacro(const char *, const char *, RyJobOptions *, RyMacroInfo *) { return RY_E_NOT_SUPPORTED; }
RyResult DownloadMacro(const char *, const char *, RyJobOptions *, RyMacroInfo *, int32_t, uint32_t) {
    return RY_E_NOT_SUPPORTED;
}
RyResult ActivateMacro(const char *, RyJobOptions *, uint32_t) { return RY_E_NOT_SUPPORTED; }
RyResult DeleteMacro(const char *, RyJobOptions *) { return RY_E_NOT_SUPPORTED; }
}  // namespace ry
