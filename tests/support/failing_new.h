// Allocation failures for tests of the exported functions: while a
// FailAllocations object lives, the first `n` allocations succeed and every
// later one fails (operator new throws std::bad_alloc, the nothrow forms
// give null).
//
// Replacing operator new affects a whole test program, so the program that
// wants it says so once, in one of its sources:
//     RYTEST_FAILING_OPERATOR_NEW(std::malloc)
// The argument is the allocator the replacement uses: std::malloc, or
// __real_malloc in a program linked with -Wl,--wrap=malloc whose
// __wrap_malloc fails through rytest::TakeAllocation too.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace rytest {

// Allocations still allowed; -1: every allocation succeeds.
inline long g_allocationsLeft = -1;
// Allocations asked for while failures were armed.
inline long g_allocationsAsked = 0;

// False when this allocation is to fail.
inline bool TakeAllocation() {
    if (g_allocationsLeft < 0) return true;
    ++g_allocationsAsked;
    if (g_allocationsLeft == 0) return false;
    --g_allocationsLeft;
    return true;
}

class FailAllocations {
public:
    explicit FailAllocations(long succeeding) {
        g_allocationsAsked = 0;
        g_allocationsLeft = succeeding;
    }
    ~FailAllocations() { g_allocationsLeft = -1; }
    FailAllocations(const FailAllocations &) = delete;
    FailAllocations &operator=(const FailAllocations &) = delete;
};

}  // namespace rytest

#define RYTEST_FAILING_OPERATOR_NEW(allocate)                                              \
    namespace {                                                                            \
    void *RyTestAllocate(std::size_t size) {                                               \
        if (!rytest::TakeAllocation()) throw std::bad_alloc();                             \
        void *p = allocate(size ? size : 1);                                               \
        if (!p) throw std::bad_alloc();                                                    \
        return p;                                                                          \
    }                                                                                      \
    void *RyTestAllocateOrNull(std::size_t size) noexcept {                                \
        try {                                                                              \
            return RyTestAllocate(size);                                                   \
        } catch (const std::bad_alloc &) {                                                 \
            return nullptr;                                                                \
        }                                                                                  \
    }                                                                                      \
    }                                                                                      \
    void *operator new(std::size_t size) { return RyTestAllocate(size); }                  \
    void *operator new[](std::size_t size) { return RyTestAllocate(size); }                \
    void *operator new(std::size_t size, const std::nothrow_t &) noexcept {                \
        return RyTestAllocateOrNull(size);                                                 \
    }                                                                                      \
    void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {              \
        return RyTestAllocateOrNull(size);                                                 \
    }                                                                                      \
    void operator delete(void *p) noexcept { std::free(p); }                               \
    void operator delete[](void *p) noexcept { std::free(p); }                             \
    void operator delete(void *p, std::size_t) noexcept { std::free(p); }                  \
    void operator delete[](void *p, std::size_t) noexcept { std::free(p); }                \
    void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }       \
    void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
