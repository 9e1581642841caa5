// The directory walk shared by the resource searches.
//
// A directory's entries are listed with the pattern "*.*" in the order the
// platform layer gives them (sorted by name).  Names that begin with "." are
// left out.  A subdirectory is walked at its place in the listing when the
// walk recurses, else skipped; every other entry is a file, handed on with
// its path (the directory, the host separator unless the directory already
// ends in one, the name) and the length of the directory part of that path.
//
// The walk is bounded: a directory whose pattern would not fit a 260-byte
// path field is not listed; a directory already walked (the same device and
// inode, reached again through a symbolic link) is not walked again, so a
// link cycle cannot make the walk loop; a directory that cannot be read
// lists nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "files/paths.h"
#include "platform/platform.h"

namespace ry {

enum class WalkStep { Continue, Stop };

class DirectoryWalk {
public:
    explicit DirectoryWalk(bool recurse) : recurse_(recurse) {}

    // Walks `directory`.  onDirectory(directory) runs when a directory's
    // walk begins, before its listing; onFile(path, prefixLength, entry) for
    // each file.  Either one returning WalkStep::Stop ends the whole walk.
    template <typename OnDirectory, typename OnFile>
    WalkStep Walk(const std::string &directory, OnDirectory &&onDirectory, OnFile &&onFile) {
        const std::string pattern = JoinPath(directory, "*.*");
        if (pattern.size() >= kMaxPath) return WalkStep::Continue;
        os::FileIdentity identity;
        if (!os::Identify(directory.empty() ? std::string(".") : directory, &identity) ||
            !visited_.insert(identity).second)
            return WalkStep::Continue;
        if (onDirectory(directory) == WalkStep::Stop) return WalkStep::Stop;
        const std::vector<os::DirEntry> entries = os::Enumerate(pattern);
        for (const os::DirEntry &entry : entries) {
            if (entry.name.empty() || entry.name[0] == '.') continue;
            const std::string path = JoinPath(directory, entry.name);
            if (entry.isDirectory) {
                if (recurse_ && Walk(path, onDirectory, onFile) == WalkStep::Stop) return WalkStep::Stop;
                continue;
            }
            if (onFile(path, path.size() - entry.name.size(), entry) == WalkStep::Stop) return WalkStep::Stop;
        }
        return WalkStep::Continue;
    }

private:
    struct IdentityHash {
        size_t operator()(const os::FileIdentity &id) const {
            return std::hash<uint64_t>()(id.inode) ^ (std::hash<uint64_t>()(id.device) << 1);
        }
    };
    bool recurse_;
    std::unordered_set<os::FileIdentity, IdentityHash> visited_;
};

}  // namespace ry
