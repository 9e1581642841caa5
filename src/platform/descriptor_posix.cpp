// Handles on POSIX hosts: file descriptors.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/native.h"
#include "platform/platform.h"

namespace ry::os {

bool Handle::OpenForReading(const std::string &path) {
    Close();
    error_ = RY_OK;
    auto fail = [this] {
        error_ = RY_E_OPEN;
        return false;
    };
    if (path.empty()) return fail();
    const std::string host = ResolvePath(path);
    // Opened without blocking, so that a FIFO without a writer cannot hold
    // the call; only a regular file is kept (a device such as /dev/zero has
    // no end, and a directory is no file, as on Windows).
    int fd;
    do {
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail();
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail();
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    native_ = fd;
    owned_ = true;
    return true;
}

Handle Handle::Borrow(uint32_t native) {
    Handle handle;
    handle.native_ = native > static_cast<uint32_t>(INT_MAX) ? kNone : static_cast<intptr_t>(native);
    handle.owned_ = false;
    return handle;
}

size_t Handle::Read(void *buffer, size_t count) {
    auto *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = -1;
        if (native_ >= 0) {
            do {
                n = read(static_cast<int>(native_), out + done, count - done);
            } while (n < 0 && errno == EINTR);
        }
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

int64_t Handle::Seek(int64_t offset, int origin) {
    off_t position = native_ >= 0 ? lseek(static_cast<int>(native_), static_cast<off_t>(offset), origin) : -1;
    if (position < 0) {
        error_ = RY_E_SEEK;
        return -1;
    }
    return static_cast<int64_t>(position);
}

bool Handle::ReleaseNative(intptr_t native) {
    // A close interrupted by a signal has still released the descriptor on
    // Linux, so it is not retried.
    return close(static_cast<int>(native)) == 0 || errno == EINTR;
}

}  // namespace ry::os
