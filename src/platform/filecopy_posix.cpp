// CopyStream on POSIX hosts: copy_file_range where the kernel copies
// between the two files, sendfile where it does not (another file system),
// and pread/write through a small buffer where neither does (a target that
// appends: both calls refuse one).
#include "platform/filecopy_host.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ry::os {

namespace {

enum Method : int { kCopyRange, kSendFile, kReadWrite };

// The kernel cannot copy this pair this way (the bytes are untouched): the
// next method takes over.
bool Unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
           error == ETXTBSY || error == EPERM;
}

bool Regular(int descriptor) {
    struct stat st;
    return fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode);
}

// Bytes copied through the buffer; stops at the source's end or a failure.
size_t ReadWrite(HostCopy &copy, size_t length, CopyFailure *failure) {
    char buffer[64 * 1024];
    const int in = fileno(copy.in), out = fileno(copy.out);
    size_t done = 0;
    while (done < length) {
        const size_t want = length - done < sizeof buffer ? length - done : sizeof buffer;
        const ssize_t got = pread(in, buffer, want, static_cast<off_t>(copy.offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            *failure = CopyFailure::Read;
            return done;
        }
        if (got == 0) return done;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = write(out, buffer + put, static_cast<size_t>(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                copy.offset += put;
                *failure = CopyFailure::Write;
                return done + static_cast<size_t>(put);
            }
            put += n;
        }
        copy.offset += got;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

bool HostBegin(HostCopy &copy, CopyFailure *failure) {
    const int in = fileno(copy.in), out = fileno(copy.out);
    struct stat st;
    if (in < 0 || out < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !Regular(out)) return false;
    const off_t position = ftello(copy.in);
    // Nothing left by the size: an empty file, or one whose size tells
    // nothing (the kernel's own files show 0 and still have text to read).
    if (position < 0 || st.st_size <= position) return false;
    copy.offset = position;
    // The target's gathered bytes go first; its descriptor then stands
    // where its stream does.
    if (std::fflush(copy.out) != 0) {
        *failure = CopyFailure::Write;
        return true;
    }
    const int flags = fcntl(out, F_GETFL);
    if (flags < 0) return false;
    if (flags & O_APPEND) {
        copy.method = kReadWrite;
    } else {
        const off_t at = ftello(copy.out);
        if (at < 0 || lseek(out, at, SEEK_SET) != at) return false;
        copy.method = kCopyRange;
    }
    return true;
}

int64_t HostRemaining(HostCopy &copy) {
    struct stat st;
    if (fstat(fileno(copy.in), &st) != 0) return -1;
    return st.st_size > copy.offset ? static_cast<int64_t>(st.st_size) - copy.offset : 0;
}

size_t HostCopyBytes(HostCopy &copy, size_t length, CopyFailure *failure) {
    const int in = fileno(copy.in), out = fileno(copy.out);
    size_t done = 0;
    while (done < length && *failure == CopyFailure::None) {
        const size_t want = length - done;
        ssize_t n = 0;
        if (copy.method == kCopyRange) {
            loff_t from = copy.offset;
            n = copy_file_range(in, &from, out, nullptr, want, 0);
        } else if (copy.method == kSendFile) {
            off_t from = static_cast<off_t>(copy.offset);
            n = sendfile(out, in, &from, want);
        } else {
            done += ReadWrite(copy, want, failure);
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // Another method for a pair the kernel does not copy; a real
            // failure is met again through the buffer, which tells whether
            // the read or the write failed.
            copy.method = copy.method == kCopyRange && Unsupported(errno) ? kSendFile : kReadWrite;
            continue;
        }
        if (n == 0) break;  // the source's end
        copy.offset += n;
        done += static_cast<size_t>(n);
    }
    return done;
}

void HostEnd(HostCopy &copy) {
    // The source stream reads on after the copied bytes; the target's stream
    // learns where its descriptor now stands.
    fseeko(copy.in, static_cast<off_t>(copy.offset), SEEK_SET);
    const off_t at = lseek(fileno(copy.out), 0, SEEK_CUR);
    if (at >= 0) fseeko(copy.out, at, SEEK_SET);
}

}  // namespace ry::os
