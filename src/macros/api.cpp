// The exported macro and overlay functions: argument adaptation only.
#include "RyApi.h"
#include "files/boundary.h"
#include "macros/macros.h"

extern "C" {

// Null checks are left to the function called, as in the wrappers below.
RYAPI RyResult RyMacValidate(const char *path, RyJobOptions *options, RyMacroInfo *info) {
    return ry::GuardedResult([&] { return ry::ValidateMacro(path, options, info); });
}
// The caller's info is handed on by pointer, so it can change: with kMacroOwnMask set, creation
// also sets kMacroFiltered in its flags.
RYAPI RyResult RyMacCreate(const char *source, const char *output, RyJobOptions *options, RyMacroInfo *info) {
    return ry::GuardedResult([&] { return ry::CreateMacro(source, output, options, info); });
}
// DownloadMacro refuses a mode outside its range and accepts just two values of macroState, RY_OK
// and RY_E_WRONG_KIND.
RYAPI RyResult RyMacDownload(const char *source, const char *destination, RyJobOptions *options,
                             RyMacroInfo *info, int32_t downloadMode, uint32_t macroState) {
    return ry::GuardedResult(
        [&] { return ry::DownloadMacro(source, destination, options, info, downloadMode, macroState); });
}
// Every nonzero enable means on.
RYAPI RyResult RyMacActivate(const char *destination, RyJobOptions *options, uint32_t enable) {
    return ry::GuardedResult([&] { return ry::ActivateMacro(destination, options, enable); });
}
RYAPI RyResult RyMacDelete(const char *destination, RyJobOptions *options) {
    return ry::GuardedResult([&] { return ry::DeleteMacro(destination, options); });
}

}  // extern "C"
