#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "platform/diagnostics_host.h"

namespace ry::os {

bool IgnoresEnvironment() { return getauxval(AT_SECURE) != 0; }

void WriteDiagnosticLine(const char *sink, const char *line, size_t length) {
    int fd = STDERR_FILENO;
    if (*sink) {
        // Created private to its owner, appended, never through a symbolic link.
        fd = open(sink, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) return;
    }
    // One write per line, so lines of several processes never interleave.
    ssize_t written = write(fd, line, length);
    (void)written;
    if (fd != STDERR_FILENO) close(fd);
}

}  // namespace ry::os
