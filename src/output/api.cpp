// The exported output functions (general services, the network kind):
// argument adaptation only; the work is done by the internals in namespace
// ry.  Failure values when an exception stops a body:
//   RyGenResource, RyGenSetServerPassword, RyGenSetCopyright
//                                RY_E_MEMORY (no memory), RY_E_OTHER
//   RyGenQueryApiInfo            1 (its only value)
//   RyGenQueryAdapters, RyGenQueryQueues
//                                1 (as for a missing buffer)
//   RyNetGetType                 0 (no connection kind)
//   RyGenResultText              NULL (its texts are static: it never fails)
//   RyMemFree                    nothing (it has no result)
#include <cstdlib>

#include "RyApi.h"
#include "files/boundary.h"
#include "output/channel.h"
#include "output/general.h"
#include "output/result_text.h"

namespace {
// RyGenQueryApiInfo and the listings return a flag word: 1 for a filled
// description or a refused buffer, 0 for a listing made.
constexpr int32_t kFlagSet = 1;
constexpr int32_t kFlagClear = 0;
}  // namespace

extern "C" {

RYAPI int32_t RyGenQueryApiInfo(RyApiInfo *info) {
    return ry::GuardedOr<int32_t>(kFlagSet, [&] {
        if (info) ry::FillApiInfo(*info);
        return kFlagSet;
    });
}

RYAPI RyResult RyGenResource(int32_t operation, const char *destination, RyJobOptions *options, int32_t device) {
    return ry::GuardedResult([&] {
        if (!destination || !options) return RY_E_ARGUMENT;
        return ry::SendResourceCommand(operation, destination, *options, device);
    });
}

RYAPI int32_t RyGenQueryAdapters(void *, void *, void *buffer, uint16_t size) {
    return ry::GuardedOr<int32_t>(kFlagSet, [&] {
        return ry::CheckListingBuffer(buffer, size) == RY_OK ? kFlagClear : kFlagSet;
    });
}

RYAPI int32_t RyGenQueryQueues(void *, void *, void *buffer, uint16_t size) {
    return ry::GuardedOr<int32_t>(kFlagSet, [&] {
        return ry::CheckListingBuffer(buffer, size) == RY_OK ? kFlagClear : kFlagSet;
    });
}

// Blocks handed to callers are allocated with malloc.
RYAPI void RyMemFree(void *block) { std::free(block); }

RYAPI uint32_t RyNetGetType(uint16_t port) {
    return ry::GuardedOr<uint32_t>(0, [&] { return ry::NetworkConnectionKind(port); });
}

RYAPI RyResult RyGenSetServerPassword(const char *password) {
    return ry::GuardedResult([&] { return password ? ry::SetServerPassword(password) : RY_E_ARGUMENT; });
}

RYAPI RyResult RyGenSetCopyright(const char *notice) {
    return ry::GuardedResult([&] { return notice ? ry::SetCopyrightNotice(notice) : RY_E_ARGUMENT; });
}

RYAPI const char *RyGenResultText(RyResult code) {
    return ry::GuardedOr<const char *>(nullptr, [&] { return ry::ResultText(code); });
}

}  // extern "C"
