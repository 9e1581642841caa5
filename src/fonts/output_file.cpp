#include "fonts/output_file.h"

#include "files/paths.h"
#include "platform/platform.h"

namespace ry {

RyResult WriteOutputFile(const std::string &path, const void *data, size_t size, OutputMode mode) {
    if (path.empty() || path.size() > kMaxPath) return RY_E_ARGUMENT;
    os::AtomicFile out;
    if (out.Begin(path, mode == OutputMode::kText ? "w" : "wb") != 0) return RY_E_OPEN;
    if (size != 0 && out.file().Write(data, size) != size) return RY_E_WRITE;  // the temporary goes
    if (out.Commit() != 0) return RY_E_WRITE;
    return RY_OK;
}

}  // namespace ry
