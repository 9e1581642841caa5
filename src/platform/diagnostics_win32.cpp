#include <windows.h>

#include "platform/diagnostics_host.h"

namespace ry::os {

bool IgnoresEnvironment() { return false; }

void WriteDiagnosticLine(const char *sink, const char *line, size_t length) {
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    bool own = false;
    if (*sink) {
        // Appended (one write per line, so lines of several processes never
        // interleave); a reparse point (a link) at the name is not followed.
        out = CreateFileA(sink, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (out == INVALID_HANDLE_VALUE) return;
        own = true;
    }
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(out, line, static_cast<DWORD>(length), &written, nullptr);
    if (own) CloseHandle(out);
}

}  // namespace ry::os
