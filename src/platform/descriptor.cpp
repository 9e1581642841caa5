// The parts of Handle that are the same on every host: ownership passed on
// a move and the close.  Opening, reading, positioning and releasing the
// native value are the host's (descriptor_posix.cpp, descriptor_win32.cpp).
#include "platform/descriptor.h"

namespace ry::os {

Handle::~Handle() {
    if (owned_ && native_ != kNone) ReleaseNative(native_);
}

Handle::Handle(Handle &&other) noexcept : native_(other.native_), owned_(other.owned_), error_(other.error_) {
    other.native_ = kNone;
    other.owned_ = false;
}

Handle &Handle::operator=(Handle &&other) noexcept {
    if (this != &other) {
        if (owned_ && native_ != kNone) ReleaseNative(native_);
        native_ = other.native_;
        owned_ = other.owned_;
        error_ = other.error_;
        other.native_ = kNone;
        other.owned_ = false;
    }
    return *this;
}

bool Handle::Close() {
    if (native_ == kNone) return true;
    const bool ok = !owned_ || ReleaseNative(native_);
    native_ = kNone;
    owned_ = false;
    if (!ok) error_ = RY_E_CLOSE;
    return ok;
}

}  // namespace ry::os
