// The member decoders of the extractor and what they share: the output
// sink, the LSB-first bit reader and the sliding window of the LZ77-style
// methods.
//
// Each decoder reads the member's compressed bytes from a source in bounded
// pieces and hands its output to a sink in pieces, so memory does not grow
// with the member.  The legacy methods (shrink, reduce,
// implode) carry no end marker: they stop after `size` output bytes, the
// member's uncompressed size, and input that runs out first is corrupt.
// Deflate streams end themselves; output past `size` is corrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "files/byte_view.h"

struct libdeflate_decompressor;

namespace ry::zip {

// Receives a member's output in order.  Put returns false to stop the
// decoder; the sink keeps the reason.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Put(const uint8_t *data, size_t size) = 0;
};

enum class DecodeStatus {
    kOk,
    kCorrupt,   // the compressed data breaks the method's rules or ends early
    kMemory,    // no memory for the decoder's tables
    kStopped,   // the sink refused the output
};

// The compressed bytes of one member, read in order.
class Source {
public:
    virtual ~Source() = default;
    // How many bytes the member's data holds in all.
    virtual uint64_t size() const = 0;
    // Up to `max` of the next bytes; fewer only at the end of the data, or
    // when the archive could not be read (the source keeps that).
    virtual size_t Read(uint8_t *data, size_t max) = 0;
};

// A source over bytes in memory.
class MemorySource : public Source {
public:
    explicit MemorySource(ByteView in) : in_(in) {}
    uint64_t size() const override { return in_.size(); }
    size_t Read(uint8_t *data, size_t max) override {
        const size_t n = in_.size() - pos_ < max ? in_.size() - pos_ : max;
        if (n > 0) std::memcpy(data, in_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    ByteView in_;
    size_t pos_ = 0;
};

// Members whose uncompressed and compressed sizes are both at most this are
// inflated in one piece (the whole-buffer decoder, about twice as fast);
// larger ones are streamed.  Each decoding thread keeps one input and one
// output buffer of this size, which bounds the memory of an extraction.
constexpr uint64_t kWholeInflateLimit = 1u << 20;

// Memory a decoding thread keeps from member to member: the whole-buffer
// decoder and its buffers (taken when first needed).
class DecodeMemory {
public:
    DecodeMemory();
    ~DecodeMemory();
    DecodeMemory(const DecodeMemory &) = delete;
    DecodeMemory &operator=(const DecodeMemory &) = delete;
    libdeflate_decompressor *decoder();
    uint8_t *input();   // kWholeInflateLimit bytes, or null
    uint8_t *output();  // kWholeInflateLimit bytes, or null

private:
    libdeflate_decompressor *decoder_ = nullptr;
    std::unique_ptr<uint8_t[]> input_, output_;
};

DecodeStatus Store(Source &in, uint64_t size, Sink &out);
DecodeStatus Unshrink(Source &in, uint64_t size, Sink &out);
// factor: 1 to 4 (methods 2 to 5).
DecodeStatus Unreduce(Source &in, uint64_t size, int factor, Sink &out);
// flags: the general-purpose bit flags (bit 1: 8K dictionary, bit 2: three trees).
DecodeStatus Explode(Source &in, uint64_t size, uint16_t flags, Sink &out);
DecodeStatus Inflate(Source &in, uint64_t size, Sink &out, DecodeMemory &memory);
// Inflate through the streaming decoder whatever the size.
DecodeStatus InflateStreaming(Source &in, uint64_t size, Sink &out);

// The same over bytes in memory (tests, fuzzing, benchmarks).
inline DecodeStatus Store(ByteView in, uint64_t size, Sink &out) {
    MemorySource s(in);
    return Store(s, size, out);
}
inline DecodeStatus Unshrink(ByteView in, uint64_t size, Sink &out) {
    MemorySource s(in);
    return Unshrink(s, size, out);
}
inline DecodeStatus Unreduce(ByteView in, uint64_t size, int factor, Sink &out) {
    MemorySource s(in);
    return Unreduce(s, size, factor, out);
}
inline DecodeStatus Explode(ByteView in, uint64_t size, uint16_t flags, Sink &out) {
    MemorySource s(in);
    return Explode(s, size, flags, out);
}
inline DecodeStatus Inflate(ByteView in, uint64_t size, Sink &out) {
    MemorySource s(in);
    DecodeMemory memory;
    return Inflate(s, size, out, memory);
}
inline DecodeStatus InflateStreaming(ByteView in, uint64_t size, Sink &out) {
    MemorySource s(in);
    return InflateStreaming(s, size, out);
}

// Bits of the input, least significant bit first.  Past the end of the input
// it supplies zero bits and remembers that more was consumed than exists.
class BitReader {
public:
    explicit BitReader(Source &in) : in_(in) {}

    // The next n bits (n <= 24) without consuming them.
    uint32_t Peek(int n) {
        Fill(n);
        return static_cast<uint32_t>(buffer_ & ((1ull << n) - 1));
    }
    void Drop(int n) {
        buffer_ >>= n;
        count_ -= n;
    }
    uint32_t Bits(int n) {
        uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // True when a consumed bit lay past the end of the input.
    bool Overrun() const { return static_cast<uint64_t>(pad_) * 8 > static_cast<uint64_t>(count_); }

private:
    void Fill(int n) {
        while (count_ < n) {
            uint8_t byte = 0;
            if (pos_ == end_ && pad_ == 0) {
                end_ = in_.Read(bytes_, sizeof bytes_);
                pos_ = 0;
            }
            if (pos_ < end_)
                byte = bytes_[pos_++];
            else
                ++pad_;
            buffer_ |= static_cast<uint64_t>(byte) << count_;
            count_ += 8;
        }
    }

    Source &in_;
    uint8_t bytes_[4096];
    size_t pos_ = 0;
    size_t end_ = 0;
    size_t pad_ = 0;
    uint64_t buffer_ = 0;
    int count_ = 0;
};

// The history of an LZ77-style decoder: a circular buffer that is handed to
// the sink each time it fills.  Bytes before the start of the output read as
// zeros (the legacy methods define them so).
class Window {
public:
    static constexpr size_t kSize = 1u << 15;  // larger than every distance used

    explicit Window(Sink &out) : out_(out) { std::memset(data_, 0, sizeof data_); }

    bool Put(uint8_t byte) {
        data_[pos_++] = byte;
        if (pos_ == kSize) return Flush();
        return true;
    }
    // Copies `length` bytes from `distance` (1 to kSize) bytes back.
    bool Copy(size_t distance, size_t length) {
        size_t from = (pos_ - distance) & (kSize - 1);
        while (length-- > 0) {
            data_[pos_++] = data_[from];
            from = (from + 1) & (kSize - 1);
            if (pos_ == kSize && !Flush()) return false;
        }
        return true;
    }
    // Hands the bytes not yet given to the sink.
    bool Flush() {
        bool ok = pos_ == start_ || out_.Put(data_ + start_, pos_ - start_);
        if (pos_ == kSize) pos_ = 0;
        start_ = pos_;
        return ok;
    }

private:
    Sink &out_;
    uint8_t data_[kSize];
    size_t pos_ = 0;
    size_t start_ = 0;  // first byte not yet handed to the sink
};

}  // namespace ry::zip
