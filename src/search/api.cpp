// The exported search functions: argument adaptation only.
#include "RyApi.h"
#include "files/boundary.h"
#include "search/search.h"

namespace {
// Nothing is checked here: the searches return null for a null directory or count, leaving *count
// as it was. The pointer itself is passed on because *count is both the limit on entry (0 means
// 32767) and the number found on return.
ry::SearchRequest Request(const char *directory, uint16_t *count, int32_t recurse) {
    ry::SearchRequest request;
    request.directory = directory;
    request.count = count;
    request.recurse = recurse != 0;
    return request;
}
}  // namespace

extern "C" {

RYAPI RyFindEntry *RyFonFind(const char *directory, uint16_t *count, int32_t typeFilter, int32_t categoryFilter,
                             int32_t mode, int32_t recurse) {
    return ry::GuardedOr<RyFindEntry *>(nullptr, [&] {
        return ry::FindFonts(Request(directory, count, recurse), typeFilter, categoryFilter, mode, nullptr);
    });
}

// A non-null progress makes the search walk the tree twice, first to count the files its
// percentages are based on; null gives the same search as RyFonFind.
RYAPI RyFindEntry *RyFonFind2(const char *directory, uint16_t *count, int32_t typeFilter, int32_t categoryFilter,
                              int32_t mode, int32_t recurse, RyFindProgress progress) {
    return ry::GuardedOr<RyFindEntry *>(nullptr, [&] {
        return ry::FindFonts(Request(directory, count, recurse), typeFilter, categoryFilter, mode, progress);
    });
}

RYAPI RyFindEntry *RyMacFind(const char *directory, uint16_t *count, int32_t language, int32_t mode,
                             int32_t recurse) {
    return ry::GuardedOr<RyFindEntry *>(
        nullptr, [&] { return ry::FindMacros(Request(directory, count, recurse), language, mode); });
}

// The unnamed third argument is ignored, so its value cannot change the result.
RYAPI RyFindEntry *RyDemFind(const char *directory, uint16_t *count, int32_t, int32_t recurse) {
    return ry::GuardedOr<RyFindEntry *>(nullptr, [&] { return ry::FindDemos(Request(directory, count, recurse)); });
}

// Pass the head of the list: freeing runs forward from the given entry, releasing each info block
// with it. Null does nothing.
RYAPI void RyFonFindFree(RyFindEntry *list) {
    ry::GuardedVoid([&] { ry::FreeFindList(list); });
}

}  // extern "C"
