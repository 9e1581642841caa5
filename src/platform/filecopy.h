// Copying the rest of one open file into another inside the host, without
// passing the bytes through the library's buffers: for sends of a regular
// file, unchanged, to a regular file.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace ry::os {

enum class StreamCopy {
    NotTaken,     // nothing done: the pair cannot be copied this way (send blocks)
    Done,         // the source's bytes up to its end went to the target
    ReadFailed,   // reading the source failed (its Error() is now set)
    WriteFailed,  // writing the target failed (its Error() is now set)
};

// Copies `source` from its read position to its end onto `target` at its
// write position (the end when the target appends); both streams are then
// positioned after the copied bytes.  Only a binary stream of a regular file
// to a binary, gathering stream (File::GatherWrites) of a regular file is
// taken, and only when the source's size shows bytes after its position (a
// file of size 0 may still have bytes to read: the kernel's own files);
// anything else gives NotTaken with both streams untouched.  The bytes the
// target has gathered are written first.
//
// The result, the bytes on disk and the fault points reached are those of
// a copy in `block`-byte reads, each followed by a write and a flush: the
// source ends at the first read that comes back short (a file that shrinks
// or grows meanwhile is copied as far as that read), and a fault at a
// block's read or write leaves the blocks before it copied, one at its
// flush that block too.
StreamCopy CopyStream(File &source, File &target, size_t block);

}  // namespace ry::os
