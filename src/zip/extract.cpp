// Extraction of ZIP archives into the current directory (RyZipExplode,
// exported in zip/api.cpp).
//
// The archive is mapped whole and read through ByteViews.  The central
// directory is taken in blocks of 64 entries: each block's compressed sizes
// join the running total that progress shares are computed against, then
// the block's selected members are extracted in directory order.
//
// Every member is written below the current directory only: names are
// mapped by MapName (no "..", no absolute or drive paths), each directory
// is opened below its parent without following links, and the output is
// created exclusively and renamed into place when, and only when, the
// member decoded whole with a matching CRC-32.
#include <libdeflate.h>

#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "RyApi.h"
#include "files/paths.h"
#include "platform/diagnostics.h"
#include "platform/extract.h"
#include "platform/platform.h"
#include "zip/archive.h"
#include "zip/decoders.h"
#include "zip/extract.h"
#include "zip/names.h"

namespace ry::zip {

namespace {

constexpr size_t kBlock = 64;
constexpr int kHostUnix = 3;

// How bad a result is: the overall result is the worst of all members.
int Severity(RyResult code) {
    switch (code) {
    case RY_OK: return 0;
    case RY_E_OTHER: return 1;
    case RY_E_UNSUPPORTED_FILE: return 2;
    case RY_E_MEMORY: return 3;
    case RY_E_OPEN: return 4;
    case RY_E_ARGUMENT: return 5;
    case RY_E_NOT_FOUND: return 6;
    case RY_E_IN_USE: return 7;
    case RY_E_DISK_FULL: return 8;
    case RY_E_TRUNCATED: return 9;
    default: return 1;
    }
}

void Worsen(RyResult *overall, RyResult code) {
    if (Severity(code) > Severity(*overall)) *overall = code;
}

// The member's output: bounded by the declared size, CRC-32 on the fly.
class MemberOutput : public Sink {
public:
    MemberOutput(os::ExtractFile &file, uint64_t limit) : file_(file), limit_(limit) {}
    bool Put(const uint8_t *data, size_t size) override {
        if (size > limit_ - written_) {
            tooLong_ = true;
            return false;
        }
        crc_ = libdeflate_crc32(crc_, data, size);
        written_ += size;
        if (!file_.Write(data, size)) {
            writeFailed_ = true;
            return false;
        }
        return true;
    }
    uint32_t crc() const { return crc_; }
    uint64_t written() const { return written_; }
    bool writeFailed() const { return writeFailed_; }

private:
    os::ExtractFile &file_;
    uint64_t limit_;
    uint64_t written_ = 0;
    uint32_t crc_ = 0;
    bool tooLong_ = false;
    bool writeFailed_ = false;
};

// The chain of open directories of the last member, reused by the next
// member in the same directory.
class DirectoryChain {
public:
    bool Open() { return root_.OpenCurrent(); }
    // The handle of the directory path, opening or creating what is missing.
    const os::DirHandle *Reach(const std::vector<std::string> &names) {
        size_t keep = 0;
        while (keep < names.size() && keep < names_.size() && names_[keep] == names[keep]) ++keep;
        handles_.resize(keep);
        names_.resize(keep);
        for (size_t i = keep; i < names.size(); ++i) {
            os::DirHandle next;
            const os::DirHandle &parent = handles_.empty() ? root_ : handles_.back();
            if (next.OpenChild(parent, names[i], index_) != os::ExtractStatus::kOk) return nullptr;
            handles_.push_back(std::move(next));
            names_.push_back(names[i]);
        }
        return handles_.empty() ? &root_ : &handles_.back();
    }

private:
    os::DirHandle root_;
    os::DirectoryIndex index_;
    std::vector<os::DirHandle> handles_;
    std::vector<std::string> names_;
};

// Permission bits of an extracted file: the Unix mode when the archive was
// made on Unix, else read-write (read-only for the DOS read-only attribute).
// Set-ID, sticky and world-write bits never survive.
uint32_t FileMode(const CentralEntry &e) {
    uint32_t mode = 0644;
    const uint32_t unixMode = e.externalAttributes >> 16;
    const uint32_t type = unixMode & 0170000;
    if ((e.versionMadeBy >> 8) == kHostUnix && (unixMode & 0777) != 0 &&
        (type == 0100000 || type == 0))
        mode = unixMode & 0777;
    else if (e.externalAttributes & 1)
        mode = 0444;
    return mode & 0775;
}

// Whether an entry can be extracted at all: known method, version, not
// encrypted.  Entries whose version asks for a confirmation are declined.
// A member name as a diagnostics line may show it: control bytes as "?",
// so that no name can end the line or forge another.
std::string Shown(const std::string &name) {
    std::string text = name.substr(0, 200);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

bool Extractable(const CentralEntry &e) {
    const char *why = nullptr;
    if ((e.versionNeeded & 0xff) > 20) why = "it needs a newer ZIP version";
    else if (e.flags & 1) why = "it is encrypted";
    else if (e.method > 6 && e.method != 8) why = "its compression method is not supported";
    if (why) os::Diagnose("ZIP member '%s' skipped: %s (version %u, method %u)", Shown(e.name).c_str(), why,
                          static_cast<unsigned>(e.versionNeeded & 0xff), static_cast<unsigned>(e.method));
    return why == nullptr;
}

DecodeStatus Decode(const CentralEntry &e, ByteView data, uint64_t size, Sink &out) {
    switch (e.method) {
    case 0: return Store(data, size, out);
    case 1: return Unshrink(data, size, out);
    case 2: case 3: case 4: case 5: return Unreduce(data, size, e.method - 1, out);
    case 6: return Explode(data, size, e.flags, out);
    case 8: return Inflate(data, size, out);
    default: return DecodeStatus::kCorrupt;
    }
}

struct Extraction {
    ByteView file;
    int64_t shift = 0;           // bytes prepended to the archive
    RyZipProgress progress = nullptr;
    uint64_t total = 0;          // running total of compressed sizes
    DirectoryChain directories;
    bool stop = false;           // a short write ends the extraction
    // The bytes (local header and data) of the members taken so far, start
    // -> end.  Members never share bytes; an archive whose entries do
    // would repeat one member's work as often as it is named.
    std::map<size_t, size_t> taken;
};

// Claims [start, end) for a member; false when it overlaps a member before.
bool Claim(Extraction &x, size_t start, size_t end) {
    auto next = x.taken.lower_bound(start);
    if (next != x.taken.end() && next->first < end) return false;
    if (next != x.taken.begin() && std::prev(next)->second > start) return false;
    x.taken.emplace(start, end);
    return true;
}

// An entry that takes part, with its name converted to UTF-8 (or kept as
// stored when it cannot be).
struct Selected {
    CentralEntry entry;
    bool nameIsUtf8;
};

// Extracts one selected entry; its result.
RyResult ExtractMember(Extraction &x, const Selected &member) {
    const CentralEntry &e = member.entry;
    const int64_t at = static_cast<int64_t>(e.localOffset) + x.shift;
    if (at < 0) return RY_E_UNSUPPORTED_FILE;
    LocalHeader local;
    switch (ReadLocalHeader(x.file, static_cast<size_t>(at), &local)) {
    case RecordStatus::kOk: break;
    case RecordStatus::kBadSignature: return RY_E_UNSUPPORTED_FILE;
    case RecordStatus::kTruncated: return RY_E_TRUNCATED;
    }
    // With a data descriptor the local sizes and CRC are zeros; the central
    // directory has them.
    const bool descriptor = (local.flags & 8) != 0 || (e.flags & 8) != 0;
    const uint32_t compressed = descriptor ? e.compressedSize : local.compressedSize;
    const uint32_t size = descriptor ? e.size : local.size;
    const uint32_t crc = descriptor ? e.crc : local.crc;
    ByteView data;
    if (!x.file.Sub(local.dataOffset, compressed, &data)) return RY_E_TRUNCATED;
    if (!Claim(x, static_cast<size_t>(at), local.dataOffset + compressed)) return RY_E_UNSUPPORTED_FILE;

    if (!member.nameIsUtf8) {  // no file name can be made of it
        os::Diagnose("ZIP member '%s' not extracted: its name is not valid UTF-8", Shown(e.name).c_str());
        return RY_E_IN_USE;
    }
    MappedName mapped;
    switch (MapName(e.name, kMaxPath, &mapped)) {
    case NameResult::kOk: break;
    case NameResult::kNothing: return RY_OK;
    case NameResult::kRefused:
        os::Diagnose("ZIP member '%s' not extracted: its name cannot be a path inside the directory",
                     Shown(e.name).c_str());
        return RY_E_IN_USE;
    }
    const os::DirHandle *dir = x.directories.Reach(mapped.directories);
    if (!dir) return RY_E_IN_USE;
    if (mapped.isDirectory) return RY_OK;

    os::ExtractFile output;
    if (output.Create(*dir, mapped.file) != os::ExtractStatus::kOk) return RY_E_IN_USE;
    MemberOutput sink(output, size);
    switch (Decode(e, data, size, sink)) {
    case DecodeStatus::kOk: break;
    case DecodeStatus::kMemory: return RY_E_MEMORY;
    case DecodeStatus::kCorrupt: return RY_E_UNSUPPORTED_FILE;
    case DecodeStatus::kStopped:
        if (sink.writeFailed()) {
            x.stop = true;
            return RY_E_DISK_FULL;
        }
        return RY_E_UNSUPPORTED_FILE;
    }
    if (sink.written() != size || sink.crc() != crc) return RY_E_UNSUPPORTED_FILE;
    if (!output.Commit(FileMode(e), e.date, e.time)) return RY_E_IN_USE;

    if (x.progress) {
        const uint64_t percent =
            x.total == 0 ? 100
                         : (static_cast<uint64_t>(compressed) * 200 + x.total) / (2 * x.total);
        x.progress(mapped.path.c_str(), compressed, static_cast<uint32_t>(percent));
    }
    return RY_OK;
}

RyResult ExtractArchive(const std::string &path, const std::string &pattern,
                        RyZipProgress progress) {
    os::MappedFile archive;
    if (!archive.Open(path)) return RY_E_OPEN;
    Extraction x;
    x.file = ByteView(archive.data(), archive.size());
    x.progress = progress;

    EndRecord end;
    if (!FindEndRecord(x.file, &end)) return RY_E_UNSUPPORTED_FILE;
    const bool bothOne = end.thisDisk == 1 && end.directoryDisk == 1;
    if ((end.thisDisk != 0 || end.directoryDisk != 0) && !bothOne) return RY_E_NOT_FOUND;
    if (end.entries == 0 && end.directorySize == 0) return RY_OK;

    RyResult overall = RY_OK;
    const int64_t recorded = static_cast<int64_t>(end.directoryOffset);
    int64_t shift = static_cast<int64_t>(end.position) - (recorded + end.directorySize);
    uint32_t signature = 0;
    auto signatureAt = [&](int64_t offset) {
        return offset >= 0 && x.file.u32le(static_cast<size_t>(offset), &signature) &&
               signature == kCentralSignature;
    };
    if (shift < 0) Worsen(&overall, RY_E_UNSUPPORTED_FILE);
    if (!signatureAt(recorded + shift)) {
        if (!signatureAt(recorded)) return RY_E_UNSUPPORTED_FILE;
        shift = 0;
        Worsen(&overall, RY_E_UNSUPPORTED_FILE);
    }
    x.shift = shift;
    if (!x.directories.Open()) return RY_E_IN_USE;

    size_t offset = static_cast<size_t>(recorded + shift);
    std::vector<Selected> block;
    for (size_t done = 0; done < end.entries && !x.stop;) {
        block.clear();
        bool broken = false;
        while (block.size() < kBlock && done < end.entries) {
            CentralEntry e;
            RecordStatus status = ReadCentralEntry(x.file, offset, &e);
            if (status != RecordStatus::kOk) {
                Worsen(&overall, status == RecordStatus::kTruncated ? RY_E_TRUNCATED
                                                                    : RY_E_UNSUPPORTED_FILE);
                broken = true;
                break;
            }
            offset += e.recordSize;
            ++done;
            x.total += e.compressedSize;
            if (!Extractable(e)) continue;
            // Selection and everything after it see the name in UTF-8; a
            // name that has none is matched as stored and then refused.
            Selected member{std::move(e), true};
            std::string name;
            const NameEncoding encoding =
                EntryNameEncoding(member.entry.flags, member.entry.versionMadeBy);
            member.nameIsUtf8 = NameToUtf8(member.entry.name, encoding, &name);
            if (member.nameIsUtf8) member.entry.name = std::move(name);
            if (!pattern.empty() && !MatchPattern(pattern, member.entry.name)) continue;
            block.push_back(std::move(member));
        }
        for (const Selected &member : block) {
            Worsen(&overall, ExtractMember(x, member));
            if (x.stop) break;
        }
        if (broken) break;
    }
    return overall;
}

bool g_running = false;  // one extraction at a time

// Marks the extraction as running and releases the decoders' memory when
// it ends, however it ends.
class RunningExtraction {
public:
    RunningExtraction() { g_running = true; }
    ~RunningExtraction() {
        ReleaseInflateMemory();
        g_running = false;
    }
    RunningExtraction(const RunningExtraction &) = delete;
    RunningExtraction &operator=(const RunningExtraction &) = delete;
};

}  // namespace

RyResult Explode(const char *archive, const char *pattern, RyZipProgress progress) {
    if (!archive) return RY_E_ARGUMENT;
    const size_t length = std::strlen(archive);
    if (length == 0 || length > kMaxPath) return RY_E_ARGUMENT;
    if (pattern && std::strlen(pattern) > kMaxPath) return RY_E_ARGUMENT;
    // A progress callback that starts another extraction would share the
    // running one's state.
    if (g_running) return RY_E_OTHER;

    RunningExtraction running;
    const std::string selection = pattern ? pattern : "";
    std::string path = archive;
    os::FileStatus status;
    if (!os::Stat(path, &status) || status.isDirectory) {
        path += ".zip";
        if (path.size() > kMaxPath || !os::Stat(path, &status) || status.isDirectory)
            return RY_E_NOT_FOUND;
    }
    return ExtractArchive(path, selection, progress);
}

RyResult Implode(const char *archive, const char *names) {
    if (!archive) return RY_E_ARGUMENT;
    const size_t length = std::strlen(archive);
    if (length == 0 || length > kMaxPath) return RY_E_ARGUMENT;
    if (names && std::strlen(names) > kMaxPath) return RY_E_ARGUMENT;
    return RY_E_NOT_SUPPORTED;
}

}  // namespace ry::zip
