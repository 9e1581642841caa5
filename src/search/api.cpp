// The exported search functions: argument adaptation only.
#include "RyApi.h"
#include "files/boundary.h"

namespace {
// Not built yet: every search gives no list and a count of 0.
RyFindEntry *NoResults(uint16_t *count) {
    if (count) *count = 0;
    return nullptr;
}
}  // namespace

extern "C" {
RYAPI RyFindEntry *RyFonFind(const char *, uint16_t *count, int32_t, int32_t, int32_t, int32_t) {
    return NoResults(count);
}
RYAPI RyFindEntry *RyFonFind2(const char *, uint16_t *count, int32_t, int32_t, int32_t, int32_t,
                              RyFindProgress) {
    return NoResults(count);
}
RYAPI RyFindEntry *RyMacFind(const char *, uint16_t *count, int32_t, int32_t, int32_t) {
    return NoResults(count);
}
RYAPI RyFindEntry *RyDemFind(const char *, uint16_t *count, int32_t, int32_t) { return NoResults(count); }
RYAPI void RyFonFindFree(RyFindEntry *) {}
}  // extern "C"
