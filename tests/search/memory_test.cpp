// No memory: every allocation from the n-th on fails, for each n, during a
// search.  The search ends with the list found so far (each entry whole, the
// count matching it), never ends the process and leaks nothing (the
// sanitizer build checks the leaks).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/listing.h"
#include "search_fixtures.h"

namespace {

long g_allocationsLeft = -1;  // -1: allocations never fail

void *Allocate(std::size_t size) {
    if (g_allocationsLeft == 0) throw std::bad_alloc();
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    void *p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

using searchtest::Found;
using searchtest::List;

int32_t IgnoreProgress(RyFontInfo *, uint32_t) { return 0; }

// True when every element of `part` appears in `whole`, in the same order.
bool IsSubsequence(const std::vector<std::string> &part, const std::vector<std::string> &whole) {
    size_t at = 0;
    for (const std::string &p : part) {
        while (at < whole.size() && whole[at] != p) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

template <typename Search>
void FailEveryAllocation(const char *what, Search search) {
    SCOPED_TRACE(what);
    std::vector<std::string> full;
    {
        uint16_t count = 0;
        List list(search(&count));
        full = list.Paths();
        ASSERT_EQ(count, full.size());
        ASSERT_FALSE(full.empty());
    }
    bool whole = false;
    for (long n = 0; n < 20000 && !whole; ++n) {
        uint16_t count = 0;
        g_allocationsLeft = n;
        RyFindEntry *head = search(&count);
        g_allocationsLeft = -1;
        List list(head);
        std::vector<Found> entries = list.Entries();
        ASSERT_EQ(count, entries.size()) << n;
        std::vector<std::string> paths = list.Paths();
        ASSERT_TRUE(IsSubsequence(paths, full)) << n;
        for (const Found &f : entries) ASSERT_EQ(f.hasInfo, f.type != RY_FIND_DEMO) << n;
        // However the search ended, no listing is left lending its names.
        std::string resolved;
        ASSERT_FALSE(ry::os::ResolveFromListing(full[0], &resolved)) << n;
        whole = paths == full;
    }
    EXPECT_TRUE(whole);
}

TEST(SearchMemory, AllocationFailuresEndTheSearchWithTheListSoFar) {
    searchtest::FontTree tree;
    // Without the duplicate: a file skipped for want of memory would let its
    // twin into the list.
    ASSERT_EQ(std::remove(tree.Path("b_dup.sfp").c_str()), 0);
    const std::string root = tree.root;
    FailEveryAllocation("RyFonFind2", [&](uint16_t *count) {
        return RyFonFind2(root.c_str(), count, 26, 5, 0, 1, IgnoreProgress);
    });
    FailEveryAllocation("RyFonFind", [&](uint16_t *count) { return RyFonFind(root.c_str(), count, 10, 5, 0, 1); });
    FailEveryAllocation("RyDemFind", [&](uint16_t *count) { return RyDemFind(root.c_str(), count, 0, 1); });
}

}  // namespace
