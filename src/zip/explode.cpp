// Method 6: imploding, a sliding dictionary (4K or 8K) whose literals,
// lengths and distances are coded with Shannon-Fano trees.
//
// The stream opens with two or three trees (literals when general-purpose
// bit 2 is set, then lengths, then distances).  Each tree is stored as a
// byte count minus one and that many bytes, each a run: the high nibble is
// the number of values minus one, the low nibble the code length minus one;
// the runs must give exactly 256 (literals) or 64 values.  The codes are
// canonical: values sorted by length (ties keep their order) get codes
// counting up from zero taken from the longest end, and the stream sends
// them first bit first, so the decoder matches them bit-reversed.
//
// After the trees: a 1 bit and a literal (coded, or 8 plain bits without a
// literal tree), or a 0 bit and a copy: the low 6 (4K) or 7 (8K) bits of
// the distance plain, its upper 6 bits coded, then the length coded; the
// minimum match (2, or 3 with a literal tree) is added, and a coded length
// of 63 takes 8 more plain bits.  The copy starts distance + 1 bytes back;
// bytes before the start of the output read as zeros.
#include <memory>
#include <new>

#include "zip/decoders.h"

namespace ry::zip {

namespace {

constexpr int kMaxLength = 16;

// A decoding table indexed by the next `bits` input bits.
struct Tree {
    int bits = 0;
    // Low byte: code length (0 = no code); upper bits: the value.
    uint16_t entry[1 << kMaxLength];
};

uint32_t Reverse16(uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; i < 16; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

// Reads one stored tree of `count` values and builds its table.
bool ReadTree(BitReader &in, int count, Tree *tree) {
    uint8_t lengths[256];
    const int bytes = static_cast<int>(in.Bits(8)) + 1;
    int n = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint32_t run = in.Bits(8);
        const int repeat = static_cast<int>(run >> 4) + 1;
        const int length = static_cast<int>(run & 15) + 1;
        if (n + repeat > count) return false;
        for (int k = 0; k < repeat; ++k) lengths[n++] = static_cast<uint8_t>(length);
    }
    if (in.Overrun() || n != count) return false;

    // Values in order of length, ties in value order.
    int order[256];
    int sorted = 0;
    int maxLength = 0;
    for (int length = 1; length <= kMaxLength; ++length)
        for (int v = 0; v < count; ++v)
            if (lengths[v] == length) {
                order[sorted++] = v;
                maxLength = length;
            }

    tree->bits = maxLength;
    const size_t tableSize = size_t{1} << maxLength;
    for (size_t i = 0; i < tableSize; ++i) tree->entry[i] = 0;

    // Codes count up from the longest end; each must be aligned to its
    // length and stay within 16 bits, so the code is prefix-free.
    uint32_t code = 0, increment = 0;
    int lastLength = 0;
    for (int i = count - 1; i >= 0; --i) {
        const int v = order[i];
        const int length = lengths[v];
        code += increment;
        if (length != lastLength) {
            lastLength = length;
            increment = 1u << (16 - length);
        }
        if (code > 0xffff || (code & (increment - 1)) != 0) return false;
        const uint32_t reversed = Reverse16(code);  // first bit in bit 0
        for (size_t fill = reversed; fill < tableSize; fill += size_t{1} << length) {
            if (tree->entry[fill] != 0) return false;
            tree->entry[fill] = static_cast<uint16_t>((v << 8) | length);
        }
    }
    return true;
}

// One value, or -1 for bits that no code begins with.
int DecodeValue(BitReader &in, const Tree &tree) {
    const uint16_t e = tree.entry[in.Peek(tree.bits)];
    const int length = e & 0xff;
    if (length == 0) return -1;
    in.Drop(length);
    return e >> 8;
}

struct Trees {
    Tree literal, length, distance;
};

}  // namespace

DecodeStatus Explode(Source &in, uint64_t size, uint16_t flags, Sink &out) {
    const bool bigWindow = (flags & 2) != 0;
    const bool literalTree = (flags & 4) != 0;
    std::unique_ptr<Trees> trees(new (std::nothrow) Trees);
    if (!trees) return DecodeStatus::kMemory;
    BitReader bits(in);
    if (literalTree && !ReadTree(bits, 256, &trees->literal)) return DecodeStatus::kCorrupt;
    if (!ReadTree(bits, 64, &trees->length)) return DecodeStatus::kCorrupt;
    if (!ReadTree(bits, 64, &trees->distance)) return DecodeStatus::kCorrupt;

    const int lowBits = bigWindow ? 7 : 6;
    const size_t minMatch = literalTree ? 3 : 2;
    Window window(out);
    uint64_t written = 0;
    while (written < size) {
        if (bits.Bits(1) == 1) {
            int c = literalTree ? DecodeValue(bits, trees->literal) : static_cast<int>(bits.Bits(8));
            if (c < 0 || bits.Overrun()) return DecodeStatus::kCorrupt;
            if (!window.Put(static_cast<uint8_t>(c))) return DecodeStatus::kStopped;
            ++written;
            continue;
        }
        const size_t low = bits.Bits(lowBits);
        const int high = DecodeValue(bits, trees->distance);
        if (high < 0) return DecodeStatus::kCorrupt;
        const int coded = DecodeValue(bits, trees->length);
        if (coded < 0) return DecodeStatus::kCorrupt;
        size_t length = static_cast<size_t>(coded) + minMatch;
        if (coded == 63) length += bits.Bits(8);
        if (bits.Overrun()) return DecodeStatus::kCorrupt;
        const size_t distance = ((static_cast<size_t>(high) << lowBits) | low) + 1;
        if (length > size - written) length = static_cast<size_t>(size - written);
        if (!window.Copy(distance, length)) return DecodeStatus::kStopped;
        written += length;
    }
    return window.Flush() ? DecodeStatus::kOk : DecodeStatus::kStopped;
}

}  // namespace ry::zip
