// The exported-function boundary: every `extern "C"` function of the library
// runs its body through one of these, so no C++ exception ever reaches a C
// caller.  An allocation failure becomes the function's no-memory value, any
// other exception its failure value.
#pragma once

#include <new>
#include <utility>

#include "RyApi.h"

namespace ry {

// Runs `body` and returns its value; std::bad_alloc gives `noMemory`, any
// other exception `failure`.
template <typename T, typename Body>
T Guarded(T noMemory, T failure, Body &&body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc &) {
        return noMemory;
    } catch (...) {
        return failure;
    }
}

// For functions returning RyResult: RY_E_MEMORY (11) when memory runs out,
// RY_E_OTHER (36) for any other exception.
template <typename Body>
RyResult GuardedResult(Body &&body) noexcept {
    return Guarded<RyResult>(RY_E_MEMORY, RY_E_OTHER, std::forward<Body>(body));
}

// For functions whose one failure value serves both cases (NULL handles,
// lists and texts; 0 or a family's negative code for counts and flags).
template <typename T, typename Body>
T GuardedOr(T failure, Body &&body) noexcept {
    return Guarded<T>(failure, failure, std::forward<Body>(body));
}

// For functions without a result.
template <typename Body>
void GuardedVoid(Body &&body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace ry
