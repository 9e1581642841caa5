// The print stream filter on hand-built streams: every command class of its
// tables, the modes, and input that ends or lies.
#include <gtest/gtest.h>

#include <string>

#include "macro_support.h"

using mactest::Filter;
using rytest::Escape;

namespace {

// Runs hand-built byte streams through the print stream filter and compares the result code and
// the exact output. The table tests write a tilde where the stream holds ESC; E puts the real byte
// in, and RunCases sends each row through mactest::Filter, which gives every row a scratch file of
// its own. The tables cover PCL commands, counted data, job-level commands, HP-GL/2 mode and cut
// input. Further tests build their streams in code for what a row cannot express: PostScript
// comments, refused values, a failing read, and megabytes of commands that cross buffer refills.
std::string E(const std::string &s) {
    std::string out;
    // Every tilde is replaced, so a row cannot hold a literal one. The walk goes by length, not to
    // a terminator, so the NUL bytes of counted blocks survive.
    for (char c : s) out += c == '~' ? '\x1b' : c;
    return out;
}

struct Case {
    const char *name;
    std::string input;   // "~" stands for ESC
    // A set bit drops its command: 0x001 turns a~Eb into ab, and mask 0 leaves it as it was.
    uint32_t mask;
    std::string output;
};

// The count is passed along because the table arrives as a bare pointer. Every row must give
// result 0, so input that the filter refuses needs a test of its own.
void RunCases(const Case *cases, size_t n, int32_t language = 5) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        mactest::Filtered f = Filter(E(c.input), language, c.mask);
        EXPECT_EQ(f.result, 0u);
        EXPECT_EQ(Escape(f.bytes), Escape(E(c.output)));
    }
}

// Bits 0x001 to 0x020 plus 0x100 and 0x200. Clear are 0x040, 0x080, 0x400 and 0x800, so job
// separation, copies, output bin and the start and stop of a macro pass through.
constexpr uint32_t kDefault = 0x33F;

TEST(Filter, MaskBitsDropTheirCommands) {
    // Some bits look at the value too: 0x040 drops ~&l1T but leaves ~&l2T, and 0x800 covers both
    // 0X and 1X of the ~&f group. The last row has the twelve low bits clear, so orientation,
    // reset and form feed all stay.
    const Case cases[] = {
        {"reset dropped", "a~Eb", 0x001, "ab"},
        {"reset kept", "a~Eb", 0x000, "a~Eb"},
        {"form feed dropped", "a\fb", 0x002, "ab"},
        {"form feed kept", "a\fb", 0x000, "a\fb"},
        {"page size", "~&l26A", 0x004, ""},
        {"page size kept", "~&l26A", 0x000, "~&l26A"},
        {"paper source", "~&l1H", 0x008, ""},
        {"simplex", "~&l1S", 0x010, ""},
        {"duplex side", "~&a2G", 0x010, ""},
        {"duplex side kept", "~&a2G", 0x000, "~&a2G"},
        {"orientation", "~&l1O", 0x020, ""},
        {"job separation 1", "~&l1T", 0x040, ""},
        {"job separation other value", "~&l2T", 0x040, "~&l2T"},
        {"copies", "~&l3X", 0x080, ""},
        {"copies kept", "~&l3X", 0x000, "~&l3X"},
        {"perforation skip", "~&l0L", 0x100, ""},
        {"flush pages", "~&r1F", 0x200, ""},
        {"flush pages kept", "~&r1F", 0x000, "~&r1F"},
        {"output bin", "~&l2G", 0x400, ""},
        {"start macro", "~&f0X", 0x800, ""},
        {"stop macro", "~&f1X", 0x800, ""},
        {"start macro kept", "~&f0X", kDefault, "~&f0X"},
        {"unknown mask bits", "~&l1O~E\f", 0xFFFFF000u, "~&l1O~E\f"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, AlwaysDroppedAndAlwaysKept) {
    // Rows with mask 0 that still lose bytes show the drops no bit controls. In the ~&f and ~*c
    // groups the value decides: 6X, 7X and 10X go while 2X stays, and 0F and 1F go while 2F stays.
    const Case cases[] = {
        {"text length", "~&l60F", 0, ""},
        {"page length", "~&l66P", 0, ""},
        {"ESC&b M", "~&b1M", 0, ""},
        {"delete all macros", "~&f12y6X", 0, "~&f12Y"},
        {"delete temporary macros", "~&f7X", 0, ""},
        {"make permanent", "~&f10X", 0, ""},
        {"macro control other", "~&f2X", 0, "~&f2X"},
        {"delete all fonts", "~*c0F", 0, ""},
        {"delete temporary fonts", "~*c1F", 0, ""},
        {"other font control", "~*c2F", 0, "~*c2F"},
        {"group without a list", "~(8U", kDefault, "~(8U"},
        {"other & group", "~&k2G", kDefault, "~&k2G"},
        {"other * group", "~*t300R", kDefault, "~*t300R"},
        {"two-byte escape", "~9~=", kDefault, "~9~="},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, CombinedParametersEndInCapitalForm) {
    // A lowercase letter continues a sequence and a capital ends it, so when the last parameter
    // goes, the one before it must turn capital or the printer would read on into the following
    // text. ~&l26a1O without 1O becomes ~&l26A. In the value row, e is a parameter letter and not
    // an exponent: +007.50e is kept, and -3o and 1O are dropped. A sequence that never reaches its
    // capital is dropped whole.
    const Case cases[] = {
        {"middle dropped", "~&l1o26a0L", 0x020, "~&l26a0L"},
        {"all dropped", "~&l1o26a0L", 0x124, ""},
        {"last dropped", "~&l26a1O", 0x020, "~&l26A"},
        {"first kept, rest dropped", "~&l6d1o2H", 0x028, "~&l6D"},
        {"value texts as read", "~&l+007.50e-3o1O", 0x020, "~&l+007.50E"},
        {"start macro becomes capital", "~&f12y0X", 0x800, "~&f12Y"},
        {"start macro unchanged", "~&f12y0X", kDefault, "~&f12y0X"},
        {"cut after a parameter", "~&l2a", 0, ""},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, DataOfCountedCommandsIsNotScanned) {
    // The literal is split after the escape byte because E is a hex digit and would otherwise
    // become part of the \x escape.
    const std::string inner = "\x1b" "E\f@PJL \x1b%-12345X";
    // The data holds resets, form feeds and PJL that would vanish if it were scanned, and what
    // follows shows where the count ends. In ~*b2v3W the counts add up, so five bytes follow the
    // whole sequence. A dropped parameter leaves the count alone: ~*c1f2W becomes ~*c2W and still
    // carries two bytes. After -5W no data is skipped, so the reset behind it is found and
    // dropped.
    const Case cases[] = {
        {"raster W", "~*b3W~E\f", kDefault, "~*b3W~E\f"},
        {"raster V", "~*b3V~E\fx~E", kDefault, "~*b3V~E\fx"},
        {"font header", "~)s12W" + inner.substr(0, 12), kDefault, "~)s12W" + inner.substr(0, 12)},
        {"character", "~(s4W~E\f@Z", kDefault, "~(s4W~E\f@Z"},
        {"symbol set", "~(f2W~E~E", kDefault, "~(f2W~E"},
        {"pattern", "~*c2W~E~E", kDefault, "~*c2W~E"},
        {"transparent", "~&p2X~E\f\f", kDefault, "~&p2X~E"},
        {"summed counts after the sequence", "~*b2v3W12345~E", kDefault, "~*b2v3W12345"},
        {"dropped parameter around data", "~*c1f2W~E~E", kDefault, "~*c2W~E"},
        {"negative count carries nothing", "~*b-5W~Ex", kDefault, "~*b-5Wx"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, JobLevelCommandsGo) {
    // A PJL line runs to its newline or, without one, to the end of input. The ESC [ K block has a
    // two-byte count, low byte first: 03 00 takes xyz away and leaves b. These rows give an
    // explicit length because the NUL would end a plain literal.
    const Case cases[] = {
        {"UEL, PJL, reset", "~%-12345X@PJL ENTER LANGUAGE = PCL\n~Etext", kDefault, "text"},
        {"PJL without line end", "ab@PJL SET X=1", kDefault, "ab"},
        {"at sign alone", "a@b@PJ", kDefault, "a@b@PJ"},
        {"counted block", std::string("a~[K\x03\x00xyzb", 10), kDefault, "ab"},
        {"counted block cut", std::string("a~[K\x09\x00xy", 8), kDefault, "a"},
        {"ESC [ not K", "~[2J", kDefault, "~[2J"},
        {"percent not UEL", "~%-1234X", kDefault, "~%-1234X"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, HpGl2ModeCopiesUntilItEnds) {
    // Between ~%0B and ~%0A, form feeds and page commands are copied; the same bytes after ~%0A
    // are dropped, which proves that the mode has ended. A reset ends the mode whether the mask
    // drops it or not, while ~%2C does not end it.
    const Case cases[] = {
        {"FF and page commands in HP-GL/2", "~%0B\f~&l1OIN;~%0A\f~&l1O", kDefault, "~%0B\f~&l1OIN;~%0A"},
        {"reset ends HP-GL/2", "~%1BPD;~E\f", kDefault, "~%1BPD;"},
        {"reset kept ends HP-GL/2", "~%1B\f~E\f", 0, "~%1B\f~E\f"},
        {"other percent in HP-GL/2", "~%-1BSP1;~%2C\f~%0A\f", kDefault, "~%-1BSP1;~%2C\f~%0A"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, PostScript) {
    const std::string comment = ry::OverlayCommentLine("LOGO");
    // The leading 0x04 byte goes, and the comment lands directly after the first line, ahead of
    // any drawing.
    mactest::Filtered f = Filter("\x04%!PS-Adobe-3.0\n1 0 0 setrgbcolor\n", 3, kDefault, &comment);
    EXPECT_EQ(f.result, 0u);
    EXPECT_EQ(f.bytes, "%!PS-Adobe-3.0\n%%Orvanta Overlay: LOGO\n1 0 0 setrgbcolor\n");

    // Two PostScript jobs in one stream. The second %!PS has no newline, so the comment follows it
    // directly. ESC E inside the string stays, since PostScript text is not searched for PCL
    // commands.
    f = Filter(E("~%-12345X@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS\n%%Page 1\n(a~Eb) show\x04"
                 "~%-12345X@PJL EOJ\n%!PS"),
               3, kDefault, &comment);
    EXPECT_EQ(Escape(f.bytes), Escape(E("%!PS\n" + comment + "%%Page 1\n(a~Eb) show%!PS" + comment)))
        << "every %!PS line, also one cut at the end";
    f = Filter(E("~%0B\f~&l1O"), 3);
    EXPECT_EQ(Escape(f.bytes), Escape(E("~%0B\f~&l1O"))) << "no PCL rules in PostScript";
}

TEST(Filter, OtherLanguagesCopyUnchanged) {
    // The tail holds a reset, a form feed, PJL and a language exit, all of which language 5 would
    // remove.
    const std::string data = rytest::Pattern(200000, 7) + E("~E\f@PJL x\n~%-12345X");
    for (int32_t language : {0, 1, 2, 4, 6}) {
        mactest::Filtered f = Filter(data, language);
        EXPECT_EQ(f.result, 0u);
        EXPECT_TRUE(f.bytes == data) << "language " << language;
    }
}

TEST(Filter, EmptyInputWritesNothing) {
    for (int32_t language : {3, 5}) {
        mactest::Filtered f = Filter("", language);
        EXPECT_EQ(f.result, 0u);
        EXPECT_EQ(f.bytes, "");
    }
}

// Input that ends inside a command: nothing is read past the end, and what
// is not a whole command is copied as text or dropped, never looped on.
TEST(Filter, CutSequencesAtTheEnd) {
    // The rows differ in how far the command got. A bare group prefix such as ~& is kept as text,
    // but once a parameter has begun, as in ~&l26, the unfinished sequence is dropped. An
    // incomplete ESC [ K count is dropped too, and raster data that stops early is copied as far
    // as it goes.
    const Case cases[] = {
        {"lone escape", "ab~", kDefault, "ab~"},
        {"parameterized cut", "ab~&l26", kDefault, "ab"},
        {"pending parameter cut", "ab~&l26a1", kDefault, "ab"},
        {"group missing", "ab~&", kDefault, "ab~&"},
        {"star alone", "ab~*", kDefault, "ab~*"},
        {"UEL cut", "ab~%-123", kDefault, "ab~%-123"},
        {"count cut", "ab~[K\x05", kDefault, "ab"},
        {"ESC [ cut", "ab~[", kDefault, "ab~["},
        {"raster data cut", "~*b100Wxyz", kDefault, "~*b100Wxyz"},
        {"PJL at end", "ab@PJ", kDefault, "ab@PJ"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Filter, LongValuesAreKeptWholeOrRefused) {
    // A kept value longer than 12 digits is written whole.
    const std::string digits4096(4096, '7');
    mactest::Filtered f = Filter(E("~&u" + std::string(20, '3') + "D"));
    EXPECT_EQ(f.result, 0u);
    EXPECT_EQ(Escape(f.bytes), Escape(E("~&u" + std::string(20, '3') + "D")));
    // 4095 digits still pass. The five other bytes are ESC, &, l, u and Z.
    f = Filter(E("~&l" + std::string(4095, '1') + "uZ"));
    EXPECT_EQ(f.result, 0u);
    EXPECT_EQ(f.bytes.size(), 4095u + 5u);
    // The 1 in front makes this value 4097 digits long. The refusal holds even though the
    // parameter itself would be kept.
    f = Filter(E("~&l1" + digits4096 + "u2O"));
    EXPECT_EQ(f.result, 29u) << "one more digit than the filter keeps";
    // The ESC % form is already refused at 4096 digits.
    f = Filter(E("~%" + digits4096 + "B"));
    EXPECT_EQ(f.result, 29u);
    // A data count of thousands of digits saturates: the rest of the file
    // is data, copied unchanged.
    f = Filter(E("~*b" + std::string(3000, '9') + "W~E\fdata"));
    EXPECT_EQ(f.result, 0u);
    EXPECT_EQ(Escape(f.bytes), Escape(E("~*b" + std::string(3000, '9') + "W~E\fdata")));
    // A value that would overflow matches no numbered pattern.
    f = Filter(E("~&f18446744073709551622X~&f6X"));
    EXPECT_EQ(Escape(f.bytes), Escape(E("~&f18446744073709551622X")));
}

TEST(Filter, ReadErrorIs6) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "in.prn", std::string(100000, 'a'));
    ry::os::File file;
    ASSERT_TRUE(file.Open(dir / "in.prn", "rb"));
    // Fails only reads of this input file, so the open before it and all other files are
    // unaffected.
    ry::os::SetFaultHook([](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Read && path.find("in.prn") != std::string::npos;
    });
    mactest::StringSink sink;
    RyResult r = ry::mac::FilterStream(file, sink, 5, kDefault, nullptr);
    // The hook is global, so it is cleared before the check; left in place it would reach into
    // later tests.
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(r, 6u);
}

// A pass over large input goes through many buffer refills: commands that
// straddle a refill are read whole.
TEST(Filter, CommandsAcrossBufferBoundaries) {
    std::string in, out;
    for (int i = 0; i < 40000; ++i) {
        // Row lengths run from 0 to 96, which keeps shifting the commands against the refills. The
        // data is all ESC, so a count that is off by one byte would start a false command.
        const std::string row = std::to_string(i % 97);
        in += E("~*b" + row + "W") + std::string(static_cast<size_t>(i % 97), '\x1b');
        out += E("~*b" + row + "W") + std::string(static_cast<size_t>(i % 97), '\x1b');
        // Both parameters are dropped, so nothing is added to the expected output; the same goes
        // for the form feed and PJL line below.
        if (i % 5 == 0) in += E("~&l1o2A");
        if (i % 7 == 0) in += "\f";
        if (i % 11 == 0) {
            in += "@PJL COMMENT x\n";
        }
    }
    mactest::Filtered f = Filter(in);
    EXPECT_EQ(f.result, 0u);
    EXPECT_TRUE(f.bytes == out) << "sizes " << f.bytes.size() << " " << out.size();
}

// Commands of every kind in a random order over several megabytes: each is
// met at every position relative to the input buffer's refills, and each
// comes out as it does alone.
TEST(Filter, RandomStreamMatchesItsPieces) {
    // Each piece must leave the filter in its starting state, with data complete and HP-GL/2
    // closed again. Otherwise it would change how the next piece is read and the joined outputs
    // would no longer be right.
    const struct {
        std::string in, out;
    } pieces[] = {
        {"plain text ", "plain text "},
        {E("~*b0W"), E("~*b0W")},
        {E("~*b5W") + "\x1b" "E\f@P", E("~*b5W") + "\x1b" "E\f@P"},
        {E("~*b2m17W") + std::string(17, '\x1b'), E("~*b2m17W") + std::string(17, '\x1b')},
        {E("~&l26A"), ""},
        {E("~&l1o26a0L"), ""},
        {E("~&l1o26a6D"), E("~&l6D")},
        {E("~&l6D"), E("~&l6D")},
        {E("~*p+503Y"), E("~*p+503Y")},
        {E("~*c0F"), ""},
        {E("~&f7y0X"), E("~&f7y0X")},
        {E("~&f12y6X"), E("~&f12Y")},
        {"\f", ""},
        {E("~E"), ""},
        {"@PJL SET X = 1\r\n", ""},
        {"@PJ@", "@PJ@"},
        {E("~%-12345X"), ""},
        {E("~%-1234Y"), E("~%-1234Y")},
        {std::string("\x1b[K\x02\x00\x1b" "E", 7), ""},
        {E("~(8U"), E("~(8U")},
        {E("~(s1p10v0s3b4148T"), E("~(s1p10v0s3b4148T")},
        {E("~)s4W") + "\f\f\f\f", E("~)s4W") + "\f\f\f\f"},
        {E("~%0B") + "PD\f;" + E("~&l1O~%0A"), E("~%0B") + "PD\f;" + E("~&l1O~%0A")},
        {E("~9"), E("~9")},
    };
    const size_t n = sizeof pieces / sizeof pieces[0];
    // Checking the pieces alone first separates a wrong table entry from an error that only
    // appears at a refill.
    for (const auto &p : pieces) EXPECT_EQ(Escape(Filter(p.in).bytes), Escape(p.out)) << "alone";
    std::string in, out;
    uint32_t state = 12345;
    while (in.size() < (3u << 20)) {
        // The fixed seed and the unsigned wraparound give the same order on every run. The high
        // bits are used because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        const auto &p = pieces[(state >> 16) % n];
        in += p.in;
        out += p.out;
    }
    mactest::Filtered f = Filter(in);
    EXPECT_EQ(f.result, 0u);
    // Must stop the test on a mismatch: the loop below indexes both strings by the size of out.
    ASSERT_EQ(f.bytes.size(), out.size());
    size_t first = 0;
    while (first < out.size() && f.bytes[first] == out[first]) ++first;
    EXPECT_EQ(first, out.size()) << "first difference at " << first;
}

}  // namespace
