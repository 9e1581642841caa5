// Names the host can create: a component of a path that comes from outside
// (an archive member's name) as the name to create it under.
#pragma once

#include <string>

namespace ry::os {

// On POSIX hosts every component is usable as it is.  On Windows a name
// that the host reads as a device in every directory (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with any extension) gets a "_" in front, a final dot or
// space (which the host would drop) becomes "_", and characters no Windows
// name may hold (control characters, < > " | ? *) become "_", so that an
// extraction always writes a file under a name of its own.
std::string HostComponentName(const std::string &component);

}  // namespace ry::os
