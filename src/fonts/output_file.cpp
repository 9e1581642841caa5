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

RyResult WriteOutputPair(const std::string &first, const std::vector<uint8_t> &firstData,
                         const std::string &second, const std::vector<uint8_t> &secondData) {
    for (const std::string *path : {&first, &second})
        if (path->empty() || path->size() > kMaxPath) return RY_E_ARGUMENT;
    os::AtomicFile a, b;
    if (a.Begin(first, "wb") != 0 || b.Begin(second, "wb") != 0) return RY_E_OPEN;
    if (!firstData.empty() && a.file().Write(firstData.data(), firstData.size()) != firstData.size())
        return RY_E_WRITE;
    if (!secondData.empty() && b.file().Write(secondData.data(), secondData.size()) != secondData.size())
        return RY_E_WRITE;
    if (a.Commit() != 0 || b.Commit() != 0) return RY_E_WRITE;
    return RY_OK;
}

}  // namespace ry
