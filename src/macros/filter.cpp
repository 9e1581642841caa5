// The print stream filter.
//
// One pass over a print file that copies it to an output, leaving out what
// must not be replayed each time a macro or overlay runs.
//
// PCL: escape sequences are read as the printer reads them.  A
// parameterized sequence is ESC, a parameterized character ("&", "(", ")",
// "*"), a group character, then parameters: a value field (everything up to
// a byte of 0x40 to 0x5E or 0x60 to 0x7E) followed by a command character,
// lower case (0x60 to 0x7E) while more parameters follow, capital for the
// last one.  For the groups below, each parameter is matched against the
// group's pattern list: dropped (whatever its value, or for one value),
// kept, or kept with data (its value counts data bytes that follow the
// sequence and are copied without being looked at).  When parameters are
// dropped, the last one written takes the capital form so the sequence
// still ends.  PJL lines, the Universal Exit Language, counted ESC [ K
// blocks and, as the mask says, printer resets and form feeds go too.
// ESC % # B switches to HP-GL/2, where only ESC % # A (back to PCL) and
// ESC E are looked at.
//
// PostScript: the end-of-job byte 0x04, the language exit, counted blocks
// and PJL lines go; a comment line can follow each "%!PS" line.
//
// Any other language is copied unchanged.
//
// Value fields are kept whole up to 4096 bytes; a longer one refuses the
// file (29) rather than write a shortened value.  Numbers saturate instead
// of overflowing; negative data counts count no data.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "macros/macros.h"
#include "macros/stream.h"

namespace ry {

std::string OverlayCommentLine(const std::string &name) { return "%%Orvanta Overlay: " + name + "\n"; }

namespace mac {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kEndOfJob = 0x04;
constexpr size_t kMaxField = 4096;

// Filter mask bits.
enum MaskBit : uint32_t {
    kDropReset = 0x001,
    kDropFormFeed = 0x002,
    kDropPageSize = 0x004,
    kDropPaperSource = 0x008,
    kDropDuplex = 0x010,
    kDropOrientation = 0x020,
    kDropJobSeparation = 0x040,
    kDropCopies = 0x080,
    kDropPerforationSkip = 0x100,
    kDropFlushPages = 0x200,
    kDropOutputBin = 0x400,
    kDropMacroDefinition = 0x800,
};

bool IsParameterChar(int c) { return c >= 0x60 && c <= 0x7E; }
bool IsTerminationChar(int c) { return c >= 0x40 && c <= 0x5E; }
// Either of the two: the byte ends a value field.
bool EndsField(uint8_t c) { return static_cast<uint8_t>(c - 0x40) <= 0x3E && c != 0x5F; }

// One entry of a pattern list: a capital command letter and what to do.
struct Pattern {
    enum Kind : uint8_t { DropAny, KeepData, DropValue } kind;
    char letter;
    int64_t value;
};

class PatternList {
public:
    PatternList &Add(char letter, Pattern::Kind kind, int64_t value = 0) {
        if (count_ < entries_.size()) entries_[count_++] = Pattern{kind, letter, value};
        return *this;
    }
    enum class Match { Keep, Drop, KeepData };
    // MatchCommand: the first entry for the letter that applies decides;
    // no entry keeps the command.
    Match Find(int c, int64_t v) const {
        if (IsParameterChar(c)) c -= 0x20;
        for (size_t i = 0; i < count_; ++i) {
            const Pattern &p = entries_[i];
            if (p.letter != c) continue;
            if (p.kind == Pattern::KeepData) return Match::KeepData;
            if (p.kind == Pattern::DropAny) return Match::Drop;
            if (p.value == v) return Match::Drop;
        }
        return Match::Keep;
    }

private:
    std::array<Pattern, 12> entries_{};
    size_t count_ = 0;
};

// The value of a field: optional sign and decimal digits, anything after
// them ignored, empty 0; saturating far beyond any count a file can hold.
int64_t FieldValue(const uint8_t *field, size_t size) {
    constexpr int64_t kCap = int64_t(1) << 62;
    size_t i = 0;
    bool negative = false;
    if (i < size && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int64_t v = 0;
    for (; i < size && field[i] >= '0' && field[i] <= '9'; ++i) {
        const int64_t d = field[i] - '0';
        v = v > (kCap - d) / 10 ? kCap : v * 10 + d;
    }
    return negative ? -v : v;
}

enum class Status { Ok, TooLong };

class Filter {
public:
    Filter(ScanInput &in, ScanOutput &out, uint32_t mask, const std::string *comment)
        : in_(in), out_(out), mask_(mask), comment_(comment) {
        using K = Pattern::Kind;
        if (mask & kDropDuplex) groupA_.Add('G', K::DropAny);
        groupB_.Add('M', K::DropAny);
        groupF_.Add('X', K::DropValue, 6).Add('X', K::DropValue, 7).Add('X', K::DropValue, 10);
        if (mask & kDropMacroDefinition) groupF_.Add('X', K::DropValue, 0).Add('X', K::DropValue, 1);
        groupL_.Add('F', K::DropAny).Add('P', K::DropAny);
        if (mask & kDropPageSize) groupL_.Add('A', K::DropAny);
        if (mask & kDropPaperSource) groupL_.Add('H', K::DropAny);
        if (mask & kDropDuplex) groupL_.Add('S', K::DropAny);
        if (mask & kDropOrientation) groupL_.Add('O', K::DropAny);
        if (mask & kDropJobSeparation) groupL_.Add('T', K::DropValue, 1);
        if (mask & kDropCopies) groupL_.Add('X', K::DropAny);
        if (mask & kDropPerforationSkip) groupL_.Add('L', K::DropAny);
        if (mask & kDropOutputBin) groupL_.Add('G', K::DropAny);
        groupP_.Add('X', K::KeepData);
        if (mask & kDropFlushPages) groupR_.Add('F', K::DropAny);
        fontData_.Add('W', K::KeepData);
        raster_.Add('W', K::KeepData).Add('V', K::KeepData);
        pattern_.Add('W', K::KeepData).Add('F', K::DropValue, 0).Add('F', K::DropValue, 1);
    }

    Status Run(int32_t language) {
        if (language == kLanguagePcl) return RunPcl();
        if (language == kLanguagePostScript) return RunPostScript();
        CopyAll();
        return Status::Ok;
    }

private:
    // Bulk copy of the bytes up to the next one the mode looks at; that
    // byte, or -1 at the end of the input (or once the output failed).
    template <typename Special>
    int NextInteresting(Special special) {
        for (;;) {
            if (out_.Failed()) return -1;
            size_t available;
            const uint8_t *p = in_.Buffered(&available);
            if (!in_.StackEmpty()) return in_.Get();
            if (available == 0) {
                if (!in_.Refill()) return -1;
                continue;
            }
            size_t i = 0;
            while (i < available && !special(p[i])) ++i;
            if (i) out_.Put(p, i);
            in_.Advance(i);
            if (i < available) return in_.Get();
        }
    }

    void CopyAll() {
        NextInteresting([](uint8_t) { return false; });
    }

    // Copies up to n bytes unchanged.
    void CopyData(uint64_t n) {
        while (n > 0) {
            if (!in_.StackEmpty()) {
                out_.Put(static_cast<uint8_t>(in_.Get()));
                --n;
                continue;
            }
            size_t available;
            const uint8_t *p = in_.Buffered(&available);
            if (available == 0) {
                if (!in_.Refill()) return;
                continue;
            }
            const size_t k = n < available ? static_cast<size_t>(n) : available;
            out_.Put(p, k);
            in_.Advance(k);
            n -= k;
        }
    }

    // Up to and including the next line feed: copied or skipped.
    void ThroughLineEnd(bool copy) {
        for (;;) {
            if (!in_.StackEmpty()) {
                int b = in_.Get();
                if (copy) out_.Put(static_cast<uint8_t>(b));
                if (b == '\n') return;
                continue;
            }
            size_t available;
            const uint8_t *p = in_.Buffered(&available);
            if (available == 0) {
                if (!in_.Refill()) return;
                continue;
            }
            const void *lf = std::memchr(p, '\n', available);
            const size_t k = lf ? static_cast<size_t>(static_cast<const uint8_t *>(lf) - p) + 1 : available;
            if (copy) out_.Put(p, k);
            in_.Advance(k);
            if (lf) return;
        }
    }

    // A value field and the byte after it (-1 at the end).  False when the
    // field is longer than the filter keeps.
    bool ReadField(std::string *field, int *after) {
        field->clear();
        for (;;) {
            int b = in_.Get();
            if (b < 0 || IsTerminationChar(b) || IsParameterChar(b)) {
                *after = b;
                return true;
            }
            if (field->size() == kMaxField) return false;
            field->push_back(static_cast<char>(b));
        }
    }

    // "@": a PJL line is dropped with its line end.
    void At() {
        uint8_t next[3];
        const size_t n = in_.Read(next, 3);
        if (n == 3 && std::memcmp(next, "PJL", 3) == 0) {
            ThroughLineEnd(false);
            return;
        }
        out_.Put('@');
        in_.Unget(next, n);
    }

    // After ESC "%": true when the Universal Exit Language was read (and
    // dropped); otherwise nothing is consumed after the ESC.
    bool ExitLanguage() {
        uint8_t next[7];
        const size_t n = in_.Read(next, 7);
        if (n == 7 && std::memcmp(next, "-12345X", 7) == 0) return true;
        in_.Unget(next, n);
        in_.Unget('%');
        return false;
    }

    // After ESC "[": a counted ESC [ K block is skipped whole.
    void CountedBlock() {
        int k = in_.Get();
        if (k != 'K') {
            out_.Put(kEsc);
            in_.Unget(k);
            in_.Unget('[');
            return;
        }
        int lo = in_.Get();
        int hi = lo < 0 ? -1 : in_.Get();
        if (hi < 0) return;
        in_.Skip(static_cast<uint64_t>(lo) | static_cast<uint64_t>(hi) << 8);
    }

    // ESC and the bytes after it: the ESC is written alone and the others
    // are read again as ordinary input.
    void EscapeAlone(int next) {
        out_.Put(kEsc);
        in_.Unget(next);
    }

    enum class Step { Parameter, Cut, TooLong };

    // ScanParameterGroup: one parameterized sequence after its three
    // prefix bytes.  When the whole sequence lies in the input buffer its
    // parameters are taken from there; otherwise they are read byte by byte.
    Status ParameterGroup(uint8_t parameterized, uint8_t group, const PatternList &list) {
        size_t available;
        const uint8_t *p = in_.Buffered(&available);
        size_t length = 0, field = 0;
        bool whole = false;
        for (; length < available; ++length) {
            const uint8_t b = p[length];
            if (IsTerminationChar(b)) {
                whole = true;
                ++length;
                break;
            }
            if (IsParameterChar(b)) field = 0;
            else if (++field > kMaxField) break;
        }
        if (whole) {
            const uint8_t *at = p;
            Status s = GroupParameters(parameterized, group, list, [&](const uint8_t **text, size_t *len, int *c) {
                const uint8_t *q = at;
                while (!EndsField(*q)) ++q;
                *text = at;
                *len = static_cast<size_t>(q - at);
                *c = *q;
                at = q + 1;
                return Step::Parameter;
            });
            in_.Advance(length);
            CopyData(dataCount_);
            return s;
        }
        Status s = GroupParameters(parameterized, group, list, [&](const uint8_t **text, size_t *len, int *c) {
            if (!ReadField(&field_, c)) return Step::TooLong;
            if (*c < 0) return Step::Cut;
            *text = reinterpret_cast<const uint8_t *>(field_.data());
            *len = field_.size();
            return Step::Parameter;
        });
        if (s == Status::Ok) CopyData(dataCount_);
        return s;
    }

    // The parameters of one sequence, as `next` gives them: each is matched
    // against the list; a parameter is held back until it is known whether
    // it is the last one written.  The data count is left in dataCount_.
    template <typename Next>
    Status GroupParameters(uint8_t parameterized, uint8_t group, const PatternList &list, Next next) {
        const uint8_t prefix[3] = {kEsc, parameterized, group};
        bool prefixWritten = false;
        bool pending = false;
        int pendingChar = 0;
        dataCount_ = 0;
        auto writePrefix = [&] {
            if (!prefixWritten) out_.Put(prefix, 3);
            prefixWritten = true;
        };
        auto writePending = [&](int c) {
            writePrefix();
            out_.Put(pendingText_);
            out_.Put(static_cast<uint8_t>(c));
        };
        for (;;) {
            const uint8_t *text;
            size_t len;
            int c;
            const Step step = next(&text, &len, &c);
            if (step == Step::TooLong) return Status::TooLong;
            if (step == Step::Cut) {  // the rest of the sequence is dropped
                dataCount_ = 0;
                return Status::Ok;
            }
            const int64_t v = FieldValue(text, len);
            const PatternList::Match r = list.Find(c, v);
            if (r == PatternList::Match::KeepData && v > 0) {
                const uint64_t add = static_cast<uint64_t>(v);
                dataCount_ = add > UINT64_MAX - dataCount_ ? UINT64_MAX : dataCount_ + add;
            }
            if (IsParameterChar(c)) {
                if (r != PatternList::Match::Drop) {
                    if (pending) writePending(pendingChar);
                    pending = true;
                    pendingText_.assign(reinterpret_cast<const char *>(text), len);
                    pendingChar = c;
                }
                continue;
            }
            if (r != PatternList::Match::Drop) {
                if (pending) writePending(pendingChar);
                writePrefix();
                out_.Put(text, len);
                out_.Put(static_cast<uint8_t>(c));
            } else if (pending) {
                writePending(pendingChar - 0x20);
            }
            return Status::Ok;
        }
    }

    // The pattern list of a parameterized sequence, or null.
    const PatternList *ListFor(int parameterized, int group) const {
        switch (parameterized) {
        case '&':
            switch (group) {
            case 'a': return &groupA_;
            case 'b': return &groupB_;
            case 'f': return &groupF_;
            case 'l': return &groupL_;
            case 'p': return &groupP_;
            case 'r': return &groupR_;
            default: return nullptr;
            }
        case '(': return group == 'f' || group == 's' ? &fontData_ : nullptr;
        case ')': return group == 's' ? &fontData_ : nullptr;
        case '*': return group == 'b' ? &raster_ : group == 'c' ? &pattern_ : nullptr;
        default: return nullptr;
        }
    }

    // The fast path of PCL mode over the input buffer: ordinary bytes and
    // sequences of one parameter that lie whole in the buffer (raster rows
    // ESC * b # W with their data, cursor moves...) are handled in place,
    // and what is kept goes out as runs of the input.  Stops before the
    // first byte it leaves to the byte-by-byte path (a form feed, "@", any
    // other escape sequence, or one that runs past the buffer).
    void InPlace() {
        size_t available;
        const uint8_t *p = in_.Buffered(&available);
        size_t pos = 0, run = 0;
        auto flush = [&](size_t to) {
            if (to > run) out_.Put(p + run, to - run);
        };
        while (pos < available) {
            const uint8_t b = p[pos];
            if (b != kEsc) {
                if (b == kFormFeed || b == '@') break;
                ++pos;
                continue;
            }
            if (available - pos < 4) break;
            const PatternList *list = ListFor(p[pos + 1], p[pos + 2]);
            if (!list) break;
            size_t j = pos + 3;
            const size_t limit = std::min(available, pos + 3 + kMaxField);
            while (j < limit && !EndsField(p[j])) ++j;
            if (j >= limit || !IsTerminationChar(p[j])) break;
            const int64_t v = FieldValue(p + pos + 3, j - pos - 3);
            const PatternList::Match r = list->Find(p[j], v);
            if (r == PatternList::Match::Drop) {
                flush(pos);
                pos = run = j + 1;
                continue;
            }
            pos = j + 1;
            if (r == PatternList::Match::KeepData && v > 0) {
                const uint64_t count = static_cast<uint64_t>(v);
                if (count <= available - pos) {
                    pos += static_cast<size_t>(count);
                } else {
                    flush(pos);
                    in_.Advance(pos);
                    CopyData(count);
                    return;
                }
            }
        }
        flush(pos);
        in_.Advance(pos);
    }

    Status RunPcl() {
        bool hpgl = false;
        for (;;) {
            if (!hpgl && in_.StackEmpty()) {
                if (out_.Failed()) return Status::Ok;
                size_t before, after;
                in_.Buffered(&before);
                if (before == 0) {
                    if (!in_.Refill()) return Status::Ok;
                    continue;
                }
                InPlace();
                in_.Buffered(&after);
                if (after < before) continue;
            }
            int b = hpgl ? NextInteresting([](uint8_t x) { return x == kEsc; })
                         : NextInteresting([](uint8_t x) { return x == kEsc || x == kFormFeed || x == '@'; });
            if (b < 0) return Status::Ok;
            if (hpgl && b != kEsc) {
                out_.Put(static_cast<uint8_t>(b));
                continue;
            }
            if (b == kFormFeed) {
                if (!(mask_ & kDropFormFeed)) out_.Put(kFormFeed);
                continue;
            }
            if (b == '@') {
                At();
                continue;
            }
            if (b != kEsc) {
                out_.Put(static_cast<uint8_t>(b));
                continue;
            }
            int n = in_.Get();
            if (n == 'E') {
                if (!(mask_ & kDropReset)) out_.Put(reinterpret_cast<const uint8_t *>("\x1b" "E"), 2);
                hpgl = false;
                continue;
            }
            if (hpgl) {
                if (n != '%') {
                    EscapeAlone(n);
                    continue;
                }
                int after;
                if (!ReadField(&field_, &after)) return Status::TooLong;
                if (after == 'A') {
                    out_.Put(reinterpret_cast<const uint8_t *>("\x1b%"), 2);
                    out_.Put(field_);
                    out_.Put('A');
                    hpgl = false;
                } else {
                    out_.Put(kEsc);
                    in_.Unget(after);
                    in_.Unget(field_);
                    in_.Unget('%');
                }
                continue;
            }
            Status s = Status::Ok;
            switch (n) {
            case '%': {
                if (ExitLanguage()) break;
                // The field begins with the "%" pushed back.
                int after;
                if (!ReadField(&field_, &after)) return Status::TooLong;
                if (after == 'B') {
                    out_.Put(kEsc);
                    out_.Put(field_);
                    out_.Put('B');
                    hpgl = true;
                } else {
                    out_.Put(kEsc);
                    in_.Unget(after);
                    in_.Unget(field_);
                }
                break;
            }
            case '&':
            case '(':
            case ')':
            case '*': {
                int g = in_.Get();
                if (const PatternList *list = ListFor(n, g)) {
                    s = ParameterGroup(static_cast<uint8_t>(n), static_cast<uint8_t>(g), *list);
                } else {
                    out_.Put(kEsc);
                    in_.Unget(g);
                    in_.Unget(n);
                }
                break;
            }
            case '[':
                CountedBlock();
                break;
            default:
                EscapeAlone(n);
                break;
            }
            if (s != Status::Ok) return s;
        }
    }

    Status RunPostScript() {
        for (;;) {
            int b = NextInteresting(
                [](uint8_t x) { return x == kEsc || x == kEndOfJob || x == '%' || x == '@'; });
            if (b < 0) return Status::Ok;
            switch (b) {
            case kEndOfJob:
                break;
            case '@':
                At();
                break;
            case '%': {
                uint8_t next[3];
                const size_t n = in_.Read(next, 3);
                if (n == 3 && std::memcmp(next, "!PS", 3) == 0) {
                    out_.Put(reinterpret_cast<const uint8_t *>("%!PS"), 4);
                    ThroughLineEnd(true);
                    if (comment_) out_.Put(*comment_);
                } else {
                    out_.Put('%');
                    in_.Unget(next, n);
                }
                break;
            }
            case kEsc: {
                int n = in_.Get();
                if (n == '%') {
                    if (!ExitLanguage()) out_.Put(kEsc);
                } else if (n == '[') {
                    CountedBlock();
                } else {
                    EscapeAlone(n);
                }
                break;
            }
            default:
                out_.Put(static_cast<uint8_t>(b));
                break;
            }
        }
    }

    ScanInput &in_;
    ScanOutput &out_;
    uint32_t mask_;
    const std::string *comment_;
    std::string field_, pendingText_;
    uint64_t dataCount_ = 0;
    PatternList groupA_, groupB_, groupF_, groupL_, groupP_, groupR_, fontData_, raster_, pattern_;
};

}  // namespace

RyResult FilterStream(os::File &input, Sink &sink, int32_t language, uint32_t mask, const std::string *comment) {
    if (!input.Rewind()) return RY_E_READ;
    // Buffers of up to 256 KiB, no larger than a small file needs.
    constexpr size_t kLargest = 1 << 18, kSmallest = 1 << 10;
    const int64_t size = input.Size();
    const size_t buffer = size < 0 || static_cast<uint64_t>(size) >= kLargest ? kLargest
                          : static_cast<size_t>(size) < kSmallest ? kSmallest
                                                                  : static_cast<size_t>(size) + 1;
    ScanInput in(input, buffer);
    Status status;
    {
        ScanOutput out(sink, buffer);
        Filter filter(in, out, mask, comment);
        status = filter.Run(language);
        out.Flush();
    }
    if (status == Status::TooLong) return RY_E_WRONG_KIND;
    if (in.ReadFailed()) return RY_E_READ;
    return sink.Error();
}

}  // namespace mac

RyResult FilterPrintStream(os::File &input, Channel &channel, uint32_t mask, const std::string *comment) {
    if (!channel.options) return RY_E_ARGUMENT;
    mac::ChannelSink sink(channel);
    return mac::FilterStream(input, sink, channel.options->language, mask, comment);
}

}  // namespace ry
