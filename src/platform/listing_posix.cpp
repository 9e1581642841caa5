/*
 * Lists a directory through one open descriptor and answers later questions about its entries
 * relative to it, so they reach the same directory even if its path is renamed. Both ways of
 * opening clear the object, adopt a descriptor and let List fill a name buffer and a sorted table
 * of entries that refer to it by offset. A per-thread chain of scopes lends such a listing to the
 * resolution of misspelled names, which then searches memory. The listing must outlive the scope
 * that points to it.
 */
#include "platform/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/native.h"

namespace ry::os {

namespace {

// With O_DIRECTORY anything but a directory fails with ENOTDIR, so a FIFO cannot block the open.
int OpenDirectoryAt(int parent, const char *path) {
    int fd;
    do {
        fd = openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// RAII for the stream that reads the entries (it owns a duplicate of the
// directory's descriptor, which stays open for the questions after it).
struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

thread_local ListingNameScope *t_nameScope = nullptr;

#ifdef RYAPI_FAULT_HOOK
bool g_kindsUnknown = false;
#else
constexpr bool g_kindsUnknown = false;
#endif

}  // namespace

#ifdef RYAPI_FAULT_HOOK
void SetListingKindsUnknown(bool unknown) { g_kindsUnknown = unknown; }
#endif

DirectoryListing::~DirectoryListing() = default;

void DirectoryListing::Close() {
    handle_ = Handle();
    asSpelled_ = false;
    identity_ = FileIdentity();
    names_.clear();
    entries_.clear();
}

bool DirectoryListing::Open(const std::string &path) {
    Close();
    // The spelling given first; a missing name is resolved and tried again.
    const std::string host = HostPath(path);
    int fd = OpenDirectoryAt(AT_FDCWD, host.empty() ? "." : host.c_str());
    bool asSpelled = fd >= 0;
    // Only these two errors can mean a wrong spelling; others, such as EACCES, fail at once. After
    // a retry asSpelled stays false, which keeps ListingNameScope from using the listing.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && !host.empty()) {
        const std::string resolved = ResolvePath(path);
        if (resolved != host) fd = OpenDirectoryAt(AT_FDCWD, resolved.c_str());
    }
    if (fd < 0) return false;
    handle_ = NativeAccess::Adopt(fd);
    if (!List()) return false;
    asSpelled_ = asSpelled;
    return true;
}

// `parent` must be another object, since Close runs first. The entry's name comes from the listing
// exactly as stored, so only the parent's own path can differ in spelling, and its flag is
// inherited.
bool DirectoryListing::OpenEntry(const DirectoryListing &parent, size_t index, const std::string &) {
    Close();
    if (!parent.handle_.IsOpen() || index >= parent.entries_.size()) return false;
    const int fd = OpenDirectoryAt(NativeAccess::Of(parent.handle_), parent.name(index));
    if (fd < 0) return false;
    handle_ = NativeAccess::Adopt(fd);
    if (!List()) return false;
    asSpelled_ = parent.asSpelled_;
    return true;
}

bool DirectoryListing::List() {
    const int fd = NativeAccess::Of(handle_);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    identity_.device = static_cast<uint64_t>(st.st_dev);
    identity_.inode = static_cast<uint64_t>(st.st_ino);

    // closedir closes the descriptor its stream was given, so the stream gets a duplicate and
    // handle_ stays usable for fstatat and openat.
    const int reader = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (reader < 0) {
        Close();
        return false;
    }
    std::unique_ptr<DIR, DirCloser> stream(fdopendir(reader));
    // A failed fdopendir has not taken the descriptor over, so it is closed by hand.
    if (!stream) {
        ::close(reader);
        Close();
        return false;
    }
    while (const dirent *found = readdir(stream.get())) {
        const char *name = found->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        Entry entry;
        // An offset stays valid when names_ reallocates as it grows, where a pointer would not.
        // "a.txt" then "b" get offsets 0 and 6, the NUL counted.
        entry.offset = static_cast<uint32_t>(names_.size());
        entry.length = static_cast<uint32_t>(std::strlen(name));
        entry.size = 0;
        const unsigned type = g_kindsUnknown ? static_cast<unsigned>(DT_UNKNOWN) : found->d_type;
        switch (type) {
        case DT_REG: entry.kind = EntryKind::File; break;
        case DT_DIR: entry.kind = EntryKind::Directory; break;
        case DT_LNK:
        case DT_UNKNOWN:
            // The entry does not tell: ask about what the name leads to.
            if (fstatat(fd, name, &st, 0) != 0) {
                entry.kind = EntryKind::Other;
            } else if (S_ISDIR(st.st_mode)) {
                entry.kind = EntryKind::Directory;
            } else if (S_ISREG(st.st_mode)) {
                entry.kind = EntryKind::File;
            } else {
                entry.kind = EntryKind::Other;
            }
            break;
        default: entry.kind = EntryKind::Other; break;
        }
        names_.append(name, entry.length + 1);
        entries_.push_back(entry);
    }
    // Taken after the last append, so the pointer holds during the sort, which moves entries but
    // no names.
    const char *names = names_.data();
    std::sort(entries_.begin(), entries_.end(), [names](const Entry &a, const Entry &b) {
        return std::strcmp(names + a.offset, names + b.offset) < 0;
    });
    return true;
}

bool DirectoryListing::FileSize(size_t index, uint64_t *size) const {
    if (index >= entries_.size()) return false;
    if (entries_[index].kind != EntryKind::File) return false;
    struct stat st;
    // The type is checked again because the name may have been given to something else since the
    // listing; on failure *size is left untouched.
    if (fstatat(NativeAccess::Of(handle_), name(index), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

ListingNameScope::ListingNameScope(const DirectoryListing &listing, const std::string &directory) {
    // A listing not opened as spelled leaves listing_ null, yet the scope still goes in force and
    // hides the outer one.
    if (listing.openedAsSpelled()) {
        prefix_ = HostPath(directory);
        // The final "/" keeps "/data" from matching "/database/x".
        if (!prefix_.empty() && prefix_.back() != '/') prefix_ += '/';
        listing_ = &listing;
    }
    // Put in force only once nothing can throw: a constructor that throws
    // has no destructor to take the scope out of force again.
    outer_ = t_nameScope;
    t_nameScope = this;
}

ListingNameScope::~ListingNameScope() { t_nameScope = outer_; }

bool ResolveFromListing(const std::string &host, std::string *resolved) {
    const ListingNameScope *scope = t_nameScope;
    if (!scope || !scope->listing_) return false;
    const std::string &prefix = scope->prefix_;
    // With prefix "/data/", "/data/A.TXT" leaves "A.TXT" to look up, while "/data/sub/x" is
    // refused below for its slash.
    if (host.size() <= prefix.size() || host.compare(0, prefix.size(), prefix) != 0) return false;
    const char *name = host.c_str() + prefix.size();
    const size_t length = host.size() - prefix.size();
    if (std::memchr(name, '/', length) || (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))))
        return false;
    // The name as spelled is missing (the caller asked the host), so only
    // another spelling of it can stand for it.
    const DirectoryListing &listing = *scope->listing_;
    for (size_t i = 0; i < listing.size(); ++i) {
        if (listing.nameLength(i) != length) continue;
        const char *candidate = listing.name(i);
        // An exact match is skipped because the file may have vanished since the listing, and
        // returning it would give back the missing name.
        if (std::memcmp(candidate, name, length) != 0 && EqualsIgnoringCase(candidate, name, length)) {
            *resolved = prefix;
            resolved->append(candidate, length);
            return true;
        }
    }
    *resolved = host;
    return true;
}

}  // namespace ry::os
