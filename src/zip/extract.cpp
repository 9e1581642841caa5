// Extraction of ZIP archives into the current directory (RyZipExplode,
// exported in zip/api.cpp).
//
// The archive is read in bounded pieces at offsets (never mapped whole), so
// memory does not grow with the archive and an archive that shrinks while
// it is read ends the members it cuts with 9.  The central directory is
// taken in blocks of 64 entries: each block's compressed sizes join the
// running total that progress shares are computed against, then the
// block's selected members are extracted in directory order.
//
// Members are decoded by a few worker threads (os::ExtractionThreads; with
// one, on the calling thread).  The calling thread reads the directory and
// the local headers (read ahead while members come in archive order), maps
// each name, opens its directories and hands the members on in batches (up
// to 16 small members, or one large one); a worker decodes each into an
// output no name shows yet, checks size and CRC-32 and sets its mode and
// time; the calling thread then takes the members in directory order,
// puts each good one under its name and calls the progress callback.
// Before it opens a directory it has not opened yet inside a directory
// where members are in flight, those members are put in place first, so
// that what stands in that directory is what one thread would have made by
// then: results, callbacks and files come out as one thread would give
// them.  At most a window of members is in
// flight; a short write stops the workers and abandons the members after
// it.
//
// Every member is written below the current directory only: names are
// mapped by MapName (no "..", no absolute paths), each directory is opened
// below its parent without following links, and the output is renamed into
// place when, and only when, the member decoded whole with a matching
// CRC-32.
#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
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

// The member's output: bounded by the declared size, CRC-32 on the fly;
// stops when the extraction is cancelled.
class MemberOutput : public Sink {
public:
    MemberOutput(os::ExtractFile &file, uint64_t limit, const std::atomic<bool> &cancel)
        : file_(file), limit_(limit), cancel_(cancel) {}
    bool Put(const uint8_t *data, size_t size) override {
        if (size > limit_ - written_ || cancel_.load(std::memory_order_relaxed)) return false;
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
    const std::atomic<bool> &cancel_;
    uint64_t written_ = 0;
    uint32_t crc_ = 0;
    bool writeFailed_ = false;
};

// A member's compressed data read from the archive in pieces; remembers a
// read that came up short (the archive shrank or could not be read).
class ArchiveSource : public Source {
public:
    ArchiveSource(const os::ArchiveFile &file, uint64_t offset, uint64_t size)
        : file_(file), next_(offset), left_(size), size_(size) {}
    uint64_t size() const override { return size_; }
    size_t Read(uint8_t *data, size_t max) override {
        const size_t want = left_ < max ? static_cast<size_t>(left_) : max;
        if (want == 0) return 0;
        const size_t got = file_.ReadAt(next_, data, want);
        if (got < want) {
            shortRead_ = true;
            left_ = 0;
        } else {
            left_ -= got;
        }
        next_ += got;
        return got;
    }
    bool shortRead() const { return shortRead_; }

private:
    const os::ArchiveFile &file_;
    uint64_t next_;
    uint64_t left_;
    uint64_t size_;
    bool shortRead_ = false;
};

// Bytes of the archive read ahead for the directory records, which are
// taken in order.
class RecordReader {
public:
    explicit RecordReader(const os::ArchiveFile &file) : file_(file) {}
    // The bytes [offset, offset + count), or as many of them as the file
    // holds.
    ByteView At(uint64_t offset, size_t count) {
        const bool inside = offset >= start_ && offset - start_ <= length_ &&
                            (count <= length_ - (offset - start_) || atEnd_);
        if (!inside) {
            const size_t want = count > kAhead ? count : kAhead;
            if (buffer_.size() < want) buffer_.resize(want);
            length_ = file_.ReadAt(offset, buffer_.data(), want);
            start_ = offset;
            atEnd_ = length_ < want;
        }
        const size_t from = static_cast<size_t>(offset - start_);
        const size_t have = length_ - from;
        return ByteView(buffer_.data() + from, count < have ? count : have);
    }

private:
    static constexpr size_t kAhead = 1u << 20;
    const os::ArchiveFile &file_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t length_ = 0;
    bool atEnd_ = false;
};

// The longest central directory entry: the fixed part and three fields of
// up to 65535 bytes.
constexpr size_t kLongestEntry = 46 + 3 * size_t{65535};

// The fixed part of the local headers.  While each member starts where the
// one before ended (give or take a data descriptor), the headers are read
// ahead, so that one read serves many small members; elsewhere each is
// read alone.
class HeaderReader {
public:
    static constexpr size_t kFixed = 30;

    explicit HeaderReader(const os::ArchiveFile &file) : file_(file), buffer_(kAhead) {}
    // The fixed header at `offset`, or as much of it as the file holds.
    ByteView At(uint64_t offset) {
        if (offset < start_ || offset - start_ > length_ || length_ - (offset - start_) < kFixed) {
            const bool inOrder = offset >= next_ && offset - next_ <= kDescriptorSlack;
            length_ = file_.ReadAt(offset, buffer_.data(), inOrder ? kAhead : kFixed);
            start_ = offset;
        }
        const size_t from = static_cast<size_t>(offset - start_);
        const size_t have = length_ - from;
        return ByteView(buffer_.data() + from, have < kFixed ? have : kFixed);
    }
    // Where the member just read ends.
    void Ended(uint64_t end) { next_ = end; }

private:
    static constexpr size_t kAhead = 64u << 10;
    static constexpr uint64_t kDescriptorSlack = 64;
    const os::ArchiveFile &file_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t length_ = 0;
    uint64_t next_ = 0;
};

// The chain of open directories of the last member, reused by the next
// member in the same directory, and the directories opened lately (by
// path), reused when members come back to them.  Handles are shared with
// the members in flight, which keep theirs open until they are placed.
class DirectoryChain {
public:
    // `kept`: how many handles to keep for reuse besides the chain.
    bool Open(size_t kept) {
        kept_ = kept < kOpened ? kept : kOpened;
        root_ = std::make_shared<os::DirHandle>();
        return root_->OpenCurrent();
    }
    // The handle of the directory path, opening or creating what is missing;
    // null when that fails.  `settle(parent)` runs before a directory has to
    // be opened, with the folded path (FoldedPath) of its parent; when it
    // returns false nothing is opened.
    template <typename Settle>
    std::shared_ptr<os::DirHandle> Reach(const std::vector<std::string> &names, Settle &&settle) {
        size_t keep = 0;
        while (keep < names.size() && keep < names_.size() && names_[keep] == names[keep]) ++keep;
        handles_.resize(keep);
        names_.resize(keep);
        std::string path, parent;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string folded = FoldedPath(names, i);
            if (i > 0) path += '/';
            path += names[i];
            if (i < keep) {
                parent = folded;
                continue;
            }
            std::shared_ptr<os::DirHandle> next;
            auto cached = opened_.find(path);
            if (cached != opened_.end()) {
                next = cached->second;
            } else {
                if (!settle(parent)) return nullptr;
                next = std::make_shared<os::DirHandle>();
                const os::DirHandle &parent = handles_.empty() ? *root_ : *handles_.back();
                if (next->OpenChild(parent, names[i], index_) != os::ExtractStatus::kOk) return nullptr;
                if (next->made())
                    made_.push_back({handles_.empty() ? root_ : handles_.back(), names[i]});
                if (opened_.size() >= kept_) opened_.clear();
                if (kept_ > 0) opened_.emplace(path, next);
            }
            handles_.push_back(std::move(next));
            names_.push_back(names[i]);
            parent = folded;
        }
        return handles_.empty() ? root_ : handles_.back();
    }
    // The first `count` names joined with "/" in ASCII lower case: the same
    // for every spelling that can lead to one directory.
    // Directories made so far count from 0; those of members in flight are
    // remembered (with their parents) until KeepMade() says they stay.
    size_t madeCount() const { return madeBase_ + made_.size(); }
    void KeepMade(size_t upTo) {
        while (madeBase_ < upTo && !made_.empty()) {
            made_.pop_front();
            ++madeBase_;
        }
    }
    // Removes the directories made from number `from` on, last first, where
    // they are still empty.
    void RemoveMadeFrom(size_t from) {
        while (madeCount() > from && !made_.empty()) {
            os::DirHandle::RemoveEmpty(*made_.back().parent, made_.back().name);
            made_.pop_back();
        }
    }
    static std::string FoldedPath(const std::vector<std::string> &names, size_t count) {
        std::string folded;
        for (size_t i = 0; i < count && i < names.size(); ++i) {
            if (i > 0) folded += '/';
            for (char c : names[i]) folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return folded;
    }

private:
    static constexpr size_t kOpened = 64;  // handles kept besides the chain, at most
    size_t kept_ = kOpened;
    std::shared_ptr<os::DirHandle> root_;
    os::DirectoryIndex index_;
    std::vector<std::shared_ptr<os::DirHandle>> handles_;
    std::vector<std::string> names_;
    std::map<std::string, std::shared_ptr<os::DirHandle>> opened_;
    struct Made {
        std::shared_ptr<os::DirHandle> parent;
        std::string name;
    };
    std::deque<Made> made_;
    size_t madeBase_ = 0;
};

// Permission bits of an extracted file: the Unix mode when the archive was
// made on Unix, else read-write (read-only for the DOS read-only attribute),
// less the umask.  Set-ID, sticky and world-write bits never survive.
uint32_t FileMode(const CentralEntry &e, uint32_t umask) {
    uint32_t mode = 0644;
    const uint32_t unixMode = e.externalAttributes >> 16;
    const uint32_t type = unixMode & 0170000;
    if ((e.versionMadeBy >> 8) == kHostUnix && (unixMode & 0777) != 0 &&
        (type == 0100000 || type == 0))
        mode = unixMode & 0777;
    else if (e.externalAttributes & 1)
        mode = 0444;
    return mode & 0775 & ~umask;
}

// A member name as a diagnostics line may show it: control bytes as "?",
// so that no name can end the line or forge another.
std::string Shown(const std::string &name) {
    std::string text = name.substr(0, 200);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

// Whether an entry can be extracted at all: known method, version, not
// encrypted.  Entries whose version asks for a confirmation are declined.
bool Extractable(const CentralEntry &e) {
    const char *why = nullptr;
    if ((e.versionNeeded & 0xff) > 20) why = "it needs a newer ZIP version";
    else if (e.flags & 1) why = "it is encrypted";
    else if (e.method > 6 && e.method != 8) why = "its compression method is not supported";
    if (why) os::Diagnose("ZIP member '%s' skipped: %s (version %u, method %u)", Shown(e.name).c_str(), why,
                          static_cast<unsigned>(e.versionNeeded & 0xff), static_cast<unsigned>(e.method));
    return why == nullptr;
}

DecodeStatus Decode(uint16_t method, uint16_t flags, Source &data, uint64_t size, Sink &out,
                    DecodeMemory &memory) {
    switch (method) {
    case 0: return Store(data, size, out);
    case 1: return Unshrink(data, size, out);
    case 2: case 3: case 4: case 5: return Unreduce(data, size, method - 1, out);
    case 6: return Explode(data, size, flags, out);
    case 8: return Inflate(data, size, out, memory);
    default: return DecodeStatus::kCorrupt;
    }
}

// One member on its way out.  The calling thread fills in what the worker
// needs; the worker decodes into `output` and sets `result`.
struct Job {
    bool decode = false;           // false: `result` was decided without decoding
    uint16_t method = 0, flags = 0, date = 0, time = 0;
    uint32_t mode = 0, size = 0, crc = 0, compressed = 0;
    uint64_t dataOffset = 0;
    uint64_t total = 0;            // running total when the member was taken
    std::shared_ptr<os::DirHandle> dir;
    std::string folder;            // the directory's path, folded (DirectoryChain::FoldedPath)
    std::string file, path;
    os::ExtractFile output;
    RyResult result = RY_OK;
    bool diskFull = false;
    size_t madeUntil = 0;          // directories made up to this member (DirectoryChain::madeCount)
    bool submitted = false;        // handed to the workers (calling thread only)
    bool done = false;             // guarded by the pool's lock
};

// Decodes one member into its temporary file (any thread).
void Run(Job &job, const os::ArchiveFile &archive, DecodeMemory &memory, const std::atomic<bool> &cancel) {
    try {
        if (job.output.Create(*job.dir, job.file) != os::ExtractStatus::kOk) {
            job.result = RY_E_IN_USE;
            return;
        }
        ArchiveSource data(archive, job.dataOffset, job.compressed);
        MemberOutput sink(job.output, job.size, cancel);
        const DecodeStatus status = Decode(job.method, job.flags, data, job.size, sink, memory);
        if (status == DecodeStatus::kStopped && sink.writeFailed()) {
            job.diskFull = true;
            job.result = RY_E_DISK_FULL;
        } else if (data.shortRead()) {
            job.result = RY_E_TRUNCATED;
        } else if (status == DecodeStatus::kMemory) {
            job.result = RY_E_MEMORY;
        } else if (status != DecodeStatus::kOk || sink.written() != job.size || sink.crc() != job.crc) {
            job.result = RY_E_UNSUPPORTED_FILE;
        } else if (!job.output.Finish(job.mode, job.date, job.time)) {
            job.result = RY_E_IN_USE;
        }
    } catch (const std::bad_alloc &) {
        job.result = RY_E_MEMORY;
    } catch (...) {
        job.result = RY_E_OTHER;
    }
    if (job.result == RY_OK) return;
    // A member that could not have gone to its name anyway (a link or a
    // directory stands there) fails for that, whatever became of its data.
    if (job.result != RY_E_IN_USE && job.output.CheckName() != os::ExtractStatus::kOk) {
        job.result = RY_E_IN_USE;
        job.diskFull = false;
    }
    job.output.Abandon();
}

// The worker threads of one extraction, which take batches of members in
// turn.  Destroying the pool cancels what is left and joins every worker.
class Pool {
public:
    Pool(const os::ArchiveFile &archive, unsigned threads) : archive_(archive) {
        for (unsigned i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (...) {
                break;  // fewer workers (or none: the calling thread decodes)
            }
        }
    }
    ~Pool() {
        cancel_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : threads_) t.join();
    }
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    size_t workers() const { return threads_.size(); }
    const std::atomic<bool> &cancel() const { return cancel_; }
    void Cancel() { cancel_ = true; }
    void Submit(std::vector<Job *> batch) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(batch));
        }
        wake_.notify_one();
    }
    void Wait(Job *job) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [job] { return job->done; });
    }

private:
    void Work() {
        DecodeMemory memory;
        for (;;) {
            std::vector<Job *> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
                if (closing_) return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            for (Job *job : batch) {
                if (!cancel_) Run(*job, archive_, memory, cancel_);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    job->done = true;
                }
                finished_.notify_all();
            }
        }
    }

    const os::ArchiveFile &archive_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::vector<Job *>> queue_;
    bool closing_ = false;
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> threads_;
};

struct Extraction {
    const os::ArchiveFile *file = nullptr;
    int64_t shift = 0;           // bytes prepended to the archive
    RyZipProgress progress = nullptr;
    uint64_t total = 0;          // running total of compressed sizes
    uint32_t umask = 0;
    DirectoryChain directories;
    std::unique_ptr<HeaderReader> headers;
    bool stop = false;           // a short write ends the extraction
    size_t keepMade = 0;         // the directories made up to the member that stopped it
    // The bytes (local header and data) of the members taken so far, start
    // -> end.  Members never share bytes; an archive whose entries do
    // would repeat one member's work as often as it is named.
    std::map<uint64_t, uint64_t> taken;
};

// Claims [start, end) for a member; false when it overlaps a member before.
bool Claim(Extraction &x, uint64_t start, uint64_t end) {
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

// Everything about one selected member that the calling thread decides:
// its local header, bytes, name and directory.  A job whose result is
// already known needs no decoding.  `settle` runs before a directory is
// opened or made (see DirectoryChain::Reach); null when the extraction
// stopped there.
template <typename Settle>
std::unique_ptr<Job> Prepare(Extraction &x, const Selected &member, Settle &&settle) {
    auto job = std::make_unique<Job>();
    job->madeUntil = x.directories.madeCount();
    const CentralEntry &e = member.entry;
    auto decided = [&job](RyResult code) {
        job->result = code;
        return std::move(job);
    };
    const int64_t at = static_cast<int64_t>(e.localOffset) + x.shift;
    if (at < 0) return decided(RY_E_UNSUPPORTED_FILE);
    LocalHeader local;
    switch (ReadLocalHeader(x.headers->At(static_cast<uint64_t>(at)), 0, &local)) {
    case RecordStatus::kOk: break;
    case RecordStatus::kBadSignature: return decided(RY_E_UNSUPPORTED_FILE);
    case RecordStatus::kTruncated: return decided(RY_E_TRUNCATED);
    }
    // With a data descriptor the local sizes and CRC are zeros; the central
    // directory has them.
    const bool descriptor = (local.flags & 8) != 0 || (e.flags & 8) != 0;
    job->compressed = descriptor ? e.compressedSize : local.compressedSize;
    job->size = descriptor ? e.size : local.size;
    job->crc = descriptor ? e.crc : local.crc;
    job->dataOffset = static_cast<uint64_t>(at) + local.dataOffset;
    x.headers->Ended(job->dataOffset + job->compressed);
    if (job->dataOffset + job->compressed > x.file->size()) return decided(RY_E_TRUNCATED);
    if (!Claim(x, static_cast<uint64_t>(at), job->dataOffset + job->compressed))
        return decided(RY_E_UNSUPPORTED_FILE);

    if (!member.nameIsUtf8) {  // no file name can be made of it
        os::Diagnose("ZIP member '%s' not extracted: its name is not valid UTF-8", Shown(e.name).c_str());
        return decided(RY_E_IN_USE);
    }
    MappedName mapped;
    switch (MapName(e.name, kMaxPath, &mapped)) {
    case NameResult::kOk: break;
    case NameResult::kNothing: return decided(RY_OK);
    case NameResult::kRefused:
        os::Diagnose("ZIP member '%s' not extracted: its name cannot be a path inside the directory",
                     Shown(e.name).c_str());
        return decided(RY_E_IN_USE);
    }
    job->dir = x.directories.Reach(mapped.directories, settle);
    job->madeUntil = x.directories.madeCount();
    if (!job->dir) return x.stop ? nullptr : decided(RY_E_IN_USE);
    if (mapped.isDirectory) return decided(RY_OK);

    job->decode = true;
    job->folder = DirectoryChain::FoldedPath(mapped.directories, mapped.directories.size());
    job->method = e.method;
    job->flags = e.flags;
    job->date = e.date;
    job->time = e.time;
    job->mode = FileMode(e, x.umask);
    job->total = x.total;
    job->file = std::move(mapped.file);
    job->path = std::move(mapped.path);
    return job;
}

// Puts a decoded member in place and reports it (calling thread); its result.
RyResult Complete(Extraction &x, Job &job) {
    if (job.diskFull) {
        x.stop = true;
        x.keepMade = job.madeUntil;
    } else {
        x.directories.KeepMade(job.madeUntil);
    }
    if (!job.decode || job.result != RY_OK) return job.result;
    if (job.output.Place() != os::ExtractStatus::kOk) return RY_E_IN_USE;
    if (x.progress) {
        const uint64_t percent =
            job.total == 0 ? 100
                           : (static_cast<uint64_t>(job.compressed) * 200 + job.total) / (2 * job.total);
        x.progress(job.path.c_str(), job.compressed, static_cast<uint32_t>(percent));
    }
    return RY_OK;
}

// The members in flight, in directory order, and the workers decoding them.
class Pipeline {
public:
    // A batch is handed on at this many members or bytes (the larger of
    // the sizes); a member of that size or more goes alone.
    static constexpr size_t kBatchMembers = 16;
    static constexpr uint64_t kBatchBytes = 256u << 10;

    // `inFlight`: the most members in flight at once.
    Pipeline(Extraction &x, unsigned threads, size_t inFlight, RyResult *overall)
        : x_(x), overall_(overall), pool_(*x.file, threads > 1 ? threads : 0),
          window_(std::min(pool_.workers() * 2 * kBatchMembers, std::max<size_t>(inFlight, 1))) {}

    // Takes the next member (none: nothing to do); completes members at the
    // head of the window while it is full.
    void Add(std::unique_ptr<Job> job) {
        if (!job) return;
        if (pool_.workers() == 0) {
            if (job->decode) Run(*job, *x_.file, memory_, pool_.cancel());
            Worsen(overall_, Complete(x_, *job));
            return;
        }
        if (job->decode) {
            const uint64_t weight = job->size > job->compressed ? job->size : job->compressed;
            if (weight >= kBatchBytes) Submit();
            open_.push_back(job.get());
            openBytes_ += weight;
            ++pending_[job->folder];
            if (open_.size() >= kBatchMembers || openBytes_ >= kBatchBytes) Submit();
        } else {
            job->done = true;  // not shared with any worker
        }
        jobs_.push_back(std::move(job));
        while (jobs_.size() > window_ && !x_.stop) CompleteFirst();
    }
    // Before a directory is opened or made in `folder` (folded): completes
    // every member in flight when some of them go into that folder, so that
    // the directory is looked up among what one thread would have placed.
    // False when a short write stopped the extraction.
    bool SettleIn(const std::string &folder) {
        if (x_.stop) return false;
        return pending_.find(folder) == pending_.end() || Settle();
    }
    // Completes every member in flight; false when a short write stopped
    // the extraction.
    bool Settle() {
        Submit();
        while (!jobs_.empty() && !x_.stop) CompleteFirst();
        if (x_.stop) pool_.Cancel();
        return !x_.stop;
    }

private:
    void Submit() {
        if (open_.empty()) return;
        for (Job *job : open_) job->submitted = true;
        pool_.Submit(std::move(open_));
        open_.clear();
        openBytes_ = 0;
    }
    void CompleteFirst() {
        Job *first = jobs_.front().get();
        if (first->decode) {
            if (!first->submitted) Submit();
            pool_.Wait(first);
        }
        Worsen(overall_, Complete(x_, *first));
        if (first->decode) {
            auto counted = pending_.find(first->folder);
            if (counted != pending_.end() && --counted->second == 0) pending_.erase(counted);
        }
        jobs_.pop_front();
        if (x_.stop) pool_.Cancel();
    }

    Extraction &x_;
    RyResult *overall_;
    DecodeMemory memory_;                    // the calling thread's, without workers
    std::deque<std::unique_ptr<Job>> jobs_;  // destroyed after the pool has stopped
    Pool pool_;
    size_t window_;
    std::vector<Job *> open_;                // the batch being gathered
    uint64_t openBytes_ = 0;
    std::unordered_map<std::string, size_t> pending_;  // members in flight by folder
};

RyResult ExtractArchive(const std::string &path, const std::string &pattern,
                        RyZipProgress progress) {
    os::ArchiveFile archive;
    if (!archive.Open(path)) return RY_E_OPEN;
    Extraction x;
    x.file = &archive;
    x.progress = progress;
    x.umask = os::CurrentUmask();

    EndRecord end;
    {
        const uint64_t tail = archive.size() < 22 + 65535 ? archive.size() : 22 + 65535;
        std::vector<uint8_t> bytes(static_cast<size_t>(tail));
        const size_t got = archive.ReadAt(archive.size() - tail, bytes.data(), bytes.size());
        if (!FindEndRecord(ByteView(bytes.data(), got), &end)) return RY_E_UNSUPPORTED_FILE;
        end.position += static_cast<size_t>(archive.size() - tail);
    }
    const bool bothOne = end.thisDisk == 1 && end.directoryDisk == 1;
    if ((end.thisDisk != 0 || end.directoryDisk != 0) && !bothOne) return RY_E_NOT_FOUND;
    if (end.entries == 0 && end.directorySize == 0) return RY_OK;

    RyResult overall = RY_OK;
    const int64_t recorded = static_cast<int64_t>(end.directoryOffset);
    int64_t shift = static_cast<int64_t>(end.position) - (recorded + end.directorySize);
    auto signatureAt = [&](int64_t offset) {
        uint8_t bytes[4];
        uint32_t signature = 0;
        return offset >= 0 &&
               archive.ReadAt(static_cast<uint64_t>(offset), bytes, sizeof bytes) == sizeof bytes &&
               ByteView(bytes, sizeof bytes).u32le(0, &signature) && signature == kCentralSignature;
    };
    if (shift < 0) Worsen(&overall, RY_E_UNSUPPORTED_FILE);
    if (!signatureAt(recorded + shift)) {
        if (!signatureAt(recorded)) return RY_E_UNSUPPORTED_FILE;
        shift = 0;
        Worsen(&overall, RY_E_UNSUPPORTED_FILE);
    }
    x.shift = shift;
    // Of the descriptors the process may open, an eighth at most hold
    // directories for reuse and a quarter members in flight (each with its
    // directory); unnamed outputs take another quarter (os::ExtractFile).
    const size_t descriptors = os::DescriptorLimit();
    if (!x.directories.Open(descriptors / 8)) return RY_E_IN_USE;

    RecordReader records(archive);
    x.headers = std::make_unique<HeaderReader>(archive);
    x.headers->Ended(shift > 0 ? static_cast<uint64_t>(shift) : 0);
    auto pipeline = std::make_unique<Pipeline>(x, os::ExtractionThreads(), descriptors / 4, &overall);
    auto settle = [&pipeline](const std::string &folder) { return pipeline->SettleIn(folder); };
    uint64_t offset = static_cast<uint64_t>(recorded + shift);
    std::vector<Selected> block;
    for (size_t done = 0; done < end.entries && !x.stop;) {
        block.clear();
        bool broken = false;
        while (block.size() < kBlock && done < end.entries) {
            CentralEntry e;
            RecordStatus status = ReadCentralEntry(records.At(offset, kLongestEntry), 0, &e);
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
            pipeline->Add(Prepare(x, member, settle));
            if (x.stop) break;
        }
        if (broken) break;
    }
    pipeline->Settle();
    // Members after a short write were abandoned; directories only they
    // made (ahead of their turn) go too, as if they had never been taken.
    pipeline.reset();
    if (x.stop) x.directories.RemoveMadeFrom(x.keepMade);
    return overall;
}

bool g_running = false;  // one extraction at a time

// Marks the extraction as running until it ends, however it ends.
class RunningExtraction {
public:
    RunningExtraction() { g_running = true; }
    ~RunningExtraction() { g_running = false; }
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
