// Host services for unpacking archives safely.
//
// Archive extraction writes names that come from outside, so it works
// relative to directory handles and never follows a symbolic link: each
// directory of a member's path is opened (or created) below its parent with
// "no follow", and output files are created exclusively and then renamed
// into place, which replaces whatever name stood there without writing
// through it.  The archive itself is mapped read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/descriptor.h"

namespace ry::os {

// A read-only view of a whole regular file.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Opens and maps the resolved path; false when it cannot be opened or
    // is not a regular file.
    bool Open(const std::string &path);
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    void *map_ = nullptr;
    size_t mapSize_ = 0;
};

// What became of opening a directory or an output name.
enum class ExtractStatus {
    kOk,
    kLink,        // a symbolic link stands at the name
    kNotUsable,   // something other than a directory (or a regular file) is there
    kFailed,      // the host refused (permissions, no space, name too long...)
};

// The directory names of the parents met during one extraction, folded to
// lower case, each parent read once: finding a directory that exists in
// another letter case then costs a look-up, not a pass over the parent for
// every member.
class DirHandle;

class DirectoryIndex {
public:
    // The name to use for `name` in the directory `parent`: the first entry
    // (in byte order) that equals it without regard to ASCII case, or ""
    // when there is none.
    std::string Find(const DirHandle &parent, const std::string &name);
    // Records a directory just made in `parent`.
    void Add(const DirHandle &parent, const std::string &name);

private:
    using Key = std::pair<uint64_t, uint64_t>;   // device and inode of the parent
    using Names = std::map<std::string, std::string>;  // folded -> actual
    Names *NamesOf(const DirHandle &parent);
    std::map<Key, Names> parents_;
};

// An open directory, the anchor of the names below it.  Closing happens in
// the destructor.
class DirHandle {
public:
    DirHandle() = default;
    ~DirHandle();
    DirHandle(const DirHandle &) = delete;
    DirHandle &operator=(const DirHandle &) = delete;
    DirHandle(DirHandle &&other) noexcept = default;
    DirHandle &operator=(DirHandle &&other) noexcept = default;

    // The current working directory.
    bool OpenCurrent();
    // The directory `name` (one component) below `parent`, created (mode
    // 0755 less the umask) when missing; never follows a link.  A directory
    // of that name in another letter case is used instead (found through
    // `index`).
    ExtractStatus OpenChild(const DirHandle &parent, const std::string &name,
                            DirectoryIndex &index);
    bool IsOpen() const { return handle_.IsOpen(); }

private:
    friend class DirectoryIndex;
    friend class ExtractFile;
    void Close();
    Handle handle_;
};

// One output file below a directory.  An existing regular file is replaced
// only by Commit() (a temporary file renamed over it); a failed or
// abandoned output leaves no file under the name and the old file as it was.
class ExtractFile {
public:
    ExtractFile() = default;
    ~ExtractFile();  // removes an uncommitted output
    ExtractFile(const ExtractFile &) = delete;
    ExtractFile &operator=(const ExtractFile &) = delete;

    // Creates the output for `name` (one component) in `dir`.  A link at
    // the name gives kLink, a directory or device kNotUsable.
    ExtractStatus Create(const DirHandle &dir, const std::string &name);
    // Writes all bytes; false on a short or failed write.
    bool Write(const void *data, size_t size);
    // Sets the permission bits (set-user-ID, set-group-ID, sticky and
    // world-write are always removed) and the modification time from a DOS
    // date and time in local time, closes the file and puts it under its
    // name.  False when the file could not be closed or renamed.
    bool Commit(uint32_t mode, uint16_t dosDate, uint16_t dosTime);
    // Removes the output now (also done by the destructor).
    void Abandon();

private:
    Handle dir_;         // borrowed from the DirHandle, never closed here
    Handle file_;
    std::string name_;   // final name
    std::string temp_;   // temporary name, empty when writing under the final name
    bool open_ = false;
};

}  // namespace ry::os
