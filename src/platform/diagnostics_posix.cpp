#include "platform/diagnostics.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ry::os {
namespace {

// The sink RYAPI_LOG names: nullptr when off, "" for standard error, else a path.
const char *Sink() {
    if (getauxval(AT_SECURE)) return nullptr;  // set-user-ID or set-group-ID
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

    int fd = STDERR_FILENO;
    if (*sink) {
        fd = open(sink, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) return;
    }
    // One write per line, so lines of several processes never interleave.
    ssize_t written = write(fd, line, static_cast<size_t>(used));
    (void)written;
    if (fd != STDERR_FILENO) close(fd);
}

}  // namespace ry::os
