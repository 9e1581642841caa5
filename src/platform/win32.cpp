// The platform layer on Windows: files, paths, enumeration, rewrites, times
// and module loading through the Win32 ANSI API.  The spooler lives in
// spooler_win32.cpp.
//
// Windows already resolves names without regard to case and takes "\\" and
// "/" alike, so paths reach the host with "/" turned into "\\" and no
// resolution of their own.  Streams are always opened in binary: the text
// mode of File (CR LF on writing, CR LF read as LF) is the layer's own, the
// same on every host.
#include "platform/diagnostics.h"
#include "platform/platform.h"

#include "platform/dostime.h"
#include "platform/host_error.h"
#include "platform/native.h"

#include <windows.h>
#undef CopyFile  // the layer's own CopyFile, not the macro for CopyFileA

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace ry::os {

namespace {

bool Injected(FaultPoint point, const std::string &path) { return FaultInjected(point, path); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

uint32_t MapErrno(int error) {
    switch (error) {
    case ENOENT: return winerr::kFileNotFound;
    case ENOTDIR: return winerr::kPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return winerr::kAccessDenied;
    case ENOSPC: case EFBIG: return winerr::kDiskFull;
    case ENAMETOOLONG: return winerr::kFilenameTooLong;
    case EBUSY: return winerr::kSharingViolation;
    case EINVAL: return winerr::kInvalidParameter;
    default: return winerr::kGeneric;
    }
}

// Keeps the thread's last Win32 error (or, when the runtime failed without
// one, the mapping of errno) as the layer's last error.
uint32_t FailWin32() {
    DWORD error = GetLastError();
    return KeepError(error ? static_cast<uint32_t>(error) : MapErrno(errno));
}

uint32_t FailErrno(int error) {
    return KeepError(MapErrno(error));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinHost(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    if (IsSeparator(dir.back()) || dir.back() == ':') return dir + name;
    return dir + "\\" + name;
}

// Splits a host path into its directory ("" for none; "C:\\" or "\\" for a
// root) and its last component.
void SplitHost(const std::string &hostPath, std::string *dir, std::string *name) {
    size_t cut = hostPath.find_last_of("\\/:");
    if (cut == std::string::npos) {
        dir->clear();
        *name = hostPath;
        return;
    }
    *name = hostPath.substr(cut + 1);
    if (hostPath[cut] == ':' || cut == 0 || (cut == 2 && hostPath[1] == ':'))
        *dir = hostPath.substr(0, cut + 1);  // "C:", "\\", "C:\\" keep their end
    else
        *dir = hostPath.substr(0, cut);
}

bool Attributes(const std::string &host, WIN32_FILE_ATTRIBUTE_DATA *data) {
    return !host.empty() && GetFileAttributesExA(host.c_str(), GetFileExInfoStandard, data) != 0;
}

int64_t UnixTime(const FILETIME &ft) {
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
}

void FillStatus(const WIN32_FILE_ATTRIBUTE_DATA &data, FileStatus *status) {
    const DWORD a = data.dwFileAttributes;
    status->isLink = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    status->isDirectory = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status->isRegular = !status->isDirectory && !(a & FILE_ATTRIBUTE_DEVICE);
    status->size = status->isDirectory ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status->mode = (a & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (status->isDirectory) status->mode |= 0111;
    status->mtime = UnixTime(data.ftLastWriteTime);
}

// Opens a path for its identity only (no access to the contents).
HANDLE OpenForQuery(const std::string &host) {
    return CreateFileA(host.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

uint32_t KeepErrno(int error) { return FailErrno(error); }

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

std::string HostPath(const std::string &path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// The file system finds every letter case itself.
std::string ResolvePath(const std::string &path) { return HostPath(path); }

// ---------------------------------------------------------------------------
// Status
// ---------------------------------------------------------------------------

bool StatLink(const std::string &path, FileStatus *status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(HostPath(path), &data)) return false;
    if (status) FillStatus(data, status);
    return true;
}

bool Stat(const std::string &path, FileStatus *status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(HostPath(path), &data)) return false;
    if (status) {
        FillStatus(data, status);
        status->isLink = false;
    }
    return true;
}

bool Exists(const std::string &path) { return StatLink(path, nullptr); }

bool Readable(const std::string &path) {
    if (path.empty()) return false;
    const std::string host = HostPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(host, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    HANDLE h = CreateFileA(host.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool Identify(const std::string &path, FileIdentity *identity) {
    if (path.empty()) return false;
    HANDLE h = OpenForQuery(HostPath(path));
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    identity->device = info.dwVolumeSerialNumber;
    identity->inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool SameFile(const std::string &a, const std::string &b) {
    FileIdentity ia, ib;
    return Identify(a, &ia) && Identify(b, &ib) && ia == ib;
}

// ---------------------------------------------------------------------------
// Enumeration
// ---------------------------------------------------------------------------

std::vector<DirEntry> Enumerate(const std::string &pattern) {
    std::vector<DirEntry> entries;
    std::string dir, mask;
    SplitHost(HostPath(pattern), &dir, &mask);
    if (mask.empty()) return entries;
    // Every entry, matched here, so that the rules are the layer's own (the
    // host's matching also looks at short 8.3 names).
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(JoinHost(dir, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == ".." || !MatchWildcard(mask, name)) continue;
        DirEntry entry;
        entry.name = name;
        entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isRegular = !entry.isDirectory && !(found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
        entry.size = entry.isDirectory ? 0 : (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entries.push_back(std::move(entry));
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    return entries;
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

namespace {
// Readers go through files front to back: fewer, larger reads, in a buffer
// of the stream's own (the runtime keeps its small one unless given one).
void GiveReadBuffer(std::FILE *stream, std::unique_ptr<char[]> *owner) {
    constexpr size_t kReadBuffer = size_t{1} << 16;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBuffer]);
    if (buffer && std::setvbuf(stream, buffer.get(), _IOFBF, kReadBuffer) == 0) *owner = std::move(buffer);
}

// The runtime's mode for a Windows mode text: always binary (the layer does
// the text mode itself).
std::string HostMode(const char *mode, bool *text) {
    std::string m;
    *text = true;
    for (const char *c = mode; *c; ++c) {
        if (*c == 'b') *text = false;
        if (*c == 't' || *c == 'b') continue;
        m += *c;
    }
    return m + "b";
}
}  // namespace

bool File::Open(const std::string &path, const char *mode) {
    Close();
    failed_ = false;
    if (path.empty() || !mode || !*mode) {
        KeepError(winerr::kInvalidParameter);
        return false;
    }
    const std::string host = HostPath(path);
    const std::string hostMode = HostMode(mode, &text_);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (Attributes(host, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        KeepError(winerr::kAccessDenied);
        return false;
    }
    SetLastError(0);
    errno = 0;
    stream_ = std::fopen(host.c_str(), hostMode.c_str());
    if (!stream_) {
        FailWin32();
        return false;
    }
    if (hostMode[0] == 'r' && hostMode.find('+') == std::string::npos) GiveReadBuffer(stream_, &buffer_);
    path_ = host;
    return true;
}

bool File::OpenRegular(const std::string &path, const char *mode) {
    Close();
    failed_ = false;
    if (path.empty() || !mode || std::strchr(mode, 'r') == nullptr || std::strchr(mode, '+')) {
        KeepError(winerr::kInvalidParameter);
        return false;
    }
    const std::string host = HostPath(path);
    HANDLE h = CreateFileA(host.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        FailWin32();
        return false;
    }
    Handle handle = NativeAccess::Adopt(h);
    // Only a file on a disk: a device, pipe or directory is access denied.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        KeepError(winerr::kAccessDenied);
        return false;
    }
    if (!Adopt(std::move(handle), host, mode)) return false;
    GiveReadBuffer(stream_, &buffer_);
    return true;
}

bool File::Adopt(Handle &&handle, const std::string &hostPath, const char *mode) {
    Close();
    failed_ = false;
    const std::string hostMode = HostMode(mode, &text_);
    int flags = _O_BINARY;
    if (hostMode[0] == 'r' && hostMode.find('+') == std::string::npos) flags |= _O_RDONLY;
    if (hostMode[0] == 'a') flags |= _O_APPEND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(NativeAccess::Of(handle)), flags);
    if (fd < 0) return FailErrno(errno), false;
    NativeAccess::Release(handle);  // the descriptor owns the handle now
    stream_ = _fdopen(fd, hostMode.c_str());
    if (!stream_) {
        FailErrno(errno);
        _close(fd);
        return false;
    }
    path_ = hostPath;
    return true;
}

int File::HostGetByte() { return std::getc(stream_); }

size_t File::HostWrite(const void *data, size_t size) { return WriteStream(data, size); }

bool File::Flush() {
    if (!stream_) return false;
    if (Injected(FaultPoint::Flush, path_)) {
        failed_ = true;
        return false;
    }
    if (std::fflush(stream_) != 0) {
        FailErrno(errno);
        failed_ = true;
        return false;
    }
    return true;
}

bool File::GatherWrites(size_t bytes) {
    if (!stream_ || buffer_ || bytes == 0) return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes]);
    if (!buffer || std::setvbuf(stream_, buffer.get(), _IOFBF, bytes) != 0) return false;
    buffer_ = std::move(buffer);
    gathering_ = true;
    return true;
}

bool File::Seek(int64_t offset, int whence) {
    if (!stream_) return false;
    return _fseeki64(stream_, offset, whence) == 0;
}

int64_t File::Tell() { return stream_ ? static_cast<int64_t>(_ftelli64(stream_)) : -1; }

int64_t File::Size() const {
    if (!stream_) return -1;
    return static_cast<int64_t>(_filelengthi64(_fileno(stream_)));
}

// Windows keeps a read-only attribute, not permission bits.
uint32_t File::Permissions() const {
    if (!stream_) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return 0;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

bool File::Close() {
    if (!stream_) return true;
    bool ok = !Injected(FaultPoint::Close, path_);
    errno = 0;
    if (std::fclose(stream_) != 0) {
        FailErrno(errno);
        ok = false;
    }
    stream_ = nullptr;
    buffer_.reset();  // after the stream that used it
    gathering_ = false;
    return ok;
}

void File::StartWriteBack(int64_t, int64_t) { Flush(); }

bool File::Sync() {
    if (!Flush()) return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
    // Devices (NUL, a printer port) have nothing to put on a disk.
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK && !FlushFileBuffers(h)) {
        FailWin32();
        failed_ = true;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rewrites and copies
// ---------------------------------------------------------------------------

namespace {

// A name Windows reads as a device in every directory (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension), or a path in the device
// namespace ("\\\\.\\...").
bool IsDevicePath(const std::string &host) {
    if (host.rfind("\\\\.\\", 0) == 0) return true;
    std::string dir, name;
    SplitHost(host, &dir, &name);
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char &c : base) c = static_cast<char>(LowerAscii(c));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// Creates a new file exclusively under a fresh name "<dir>\\<prefix><n>";
// the handle, with the name in *path.
HANDLE CreateUnique(const std::string &dir, const std::string &prefix, std::string *path) {
    static unsigned counter = 0;
    const DWORD pid = GetCurrentProcessId();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "%lx.%lx.%u", static_cast<unsigned long>(pid),
                      static_cast<unsigned long>(GetTickCount()), ++counter);
        const std::string candidate = JoinHost(dir, prefix + suffix);
        HANDLE h = CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            *path = candidate;
            return h;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    FailWin32();
    return INVALID_HANDLE_VALUE;
}

}  // namespace

AtomicFile::~AtomicFile() {
    if (!committed_ && !temp_.empty()) {
        file_.Close();
        DeleteFileA(temp_.c_str());
    }
}

uint32_t AtomicFile::Begin(const std::string &target, const char *mode, bool /*followLink*/) {
    committed_ = false;
    target_ = HostPath(target);
    if (IsDevicePath(target_)) {
        // Devices are written in place.
        temp_.clear();
        return file_.Open(target_, mode) ? 0 : LastError();
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool exists = Attributes(target_, &data);
    if (exists && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return KeepError(winerr::kAccessDenied);
    if (exists && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return KeepError(winerr::kAccessDenied);
    std::string dir, name;
    SplitHost(target_, &dir, &name);
    temp_.clear();
    HANDLE created = CreateUnique(dir, "~" + name.substr(0, 32) + ".", &temp_);
    if (created == INVALID_HANDLE_VALUE) return LastError();
    Handle handle = NativeAccess::Adopt(created);
    if (!file_.Adopt(std::move(handle), temp_, mode)) return LastError();
    return 0;
}

// Files carry no permission bits here; a copy is as readable as any file.
void AtomicFile::LimitPermissions(uint32_t) {}

uint32_t AtomicFile::Place(bool replace) {
    if (Injected(FaultPoint::Rename, target_)) return winerr::kAccessDenied;
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces what stands
    // under the name.
    if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                     (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = GetLastError();
        if (!replace && (why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS))
            return KeepError(winerr::kFileExists);
        return FailWin32();
    }
    return 0;
}

bool RemoveFile(const std::string &path) { return DeleteFileA(HostPath(path).c_str()) != 0; }

uint32_t MakeDirectory(const std::string &path) {
    if (!CreateDirectoryA(HostPath(path).c_str(), nullptr)) return FailWin32();
    return 0;
}

// The host's own temporary directory (TMP, TEMP, else the profile's).
std::string TempDirectory() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer) return ".";
    std::string dir(buffer, n);
    if (dir.size() > 3 && IsSeparator(dir.back())) dir.pop_back();
    return dir;
}

std::string CreateTempFile(const std::string &directory, const std::string &prefix) {
    std::string path;
    HANDLE h = CreateUnique(HostPath(directory), prefix, &path);
    if (h == INVALID_HANDLE_VALUE) return "";
    CloseHandle(h);
    return path;
}

// ---------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------

bool DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime, uint64_t *ticks) {
    FILETIME local, utc;
    if (!::DosDateTimeToFileTime(dosDate, dosTime, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
    *ticks = (static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    return true;
}

bool SetFileDosTime(const std::string &path, uint16_t dosDate, uint16_t dosTime) {
    uint64_t ticks;
    if (!DosTimeToFileTime(dosDate, dosTime, &ticks)) return false;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    HANDLE h = CreateFileA(HostPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = SetFileTime(h, nullptr, &ft, &ft) != 0;
    CloseHandle(h);
    return ok;
}

// ---------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------

bool Module::Load(const char *baseName) {
    Release();
    const std::string file = std::string(baseName) + ".DLL";
    static const int anchor = 0;  // any object of this library locates it
    HMODULE self = nullptr;
    char where[MAX_PATH + 1];
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&anchor), &self)) {
        DWORD n = GetModuleFileNameA(self, where, sizeof where);
        if (n > 0 && n < sizeof where) {
            std::string dir, name;
            SplitHost(std::string(where, n), &dir, &name);
            if (!dir.empty()) handle_ = LoadLibraryA(JoinHost(dir, file).c_str());
        }
    }
    if (!handle_) handle_ = LoadLibraryA(file.c_str());
    if (!handle_) {
        Diagnose("the module %s is neither beside the library nor on the search path (error %lu)", file.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    } else if (DiagnosticsOn()) {
        DWORD n = GetModuleFileNameA(static_cast<HMODULE>(handle_), where, sizeof where);
        Diagnose("module loaded: %s", n > 0 && n < sizeof where ? where : file.c_str());
    }
    return handle_ != nullptr;
}

void *Module::Symbol(const char *name) const {
    return handle_ ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

void Module::Release() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

}  // namespace ry::os
