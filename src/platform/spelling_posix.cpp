#include "platform/spelling.h"

#include <unistd.h>

#include "platform/platform.h"

namespace ry::os {

bool ReadableAsSpelled(const std::string &path) {
    if (path.empty()) return false;
    const std::string host = HostPath(path);
    // Readable implies that something stands there (access follows a link,
    // so the link itself exists too).
    return access(host.c_str(), R_OK) == 0;
}

}  // namespace ry::os
