// The exported font functions: argument adaptation only; the work is done by
// the internals in namespace ry.
#include "RyApi.h"
#include "files/boundary.h"

extern "C" {

// Not built yet.
RYAPI RyResult RyFonDownload(const char *, const char *, RyJobOptions *, int32_t) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}

// Not built yet.
RYAPI RyResult RyFonConvert(const char *, const char *, RyFontInfo *, int32_t, int32_t) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}

}  // extern "C"
