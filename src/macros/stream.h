// The buffered input and output of one filter or validation pass.
//
// ScanInput reads a file through a buffer and a push-back stack: bytes
// pushed back are read again, last pushed first, before the buffer.  Reads
// never go past the end of the file; the end and a read error are both
// remembered.  ScanOutput collects output in a buffer and hands it to a
// Sink whole; sinks latch their write error instead of returning it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RyApi.h"
#include "output/channel.h"
#include "platform/platform.h"

namespace ry::mac {

// Where a pass writes: a channel or a plain file.
class Sink {
public:
    virtual ~Sink() = default;
    // Writes everything or latches an error.
    virtual void Put(const uint8_t *data, size_t size) = 0;
    // The latched write error, 0 when none.
    virtual RyResult Error() const = 0;
};

class ChannelSink final : public Sink {
public:
    explicit ChannelSink(Channel &channel) : channel_(channel) {}
    void Put(const uint8_t *data, size_t size) override;
    RyResult Error() const override { return channel_.error; }

private:
    Channel &channel_;
};

// A file written in place; each block is flushed so that a failure shows
// at once (7).
class FileSink final : public Sink {
public:
    explicit FileSink(os::File &file) : file_(file) {}
    void Put(const uint8_t *data, size_t size) override;
    RyResult Error() const override { return error_; }

private:
    os::File &file_;
    RyResult error_ = RY_OK;
    uint64_t written_ = 0, backed_ = 0;  // bytes written; of them sent to the disk
};

class ScanInput {
public:
    explicit ScanInput(os::File &file, size_t bufferSize = 1 << 18);

    // The next byte, or -1 at the end of the input (or after a read error).
    int Get() {
        if (!stack_.empty()) {
            int b = stack_.back();
            stack_.pop_back();
            return b;
        }
        if (pos_ == fill_ && !Refill()) return -1;
        return buffer_[pos_++];
    }
    // Up to n bytes; fewer only at the end.
    size_t Read(uint8_t *out, size_t n);
    // Pushes bytes back so that the first of them is read first.
    void Unget(const uint8_t *bytes, size_t n);
    void Unget(const std::string &bytes) {
        Unget(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    void Unget(int byte) {
        if (byte >= 0) stack_.push_back(static_cast<uint8_t>(byte));
    }
    // Skips up to n bytes; false when the input ended first.
    bool Skip(uint64_t n);

    // The buffered bytes not yet read, when nothing is pushed back (else
    // none): for runs copied in bulk.  Advance() consumes them.
    const uint8_t *Buffered(size_t *available) const {
        *available = stack_.empty() ? fill_ - pos_ : 0;
        return buffer_.data() + pos_;
    }
    void Advance(size_t n) { pos_ += n; }
    bool StackEmpty() const { return stack_.empty(); }
    // Reads the next block into the buffer; false at the end or on error.
    bool Refill();

    // One line with its line feed, at most `max` bytes; its length.
    size_t ReadLine(std::string *line, size_t max);
    // Positions the file `offset` bytes before its end (the stack and the
    // buffer are dropped); false when the file is shorter.
    bool SeekFromEnd(uint64_t offset);

    bool ReadFailed() const { return failed_; }

private:
    os::File &file_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0, fill_ = 0;
    std::vector<uint8_t> stack_;
    bool failed_ = false;
};

class ScanOutput {
public:
    explicit ScanOutput(Sink &sink, size_t bufferSize = 1 << 18);
    ~ScanOutput() { Flush(); }
    ScanOutput(const ScanOutput &) = delete;
    ScanOutput &operator=(const ScanOutput &) = delete;

    void Put(uint8_t b) {
        if (count_ == buffer_.size()) Flush();
        buffer_[count_++] = b;
    }
    void Put(const uint8_t *data, size_t size) {
        if (size <= buffer_.size() - count_) {
            uint8_t *to = buffer_.data() + count_;
            if (size <= 16) {
                for (size_t i = 0; i < size; ++i) to[i] = data[i];
            } else {
                std::memcpy(to, data, size);
            }
            count_ += size;
            return;
        }
        PutLarge(data, size);
    }
    void Put(const std::string &text) { Put(reinterpret_cast<const uint8_t *>(text.data()), text.size()); }
    void Flush();
    // The sink has latched a write error (seen at the last flush).
    bool Failed() const { return failed_; }

private:
    void PutLarge(const uint8_t *data, size_t size);
    Sink &sink_;
    std::vector<uint8_t> buffer_;
    size_t count_ = 0;
    bool failed_ = false;
};

// The filter on a sink, in the given printer language.
RyResult FilterStream(os::File &input, Sink &sink, int32_t language, uint32_t mask, const std::string *comment);

}  // namespace ry::mac
