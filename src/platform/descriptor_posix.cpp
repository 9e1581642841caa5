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

bool Handle::OpenNative(const std::string &path, intptr_t *native) {
    const std::string host = ResolvePath(path);
    // Opened without blocking, so that a FIFO without a writer cannot hold
    // the call; only a regular file is kept (a device such as /dev/zero has
    // no end, and a directory is no file, as on Windows).
    int fd;
    do {
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *native = fd;
    return true;
}

Handle Handle::Borrow(uint32_t native) {
    Handle handle;
    handle.native_ = native > static_cast<uint32_t>(INT_MAX) ? kNone : static_cast<intptr_t>(native);
    handle.owned_ = false;
    return handle;
}

int64_t Handle::ReadNative(intptr_t native, void *buffer, size_t count) {
    if (native < 0) return -1;
    ssize_t n;
    do {
        n = read(static_cast<int>(native), buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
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
