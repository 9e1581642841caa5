// Scopes the channel tests set up for the length of a test: a fault hook,
// the gather size of regular files, a file size limit of the host.
#pragma once

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cstddef>
#include <utility>

#include "output/channel.h"
#include "platform/platform.h"

namespace chantest {

struct FaultGuard {
    explicit FaultGuard(ry::os::FaultHook hook) { ry::os::SetFaultHook(std::move(hook)); }
    ~FaultGuard() { ry::os::SetFaultHook(nullptr); }
};

// The gather size for the length of a test (0: block by block).
struct GatherScope {
    explicit GatherScope(size_t bytes) : saved(ry::FileGatherBytes()) { ry::SetFileGatherBytes(bytes); }
    ~GatherScope() { ry::SetFileGatherBytes(saved); }
    size_t saved;
};

#ifndef _WIN32
// The host refuses to grow a file past `bytes` (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};
#endif

}  // namespace chantest
