// The index of the platform layer: the library's one door to the operating
// system.
//
// No code outside src/platform/ includes an OS header or calls the host; it
// calls the headers of this folder, each implemented per host in its own
// file (the *_posix.cpp files and cups.cpp on Linux; a Windows port replaces
// those files and keeps the headers):
//
//   platform.h     (this header) files and streams with the Windows text
//                  mode, paths with case-insensitive resolution, sorted
//                  wildcard enumeration, atomic rewrites, the file copy,
//                  times, the spooler's queues, run-time module loading,
//                  standard output, fault injection          posix.cpp, cups.cpp
//   descriptor.h   owning (and borrowed) handles read at the level of the
//                  host's descriptors                        descriptor_posix.cpp
//   spooler.h      the spooler connection's timeout          cups.cpp
//   extract.h      archive extraction below directory handles that never
//                  follow links; mapped archives             extract_posix.cpp
//   spelling.h     existence of a name exactly as spelled    spelling_posix.cpp
//   scratch.h      unnamed scratch files                     scratch_posix.cpp
//   filecopy.h     the rest of one open file copied into another inside
//                  the host                                  filecopy.cpp, filecopy_posix.cpp
//   diagnostics.h  the RYAPI_LOG diagnostic lines            diagnostics.cpp, diagnostics_posix.cpp
//   dostime.h      DOS dates and times as host times (internal)  posix.cpp
//   native.h       the native value inside a handle, for the implementation
//                  files only
//   deps.cmake     the host libraries the implementation needs (libcups)
//
// Raw descriptors never cross these headers: what the library holds open is
// an owning object (File, Handle, DirHandle, ExtractFile, MappedFile, Module,
// PrinterQueue) released by its destructor.
//
// Path texts handed in are the library's own (Windows-style) texts: "\\" and
// "/" both separate components.  Every function converts them for the host
// and resolves components that do not exist as spelled case-insensitively
// (an exact match wins; among several case variants the first in byte order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/descriptor.h"

namespace ry::os {

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

// The host's separator, used where the library itself joins a directory and a
// name.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The text with every "\\" turned into "/" (no resolution).
std::string HostPath(const std::string &path);

// The host path of `path` with each component that does not exist as spelled
// replaced by its first case-insensitive match in its directory.  Components
// past the first one that matches nothing are kept as given, so the result
// also names a file that is about to be created.
std::string ResolvePath(const std::string &path);

// ---------------------------------------------------------------------------
// File status (never follows a final symbolic link unless asked)
// ---------------------------------------------------------------------------

struct FileStatus {
    bool isDirectory = false;
    bool isRegular = false;
    bool isLink = false;
    uint64_t size = 0;
    uint32_t mode = 0;     // permission bits
    int64_t mtime = 0;     // seconds since the epoch
};

// lstat of the resolved path; false when nothing exists there.
bool StatLink(const std::string &path, FileStatus *status);
// stat of the resolved path (follows links); false when nothing usable exists.
bool Stat(const std::string &path, FileStatus *status);
// Something (a file, directory, link, device...) exists under the name, in
// any letter case (lstat).
bool Exists(const std::string &path);
// The resolved path exists and the process may read it.
bool Readable(const std::string &path);

// ---------------------------------------------------------------------------
// Directory enumeration (_findfirst / _findnext)
// ---------------------------------------------------------------------------

struct DirEntry {
    std::string name;       // the name as stored on disk
    uint64_t size = 0;      // 0 for a directory, as in a Windows listing
    bool isDirectory = false;
    bool isRegular = false;  // false for devices, FIFOs, sockets, dangling links
};

// Case-insensitive Windows wildcard match ("*", "?"; "*.*" matches every
// name, with or without a dot).
bool MatchWildcard(const std::string &pattern, const std::string &name);

// The entries of the pattern's directory whose names match its last
// component, sorted by name (byte order), without "." and "..".  A missing
// directory gives an empty list.  Links are followed for size and kind.
std::vector<DirEntry> Enumerate(const std::string &pattern);

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

// A C stream opened with a Windows mode text ("r", "wb", "ab+", ...).  A mode
// without "b" is text mode: reading drops a CR directly before an LF, writing
// turns each LF into CR LF.  The destructor closes the stream.
class File {
public:
    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;

    // Opens the resolved path.  A create mode ("w", "a") on a name that does
    // not exist yet creates it with the spelling given.
    bool Open(const std::string &path, const char *mode);
    // Opens the resolved path for reading ("r" or "rb") only when it is a
    // regular file, without waiting for a FIFO's writer: a device, FIFO or
    // socket fails at once with access denied, as a directory does.
    bool OpenRegular(const std::string &path, const char *mode);
    bool IsOpen() const { return stream_ != nullptr; }

    // Bytes read (text mode: after the CR LF rule); 0 at the end or on error.
    size_t Read(void *buffer, size_t size);
    // One line with its line end ("\n"; in binary mode "\r\n" stays), at most
    // `max` bytes; false at the end of the file or on a read error.
    bool ReadLine(std::string *line, size_t max = SIZE_MAX);
    // Bytes written (text mode counts the caller's bytes).  A write to a
    // pipe or FIFO whose reader has gone is a short write and never ends the
    // process with SIGPIPE.
    size_t Write(const void *data, size_t size);
    bool Flush();
    // Gathers the writes of a regular file in a buffer of `bytes` (called
    // right after Open, before any I/O): the host sees one write per full
    // buffer instead of one per Write/Flush.  False (nothing changed) when
    // the stream is no regular file or the buffer cannot be had.
    bool GatherWrites(size_t bytes);
    bool Gathering() const { return gathering_; }
    // The flush of a gathering stream: asks the Flush fault hook as Flush()
    // does but leaves the bytes gathered; false when the hook fails it or a
    // deferred write has failed.
    bool FlushLater();
    // Flushes and asks the host to put the contents on the disk.
    bool Sync();
    // Flushes and asks the host to start writing `length` bytes from
    // `offset` to the disk without waiting, so that a later Sync() has less
    // left to do.
    void StartWriteBack(int64_t offset, int64_t length);
    bool Seek(int64_t offset, int whence = SEEK_SET);
    int64_t Tell();
    bool Rewind() { return Seek(0, SEEK_SET); }
    bool Eof() const;
    bool Error() const;
    // Size of the open file (fstat), -1 when unknown.
    int64_t Size() const;
    // Permission bits of the open file (fstat), 0 when unknown.
    uint32_t Permissions() const;
    // Closes the stream; false when the close (or its final flush) failed.
    bool Close();
    // Takes over an open handle (an exclusively created file) as a stream;
    // on failure the handle keeps (and closes) what it holds.
    bool Adopt(Handle &&handle, const std::string &hostPath, const char *mode);
    const std::string &path() const { return path_; }

private:
    friend struct StreamAccess;  // the in-host copy (filecopy.cpp)
    // The same on every host (textfile.cpp): one byte after the text mode's
    // CR LF rule; the bytes written to the stream (text mode: LF as CR LF).
    int ReadByte();
    size_t WriteStream(const void *data, size_t size);
    // The host's part: one byte of the stream as it stands; WriteStream
    // under what the host needs around a write.
    int HostGetByte();
    size_t HostWrite(const void *data, size_t size);
    std::FILE *stream_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // the stream's own buffer (reading, gathering)
    bool gathering_ = false;
    std::string path_;      // host path, for fault injection
    bool text_ = false;
    bool failed_ = false;   // an injected or real failure was seen
    bool pipe_ = false;     // a FIFO, pipe or socket: writes may raise SIGPIPE
};

// Reads the whole file (binary) into `data`; false when it cannot be read.
// A file longer than `limit` bytes is refused (false, *tooLong set).
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data,
                   size_t limit = SIZE_MAX, bool *tooLong = nullptr);

// True when both paths name the same existing file (device and inode).
bool SameFile(const std::string &a, const std::string &b);

// Device and inode of what a path names (links followed), so that a walk of
// a directory tree can tell a directory it has already visited.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};
// False when nothing usable exists under the path.
bool Identify(const std::string &path, FileIdentity *identity);

// ---------------------------------------------------------------------------
// Windows error numbers (GetLastError) for the host's errors
// ---------------------------------------------------------------------------

namespace winerr {
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kNotDosDisk = 26;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kFileExists = 80;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kDiskFull = 112;
constexpr uint32_t kFilenameTooLong = 206;
constexpr uint32_t kGeneric = 1117;  // an I/O failure with no closer mapping
}  // namespace winerr

// The Windows error number of the calling thread's last host error.
uint32_t LastError();

// ---------------------------------------------------------------------------
// Rewrites and copies
// ---------------------------------------------------------------------------

// Replaces a file's contents safely.  For a regular file (or a name that does
// not exist yet) the new contents go to an exclusively created temporary file
// in the same directory, which Commit() renames over the target, keeping the
// old file's permission bits and, where the process may set them, its owner
// and group; until then, and on any failure, the target is left as it was.
// A target the process may not write is refused (access denied).  A link
// target has the file it points to replaced.  A device, FIFO or socket is
// opened and written in place.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // removes an uncommitted temporary file
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // mode: "wb" or "w" (text).  0 or a Windows error number.  With
    // followLink false a link standing at the target is replaced itself.
    uint32_t Begin(const std::string &target, const char *mode = "wb", bool followLink = true);
    File &file() { return file_; }
    // After Begin: the new file is never readable by more than `permissions`
    // allow.  A target that exists keeps its own bits less those outside
    // `permissions`; a new one gets `permissions` less the umask.
    void LimitPermissions(uint32_t permissions);
    // Closes, syncs and renames.  0 or a Windows error number.
    uint32_t Commit();
    // As Commit for a name that nothing may stand under yet: the complete
    // file takes the name only if it is still free, and never replaces what
    // another process put there meanwhile (kFileExists then).
    uint32_t CommitNew();
    // The host path that Commit() replaces.
    const std::string &target() const { return target_; }

private:
    uint32_t Finish(bool replace);
    // The host's part of Finish, after the temporary file is synced and
    // closed: gives it its permissions and the target's name.  0 or a
    // Windows error number.
    uint32_t Place(bool replace);
    File file_;
    std::string target_;
    std::string temp_;     // empty when writing in place
    uint32_t mode_ = 0644;
    bool existed_ = false;
    // The old file's owner and group, given to the new file where allowed.
    bool keepOwner_ = false;
    uint32_t owner_ = 0;
    uint32_t group_ = 0;
    bool committed_ = false;
};

// CopyFileA: copies `source` over `target` (replacing it atomically as
// AtomicFile does).  Only a regular file is copied (anything else is access
// denied), and the copy is never readable by more than the source
// (AtomicFile::LimitPermissions).  0 or a Windows error number.
uint32_t CopyFile(const std::string &source, const std::string &target, bool followLink = true);
// As CopyFile to a name that must still be free when the copy is complete
// (a link standing there is never followed); kFileExists when something
// stands under the name, which is then left as it was.
uint32_t CopyFileToNewName(const std::string &source, const std::string &target);

bool RemoveFile(const std::string &path);
// Creates one directory; 0 or a Windows error number.
uint32_t MakeDirectory(const std::string &path);

// The directory for temporary files (TMPDIR, else /tmp).
std::string TempDirectory();
// Creates a new empty file exclusively in `directory` with a name starting
// with `prefix`; its path, or "" when none could be created.
std::string CreateTempFile(const std::string &directory, const std::string &prefix);

// ---------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------

// Sets the modification (and access) time from a DOS date and time in local
// time.  False when the time cannot be set.
bool SetFileDosTime(const std::string &path, uint16_t dosDate, uint16_t dosTime);

// ---------------------------------------------------------------------------
// The print spooler (OpenPrinterA ... ClosePrinter)
// ---------------------------------------------------------------------------

// One open queue of the spooler.  The destructor ends an open document and
// releases the queue.
class PrinterQueue {
public:
    virtual ~PrinterQueue() = default;
    // StartDocPrinterA with a raw document of that title.
    virtual bool StartDocument(const char *title) = 0;
    // WritePrinter: the number of bytes the spooler took.
    virtual uint32_t Write(const void *data, uint32_t size) = 0;
    // EndDocPrinter: false when the document did not get through.
    virtual bool EndDocument() = 0;
    // A number that identifies the queue in diagnostics (the handle).
    virtual uintptr_t Handle() const = 0;
};

// OpenPrinterA: the queue of that name, or null when the spooler has none
// (also when no spooler answers, or the name cannot be a queue name).
std::unique_ptr<PrinterQueue> OpenPrinterQueue(const char *name);

// ---------------------------------------------------------------------------
// Run-time module loading (LoadLibraryA / GetProcAddress / FreeLibrary)
// ---------------------------------------------------------------------------

class Module {
public:
    Module() = default;
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    // Loads a module by its base name ("ORVXIO" gives libORVXIO.so), looking
    // beside this library first and then on the system's search path.
    bool Load(const char *baseName);
    void *Symbol(const char *name) const;
    void Release();
    bool IsLoaded() const { return handle_ != nullptr; }

private:
    void *handle_ = nullptr;
};

// ---------------------------------------------------------------------------
// Standard output (the only text the library prints)
// ---------------------------------------------------------------------------

void PrintToStdout(const std::string &text);

// ---------------------------------------------------------------------------
// Fault injection, for tests of the library's internals
// ---------------------------------------------------------------------------

// The points where a test build can make an operation fail: a read, write,
// flush or close of a File (or the output of an extraction), the rename of
// an AtomicFile or an extracted file, the creation of a file or directory,
// and an allocation (asked by the test's own operator new).
enum class FaultPoint { Write, Flush, Close, Rename, Read, Create, Allocate };

#ifdef RYAPI_FAULT_HOOK
// Only the test builds (RYAPI_FAULT_HOOK) have the hook.  When set, it is
// asked before each operation of that kind with the host path concerned
// (empty for an allocation); returning true makes the operation fail.
using FaultHook = std::function<bool(FaultPoint, const std::string &path)>;
void SetFaultHook(FaultHook hook);
bool FaultInjected(FaultPoint point, const std::string &path);
#else
inline bool FaultInjected(FaultPoint, const std::string &) { return false; }
#endif

}  // namespace ry::os
