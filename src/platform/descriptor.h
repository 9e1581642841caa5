// Handles of the host: small owning objects in place of raw descriptors.
//
// A Handle is the library's counterpart of the Windows _lopen/_lread/
// _llseek/_lclose handles: a file read at the level of the host's
// descriptors, with the first failure of each file kept as a result code.
// It owns what it opened and closes it in its destructor; a borrowed handle
// (the descriptor a caller hands to RyFilChecksum) is read and positioned
// but never closed.  The platform's directory handles and extraction outputs
// (extract.h) hold Handles too; only the platform's implementation files see
// the native value inside (platform/native.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RyApi.h"

namespace ry::os {

class Handle {
public:
    Handle() = default;
    ~Handle();  // closes an owned handle
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept;
    Handle &operator=(Handle &&other) noexcept;

    // Opens the resolved path for reading in binary, leaving other openers
    // free to read and write it.  Only a regular file opens (not a
    // directory, a device, a FIFO or a socket); false with RY_E_OPEN.
    bool OpenForReading(const std::string &path);
    // The open descriptor (a file handle on Windows) a caller passed in:
    // used as it is, never closed.  A value that cannot be one gives a
    // handle whose reads and seeks fail.
    static Handle Borrow(uint32_t native);

    bool IsOpen() const { return native_ != kNone; }
    bool owned() const { return owned_; }

    // Reads up to `count` bytes (retrying interrupted and short reads); the
    // number read.  Fewer than asked sets RY_E_TRUNCATED (the bytes read stay
    // in the buffer), a failure RY_E_READ.
    size_t Read(void *buffer, size_t count);
    // Positions the file (SEEK_SET, SEEK_CUR, SEEK_END); the new position,
    // or -1 with RY_E_SEEK (also for pipes and sockets).
    int64_t Seek(int64_t offset, int origin);
    // Closes an owned handle (false with RY_E_CLOSE); lets go of a borrowed
    // one.  The handle is empty afterwards.
    bool Close();

    // RY_OK or the code of the last failure: RY_E_OPEN, RY_E_CLOSE,
    // RY_E_READ, RY_E_SEEK or RY_E_TRUNCATED.
    RyResult error() const { return error_; }
    void ClearError() { error_ = RY_OK; }

private:
    friend struct NativeAccess;
    // The host's part: opens a regular file for reading (false when the
    // path cannot be opened or names no regular file); reads up to `count`
    // bytes (the number read, 0 at the end, -1 on failure); closes an owned
    // native value (false when the close failed).
    static bool OpenNative(const std::string &path, intptr_t *native);
    static int64_t ReadNative(intptr_t native, void *buffer, size_t count);
    static bool ReleaseNative(intptr_t native);
    static constexpr intptr_t kNone = -1;
    intptr_t native_ = kNone;
    bool owned_ = false;
    RyResult error_ = RY_OK;
};

}  // namespace ry::os
