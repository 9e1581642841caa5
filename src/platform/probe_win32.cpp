#include "platform/probe.h"

namespace ry::os {

// Windows resolves letter case itself; the open takes what the checks found.
Probe ProbeForReading(const std::string &path, Handle *handle, FileStatus *status, std::string *hostPath) {
    *handle = Handle();
    *hostPath = HostPath(path);
    if (path.empty() || !Readable(path) || !Stat(path, status)) return Probe::Failed;
    if (!status->isRegular) return Probe::NotRegular;
    if (!handle->OpenForReading(path)) return Probe::Failed;
    return Probe::Regular;
}

}  // namespace ry::os
