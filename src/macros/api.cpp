// The exported macro and overlay functions: argument adaptation only.
#include "RyApi.h"
#include "files/boundary.h"

extern "C" {

// Not built yet: each gives RY_E_NOT_SUPPORTED.
RYAPI RyResult RyMacValidate(const char *, RyJobOptions *, RyMacroInfo *) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}
RYAPI RyResult RyMacCreate(const char *, const char *, RyJobOptions *, RyMacroInfo *) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}
RYAPI RyResult RyMacDownload(const char *, const char *, RyJobOptions *, RyMacroInfo *, int32_t, uint32_t) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}
RYAPI RyResult RyMacActivate(const char *, RyJobOptions *, uint32_t) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}
RYAPI RyResult RyMacDelete(const char *, RyJobOptions *) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}

}  // extern "C"
