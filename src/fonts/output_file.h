// Writing a converted metrics file: the whole contents go to a temporary
// file beside the target (AtomicFile), and only a file whose every write,
// final flush and close succeeded is renamed over the target.  A failure
// leaves no file under the target name and an existing one as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "RyApi.h"

namespace ry {

enum class OutputMode { kBinary, kText };

// Writes `size` bytes as the file at `path` (kText: each "\n" becomes
// CR LF on disk, as the Windows text mode writes it).  Results: RY_OK;
// RY_E_ARGUMENT an empty path or one longer than kMaxPath; RY_E_OPEN the file
// cannot be created (no such directory, a directory in its place, no
// permission); RY_E_WRITE a write, the flush, the close or the rename failed.
RyResult WriteOutputFile(const std::string &path, const void *data, size_t size, OutputMode mode);

// Writes two binary files that belong together (a PFM and its PSM): both
// are written whole to their temporary files before either is renamed, so
// a failed write, flush or creation leaves both targets as they were; only
// a failing rename (or close) of the second after the first is in place
// leaves the first new and the second old.  Results as WriteOutputFile.
RyResult WriteOutputPair(const std::string &first, const std::vector<uint8_t> &firstData,
                         const std::string &second, const std::vector<uint8_t> &secondData);

}  // namespace ry
