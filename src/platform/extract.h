// Host services for unpacking archives safely.
//
// Archive extraction writes names that come from outside, so it works
// relative to directory handles and never follows a symbolic link: each
// directory of a member's path is opened (or created) below its parent with
// "no follow", and output files are written where no name shows them (an
// unnamed file, or an exclusively created temporary) and only then linked or
// renamed into place, which replaces whatever name stood there without
// writing through it.  The archive itself is read in bounded pieces at offsets, so
// an archive that shrinks while it is read gives short reads, never a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/descriptor.h"

namespace ry::os {

// A regular file read at offsets (pread), safe to share between threads.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    // Opens the resolved path; false when it cannot be opened or is not a
    // regular file.
    bool Open(const std::string &path);
    // The size when it was opened.
    uint64_t size() const { return size_; }
    // Reads up to `count` bytes at `offset`; the number read, fewer at the
    // end of the file or when the host fails the read.
    size_t ReadAt(uint64_t offset, void *buffer, size_t count) const;

private:
    Handle handle_;
    uint64_t size_ = 0;
};

// The process's file-mode creation mask, read without changing it where the
// host allows.
uint32_t CurrentUmask();

// How many threads one extraction may decode members on: RYAPI_THREADS
// when it holds a number from 1 to 64, else the processors this process may
// run on, at most 8.  1 means the calling thread alone.
unsigned ExtractionThreads();

// How many descriptors (handles) this process may have open now: the soft
// limit, read at each call since a caller may change it.  An extraction
// keeps its directory handles and outputs in flight to a share of it.
size_t DescriptorLimit();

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
    // Whether OpenChild made the directory (it was missing).
    bool made() const { return made_; }
    // Removes the directory `name` below `parent` when it is empty; false
    // when it is not, or is gone, or cannot be removed.
    static bool RemoveEmpty(const DirHandle &parent, const std::string &name);

private:
    friend class DirectoryIndex;
    friend class ExtractFile;
    void Close();
    Handle handle_;
    bool made_ = false;
};

// One output file below a directory.  The bytes always go to a file that
// no name shows: an unnamed file where the host has them (each keeps a
// descriptor until it is placed; past a bound on those, and elsewhere, an
// exclusively created temporary name).  Place() puts it under the final
// name (a link, or a rename that replaces a regular file standing there); a
// failed or abandoned output leaves no file behind and the old file as it
// was.  Finish() and Place() may run on different threads, one after the
// other.
class ExtractFile {
public:
    ExtractFile() = default;
    ~ExtractFile();  // removes an output that was not placed
    ExtractFile(const ExtractFile &) = delete;
    ExtractFile &operator=(const ExtractFile &) = delete;

    // Creates the output for `name` (one component) in `dir`.  What stands
    // at the name is looked at by Place() (and CheckName()).
    ExtractStatus Create(const DirHandle &dir, const std::string &name);
    // Writes all bytes; false on a short or failed write.
    bool Write(const void *data, size_t size);
    // Sets the permission bits (set-user-ID, set-group-ID, sticky and
    // world-write are always removed) and the modification time from a DOS
    // date and time in local time; the file is closed (an unnamed one once
    // placed).  False when it could not be closed.
    bool Finish(uint32_t mode, uint16_t dosDate, uint16_t dosTime);
    // Puts the finished file under its name.  kLink or kNotUsable when a
    // link or something other than a regular file stands there now,
    // kFailed when the link or rename fails.
    ExtractStatus Place();
    // What stands at the final name now: kOk for nothing or a regular file,
    // else as Place() would answer.
    ExtractStatus CheckName() const;
    // Finish and Place; false when either fails.
    bool Commit(uint32_t mode, uint16_t dosDate, uint16_t dosTime) {
        return Finish(mode, dosDate, dosTime) && Place() == ExtractStatus::kOk;
    }
    // Removes the output now (also done by the destructor).
    void Abandon();

private:
    ExtractStatus CreateNamed(int attempts);
    bool CopyToNamed();
    ExtractStatus Rename(bool checked);

    Handle dir_;         // borrowed from the DirHandle, never closed here
    Handle file_;
    std::string name_;   // final name
    std::string temp_;   // temporary name while the output exists
    bool unnamed_ = false;  // file_ is an unnamed file, placed by a link
    uint32_t mode_ = 0;
    uint16_t dosDate_ = 0, dosTime_ = 0;
};

}  // namespace ry::os
