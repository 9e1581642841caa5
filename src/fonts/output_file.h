// Writing a converted metrics file: the whole contents go to a temporary
// file beside the target (AtomicFile), and only a file whose every write,
// final flush and close succeeded is renamed over the target.  A failure
// leaves no file under the target name and an existing one as it was.
#pragma once

#include <cstddef>
#include <string>

#include "RyApi.h"

namespace ry {

enum class OutputMode { kBinary, kText };

// Writes `size` bytes as the file at `path` (kText: each "\n" becomes
// CR LF on disk, as the Windows text mode writes it).  Results: RY_OK;
// RY_E_ARGUMENT an empty path or one longer than kMaxPath; RY_E_OPEN the file
// cannot be created (no such directory, a directory in its place, no
// permission); RY_E_WRITE a write, the flush, the close or the rename failed.
RyResult WriteOutputFile(const std::string &path, const void *data, size_t size, OutputMode mode);

}  // namespace ry
