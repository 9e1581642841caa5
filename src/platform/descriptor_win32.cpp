// Handles on Windows: file HANDLEs (the _lopen/_lread family's handles).
#include "platform/descriptor.h"

#include <windows.h>

#include "platform/native.h"
#include "platform/platform.h"

namespace ry::os {

namespace {
HANDLE AsHandle(intptr_t native) { return reinterpret_cast<HANDLE>(native); }
}  // namespace

bool Handle::OpenNative(const std::string &path, intptr_t *native) {
    HANDLE h = CreateFileA(HostPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Only a file on a disk is kept (not a device, a pipe or a directory).
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return false;
    }
    *native = reinterpret_cast<intptr_t>(h);
    return true;
}

Handle Handle::Borrow(uint32_t native) {
    Handle handle;
    // The 32-bit value of a _lopen handle is the HANDLE itself (handles
    // always fit in 32 bits, also in 64-bit processes).
    handle.native_ = native == 0 || native == 0xFFFFFFFFu ? kNone : static_cast<intptr_t>(native);
    handle.owned_ = false;
    return handle;
}

int64_t Handle::ReadNative(intptr_t native, void *buffer, size_t count) {
    const DWORD want = count < (1u << 30) ? static_cast<DWORD>(count) : (1u << 30);
    DWORD n = 0;
    if (native == kNone || !ReadFile(AsHandle(native), buffer, want, &n, nullptr)) return -1;
    return n;
}

int64_t Handle::Seek(int64_t offset, int origin) {
    const DWORD method = origin == SEEK_CUR ? FILE_CURRENT : origin == SEEK_END ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (native_ == kNone || GetFileType(AsHandle(native_)) != FILE_TYPE_DISK ||
        !SetFilePointerEx(AsHandle(native_), distance, &position, method)) {
        error_ = RY_E_SEEK;
        return -1;
    }
    return static_cast<int64_t>(position.QuadPart);
}

bool Handle::ReleaseNative(intptr_t native) { return CloseHandle(AsHandle(native)) != 0; }

}  // namespace ry::os
