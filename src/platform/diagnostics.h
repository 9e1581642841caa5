// Diagnostics: one line per decision a caller may need to see (which kind of
// destination a job went to and why, the module loaded, a server's error, a
// member skipped).  Off unless the environment variable RYAPI_LOG is set:
// "1" writes to standard error, any other non-empty value except "0" names a
// file that the lines are appended to (created with mode 0600, never through
// a symbolic link).  The variable is ignored in set-user-ID and set-group-ID
// processes.  Callers never pass job data or the server password.
#pragma once

namespace ry::os {

// True when RYAPI_LOG asks for diagnostics now.
bool DiagnosticsOn();

// Writes "ryapi: " and the formatted text as one line (a line feed is added).
void Diagnose(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ry::os
