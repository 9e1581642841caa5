// Method 8: deflate (RFC 1951).
//
// Members whose sizes are both at most kWholeInflateLimit are read whole and
// decoded in one call of libdeflate into a buffer of exactly the declared
// size, which also bounds the output: a stream that would write more is
// corrupt.  Larger members stream through zlib in pieces, counting the
// output against the same bound.
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <new>

#include "zip/decoders.h"

namespace ry::zip {

DecodeMemory::DecodeMemory() = default;

DecodeMemory::~DecodeMemory() {
    if (decoder_) libdeflate_free_decompressor(decoder_);
}

libdeflate_decompressor *DecodeMemory::decoder() {
    if (!decoder_) decoder_ = libdeflate_alloc_decompressor();
    return decoder_;
}

uint8_t *DecodeMemory::input() {
    if (!input_) input_.reset(new (std::nothrow) uint8_t[kWholeInflateLimit]);
    return input_.get();
}

uint8_t *DecodeMemory::output() {
    if (!output_) output_.reset(new (std::nothrow) uint8_t[kWholeInflateLimit]);
    return output_.get();
}

namespace {

// Reads exactly `count` bytes; false when the source ends first.
bool ReadAll(Source &in, uint8_t *data, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t n = in.Read(data + done, count - done);
        if (n == 0) return false;
        done += n;
    }
    return true;
}

DecodeStatus InflateWhole(Source &in, uint64_t size, Sink &out, DecodeMemory &memory, bool *noMemory) {
    *noMemory = false;
    libdeflate_decompressor *decoder = memory.decoder();
    uint8_t *input = memory.input();
    uint8_t *output = memory.output();
    if (!decoder || !input || !output) {
        *noMemory = true;
        return DecodeStatus::kMemory;
    }
    const size_t length = static_cast<size_t>(in.size());
    if (!ReadAll(in, input, length)) return DecodeStatus::kCorrupt;
    size_t used = 0, produced = 0;
    libdeflate_result result = libdeflate_deflate_decompress_ex(decoder, input, length, output,
                                                                static_cast<size_t>(size), &used, &produced);
    if (result != LIBDEFLATE_SUCCESS || produced != size) return DecodeStatus::kCorrupt;
    if (produced > 0 && !out.Put(output, produced)) return DecodeStatus::kStopped;
    return DecodeStatus::kOk;
}

struct StreamEnd {
    void operator()(z_stream *s) const {
        inflateEnd(s);
        delete s;
    }
};

}  // namespace

DecodeStatus InflateStreaming(Source &in, uint64_t size, Sink &out) {
    std::unique_ptr<z_stream, StreamEnd> stream;
    {
        auto *s = new (std::nothrow) z_stream();
        if (!s) return DecodeStatus::kMemory;
        if (inflateInit2(s, -MAX_WBITS) != Z_OK) {
            delete s;
            return DecodeStatus::kMemory;
        }
        stream.reset(s);
    }
    constexpr size_t kPiece = 256u << 10;
    constexpr size_t kInput = 64u << 10;
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece + kInput]);
    if (!piece) return DecodeStatus::kMemory;
    uint8_t *input = piece.get() + kPiece;

    bool inputEnded = false;
    uint64_t total = 0;
    for (;;) {
        if (stream->avail_in == 0 && !inputEnded) {
            const size_t got = in.Read(input, kInput);
            inputEnded = got == 0;
            stream->next_in = input;
            stream->avail_in = static_cast<uInt>(got);
        }
        stream->next_out = piece.get();
        stream->avail_out = static_cast<uInt>(kPiece);
        const int rc = inflate(stream.get(), Z_NO_FLUSH);
        const size_t produced = kPiece - stream->avail_out;
        if (rc == Z_MEM_ERROR) return DecodeStatus::kMemory;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return DecodeStatus::kCorrupt;
        if (produced > size - total) return DecodeStatus::kCorrupt;  // more than declared
        total += produced;
        if (produced > 0 && !out.Put(piece.get(), produced)) return DecodeStatus::kStopped;
        if (rc == Z_STREAM_END) break;
        // No progress with all input given: the stream is cut short.
        if (produced == 0 && stream->avail_in == 0 && inputEnded) return DecodeStatus::kCorrupt;
    }
    return total == size ? DecodeStatus::kOk : DecodeStatus::kCorrupt;
}

DecodeStatus Inflate(Source &in, uint64_t size, Sink &out, DecodeMemory &memory) {
    if (size <= kWholeInflateLimit && in.size() <= kWholeInflateLimit) {
        bool noMemory = false;
        DecodeStatus status = InflateWhole(in, size, out, memory, &noMemory);
        if (!noMemory) return status;
    }
    return InflateStreaming(in, size, out);
}

}  // namespace ry::zip
