// Method 0: the member's bytes are stored as they are.
#include <memory>
#include <new>

#include "zip/decoders.h"

namespace ry::zip {

DecodeStatus Store(Source &in, uint64_t size, Sink &out) {
    // A stored member's compressed and uncompressed sizes are the same
    // number; anything else is a damaged header.
    if (in.size() != size) return DecodeStatus::kCorrupt;
    constexpr size_t kPiece = 256u << 10;
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
    if (!piece) return DecodeStatus::kMemory;
    uint64_t left = size;
    while (left > 0) {
        const size_t want = left < kPiece ? static_cast<size_t>(left) : kPiece;
        const size_t got = in.Read(piece.get(), want);
        if (got == 0) return DecodeStatus::kCorrupt;
        if (!out.Put(piece.get(), got)) return DecodeStatus::kStopped;
        left -= got;
    }
    return DecodeStatus::kOk;
}

}  // namespace ry::zip
