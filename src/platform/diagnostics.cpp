// The part of the diagnostics that is the same on every host: what RYAPI_LOG
// asks for and the one line written for each decision.  Where the line goes
// is the host's (diagnostics_posix.cpp, diagnostics_win32.cpp).
#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/diagnostics_host.h"

namespace ry::os {
namespace {

// The sink RYAPI_LOG names: nullptr when off, "" for standard error, else a path.
const char *Sink() {
    if (IgnoresEnvironment()) return nullptr;
    const char *value = std::getenv("RYAPI_LOG");
    if (!value || !*value || std::strcmp(value, "0") == 0) return nullptr;
    return std::strcmp(value, "1") == 0 ? "" : value;
}

}  // namespace

bool DiagnosticsOn() { return Sink() != nullptr; }

void Diagnose(const char *format, ...) {
    const char *sink = Sink();
    if (!sink) return;
    char line[1024];
    int used = std::snprintf(line, sizeof line, "ryapi: ");
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line + used, sizeof line - static_cast<size_t>(used) - 1, format, args);
    va_end(args);
    if (n < 0) return;
    used += n;
    if (used > static_cast<int>(sizeof line) - 2) used = static_cast<int>(sizeof line) - 2;  // cut long texts
    line[used++] = '\n';
    WriteDiagnosticLine(sink, line, static_cast<size_t>(used));
}

}  // namespace ry::os
