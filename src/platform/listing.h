// Directories listed for a tree walk: one open directory, its entries sorted
// by name with their kind, and the names below it reached relative to it.
//
// Unlike Enumerate (platform.h), a listing asks the host nothing per entry
// when the directory entry itself tells a regular file from a directory:
// only links and entries of unknown kind (file systems that do not record
// the kind) are looked up, relative to the open directory, following links.
// The size of a regular file is looked up only when asked for, on every
// host (even where the listing told one).  A name that
// vanishes between the listing and a later question is simply gone (no
// size, and whatever opens it finds nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/platform.h"

namespace ry::os {

enum class EntryKind : uint8_t {
    File,       // a regular file (or a link to one)
    Directory,  // a directory (or a link to one)
    Other,      // a device, FIFO, socket, dangling link, or gone
};

class DirectoryListing {
public:
    DirectoryListing() = default;
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing &) = delete;
    DirectoryListing &operator=(const DirectoryListing &) = delete;

    // Opens and lists the directory at `path` (resolved as platform.h says,
    // the spelling given tried first).  False when it cannot be opened as a
    // directory; the listing is then empty.
    bool Open(const std::string &path);
    // Opens and lists the entry `index` of `parent`, a directory; `path` is
    // that directory's full path (the library's text), used where the host
    // has no directory-relative open.
    bool OpenEntry(const DirectoryListing &parent, size_t index, const std::string &path);

    // True when the directory was opened under the path text given (its
    // own, or its parent's plus its name), without resolving a name in
    // another letter case.
    bool openedAsSpelled() const { return asSpelled_; }

    // Device and inode of the open directory (links followed).
    const FileIdentity &identity() const { return identity_; }

    // The entries, sorted by name (byte order), without "." and "..".
    size_t size() const { return entries_.size(); }
    const char *name(size_t index) const { return names_.data() + entries_[index].offset; }
    size_t nameLength(size_t index) const { return entries_[index].length; }
    EntryKind kind(size_t index) const { return entries_[index].kind; }

    // The size of the regular file at `index`, looked up now (relative to
    // the directory, links followed).  False when the entry is no regular
    // file, or is no longer one, or is no longer there.
    bool FileSize(size_t index, uint64_t *size) const;

    // The entry whose name equals `name`, else the first (in byte order)
    // that equals it without regard to ASCII letter case; npos when none.
    size_t Find(const char *name, size_t length) const;
    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    struct Entry {
        uint32_t offset;  // of the name in names_ (NUL-terminated)
        uint32_t length;
        EntryKind kind;
        uint64_t size;  // hosts whose listing tells the size
    };
    void Close();
    bool List();

    Handle handle_;
    bool asSpelled_ = false;
    std::string path_;  // hosts without directory-relative calls
    FileIdentity identity_;
    std::string names_;
    std::vector<Entry> entries_;
};

// While it lives, a name that is missing as spelled in the listed directory
// is resolved in another letter case (ResolvePath, platform.h) from the
// listing, rather than by reading the directory again: for the walk of a
// directory that changes nothing in it and calls no code of the caller's
// while the scope lives.  `directory` is the path text the listing was
// opened under; a listing not opened as spelled is not used.  Scopes nest
// (per thread): the innermost one counts.
class ListingNameScope {
public:
    ListingNameScope(const DirectoryListing &listing, const std::string &directory);
    ~ListingNameScope();
    ListingNameScope(const ListingNameScope &) = delete;
    ListingNameScope &operator=(const ListingNameScope &) = delete;

private:
    const DirectoryListing *listing_ = nullptr;
    std::string prefix_;  // the directory's host path text with its final "/"
    ListingNameScope *outer_ = nullptr;
    friend bool ResolveFromListing(const std::string &host, std::string *resolved);
};

// For ResolvePath: when `host` (a host path that does not exist as spelled)
// names an entry of the innermost scope's directory, *resolved receives
// the directory and the first name in byte order that equals the entry's
// without regard to ASCII case, or `host` itself when none does; true.
// False when no scope speaks for that directory.
bool ResolveFromListing(const std::string &host, std::string *resolved);

// True when the `length` bytes at `a` and `b` are equal without regard to
// ASCII letter case (the comparison a listing's name lookups use).
bool EqualsIgnoringCase(const char *a, const char *b, size_t length);

#ifdef RYAPI_FAULT_HOOK
// Test builds only: listings made while set treat every entry as one whose
// directory entry does not tell its kind (as some file systems report it),
// so that the look-ups those entries take run on any file system.  Hosts
// whose listings always tell the kind ignore it.
void SetListingKindsUnknown(bool unknown);
#endif

}  // namespace ry::os
