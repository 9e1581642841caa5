// Methods 2 to 5: reducing with compression factors 1 to 4.
//
// Two stages.  The inner stage is a byte code with "follower sets": the
// stream opens with, for each byte value from 255 down to 0, a 6-bit count
// (at most 32) and that many 8-bit followers.  Then, with the last byte
// output (0 at the start) selecting a set, each byte is either 8 literal bits
// (when the set is empty, or after a 1 bit) or, after a 0 bit, an index into
// the set of B(count) bits, the fewest bits that hold count - 1 (at least 1).
//
// The outer stage expands those bytes: 144 (DLE) starts an escape; DLE 0 is
// a literal 144; DLE V with V not 0 is a copy whose length is the low
// (8 - factor) bits of V plus 3, with one more byte added to the length when
// those bits are all ones, and whose distance is the remaining high bits of
// V times 256 plus the next byte plus 1.  Bytes before the start of the
// output read as zeros.
#include "zip/decoders.h"

namespace ry::zip {

namespace {

constexpr int kDle = 144;
constexpr int kMaxFollowers = 32;

int IndexBits(int count) {
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    return bits;
}

}  // namespace

DecodeStatus Unreduce(Source &in, uint64_t size, int factor, Sink &out) {
    if (factor < 1 || factor > 4) return DecodeStatus::kCorrupt;
    BitReader bits(in);
    uint8_t followers[256][kMaxFollowers];
    uint8_t counts[256];
    for (int j = 255; j >= 0; --j) {
        const int n = static_cast<int>(bits.Bits(6));
        if (n > kMaxFollowers) return DecodeStatus::kCorrupt;
        counts[j] = static_cast<uint8_t>(n);
        for (int i = 0; i < n; ++i) followers[j][i] = static_cast<uint8_t>(bits.Bits(8));
    }
    if (bits.Overrun()) return DecodeStatus::kCorrupt;

    const int lengthMask = 0xff >> factor;
    Window window(out);
    uint64_t written = 0;
    int last = 0;
    int state = 0;
    int value = 0;
    size_t length = 0;
    while (written < size) {
        // Inner stage: one byte.
        int c;
        const int n = counts[last];
        if (n == 0 || bits.Bits(1) == 1) {
            c = static_cast<int>(bits.Bits(8));
        } else {
            const int index = static_cast<int>(bits.Bits(IndexBits(n)));
            if (index >= n) return DecodeStatus::kCorrupt;
            c = followers[last][index];
        }
        if (bits.Overrun()) return DecodeStatus::kCorrupt;
        last = c;

        // Outer stage.
        switch (state) {
        case 0:
            if (c != kDle) {
                if (!window.Put(static_cast<uint8_t>(c))) return DecodeStatus::kStopped;
                ++written;
            } else {
                state = 1;
            }
            break;
        case 1:
            if (c == 0) {
                if (!window.Put(kDle)) return DecodeStatus::kStopped;
                ++written;
                state = 0;
            } else {
                value = c;
                length = static_cast<size_t>(c & lengthMask);
                state = length == static_cast<size_t>(lengthMask) ? 2 : 3;
            }
            break;
        case 2:
            length += static_cast<size_t>(c);
            state = 3;
            break;
        default: {
            const size_t distance = static_cast<size_t>(((value >> (8 - factor)) << 8) + c + 1);
            size_t count = length + 3;
            if (count > size - written) count = static_cast<size_t>(size - written);
            if (!window.Copy(distance, count)) return DecodeStatus::kStopped;
            written += count;
            state = 0;
            break;
        }
        }
    }
    return window.Flush() ? DecodeStatus::kOk : DecodeStatus::kStopped;
}

}  // namespace ry::zip
