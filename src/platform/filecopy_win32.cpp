// CopyStream on Windows: the streams' own reads and writes through a small
// buffer (the target still gathers its writes).
#include "platform/filecopy_host.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

namespace ry::os {

namespace {

bool Regular(std::FILE *stream) {
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

}  // namespace

bool HostBegin(HostCopy &copy, CopyFailure *) {
    if (!Regular(copy.in) || !Regular(copy.out)) return false;
    copy.offset = _ftelli64(copy.in);
    return copy.offset >= 0 && HostRemaining(copy) > 0;  // nothing left: as blocks
}

int64_t HostRemaining(HostCopy &copy) {
    struct _stat64 st;
    if (_fstat64(_fileno(copy.in), &st) != 0) return -1;
    return st.st_size > copy.offset ? static_cast<int64_t>(st.st_size) - copy.offset : 0;
}

size_t HostCopyBytes(HostCopy &copy, size_t length, CopyFailure *failure) {
    char buffer[64 * 1024];
    size_t done = 0;
    while (done < length) {
        const size_t want = length - done < sizeof buffer ? length - done : sizeof buffer;
        const size_t got = std::fread(buffer, 1, want, copy.in);
        copy.offset += static_cast<int64_t>(got);
        const size_t put = got ? std::fwrite(buffer, 1, got, copy.out) : 0;
        done += put;
        if (put < got) {
            *failure = CopyFailure::Write;
            break;
        }
        if (got < want) {
            if (std::ferror(copy.in)) *failure = CopyFailure::Read;
            break;
        }
    }
    return done;
}

// The streams themselves read and wrote: both already stand where they should.
void HostEnd(HostCopy &) {}

}  // namespace ry::os
