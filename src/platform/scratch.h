// Scratch files: a temporary stream that no other process can open by name
// and that leaves nothing behind, whatever path the caller takes.
#pragma once

#include "platform/platform.h"

namespace ry::os {

// Opens a new, empty file for reading and writing in binary ("wb+"),
// created exclusively in the temporary directory and removed from it at
// once: it lives as long as the stream.  False when none could be made.
bool OpenScratchFile(File *file);

}  // namespace ry::os
