#include "platform/spelling.h"

#include <windows.h>

#include "platform/platform.h"

namespace ry::os {

// Windows finds every letter case itself: as spelled is as found.
bool ReadableAsSpelled(const std::string &path) { return Readable(path); }

}  // namespace ry::os
