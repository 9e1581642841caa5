// The host half of CopyStream (filecopy.cpp): filecopy_posix.cpp and
// filecopy_win32.cpp.  For the platform layer's implementation files only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace ry::os {

// What the copy reads of a File's insides.
struct StreamAccess {
    static std::FILE *Of(const File &file) { return file.stream_; }
    static const std::string &Path(const File &file) { return file.path_; }
    static bool Text(const File &file) { return file.text_; }
    static void MarkFailed(File &file) { file.failed_ = true; }
};

enum class CopyFailure { None, Read, Write };

// One copy between two open streams.  The host keeps what it needs in
// `offset` (the source position the next byte comes from) and `method`.
struct HostCopy {
    std::FILE *in = nullptr;
    std::FILE *out = nullptr;
    int64_t offset = 0;
    int method = 0;
};

// Prepares the copy: false (nothing changed) when the host does not copy
// this pair, or when the source's size leaves nothing after its position
// (an empty file, or a file of the kernel's that shows no size); else the
// target's gathered bytes are written (a failure to do so in *failure).
bool HostBegin(HostCopy &copy, CopyFailure *failure);
// Bytes from the source position to the source's end as it stands now; -1
// when the source's size cannot be had (a failed read).
int64_t HostRemaining(HostCopy &copy);
// Copies up to `length` bytes, fewer only when the source ends first or a
// failure (in *failure) stops it; the bytes copied.
size_t HostCopyBytes(HostCopy &copy, size_t length, CopyFailure *failure);
// Leaves both streams positioned after the copied bytes.
void HostEnd(HostCopy &copy);

}  // namespace ry::os
