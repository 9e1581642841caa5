#include "platform/diagnostics.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ry::os {
namespace {

// The sink RYAPI_LOG names: nullptr when off, "" for standard error, else a path.
const char *Sink() {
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
    WriteFile(out, line, static_cast<DWORD>(used), &written, nullptr);
    if (own) CloseHandle(out);
}

}  // namespace ry::os
