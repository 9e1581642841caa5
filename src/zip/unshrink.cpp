// Method 1: shrinking, a dynamic Lempel-Ziv-Welch code with partial clearing.
//
// Codes are read least significant bit first, 9 bits wide at the start and
// at most 13.  Codes 0 to 255 stand for single bytes; code 256 is an escape
// whose following code is a command: 1 widens the codes by one bit, 2 frees
// every leaf of the code tree (a code no other code extends).  Every other
// code names a string: its parent code's string plus one byte.  After each
// string code after the first, the decoder defines a new code, the lowest
// free one, as the previous string plus the first byte of the current one;
// a code that is read while it is exactly that next free code names the
// previous string plus its own first byte, and so does a freed parent that
// this very definition refills.  The compressor decides when
// codes widen, so a code wider than allowed, an unknown command, a free code
// that is not the next one, or a string that loops are corrupt data.
#include <memory>
#include <new>

#include "zip/decoders.h"

namespace ry::zip {

namespace {

constexpr int kMaxBits = 13;
constexpr int kTableSize = 1 << kMaxBits;
constexpr int kEscape = 256;
constexpr int kFirstFree = 257;
constexpr int16_t kFree = -1;

struct ShrinkTable {
    int16_t parent[kTableSize];   // kFree for an unused code; -2 for the single bytes
    uint8_t value[kTableSize];    // last byte of the code's string
    // Codes in use whose parent is this code number (also while the number
    // itself is free: such a child hangs on whatever is defined there next).
    uint16_t children[kTableSize];
    // The codes that may be leaves at the next clear: those defined, or left
    // without children, since the last one (some may have gained a child).
    // Between clears at most every free code is defined once, and a clear
    // leaves at most one entry per code it frees: twice the table suffices.
    int16_t candidates[2 * kTableSize];
    int candidateCount;
    uint64_t freeBits[kTableSize / 64];  // bit set: the code is free
    uint8_t stack[kTableSize];    // one string, built from its end
};

void AddCandidate(ShrinkTable &t, int code) {
    if (t.candidateCount < 2 * kTableSize) t.candidates[t.candidateCount++] = static_cast<int16_t>(code);
}

void MarkFree(ShrinkTable &t, int code, bool isFree) {
    const uint64_t bit = uint64_t{1} << (code & 63);
    if (isFree)
        t.freeBits[code >> 6] |= bit;
    else
        t.freeBits[code >> 6] &= ~bit;
}

// The lowest free code at or after `from`, kTableSize when none.
int NextFree(const ShrinkTable &t, int from) {
    if (from >= kTableSize) return kTableSize;
    int word = from >> 6;
    uint64_t bits = t.freeBits[word] & (~uint64_t{0} << (from & 63));
    while (bits == 0) {
        if (++word == kTableSize / 64) return kTableSize;
        bits = t.freeBits[word];
    }
    return word * 64 + __builtin_ctzll(bits);
}

// Gives `code` to the string of `parent` plus `byte`.
void Define(ShrinkTable &t, int code, int parent, uint8_t byte) {
    t.parent[code] = static_cast<int16_t>(parent);
    t.value[code] = byte;
    MarkFree(t, code, false);
    if (parent >= kFirstFree) ++t.children[parent];
    AddCandidate(t, code);
}

// Frees every code above 256 that no code in use extends (all decided
// before any is freed); the lowest free code afterwards.  Only candidates
// can be such leaves, so a clear costs what it looks at, not the table.
int PartialClear(ShrinkTable &t, int nextFree) {
    // The leaves, gathered at the front (marked so a repeated entry counts once).
    constexpr uint16_t kMarked = 0xffff;
    int leaves = 0;
    for (int i = 0; i < t.candidateCount; ++i) {
        const int c = t.candidates[i];
        if (t.parent[c] == kFree || t.children[c] != 0) continue;
        t.children[c] = kMarked;
        t.candidates[leaves++] = static_cast<int16_t>(c);
    }
    // Free them; parents left without children are the next candidates
    // (written over entries already handled).
    int kept = 0;
    for (int i = 0; i < leaves; ++i) {
        const int c = t.candidates[i];
        const int p = t.parent[c];
        t.parent[c] = kFree;
        t.children[c] = 0;
        MarkFree(t, c, true);
        if (c < nextFree) nextFree = c;
        if (p >= kFirstFree && --t.children[p] == 0) t.candidates[kept++] = static_cast<int16_t>(p);
    }
    t.candidateCount = kept;
    return nextFree;
}

// Writes the string of `code` into the end of the stack; its start, or -1
// when the code's chain does not end in a byte within the table's size.
// `pending` is the free code this step defines: the previous string plus
// the first byte of the current one.  A chain may reach it (the current
// code itself, or a code whose freed parent is about to be refilled); it
// then goes on through `previous`, and the byte it adds is the string's
// first byte.
int Spell(ShrinkTable &t, int code, int pending, int previous) {
    int at = kTableSize;
    int hole = -1;
    while (code >= kFirstFree) {
        if (at == 0) return -1;
        if (t.parent[code] == kFree) {
            if (code != pending || previous < 0 || hole >= 0) return -1;
            hole = --at;
            code = previous;
            continue;
        }
        t.stack[--at] = t.value[code];
        code = t.parent[code];
    }
    if (at == 0 || code >= kEscape) return -1;
    t.stack[--at] = static_cast<uint8_t>(code);
    if (hole >= 0) t.stack[hole] = t.stack[at];
    return at;
}

}  // namespace

DecodeStatus Unshrink(Source &in, uint64_t size, Sink &out) {
    std::unique_ptr<ShrinkTable> table(new (std::nothrow) ShrinkTable);
    if (!table) return DecodeStatus::kMemory;
    ShrinkTable &t = *table;
    for (int c = 0; c < kTableSize; ++c) {
        t.parent[c] = c < kEscape ? -2 : kFree;
        t.value[c] = static_cast<uint8_t>(c);
        t.children[c] = 0;
    }
    t.parent[kEscape] = -2;
    t.candidateCount = 0;
    for (int c = 0; c < kTableSize; ++c) MarkFree(t, c, c >= kFirstFree);

    BitReader bits(in);
    int codeSize = 9;
    int previous = -1;
    int nextFree = kFirstFree;
    uint64_t written = 0;
    // The output goes out in pieces through a small buffer.
    uint8_t buffer[8192];
    size_t used = 0;

    while (written < size) {
        int code = static_cast<int>(bits.Bits(codeSize));
        if (bits.Overrun()) return DecodeStatus::kCorrupt;
        if (code == kEscape) {
            int command = static_cast<int>(bits.Bits(codeSize));
            if (bits.Overrun()) return DecodeStatus::kCorrupt;
            if (command == 1) {
                if (++codeSize > kMaxBits) return DecodeStatus::kCorrupt;
            } else if (command == 2) {
                nextFree = PartialClear(t, nextFree);
            } else {
                return DecodeStatus::kCorrupt;
            }
            continue;
        }

        if (previous < 0 && code >= kEscape) return DecodeStatus::kCorrupt;
        const int start = Spell(t, code, nextFree, previous);
        if (start < 0) return DecodeStatus::kCorrupt;
        const uint8_t first = t.stack[start];

        // Define the new code before the string goes out (the definition of
        // a repeated code names itself).
        if (previous >= 0 && nextFree < kTableSize) {
            Define(t, nextFree, previous, first);
            nextFree = NextFree(t, nextFree + 1);
        }

        for (int i = start; i < kTableSize && written < size; ++i, ++written) {
            buffer[used++] = t.stack[i];
            if (used == sizeof buffer) {
                if (!out.Put(buffer, used)) return DecodeStatus::kStopped;
                used = 0;
            }
        }
        previous = code;
    }
    if (used > 0 && !out.Put(buffer, used)) return DecodeStatus::kStopped;
    return DecodeStatus::kOk;
}

}  // namespace ry::zip
