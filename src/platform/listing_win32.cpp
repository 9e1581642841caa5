// Directory listings on Windows: the host's enumeration tells every entry's
// kind, so nothing is asked per entry while listing; a file's size is asked
// for by its path when wanted, and a directory below is opened by its path.
#include "platform/listing.h"

namespace ry::os {

#ifdef RYAPI_FAULT_HOOK
void SetListingKindsUnknown(bool) {}
#endif

DirectoryListing::~DirectoryListing() = default;

void DirectoryListing::Close() {
    path_.clear();
    identity_ = FileIdentity();
    names_.clear();
    entries_.clear();
}

bool DirectoryListing::Open(const std::string &path) {
    Close();
    const std::string directory = path.empty() ? std::string(".") : path;
    FileStatus status;
    if (!Stat(directory, &status) || !status.isDirectory || !Identify(directory, &identity_)) {
        Close();
        return false;
    }
    path_ = directory;
    return List();
}

bool DirectoryListing::OpenEntry(const DirectoryListing &, size_t, const std::string &path) { return Open(path); }

bool DirectoryListing::List() {
    const char last = path_.back();
    const std::string pattern = path_ + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + "*.*";
    // Enumerate gives the entries sorted by name already.
    for (const DirEntry &found : Enumerate(pattern)) {
        Entry entry;
        entry.offset = static_cast<uint32_t>(names_.size());
        entry.length = static_cast<uint32_t>(found.name.size());
        entry.kind = found.isDirectory ? EntryKind::Directory : found.isRegular ? EntryKind::File : EntryKind::Other;
        entry.size = found.size;
        names_.append(found.name.c_str(), found.name.size() + 1);
        entries_.push_back(entry);
    }
    return true;
}

// Asked now, not taken from the listing: a file removed, replaced or grown
// since the directory was listed has the size it has now, or none.
bool DirectoryListing::FileSize(size_t index, uint64_t *size) const {
    if (index >= entries_.size() || entries_[index].kind != EntryKind::File) return false;
    const char last = path_.back();
    const std::string path = path_ + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + name(index);
    FileStatus status;
    if (!Stat(path, &status) || !status.isRegular) return false;
    *size = status.size;
    return true;
}

// The file system finds every letter case itself: nothing to resolve.
ListingNameScope::ListingNameScope(const DirectoryListing &, const std::string &) {}
ListingNameScope::~ListingNameScope() = default;
bool ResolveFromListing(const std::string &, std::string *) { return false; }

}  // namespace ry::os
