// The directory walk shared by the resource searches.
//
// A directory's entries are listed in name order (byte order), as the
// pattern "*.*" lists them.  Names that begin with "." are left out.  A
// subdirectory is walked at its place in the listing when the walk recurses,
// else skipped; every other entry is a file, handed on with its path (the
// directory, the host separator unless the directory already ends in one,
// the name) and the length of the directory part of that path.
//
// A directory is listed once, through an open handle (platform/listing.h):
// the kind of each entry comes from the listing, its size is asked for only
// when a search needs it, and subdirectories are opened relative to their
// parent.  One path buffer per directory holds the file paths handed on.
// A walk that runs no code of the caller's may also lend each listing to
// the resolution of names in other letter cases (platform/listing.h), so
// that looking for a companion file that is missing costs no second pass
// over the directory.
// Where the open handle cannot serve (a directory that opens for lookups
// but not for reading, a directory text ending in ":"), the directory is
// listed by its path text (Enumerate) instead, with the same results.
//
// The walk is bounded: a directory whose pattern would not fit a 260-byte
// path field is not listed; a directory already walked (the same device and
// inode, reached again through a symbolic link) is not walked again, so a
// link cycle cannot make the walk loop; a directory that cannot be read
// lists nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "files/paths.h"
#include "platform/listing.h"
#include "platform/platform.h"

namespace ry {

enum class WalkStep { Continue, Stop };

// One file of the walk, as its directory listed it.
class WalkFile {
public:
    WalkFile(const os::DirectoryListing *listing, size_t index) : listing_(listing), index_(index) {}
    explicit WalkFile(const os::DirEntry *entry) : entry_(entry) {}

    // A regular file (or a link to one) when listed.
    bool IsRegular() const { return entry_ ? entry_->isRegular : listing_->kind(index_) == os::EntryKind::File; }
    // Its size; false when it is no regular file or no longer there.
    bool Size(uint64_t *size) const {
        if (!entry_) return listing_->FileSize(index_, size);
        if (!entry_->isRegular) return false;
        *size = entry_->size;
        return true;
    }
    // The directory's listing, when the walk has one (null otherwise).
    const os::DirectoryListing *listing() const { return listing_; }

private:
    const os::DirectoryListing *listing_ = nullptr;
    size_t index_ = 0;
    const os::DirEntry *entry_ = nullptr;
};

class DirectoryWalk {
public:
    // nameHints: lend the listings to name resolution (only for walks whose
    // callbacks change nothing in the tree and call no caller's code).
    explicit DirectoryWalk(bool recurse, bool nameHints = false) : recurse_(recurse), nameHints_(nameHints) {}

    // Walks `directory`.  onDirectory(directory, listing) runs when a
    // directory's walk begins, before its files (listing: the directory's
    // entries, or null when it was listed by its path text); onFile(path,
    // prefixLength, file) for each file.  Either one returning
    // WalkStep::Stop ends the whole walk.
    template <typename OnDirectory, typename OnFile>
    WalkStep Walk(const std::string &directory, OnDirectory &&onDirectory, OnFile &&onFile) {
        if (!PatternFits(directory)) return WalkStep::Continue;
        os::DirectoryListing listing;
        if (ByPathText(directory) || !listing.Open(directory))
            return WalkByPathText(directory, onDirectory, onFile);
        return WalkListing(directory, listing, onDirectory, onFile);
    }

private:
    static bool EndsComponent(char c) { return c == '\\' || c == '/' || c == ':'; }
    // The directory, a separator when it needs one, and "*.*".
    static bool PatternFits(const std::string &directory) {
        const bool separator = !directory.empty() && !EndsComponent(directory.back());
        return directory.size() + (separator ? 1 : 0) + 3 < kMaxPath;
    }
    // A directory text ending in ":" joins its names without a separator,
    // so only the path text says what its files are.
    static bool ByPathText(const std::string &directory) { return !directory.empty() && directory.back() == ':'; }
    // A name that the path text would split or join differently from the
    // name itself: its directory is walked by its path text.
    static bool PlainName(const char *name, size_t length) {
        for (size_t i = 0; i < length; ++i)
            if (name[i] == '\\' || name[i] == ':') return false;
        return true;
    }

    bool FirstVisit(const os::FileIdentity &identity) { return visited_.insert(identity).second; }

    template <typename OnDirectory, typename OnFile>
    WalkStep WalkListing(const std::string &directory, os::DirectoryListing &listing, OnDirectory &onDirectory,
                         OnFile &onFile) {
        if (!FirstVisit(listing.identity())) return WalkStep::Continue;
        std::optional<os::ListingNameScope> names;
        if (nameHints_) names.emplace(listing, directory);
        if (onDirectory(directory, static_cast<const os::DirectoryListing *>(&listing)) == WalkStep::Stop)
            return WalkStep::Stop;
        std::string path = directory;
        if (!path.empty() && !EndsComponent(path.back())) path += os::kSeparator;
        const size_t prefix = path.size();
        for (size_t i = 0; i < listing.size(); ++i) {
            const char *name = listing.name(i);
            if (name[0] == '.') continue;
            path.resize(prefix);
            path.append(name, listing.nameLength(i));
            if (listing.kind(i) == os::EntryKind::Directory) {
                if (!recurse_) continue;
                if (!PlainName(name, listing.nameLength(i))) {
                    if (Walk(path, onDirectory, onFile) == WalkStep::Stop) return WalkStep::Stop;
                    continue;
                }
                if (!PatternFits(path)) continue;
                os::DirectoryListing child;
                const WalkStep step = child.OpenEntry(listing, i, path)
                                          ? WalkListing(path, child, onDirectory, onFile)
                                          : WalkByPathText(path, onDirectory, onFile);
                if (step == WalkStep::Stop) return WalkStep::Stop;
                continue;
            }
            if (onFile(static_cast<const std::string &>(path), prefix, WalkFile(&listing, i)) == WalkStep::Stop)
                return WalkStep::Stop;
        }
        return WalkStep::Continue;
    }

    template <typename OnDirectory, typename OnFile>
    WalkStep WalkByPathText(const std::string &directory, OnDirectory &onDirectory, OnFile &onFile) {
        os::FileIdentity identity;
        if (!os::Identify(directory.empty() ? std::string(".") : directory, &identity) || !FirstVisit(identity))
            return WalkStep::Continue;
        if (onDirectory(directory, static_cast<const os::DirectoryListing *>(nullptr)) == WalkStep::Stop)
            return WalkStep::Stop;
        const std::vector<os::DirEntry> entries = os::Enumerate(JoinPath(directory, "*.*"));
        for (const os::DirEntry &entry : entries) {
            if (entry.name.empty() || entry.name[0] == '.') continue;
            const std::string path = JoinPath(directory, entry.name);
            if (entry.isDirectory) {
                if (recurse_ && Walk(path, onDirectory, onFile) == WalkStep::Stop) return WalkStep::Stop;
                continue;
            }
            if (onFile(path, path.size() - entry.name.size(), WalkFile(&entry)) == WalkStep::Stop)
                return WalkStep::Stop;
        }
        return WalkStep::Continue;
    }

    struct IdentityHash {
        size_t operator()(const os::FileIdentity &id) const {
            return std::hash<uint64_t>()(id.inode) ^ (std::hash<uint64_t>()(id.device) << 1);
        }
    };
    bool recurse_;
    bool nameHints_;
    std::unordered_set<os::FileIdentity, IdentityHash> visited_;
};

}  // namespace ry
