// Safe extraction services on Windows: archives read at offsets, directory handles
// that never follow reparse points (links, junctions), exclusive output files
// moved into place.
//
// Windows has no calls relative to a directory handle: a DirHandle holds the
// directory open (so that it cannot be renamed or removed meanwhile) and
// names below it are built from the path the host gives for that handle.
//
// Member names are UTF-8, so everything below the directory handles goes
// through the wide (UTF-16) file API: the ANSI API would read the bytes in
// the process's code page and write other names.  Full paths are kept as
// UTF-8 between calls and converted at each call; text that does not
// convert (an invalid sequence, a lone surrogate) is refused, never
// replaced by another name.
#include "platform/extract.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>

#include "platform/dostime.h"
#include "platform/native.h"
#include "platform/platform.h"

namespace ry::os {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(const std::string &name) {
    std::string folded = name;
    for (char &c : folded) c = Lower(c);
    return folded;
}

// UTF-8 as UTF-16; false for text that is no valid UTF-8 (or empty).
bool ToWide(const std::string &utf8, std::wstring *wide) {
    wide->clear();
    if (utf8.empty() || utf8.size() > 0x7fffffff) return false;
    const int length = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (n <= 0) return false;
    wide->resize(static_cast<size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &(*wide)[0], n) == n;
}

// UTF-16 as UTF-8; false for a lone surrogate (or empty text).
bool ToUtf8(const wchar_t *wide, size_t count, std::string *utf8) {
    utf8->clear();
    if (count == 0 || count > 0x7fffffff) return false;
    const int length = static_cast<int>(count);
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    utf8->resize(static_cast<size_t>(n));
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, &(*utf8)[0], n, nullptr, nullptr) == n;
}

HANDLE OpenDirectory(const std::wstring &path) {
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The path of an open directory, UTF-8 ("" when the host cannot tell).
std::string PathOf(const Handle &directory) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetFinalPathNameByHandleW(NativeAccess::Of(directory), &buffer[0],
                                                  static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return std::string();
        if (n < buffer.size()) {
            std::string path;
            return ToUtf8(buffer.data(), n, &path) ? path : std::string();
        }
        buffer.assign(static_cast<size_t>(n) + 1, L'\0');  // n counts the terminator here
    }
    return std::string();
}

std::string Join(const std::string &dir, const std::string &name) {
    if (dir.empty() || dir.back() == '\\') return dir + name;
    return dir + "\\" + name;
}

// A temporary name in a directory, unique within the process run.
std::string TempName() {
    static std::atomic<unsigned> counter{0};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "~ryx%lx.%u", static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
    return buffer;
}

// What stands at a path (UTF-8): its attributes, or INVALID_FILE_ATTRIBUTES
// with the reason in the last error (ERROR_INVALID_NAME for a path that does
// not convert).
DWORD AttributesOf(const std::string &path) {
    std::wstring wide;
    if (!ToWide(path, &wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesW(wide.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// ArchiveFile
// ---------------------------------------------------------------------------

bool ArchiveFile::Open(const std::string &path) {
    HANDLE file = CreateFileA(HostPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    Handle owner = NativeAccess::Adopt(file);
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) return false;
    size_ = static_cast<uint64_t>(size.QuadPart);
    handle_ = std::move(owner);
    return true;
}

size_t ArchiveFile::ReadAt(uint64_t offset, void *buffer, size_t count) const {
    if (!handle_.IsOpen()) return 0;
    char *p = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < count) {
        const uint64_t at = offset + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const size_t left = count - done;
        const DWORD want = left < (1u << 30) ? static_cast<DWORD>(left) : (1u << 30);
        DWORD n = 0;
        if (!ReadFile(NativeAccess::Of(handle_), p + done, want, &n, &where) || n == 0) break;
        done += n;
    }
    return done;
}

// Windows keeps no permission bits to mask.
uint32_t CurrentUmask() { return 0; }

// Handles are limited by memory alone; this keeps an extraction's share
// as large as any host's usual limit.
size_t DescriptorLimit() { return 16384; }

unsigned ExtractionThreads() {
    if (const char *text = std::getenv("RYAPI_THREADS")) {
        char *end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 64) return static_cast<unsigned>(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    if (n == 0) return 1;
    return n < 8 ? n : 8;
}

// ---------------------------------------------------------------------------
// DirectoryIndex
// ---------------------------------------------------------------------------

DirectoryIndex::Names *DirectoryIndex::NamesOf(const DirHandle &parent) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(NativeAccess::Of(parent.handle_), &info)) return nullptr;
    const Key key(info.dwVolumeSerialNumber,
                  (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    auto found = parents_.find(key);
    if (found != parents_.end()) return &found->second;
    Names names;
    std::wstring pattern;
    const std::string base = PathOf(parent.handle_);
    WIN32_FIND_DATAW entry;
    HANDLE find = !base.empty() && ToWide(Join(base, "*"), &pattern) ? FindFirstFileW(pattern.c_str(), &entry)
                                                                      : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string candidate;
            if (!ToUtf8(entry.cFileName, wcslen(entry.cFileName), &candidate)) continue;
            std::string &best = names[Fold(candidate)];
            if (best.empty() || candidate < best) best = candidate;
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    return &parents_.emplace(key, std::move(names)).first->second;
}

std::string DirectoryIndex::Find(const DirHandle &parent, const std::string &name) {
    Names *names = NamesOf(parent);
    if (!names) return std::string();
    auto found = names->find(Fold(name));
    return found == names->end() ? std::string() : found->second;
}

void DirectoryIndex::Add(const DirHandle &parent, const std::string &name) {
    Names *names = NamesOf(parent);
    if (!names) return;
    std::string &best = (*names)[Fold(name)];
    if (best.empty() || name < best) best = name;
}

// ---------------------------------------------------------------------------
// DirHandle
// ---------------------------------------------------------------------------

DirHandle::~DirHandle() { Close(); }

void DirHandle::Close() {
    handle_.Close();
    made_ = false;
}

bool DirHandle::OpenCurrent() {
    Close();
    HANDLE h = OpenDirectory(L".");
    if (h != INVALID_HANDLE_VALUE) handle_ = NativeAccess::Adopt(h);
    return handle_.IsOpen();
}

bool DirHandle::RemoveEmpty(const DirHandle &parent, const std::string &name) {
    const std::string base = PathOf(parent.handle_);
    std::wstring path;
    return !base.empty() && ToWide(Join(base, name), &path) && RemoveDirectoryW(path.c_str());
}

ExtractStatus DirHandle::OpenChild(const DirHandle &parent, const std::string &name, DirectoryIndex &index) {
    Close();
    bool made = false;
    const std::string base = PathOf(parent.handle_);
    if (base.empty()) return ExtractStatus::kFailed;
    // The file system itself finds a directory that exists in another
    // letter case.
    std::wstring path;
    if (!ToWide(Join(base, name), &path)) return ExtractStatus::kFailed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ExtractStatus::kLink;
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ExtractStatus::kNotUsable;
            HANDLE h = OpenDirectory(path);
            if (h == INVALID_HANDLE_VALUE) return ExtractStatus::kFailed;
            handle_ = NativeAccess::Adopt(h);
            made_ = made;
            return ExtractStatus::kOk;
        }
        const DWORD why = GetLastError();
        if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) return ExtractStatus::kFailed;
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            index.Add(parent, name);
            made = true;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS)
            return ExtractStatus::kFailed;
    }
    return ExtractStatus::kFailed;
}

// ---------------------------------------------------------------------------
// ExtractFile (name_ and temp_ hold full UTF-8 paths here)
// ---------------------------------------------------------------------------

ExtractFile::~ExtractFile() { Abandon(); }

void ExtractFile::Abandon() {
    file_.Close();
    std::wstring temp;
    if (!temp_.empty() && ToWide(temp_, &temp)) DeleteFileW(temp.c_str());
    temp_.clear();
}

namespace {

// What stands at `path`: kOk for nothing or a plain file.
ExtractStatus Occupant(const std::string &path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD why = GetLastError();
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? ExtractStatus::kOk
                                                                          : ExtractStatus::kFailed;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ExtractStatus::kLink;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return ExtractStatus::kNotUsable;
    return ExtractStatus::kOk;
}

}  // namespace

ExtractStatus ExtractFile::Create(const DirHandle &dir, const std::string &name) {
    Abandon();
    const std::string base = PathOf(dir.handle_);
    if (base.empty()) return ExtractStatus::kFailed;
    name_ = Join(base, name);
    const ExtractStatus occupant = Occupant(name_);  // kFailed too for a name that does not convert
    if (occupant != ExtractStatus::kOk) return occupant;
    // New and replacing members alike are written under a temporary name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = Join(base, TempName());
        std::wstring wide;
        if (!ToWide(temp, &wide)) return ExtractStatus::kFailed;
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file_ = NativeAccess::Adopt(h);
            temp_ = temp;
            return ExtractStatus::kOk;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return ExtractStatus::kFailed;
    }
    return ExtractStatus::kFailed;
}

ExtractStatus ExtractFile::CheckName() const { return Occupant(name_); }

bool ExtractFile::Write(const void *data, size_t size) {
    HANDLE h = NativeAccess::Of(file_);
    if (!file_.IsOpen()) return false;
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const DWORD want = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
        DWORD n = 0;
        if (!WriteFile(h, p, want, &n, nullptr) || n == 0) return false;
        p += n;
        size -= n;
    }
    return true;
}

// Windows keeps no permission bits: the mode is not applied (a file is
// never made read-only, so that a later extraction can replace it).
bool ExtractFile::Finish(uint32_t /*mode*/, uint16_t dosDate, uint16_t dosTime) {
    if (!file_.IsOpen()) return false;
    uint64_t ticks;
    if (DosTimeToFileTime(dosDate, dosTime, &ticks)) {
        FILETIME ft;
        ft.dwLowDateTime = static_cast<DWORD>(ticks);
        ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        SetFileTime(NativeAccess::Of(file_), nullptr, &ft, &ft);
    }
    return file_.Close();
}

ExtractStatus ExtractFile::Place() {
    if (temp_.empty() || file_.IsOpen()) return ExtractStatus::kFailed;
    const ExtractStatus occupant = Occupant(name_);
    if (occupant != ExtractStatus::kOk) return occupant;
    std::wstring from, to;
    if (!ToWide(temp_, &from) || !ToWide(name_, &to)) return ExtractStatus::kFailed;
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return ExtractStatus::kFailed;
    temp_.clear();
    return ExtractStatus::kOk;
}

}  // namespace ry::os
