// What each host provides to the diagnostics (diagnostics.cpp).
#pragma once

#include <cstddef>

namespace ry::os {

// True when the process must not take settings from its environment (a
// set-user-ID or set-group-ID program).
bool IgnoresEnvironment();

// Writes one whole line with one write: to standard error when `sink` is
// empty, else appended to the file `sink` names (never through a link).
void WriteDiagnosticLine(const char *sink, const char *line, size_t length);

}  // namespace ry::os
