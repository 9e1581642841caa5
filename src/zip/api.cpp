// The exported ZIP functions.  Each adapts its arguments and runs the
// extractor through the boundary guard: RY_E_MEMORY when memory runs out,
// RY_E_OTHER for any other failure that escapes.
#include "RyApi.h"
#include "files/boundary.h"
#include "zip/extract.h"

extern "C" {

RYAPI RyResult RyZipExplode(const char *archive, const char *pattern, RyZipProgress progress) {
    return ry::GuardedResult([&] { return ry::zip::Explode(archive, pattern, progress); });
}

RYAPI RyResult RyZipImplode(const char *archive, const char *names, RyZipProgress progress) {
    (void)progress;  // nothing is created, so nothing is reported
    return ry::GuardedResult([&] { return ry::zip::Implode(archive, names); });
}

}  // extern "C"
