// Opening a file that is about to be identified: one open of the resolved
// path, with the kind and size of what opened taken from the open handle,
// so that a caller needs neither an existence test nor a stat beforehand.
#pragma once

#include <string>

#include "platform/descriptor.h"
#include "platform/platform.h"

namespace ry::os {

enum class Probe {
    Regular,     // a regular file opened for reading; *handle holds it
    NotRegular,  // something readable that is no regular file (directory, FIFO, device)
    Failed,      // nothing opened: missing, unreadable or refused for another reason
};

// Opens `path` (resolved as platform.h says, the spelling given tried first)
// for reading without blocking on a FIFO.  *hostPath receives the resolved
// host path (the one opened, when something opened).  On Regular, *handle
// owns the descriptor and *status describes the file; otherwise *handle is
// left empty.
Probe ProbeForReading(const std::string &path, Handle *handle, FileStatus *status, std::string *hostPath);

}  // namespace ry::os
