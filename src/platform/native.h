// The native value inside a Handle, for the platform layer's implementation
// files only (posix.cpp, descriptor_posix.cpp, extract_posix.cpp); nothing
// outside src/platform/ includes this header.
#pragma once

#include "platform/descriptor.h"

namespace ry::os {

#ifdef _WIN32
// On Windows the native value is a HANDLE (INVALID_HANDLE_VALUE when none).
struct NativeAccess {
    static void *Of(const Handle &handle) { return reinterpret_cast<void *>(handle.native_); }
    static Handle Adopt(void *native) {
        Handle handle;
        handle.native_ = reinterpret_cast<intptr_t>(native);
        handle.owned_ = handle.native_ != Handle::kNone && native != nullptr;
        if (!native) handle.native_ = Handle::kNone;
        return handle;
    }
    static Handle Borrow(const Handle &owner) {
        Handle handle;
        handle.native_ = owner.native_;
        handle.owned_ = false;
        return handle;
    }
    static void *Release(Handle &handle) {
        void *native = Of(handle);
        handle.native_ = Handle::kNone;
        handle.owned_ = false;
        return native;
    }
};
#else
struct NativeAccess {
    // The host descriptor of the handle, or -1.
    static int Of(const Handle &handle) { return static_cast<int>(handle.native_); }
    // Takes over an open descriptor (closed by the handle).
    static Handle Adopt(int descriptor) {
        Handle handle;
        handle.native_ = descriptor;
        handle.owned_ = descriptor >= 0;
        return handle;
    }
    // A handle on the same descriptor that never closes it.
    static Handle Borrow(const Handle &owner) {
        Handle handle;
        handle.native_ = owner.native_;
        handle.owned_ = false;
        return handle;
    }
    // Gives up the descriptor without closing it (it now belongs to the
    // caller, a stream for one).
    static int Release(Handle &handle) {
        const int descriptor = Of(handle);
        handle.native_ = Handle::kNone;
        handle.owned_ = false;
        return descriptor;
    }
};
#endif

}  // namespace ry::os
