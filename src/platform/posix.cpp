// The platform layer on POSIX hosts (Linux): files, paths, enumeration,
// rewrites, times and module loading.  The spooler lives in cups.cpp.
#include "platform/diagnostics.h"
#include "platform/platform.h"

#include "platform/dostime.h"
#include "platform/host_error.h"
#include "platform/listing.h"
#include "platform/native.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace ry::os {

namespace {

bool Injected(FaultPoint point, const std::string &path) { return FaultInjected(point, path); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// RAII for a DIR stream.
struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The names in a directory, without "." and "..".
std::vector<std::string> ListNames(const std::string &directory) {
    std::vector<std::string> names;
    DirPtr dir(opendir(directory.empty() ? "." : directory.c_str()));
    if (!dir) return names;
    while (dirent *entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    return names;
}

bool LstatHost(const std::string &hostPath, struct stat *st) {
    return lstat(hostPath.c_str(), st) == 0;
}

std::string JoinHost(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Splits a host path into its directory (without the final "/", "/" for the
// root, "" for none) and its last component.
void SplitHost(const std::string &hostPath, std::string *dir, std::string *name) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) {
        dir->clear();
        *name = hostPath;
    } else {
        *dir = slash == 0 ? "/" : hostPath.substr(0, slash);
        *name = hostPath.substr(slash + 1);
    }
}

uint32_t MapErrno(int error) {
    switch (error) {
    case ENOENT: return winerr::kFileNotFound;
    case ENOTDIR: return winerr::kPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return winerr::kAccessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return winerr::kDiskFull;
    case ENAMETOOLONG: return winerr::kFilenameTooLong;
    case EBUSY: case ETXTBSY: return winerr::kSharingViolation;
    case EINVAL: return winerr::kInvalidParameter;
    default: return winerr::kGeneric;
    }
}

uint32_t Fail(int error) {
    return KeepError(MapErrno(error));
}

// A write to a pipe, FIFO or socket whose reader has gone raises SIGPIPE,
// whose default action ends the process.  For the span of such a write the
// signal is blocked for the calling thread; one that the write raised is
// consumed before the old mask comes back, while one that was pending
// already (the caller's own, under its own mask) is left alone.  The
// process's signal disposition is never touched.
class PipeSignalGuard {
public:
    explicit PipeSignalGuard(bool active) {
        if (!active) return;
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        if (pthread_sigmask(SIG_BLOCK, &pipe_, &saved_) != 0) return;
        active_ = true;
        pendingBefore_ = Pending();
    }
    ~PipeSignalGuard() {
        if (!active_) return;
        const int error = errno;
        if (!pendingBefore_ && Pending()) {
            const struct timespec zero = {0, 0};
            while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        errno = error;
    }
    PipeSignalGuard(const PipeSignalGuard &) = delete;
    PipeSignalGuard &operator=(const PipeSignalGuard &) = delete;

private:
    static bool Pending() {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    sigset_t pipe_;
    sigset_t saved_;
    bool active_ = false;
    bool pendingBefore_ = false;
};

bool MayRaisePipeSignal(std::FILE *stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

uint32_t KeepErrno(int error) { return Fail(error); }

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

std::string HostPath(const std::string &path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string ResolvePath(const std::string &path) {
    const std::string host = HostPath(path);
    struct stat st;
    if (host.empty() || LstatHost(host, &st)) return host;
    // A name of a directory that a walk holds listed (listing.h).
    std::string listed;
    if (ResolveFromListing(host, &listed)) return listed;

    std::string current = host[0] == '/' ? "/" : "";
    size_t pos = host[0] == '/' ? 1 : 0;
    while (pos <= host.size()) {
        size_t next = host.find('/', pos);
        if (next == std::string::npos) next = host.size();
        std::string component = host.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty()) {  // doubled or final separator: keep as given
            if (next < host.size()) current += "/";
            continue;
        }
        std::string exact = JoinHost(current, component);
        if (component == "." || component == ".." || LstatHost(exact, &st)) {
            current = exact;
        } else {
            std::vector<std::string> names = ListNames(current);
            std::sort(names.begin(), names.end());
            auto match = std::find_if(names.begin(), names.end(),
                                      [&](const std::string &n) { return EqualsIgnoreCase(n, component); });
            if (match == names.end()) {
                // Nothing of that name: the rest stays as given.
                current = exact;
                if (next < host.size()) current += host.substr(next);
                return current;
            }
            current = JoinHost(current, *match);
        }
        if (next >= host.size()) break;
    }
    if (host.back() == '/' && current.back() != '/') current += "/";
    return current;
}

// ---------------------------------------------------------------------------
// Status
// ---------------------------------------------------------------------------

namespace {
void FillStatus(const struct stat &st, FileStatus *status) {
    status->isDirectory = S_ISDIR(st.st_mode);
    status->isRegular = S_ISREG(st.st_mode);
    status->isLink = S_ISLNK(st.st_mode);
    status->size = static_cast<uint64_t>(st.st_size);
    status->mode = st.st_mode & 07777;
    status->mtime = st.st_mtime;
}
}  // namespace

bool StatLink(const std::string &path, FileStatus *status) {
    struct stat st;
    if (path.empty() || lstat(ResolvePath(path).c_str(), &st) != 0) return false;
    if (status) FillStatus(st, status);
    return true;
}

bool Stat(const std::string &path, FileStatus *status) {
    struct stat st;
    if (path.empty() || stat(ResolvePath(path).c_str(), &st) != 0) return false;
    if (status) FillStatus(st, status);
    return true;
}

bool Exists(const std::string &path) { return StatLink(path, nullptr); }

bool Readable(const std::string &path) {
    if (path.empty()) return false;
    const std::string host = ResolvePath(path);
    return access(host.c_str(), R_OK) == 0;  // R_OK fails for a missing name too
}

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    if (stat(ResolvePath(a).c_str(), &sa) != 0 || stat(ResolvePath(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool Identify(const std::string &path, FileIdentity *identity) {
    struct stat st;
    if (path.empty() || stat(ResolvePath(path).c_str(), &st) != 0) return false;
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// ---------------------------------------------------------------------------
// Enumeration
// ---------------------------------------------------------------------------

std::vector<DirEntry> Enumerate(const std::string &pattern) {
    std::vector<DirEntry> entries;
    std::string dir, mask;
    SplitHost(HostPath(pattern), &dir, &mask);
    if (mask.empty()) return entries;
    const std::string hostDir = dir.empty() ? "" : ResolvePath(dir);
    DirPtr stream(opendir(hostDir.empty() ? "." : hostDir.c_str()));
    if (!stream) return entries;
    const int directory = dirfd(stream.get());
    while (dirent *found = readdir(stream.get())) {
        const char *name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || !MatchWildcard(mask, name)) continue;
        DirEntry entry;
        entry.name = name;
        struct stat st;
        // Relative to the open directory, so the directory's path is not
        // walked again for every entry.
        if (fstatat(directory, name, &st, 0) == 0) {
            // A directory has no size of its own, as in a Windows listing.
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.size = entry.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
            entry.isRegular = S_ISREG(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    return entries;
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

namespace {
// The C library mode for a Windows mode text: "t" dropped, "b" kept as is.
std::string HostMode(const char *mode, bool *text) {
    std::string m;
    *text = true;
    for (const char *c = mode; *c; ++c) {
        if (*c == 'b') *text = false;
        if (*c == 't') continue;
        m += *c;
    }
    return m;
}
}  // namespace

bool File::Open(const std::string &path, const char *mode) {
    Close();
    failed_ = false;
    if (path.empty() || !mode || !*mode) {
        KeepError(winerr::kInvalidParameter);
        return false;
    }
    const std::string host = ResolvePath(path);
    const std::string hostMode = HostMode(mode, &text_);
    if (hostMode[0] != 'r' && Injected(FaultPoint::Create, host)) {
        Fail(ENOSPC);
        return false;
    }
    stream_ = std::fopen(host.c_str(), hostMode.c_str());
    if (!stream_) {
        Fail(errno);
        return false;
    }
    // A directory is not a file, as on Windows (fopen accepts it here).
    struct stat st {};
    if (fstat(fileno(stream_), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(stream_);
        stream_ = nullptr;
        Fail(EISDIR);
        return false;
    }
    pipe_ = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    // Readers go through files front to back: fewer, larger reads.
    // (The C library keeps its own small buffer unless it is given one.)
    if (hostMode[0] == 'r' && hostMode.find('+') == std::string::npos) {
        constexpr size_t kReadBuffer = size_t{1} << 16;
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBuffer]);
        if (buffer && std::setvbuf(stream_, buffer.get(), _IOFBF, kReadBuffer) == 0) buffer_ = std::move(buffer);
    }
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
    const std::string host = ResolvePath(path);
    int fd;
    do {
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    Handle handle = NativeAccess::Adopt(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Fail(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        KeepError(winerr::kAccessDenied);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!Adopt(std::move(handle), host, mode)) return false;
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool File::Adopt(Handle &&handle, const std::string &hostPath, const char *mode) {
    Close();
    failed_ = false;
    const std::string hostMode = HostMode(mode, &text_);
    stream_ = fdopen(NativeAccess::Of(handle), hostMode.c_str());
    if (!stream_) {
        Fail(errno);
        return false;  // the handle still owns (and closes) the descriptor
    }
    NativeAccess::Release(handle);  // the stream owns it now
    // A stream only read never writes, so never raises SIGPIPE.
    const bool readOnly = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    pipe_ = !readOnly && MayRaisePipeSignal(stream_);
    path_ = hostPath;
    return true;
}

int File::HostGetByte() { return getc_unlocked(stream_); }

size_t File::HostWrite(const void *data, size_t size) {
    PipeSignalGuard guard(pipe_);
    return WriteStream(data, size);
}

bool File::Flush() {
    if (!stream_) return false;
    if (Injected(FaultPoint::Flush, path_)) {
        failed_ = true;
        return false;
    }
    PipeSignalGuard guard(pipe_);
    if (std::fflush(stream_) != 0) {
        Fail(errno);
        failed_ = true;
        return false;
    }
    return true;
}

bool File::GatherWrites(size_t bytes) {
    struct stat st;
    if (!stream_ || buffer_ || bytes == 0 || fstat(fileno(stream_), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes]);
    if (!buffer || std::setvbuf(stream_, buffer.get(), _IOFBF, bytes) != 0) return false;
    buffer_ = std::move(buffer);
    gathering_ = true;
    return true;
}

bool File::Seek(int64_t offset, int whence) {
    if (!stream_) return false;
    return fseeko(stream_, static_cast<off_t>(offset), whence) == 0;
}

int64_t File::Tell() { return stream_ ? static_cast<int64_t>(ftello(stream_)) : -1; }

int64_t File::Size() const {
    struct stat st;
    if (!stream_ || fstat(fileno(stream_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

uint32_t File::Permissions() const {
    struct stat st;
    if (!stream_ || fstat(fileno(stream_), &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_mode & 07777);
}

bool File::Close() {
    if (!stream_) return true;
    bool ok = !Injected(FaultPoint::Close, path_);
    PipeSignalGuard guard(pipe_);
    errno = 0;
    if (std::fclose(stream_) != 0) {
        Fail(errno);
        ok = false;
    }
    stream_ = nullptr;
    buffer_.reset();  // after the stream that used it
    gathering_ = false;
    return ok;
}

// ---------------------------------------------------------------------------
// Rewrites and copies
// ---------------------------------------------------------------------------

namespace {
// The process's file creation mask.  Read from /proc where it is shown, so
// that the mask never changes, not even for a moment another thread of the
// caller could see; elsewhere set and restored.
mode_t CurrentUmask() {
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}
}  // namespace

AtomicFile::~AtomicFile() {
    if (!committed_ && !temp_.empty()) {
        file_.Close();
        unlink(temp_.c_str());
    }
}

uint32_t AtomicFile::Begin(const std::string &target, const char *mode, bool followLink) {
    committed_ = false;
    target_ = ResolvePath(target);
    struct stat st;
    std::string real = target_;
    if (followLink && lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to; the link stays a link.
        char buffer[PATH_MAX];
        if (!realpath(target_.c_str(), buffer)) {
            // A dangling link: write the file it names.
            ssize_t n = readlink(target_.c_str(), buffer, sizeof buffer - 1);
            if (n < 0) return Fail(errno);
            buffer[n] = 0;
            std::string dir, name;
            SplitHost(target_, &dir, &name);
            real = buffer[0] == '/' ? std::string(buffer) : JoinHost(dir, buffer);
        } else {
            real = buffer;
        }
    }
    bool exists = (followLink ? stat(real.c_str(), &st) : lstat(real.c_str(), &st)) == 0;
    if (exists && S_ISLNK(st.st_mode)) exists = false;  // replaced, never followed
    if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // Devices, FIFOs and sockets are written in place.
        temp_.clear();
        target_ = real;
        return file_.Open(real, mode) ? 0 : LastError();
    }
    // The rename below needs only the directory's permission: a file the
    // process may not write is refused as opening it for writing would be.
    if (exists && faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    mode_ = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    existed_ = exists;
    keepOwner_ = exists;
    owner_ = exists ? st.st_uid : 0;
    group_ = exists ? st.st_gid : 0;
    target_ = real;
    std::string dir, name;
    SplitHost(real, &dir, &name);
    std::string pattern = JoinHost(dir, "." + name.substr(0, 32) + ".XXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (Injected(FaultPoint::Create, real)) return Fail(ENOSPC);
    // Room for the name before the file exists: once mkstemp has made it,
    // nothing may fail before the destructor knows what to remove.
    temp_ = pattern;
    Handle created = NativeAccess::Adopt(mkstemp(buf.data()));
    if (!created.IsOpen()) {
        temp_.clear();
        return Fail(errno);
    }
    std::copy(buf.begin(), buf.end() - 1, temp_.begin());
    if (!file_.Adopt(std::move(created), temp_, mode)) return LastError();
    return 0;
}

void AtomicFile::LimitPermissions(uint32_t permissions) {
    if (temp_.empty()) return;  // written in place: the target keeps its bits
    if (existed_) {
        mode_ &= permissions & 07777;
    } else {
        mode_ = permissions & 0777 & ~CurrentUmask();
    }
}

namespace {
// Gives `from` the name `to` only while nothing stands under it: a rename
// that never replaces, or, where the file system has none, a hard link.
int RenameNoReplace(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (link(from, to) != 0) return -1;
    unlink(from);
    return 0;
}
}  // namespace

uint32_t AtomicFile::Place(bool replace) {
    if (keepOwner_ && (owner_ != geteuid() || group_ != getegid())) {
        // Only root may give a file away; a member of the group may still
        // keep the group.  Either failure leaves the file the process's own.
        if (chown(temp_.c_str(), owner_, group_) != 0) (void)!chown(temp_.c_str(), static_cast<uid_t>(-1), group_);
    }
    if (chmod(temp_.c_str(), mode_) != 0) return Fail(errno);
    if (Injected(FaultPoint::Rename, target_)) return winerr::kAccessDenied;
    if (replace ? rename(temp_.c_str(), target_.c_str()) != 0
                : RenameNoReplace(temp_.c_str(), target_.c_str()) != 0) {
        if (!replace && errno == EEXIST) return KeepError(winerr::kFileExists);
        return Fail(errno);
    }
    return 0;
}

void File::StartWriteBack(int64_t offset, int64_t length) {
    if (!Flush()) return;
#ifdef SYNC_FILE_RANGE_WRITE
    (void)sync_file_range(fileno(stream_), offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

bool File::Sync() {
    if (!Flush()) return false;
    if (fsync(fileno(stream_)) != 0 && errno != EINVAL && errno != EROFS) {
        Fail(errno);
        failed_ = true;
        return false;
    }
    return true;
}

bool RemoveFile(const std::string &path) {
    return unlink(ResolvePath(path).c_str()) == 0;
}

uint32_t MakeDirectory(const std::string &path) {
    if (Injected(FaultPoint::Create, ResolvePath(path))) return Fail(ENOSPC);
    if (mkdir(ResolvePath(path).c_str(), 0777) != 0) return Fail(errno);
    return 0;
}

std::string TempDirectory() {
    const char *dir = std::getenv("TMPDIR");
    struct stat st;
    if (dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    return "/tmp";
}

std::string CreateTempFile(const std::string &directory, const std::string &prefix) {
    std::string pattern = JoinHost(ResolvePath(directory), prefix + "XXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (Injected(FaultPoint::Create, pattern)) {
        Fail(ENOSPC);
        return "";
    }
    int fd = mkstemp(buf.data());
    if (fd < 0) {
        Fail(errno);
        return "";
    }
    close(fd);
    return buf.data();
}

// ---------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------

bool SetFileDosTime(const std::string &path, uint16_t dosDate, uint16_t dosTime) {
    time_t t;
    if (!DosTimeToHost(dosDate, dosTime, &t)) return false;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = t;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, ResolvePath(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// ---------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------

bool Module::Load(const char *baseName) {
    Release();
    const std::string file = std::string("lib") + baseName + ".so";
    static const int anchor = 0;  // any object of this library locates it
    Dl_info info;
    if (dladdr(&anchor, &info) && info.dli_fname) {
        std::string dir, name;
        SplitHost(info.dli_fname, &dir, &name);
        // A name without a directory is a program's bare argv[0]: where this
        // code lives is then unknown, and the current directory is not it.
        if (!dir.empty()) handle_ = dlopen(JoinHost(dir, file).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        Diagnose("the module %s is neither beside the library nor on the library path (%s)", file.c_str(),
                 why ? why : "not found");
    } else if (DiagnosticsOn()) {
        Dl_info loaded;
        void *symbol = dlsym(handle_, "XioOpen");
        Diagnose("module loaded: %s", symbol && dladdr(symbol, &loaded) && loaded.dli_fname ? loaded.dli_fname
                                                                                            : file.c_str());
    }
    return handle_ != nullptr;
}

void *Module::Symbol(const char *name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void Module::Release() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace ry::os
