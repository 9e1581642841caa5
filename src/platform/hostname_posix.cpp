/*
 * Copies the name through unchanged, so distinct names stay distinct.
 */
#include "platform/hostname.h"

namespace ry::os {

// "NUL." stays "NUL.", and empty stays empty.
std::string HostComponentName(const std::string &component) { return component; }

}  // namespace ry::os
