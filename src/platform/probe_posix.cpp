#include "platform/probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native.h"

namespace ry::os {

namespace {
int OpenNonBlocking(const std::string &hostPath) {
    int fd;
    do {
        fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

Probe ProbeForReading(const std::string &path, Handle *handle, FileStatus *status, std::string *hostPath) {
    *handle = Handle();
    if (path.empty()) return Probe::Failed;
    // The spelling given is opened first: when it names something, it is
    // what the resolution would find (an exact match wins), and the open
    // spares the resolution's lstat.  Only when it fails is the path
    // resolved: opened again when a case variant stands for a missing name,
    // and handed back for the caller's questions in any case.
    std::string host = HostPath(path);
    int fd = OpenNonBlocking(host);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        std::string resolved = ResolvePath(path);
        if (missing && resolved != host) fd = OpenNonBlocking(resolved);
        host = std::move(resolved);
    }
    if (fd < 0) {
        *hostPath = std::move(host);
        return Probe::Failed;
    }
    Handle opened = NativeAccess::Adopt(fd);
    struct stat st;
    *hostPath = host;
    if (fstat(fd, &st) != 0) return Probe::Failed;
    if (!S_ISREG(st.st_mode)) return Probe::NotRegular;
    // A regular file never blocks a read, so O_NONBLOCK may stay set.
    status->isDirectory = false;
    status->isRegular = true;
    status->isLink = false;
    status->size = static_cast<uint64_t>(st.st_size);
    status->mode = st.st_mode & 07777;
    status->mtime = st.st_mtime;
    *handle = std::move(opened);
    return Probe::Regular;
}

}  // namespace ry::os
