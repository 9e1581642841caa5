// The parts of Handle that are the same on every host: ownership passed on
// a move, the results kept of opening, reading and closing.  The calls on
// the native value and positioning are the host's (descriptor_posix.cpp,
// descriptor_win32.cpp).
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

bool Handle::OpenForReading(const std::string &path) {
    Close();
    error_ = RY_OK;
    intptr_t native = kNone;
    if (path.empty() || !OpenNative(path, &native)) {
        error_ = RY_E_OPEN;
        return false;
    }
    native_ = native;
    owned_ = true;
    return true;
}

size_t Handle::Read(void *buffer, size_t count) {
    auto *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        const int64_t n = ReadNative(native_, out + done, count - done);
        if (n < 0) {
            error_ = RY_E_READ;
            return done;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done < count) error_ = RY_E_TRUNCATED;
    return done;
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
