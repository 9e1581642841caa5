// Safe extraction services on POSIX hosts: archives read at offsets,
// directory handles that never follow links, output files that no name
// shows until they are linked or renamed into place.
#include "platform/extract.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>

#include "platform/dostime.h"
#include "platform/native.h"
#include "platform/platform.h"

namespace ry::os {

namespace {

// Modification time of a DOS date and time read as local time; the last
// conversion is kept (per thread), since the members of an archive often
// share a time.
bool DosToUnix(uint16_t dosDate, uint16_t dosTime, time_t *out) {
    thread_local uint32_t lastKey = 0;
    thread_local time_t lastTime = 0;
    thread_local bool haveLast = false;
    const uint32_t key = (static_cast<uint32_t>(dosDate) << 16) | dosTime;
    if (haveLast && key == lastKey) {
        *out = lastTime;
        return true;
    }
    time_t t;
    {
        // The C library's time zone state is shared by every thread.
        static std::mutex zone;
        std::lock_guard<std::mutex> lock(zone);
        if (!DosTimeToHost(dosDate, dosTime, &t)) return false;
    }
    lastKey = key;
    lastTime = t;
    haveLast = true;
    *out = t;
    return true;
}

// A temporary name in a directory, unique within the process run.
std::string TempName() {
    static std::atomic<unsigned> counter{0};
    char buffer[64];
    static const long pid = static_cast<long>(getpid());
    std::snprintf(buffer, sizeof buffer, ".ryx%ld.%u", pid, ++counter);
    return buffer;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(const std::string &name) {
    std::string folded = name;
    for (char &c : folded) c = Lower(c);
    return folded;
}

}  // namespace

// ---------------------------------------------------------------------------
// ArchiveFile
// ---------------------------------------------------------------------------

bool ArchiveFile::Open(const std::string &path) {
    Handle handle = NativeAccess::Adopt(open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle.IsOpen()) return false;
    struct stat st;
    if (fstat(NativeAccess::Of(handle), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    handle_ = std::move(handle);
    return true;
}

size_t ArchiveFile::ReadAt(uint64_t offset, void *buffer, size_t count) const {
    const int fd = NativeAccess::Of(handle_);
    if (fd < 0) return 0;
    char *p = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < count) {
        const uint64_t at = offset + done;
        if (at > static_cast<uint64_t>(INT64_MAX)) break;
        const ssize_t n = pread(fd, p + done, count - done, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

uint32_t CurrentUmask() {
    // Linux shows the mask in /proc; elsewhere it is read by setting it
    // and setting it back.
    if (FILE *f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return mask & 0777;
    }
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<uint32_t>(mask) & 0777;
}

size_t DescriptorLimit() {
    struct rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<size_t>(r.rlim_cur);
}

unsigned ExtractionThreads() {
    if (const char *text = std::getenv("RYAPI_THREADS")) {
        char *end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 64) return static_cast<unsigned>(n);
    }
    long n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 0) n = 1;
    return static_cast<unsigned>(n < 8 ? n : 8);
}

// ---------------------------------------------------------------------------
// DirectoryIndex
// ---------------------------------------------------------------------------

DirectoryIndex::Names *DirectoryIndex::NamesOf(const DirHandle &parent) {
    const int parentFd = NativeAccess::Of(parent.handle_);
    struct stat st;
    if (fstat(parentFd, &st) != 0) return nullptr;
    const Key key(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    auto found = parents_.find(key);
    if (found != parents_.end()) return &found->second;
    Names names;
    int fd = dup(parentFd);
    if (fd < 0) return nullptr;
    struct CloseDir {
        void operator()(DIR *d) const { closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> dir(fdopendir(fd));  // closed also when an allocation fails
    if (!dir) {
        close(fd);
        return nullptr;
    }
    rewinddir(dir.get());
    while (dirent *entry = readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        std::string &best = names[Fold(candidate)];
        if (best.empty() || candidate < best) best = candidate;
    }
    dir.reset();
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

bool DirHandle::RemoveEmpty(const DirHandle &parent, const std::string &name) {
    return unlinkat(NativeAccess::Of(parent.handle_), name.c_str(), AT_REMOVEDIR) == 0;
}

bool DirHandle::OpenCurrent() {
    Close();
    handle_ = NativeAccess::Adopt(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle_.IsOpen();
}

ExtractStatus DirHandle::OpenChild(const DirHandle &parent, const std::string &name,
                                   DirectoryIndex &index) {
    Close();
    const int parentFd = NativeAccess::Of(parent.handle_);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // A directory that exists in another letter case is the one meant (as
    // on the case-insensitive file systems the archives come from).
    std::string use = name;
    bool made = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        handle_ = NativeAccess::Adopt(openat(parentFd, use.c_str(), flags));
        if (handle_.IsOpen()) {
            made_ = made;
            return ExtractStatus::kOk;
        }
        struct stat st;
        if (fstatat(parentFd, use.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return ExtractStatus::kLink;
            if (!S_ISDIR(st.st_mode)) return ExtractStatus::kNotUsable;
            return ExtractStatus::kFailed;
        }
        if (errno != ENOENT) return ExtractStatus::kFailed;
        if (attempt == 0) {
            std::string variant = index.Find(parent, name);
            if (!variant.empty() && variant != name) {
                use = variant;
                continue;
            }
        }
        use = name;
        if (mkdirat(parentFd, use.c_str(), 0755) == 0) {
            index.Add(parent, use);
            made = true;
        } else if (errno != EEXIST)
            return ExtractStatus::kFailed;
    }
    return ExtractStatus::kFailed;
}

// ---------------------------------------------------------------------------
// ExtractFile
// ---------------------------------------------------------------------------
//
// Where the host has unnamed files (O_TMPFILE), an output is one until
// Place() links it under its name: creating it takes no name in the
// directory (so outputs made on several threads do not contend there), an
// output cut short or abandoned vanishes with its descriptor, and placing a
// new file is one link instead of a rename.  A regular file standing at the
// name is replaced by linking under a temporary name and renaming over it.

namespace {

// Unnamed outputs open now: each keeps a descriptor until it is placed, so
// at most a quarter of the process's descriptors go to them; the others get
// a temporary name and close when finished.
std::atomic<int> g_unnamedOpen{0};

int UnnamedLimit() {
    const size_t quarter = DescriptorLimit() / 4;
    return static_cast<int>(quarter < 1024 ? quarter : 1024);
}

// Off once an unnamed file could not be linked for want of the means (no
// /proc and no right to link a descriptor): later outputs take names.
std::atomic<bool> g_unnamedOff{false};

// How a descriptor is linked: by AT_EMPTY_PATH where the process may (it
// needs a capability on most kernels), else through /proc/self/fd; set to
// the second once the first was refused, so that it is not asked again.
std::atomic<bool> g_linkByProc{false};

enum class Linked { kOk, kExists, kNoMeans, kFailed };

Linked LinkDescriptor(int fd, int dirFd, const char *name) {
#ifdef O_TMPFILE
    if (!g_linkByProc.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0) return Linked::kOk;
        if (errno == EEXIST) return Linked::kExists;
        if (errno != ENOENT && errno != EPERM) return Linked::kFailed;
    }
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, path, dirFd, name, AT_SYMLINK_FOLLOW) == 0) {
        g_linkByProc.store(true, std::memory_order_relaxed);
        return Linked::kOk;
    }
    if (errno == EEXIST) return Linked::kExists;
    // Refused both ways (no right, no /proc; or the directory is gone, which
    // the named fallback then reports).
    if (errno == ENOENT || errno == EPERM || errno == ENOTDIR) return Linked::kNoMeans;
    return Linked::kFailed;
#else
    (void)fd;
    (void)dirFd;
    (void)name;
    return Linked::kNoMeans;
#endif
}

// What stands at `name` in `dirFd`: kOk for nothing or a regular file.
ExtractStatus Occupant(int dirFd, const std::string &name) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ExtractStatus::kOk : ExtractStatus::kFailed;
    if (S_ISLNK(st.st_mode)) return ExtractStatus::kLink;
    if (!S_ISREG(st.st_mode)) return ExtractStatus::kNotUsable;
    return ExtractStatus::kOk;
}

void SetModeAndTime(int fd, uint32_t mode, uint16_t dosDate, uint16_t dosTime) {
    fchmod(fd, static_cast<mode_t>(mode & 0775));
    time_t t;
    if (DosToUnix(dosDate, dosTime, &t)) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = t;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        futimens(fd, times);
    }
}

}  // namespace

ExtractFile::~ExtractFile() { Abandon(); }

void ExtractFile::Abandon() {
    file_.Close();
    if (unnamed_) g_unnamedOpen.fetch_sub(1, std::memory_order_relaxed);
    unnamed_ = false;
    if (!temp_.empty()) unlinkat(NativeAccess::Of(dir_), temp_.c_str(), 0);
    temp_.clear();
}

ExtractStatus ExtractFile::CheckName() const { return Occupant(NativeAccess::Of(dir_), name_); }

ExtractStatus ExtractFile::CreateNamed(int attempts) {
    const int dirFd = NativeAccess::Of(dir_);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string temp = TempName();
        file_ = NativeAccess::Adopt(openat(dirFd, temp.c_str(), flags, 0600));
        if (file_.IsOpen()) {
            temp_ = std::move(temp);
            return ExtractStatus::kOk;
        }
        if (errno != EEXIST) return ExtractStatus::kFailed;
    }
    return ExtractStatus::kFailed;
}

ExtractStatus ExtractFile::Create(const DirHandle &dir, const std::string &name) {
    Abandon();
    dir_ = NativeAccess::Borrow(dir.handle_);
    name_ = name;
    if (FaultInjected(FaultPoint::Create, name)) {
        errno = ENOSPC;
        return ExtractStatus::kFailed;
    }
#ifdef O_TMPFILE
    if (!g_unnamedOff.load(std::memory_order_relaxed)) {
        if (g_unnamedOpen.fetch_add(1, std::memory_order_relaxed) < UnnamedLimit()) {
            file_ = NativeAccess::Adopt(
                openat(NativeAccess::Of(dir_), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
            if (file_.IsOpen()) {
                unnamed_ = true;
                return ExtractStatus::kOk;
            }
            // No unnamed files on this file system (or none now): a name.
        }
        g_unnamedOpen.fetch_sub(1, std::memory_order_relaxed);
    }
#endif
    return CreateNamed(100);
}

bool ExtractFile::Write(const void *data, size_t size) {
    const int fd = NativeAccess::Of(file_);
    if (fd < 0) return false;
    if (FaultInjected(FaultPoint::Write, name_)) return false;
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ExtractFile::Finish(uint32_t mode, uint16_t dosDate, uint16_t dosTime) {
    const int fd = NativeAccess::Of(file_);
    if (fd < 0) return false;
    mode_ = mode;
    dosDate_ = dosDate;
    dosTime_ = dosTime;
    SetModeAndTime(fd, mode, dosDate, dosTime);
    const bool closeFault = FaultInjected(FaultPoint::Close, name_);
    // An unnamed file stays open until it is linked; on the local file
    // systems that have them a close reports nothing the writes did not.
    if (unnamed_) return !closeFault;
    const int rc = close(NativeAccess::Release(file_));
    return rc == 0 && !closeFault;
}

// Copies an unnamed output into a new file under a temporary name (when
// the host cannot link it), with its mode and time; the unnamed one closes.
bool ExtractFile::CopyToNamed() {
    Handle from = std::move(file_);
    g_unnamedOpen.fetch_sub(1, std::memory_order_relaxed);
    unnamed_ = false;
    if (CreateNamed(100) != ExtractStatus::kOk) return false;
    const int in = NativeAccess::Of(from);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[64u << 10]);
    if (!buffer) return false;
    for (off_t at = 0;;) {
        const ssize_t n = pread(in, buffer.get(), 64u << 10, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!Write(buffer.get(), static_cast<size_t>(n))) return false;
        at += n;
    }
    SetModeAndTime(NativeAccess::Of(file_), mode_, dosDate_, dosTime_);
    return close(NativeAccess::Release(file_)) == 0;
}

ExtractStatus ExtractFile::Place() {
    if (FaultInjected(FaultPoint::Rename, name_)) return ExtractStatus::kFailed;
    if (!unnamed_) return Rename(false);
    const int fd = NativeAccess::Of(file_);
    const int dirFd = NativeAccess::Of(dir_);
    if (fd < 0) return ExtractStatus::kFailed;
    switch (LinkDescriptor(fd, dirFd, name_.c_str())) {
    case Linked::kOk:
        Abandon();  // only closes: nothing is left to remove
        return ExtractStatus::kOk;
    case Linked::kFailed: return ExtractStatus::kFailed;
    case Linked::kNoMeans:
        g_unnamedOff.store(true, std::memory_order_relaxed);
        if (!CopyToNamed()) return ExtractStatus::kFailed;
        return Rename(false);
    case Linked::kExists: break;
    }
    // Something stands at the name: only a regular file is replaced, by
    // linking under a temporary name and renaming that over it.
    const ExtractStatus occupant = CheckName();
    if (occupant != ExtractStatus::kOk) return occupant;
    for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
        std::string temp = TempName();
        switch (LinkDescriptor(fd, dirFd, temp.c_str())) {
        case Linked::kOk: temp_ = std::move(temp); break;
        case Linked::kExists: continue;
        default: return ExtractStatus::kFailed;
        }
    }
    if (temp_.empty()) return ExtractStatus::kFailed;
    file_.Close();
    g_unnamedOpen.fetch_sub(1, std::memory_order_relaxed);
    unnamed_ = false;
    return Rename(true);
}

// Renames the finished temporary over the final name; `checked` when what
// stands there was just looked at.
ExtractStatus ExtractFile::Rename(bool checked) {
    if (temp_.empty() || file_.IsOpen()) return ExtractStatus::kFailed;
    const int dirFd = NativeAccess::Of(dir_);
    if (!checked) {
        const ExtractStatus occupant = Occupant(dirFd, name_);
        if (occupant != ExtractStatus::kOk) return occupant;
    }
    if (renameat(dirFd, temp_.c_str(), dirFd, name_.c_str()) != 0) return ExtractStatus::kFailed;
    temp_.clear();
    return ExtractStatus::kOk;
}

}  // namespace ry::os
