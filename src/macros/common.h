// Pieces shared by macro creation and download.
#pragma once

#include <cstdint>
#include <string>

#include "RyApi.h"
#include "macros/stream.h"
#include "platform/platform.h"

namespace ry::mac {

// The caller's name field as a text: up to its first NUL, at most 23.
std::string NameField(const RyMacroInfo &info);

// Source and output name the same file: the same text in any letter case,
// or (for a destination that is not a network port) the same file by
// device and inode, so another spelling or a link cannot empty the source.
bool SameSourceAndOutput(const char *source, const char *output, const RyJobOptions &options);

// Copies the rest of the stream to the sink unchanged: 0, 6 read error or
// the sink's error.
RyResult CopyUnchanged(os::File &input, Sink &sink);

// The PCL start of definition: ESC & f <id> y 0 X, with the call of
// macro `callId` first when asked.
std::string PclMacroStart(uint16_t id, bool callsFirst, uint16_t callId);
extern const char kPclMacroStop[];  // ESC & f 1 X

// The 8-byte PPDS define header for `size` data bytes (at most 65532).
std::string PpdsDefineHeader(uint16_t id, uint32_t size);

}  // namespace ry::mac
