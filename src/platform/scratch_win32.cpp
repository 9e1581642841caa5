#include "platform/scratch.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/native.h"

namespace ry::os {

// A file created exclusively in the temporary directory that the host
// deletes when its last handle closes; nobody else may open it meanwhile.
bool OpenScratchFile(File *file) {
    const std::string dir = TempDirectory();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "ryapi-scratch-%lx.%u", static_cast<unsigned long>(GetCurrentProcessId()),
                      ++counter);
        const std::string path = dir + (dir.empty() || dir.back() == '\\' ? "" : "\\") + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            Handle created = NativeAccess::Adopt(h);
            return file->Adopt(std::move(created), path, "wb+");
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

}  // namespace ry::os
