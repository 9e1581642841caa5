// AFM and INF reader.
//
// Both files are keyword lines.  The INF file, read first, gives the Windows
// menu name ("MSMenuName (Times)") and the Serif and Pi flags that choose the
// family class.  The AFM file gives the PostScript name, weight, italic
// angle, pitch, underline and font box, then a section of character metric
// lines and a section of kerning pairs:
//
//   StartCharMetrics 315
//   C 32 ; WX 250 ; N space ; B 0 0 0 0 ;
//   ...
//   EndCharMetrics
//   StartKernData
//   StartKernPairs 283
//   KPX A V -80
//   ...
//
// Character codes are Windows ANSI codes found from the glyph names (N
// field) through a fixed table; symbol and pi fonts keep the codes of their
// C field instead.  Each file is read whole (at most 65534 bytes) and cut
// into lines of at most 255 characters; blank lines are skipped.  Every read
// of a field stops at the end of its line, and every count taken from the
// file stops at the end of the data.
//
// Also here: the INF menu name with its style for font listings, and the
// identify step of AFM files (kAfmFormat, format.h).
#include "fonts/afm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "RyApi.h"
#include "files/fields.h"
#include "fonts/format.h"
#include "platform/platform.h"

namespace ry {
namespace {

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

struct GlyphRun {
    int firstCode;
    const char *const *names;
    int count;
};

const char *const kAsciiNames[] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
    "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "circumflex", "underscore", "grave", "a", "b", "c", "d", "e", "f",
    "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "braceleft", "bar", "braceright", "tilde"};
const char *const kNames130[] = {"quotesinglbase", "florin", "quotedblbase",
                                 "ellipsis", "dagger", "daggerdbl"};
const char *const kNames137[] = {"perthousand", "Scaron", "guilsinglleft", "OE"};
const char *const kNames145[] = {"quoteleft", "quoteright", "quotedblleft", "quotedblright",
                                 "bullet", "endash", "emdash"};
const char *const kNames153[] = {"trademark", "scaron", "guilsinglright", "oe"};
const char *const kNames159[] = {"Ydieresis"};
const char *const kNames160[] = {
    "spacerequired", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar",
    "section", "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot",
    "hyphensyllable", "registered", "overline", "degree", "plusminus", "twosuperior",
    "threesuperior", "acute", "micro", "paragraph", "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf",
    "threequarters", "questiondown"};
const char *const kNames192[] = {
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
    "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde",
    "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis",
    "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde",
    "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex",
    "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde",
    "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash",
    "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

#define RUN(code, names) {code, names, static_cast<int>(sizeof(names) / sizeof(names[0]))}
const GlyphRun kGlyphRuns[] = {RUN(32, kAsciiNames), RUN(130, kNames130), RUN(137, kNames137),
                               RUN(145, kNames145),  RUN(153, kNames153), RUN(159, kNames159),
                               RUN(160, kNames160),  RUN(192, kNames192)};
#undef RUN

struct WeightName {
    const char *name;
    int32_t weight;
};
const WeightName kWeights[] = {
    {"Light", 300},     {"LightCondensed", 300}, {"Book", 400},          {"Medium", 400},
    {"Roman", 400},     {"Regular", 400},        {"Italic", 400},        {"MediumCondensed", 400},
    {"Bold", 700},      {"BoldItalic", 700},     {"Demi", 700},          {"Poster", 700},
    {"Heavy", 700},     {"Black", 700},          {"BlackCondensed", 700}, {"BoldCondensed", 700}};

// Weighting factors of "a".."z" for the weighted average width (the space's
// factor is kSpaceFactor); they add up to 1000.
const uint32_t kLetterFactors[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                     56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
constexpr uint32_t kSpaceFactor = 166;

// ---------------------------------------------------------------------------
// Lines and fields
// ---------------------------------------------------------------------------

constexpr size_t kLineMax = 255;
constexpr size_t kNameMax = 79;   // keywords, glyph names of KPX lines, font names
constexpr size_t kFieldMax = 15;  // field letters of character lines
constexpr size_t kGlyphMax = 31;  // the N field of character lines

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Hands out the lines of a text in memory.
class LineReader {
public:
    explicit LineReader(const std::string &text) : text_(text) {}

    // The next non-blank line (cut to 255 characters; a NUL ends the line's
    // contents), false at the end of the data.
    bool Next(std::string *line) {
        lineStart_ = pos_;
        const size_t size = text_.size();
        while (pos_ < size && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
        size_t begin = pos_;
        while (pos_ < size && !IsLineEnd(text_[pos_])) ++pos_;
        size_t length = std::min(pos_ - begin, kLineMax);
        const void *nul = std::memchr(text_.data() + begin, '\0', length);
        if (nul) length = static_cast<const char *>(nul) - (text_.data() + begin);
        line->assign(text_, begin, length);
        if (pos_ < size) ++pos_;  // the line end
        if (pos_ < size && IsLineEnd(text_[pos_]) && text_[pos_] != text_[pos_ - 1]) ++pos_;
        return begin < size;
    }
    // Makes the line last returned by Next() the next one again.
    void PutBack() { pos_ = lineStart_; }

private:
    const std::string &text_;
    size_t pos_ = 0;
    size_t lineStart_ = 0;
};

// A cursor over the fields of one line.
class Fields {
public:
    explicit Fields(const std::string &line) : line_(line) {}

    void SkipBlanks() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    }
    // The next run of characters up to a blank or the end of the line, or
    // through a semicolon; at most `max` characters are kept and the rest of
    // the run is passed over.
    std::string Token(size_t max) {
        SkipBlanks();
        std::string token;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) {
            char c = line_[pos_++];
            if (token.size() < max) token.push_back(c);
            if (c == ';') break;
        }
        return token;
    }
    // Skips blanks and an optional minus sign; true when there was one.
    bool Sign() {
        SkipBlanks();
        if (pos_ < line_.size() && line_[pos_] == '-') {
            ++pos_;
            return true;
        }
        return false;
    }
    // A run of decimal digits, wrapping like the file's 32-bit integers.
    uint32_t Digits() {
        uint32_t value = 0;
        while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9')
            value = value * 10u + static_cast<uint32_t>(line_[pos_++] - '0');
        return value;
    }
    // An optional minus sign and decimal digits; 0 when there are none.
    // Arithmetic wraps like the file's 32-bit integers.
    int32_t Integer() {
        const bool negative = Sign();
        uint32_t value = Digits();
        if (negative) value = 0u - value;
        return static_cast<int32_t>(value);
    }
    // A number in base 16 in which every letter counts as a digit (A and a
    // are 10, B and b 11, and so on), up to a blank, a semicolon or the end
    // of the line.  Other characters (such as the angle brackets of "<20>")
    // are passed over.
    int32_t LetterHex() {
        const bool negative = Sign();
        uint32_t value = 0;
        while (pos_ < line_.size() && !IsBlank(line_[pos_]) && line_[pos_] != ';') {
            char c = line_[pos_++];
            uint32_t digit;
            if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
            else if (c >= 'A' && c <= 'Z') digit = static_cast<uint32_t>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'z') digit = static_cast<uint32_t>(c - 'a' + 10);
            else continue;
            value = value * 16u + digit;
        }
        if (negative) value = 0u - value;
        return static_cast<int32_t>(value);
    }
    // A decimal number with an optional fraction, in tenths, truncated
    // toward zero and kept in 16 bits ("-12.5" gives -125, "-9.75" -97).
    // Only the first fraction digit can change the tenths, so the others are
    // read over and never take part in the arithmetic.
    int32_t Tenths() {
        const bool negative = Sign();
        uint32_t whole = Digits();
        uint32_t tenth = 0;
        if (pos_ < line_.size() && line_[pos_] == '.') {
            ++pos_;
            if (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9')
                tenth = static_cast<uint32_t>(line_[pos_] - '0');
            while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9') ++pos_;
        }
        uint32_t value = whole * 10u + tenth;
        if (negative) value = 0u - value;
        return static_cast<int16_t>(static_cast<uint16_t>(value));
    }
    // Blanks, then one character (normally the semicolon).
    void SkipSeparator() {
        SkipBlanks();
        if (pos_ < line_.size()) ++pos_;
    }
    // Through the next semicolon (or to the end of the line).
    void SkipPastSemicolon() {
        while (pos_ < line_.size() && line_[pos_++] != ';') {
        }
    }
    // The rest of the line after the blanks, cut to `max` characters.
    std::string Rest(size_t max) {
        SkipBlanks();
        return line_.substr(pos_, max);
    }
    // After the blanks: the text inside "(...)" (to the closing parenthesis
    // or the end of the line), or else the rest of the line.
    std::string MaybeParenthesized(size_t max) {
        SkipBlanks();
        if (pos_ < line_.size() && line_[pos_] == '(') {
            size_t begin = pos_ + 1;
            size_t end = line_.find(')', begin);
            if (end == std::string::npos) end = line_.size();
            return line_.substr(begin, std::min(end - begin, max));
        }
        return Rest(max);
    }

private:
    const std::string &line_;
    size_t pos_ = 0;
};

int32_t WeightFromName(const std::string &name) {
    for (const WeightName &w : kWeights)
        if (name == w.name) return w.weight;
    return 400;
}

bool StartsWithSymbol(const char *name) { return std::strncmp(name, "Symbol", 6) == 0; }

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

void SetStartingValues(RyFontMetrics *m) {
    std::memset(m, 0, sizeof *m);
    m->firstChar = 32;
    m->lastChar = 255;
    m->weight = 400;
    for (RyCharMetrics &c : m->chars) c.width = -1;
}

void ReadInf(const std::string &text, RyFontMetrics *m) {
    LineReader lines(text);
    std::string line;
    while (lines.Next(&line)) {
        Fields f(line);
        std::string keyword = f.Token(kNameMax);
        if (keyword == "MSMenuName") {
            CopyField(m->menuName, f.MaybeParenthesized(kMetricsNameSize - 1));
        } else if (keyword == "Serif" || keyword == "Pi") {
            std::string value = f.Token(kNameMax);
            int32_t *flag = keyword == "Serif" ? &m->serif : &m->pi;
            if (value == "true") *flag = 1;
            else if (value == "false") *flag = 0;
        }
    }
    m->pitchAndFamily = m->pi ? kFamilyDecorative : m->serif ? kFamilyRoman : kFamilySwiss;
}

// One line of the character metrics section.
void ReadCharLine(const std::string &line, bool codesFromC, RyFontMetrics *m) {
    Fields f(line);
    int32_t code = 0;
    std::string c = f.Token(kFieldMax);
    if (c == "C") {
        code = f.Integer();
        f.SkipSeparator();
    } else if (c == "CH") {
        code = f.LetterHex();
        f.SkipSeparator();
    }
    f.Token(kFieldMax);  // WX
    int32_t width = f.Integer();
    f.SkipSeparator();
    if (codesFromC) {
        f.SkipPastSemicolon();
    } else {
        f.Token(kFieldMax);  // N
        code = GlyphCodeFromName(f.Token(kGlyphMax).c_str());
        f.SkipSeparator();
    }
    f.Token(kFieldMax);  // B
    int32_t llx = f.Integer();
    int32_t lly = f.Integer();
    int32_t urx = f.Integer();
    int32_t ury = f.Integer();
    f.SkipSeparator();
    if (code >= 1 && code <= 255) {
        RyCharMetrics &e = m->chars[code];
        e.left = llx;
        e.top = ury;
        e.right = urx;
        e.bottom = lly;
        e.width = width;
    }
}

void ReadCharMetrics(LineReader &lines, int32_t count, RyFontMetrics *m) {
    for (RyCharMetrics &c : m->chars) c.width = -1;
    const bool codesFromC = m->pitchAndFamily == kFamilyDecorative || StartsWithSymbol(m->menuName);
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
        if (!lines.Next(&line)) break;  // the count never reads past the data
        ReadCharLine(line, codesFromC, m);
    }
    const RyCharMetrics fallback = m->chars[149];
    for (RyCharMetrics &c : m->chars)
        if (c.width == -1) c = fallback;
    lines.Next(&line);  // EndCharMetrics
}

void ReadKernPairs(LineReader &lines, RyFontMetrics *m) {
    std::string line;
    if (!lines.Next(&line)) return;  // StartKernPairs
    Fields head(line);
    head.Token(kNameMax);
    const int32_t declared = head.Integer();
    int32_t stored = 0;
    for (int32_t i = 0; i < declared; ++i) {
        if (!lines.Next(&line)) break;
        Fields f(line);
        if (f.Token(kNameMax) != "KPX") {
            lines.PutBack();
            break;
        }
        int first = GlyphCodeFromName(f.Token(kNameMax).c_str());
        int second = GlyphCodeFromName(f.Token(kNameMax).c_str());
        int32_t amount = f.Integer();
        if (stored < kMaxKernPairs) {  // pairs past the table's room are ignored
            m->kernPairs[stored].key = static_cast<uint16_t>(second * 256 + first);
            m->kernPairs[stored].amount = static_cast<int16_t>(static_cast<uint16_t>(amount));
            ++stored;
        }
    }
    lines.Next(&line);  // EndKernPairs (or the line put back)
    std::sort(m->kernPairs, m->kernPairs + stored,
              [](const RyKernPair &a, const RyKernPair &b) { return a.key < b.key; });
    m->kernPairCount = stored;
    m->kernPairs[stored] = RyKernPair{0, 0};
}

void ReadAfm(const std::string &text, RyFontMetrics *m) {
    LineReader lines(text);
    std::string line;
    while (lines.Next(&line)) {
        Fields f(line);
        std::string keyword = f.Token(kNameMax);
        if (keyword == "FontName") {
            CopyField(m->fontName, f.Rest(kMetricsNameSize - 1));
            m->charSet = StartsWithSymbol(m->fontName) || std::strcmp(m->fontName, "ZapfDingbats") == 0
                             ? 2
                             : 0;
        } else if (keyword == "Weight") {
            m->weight = WeightFromName(f.Token(kNameMax));
        } else if (keyword == "ItalicAngle") {
            m->italicAngle = f.Tenths();
        } else if (keyword == "IsFixedPitch") {
            m->proportional = f.Token(kFieldMax) == "true" ? 0 : 1;
        } else if (keyword == "UnderlinePosition") {
            m->underlinePosition = f.Integer();
        } else if (keyword == "UnderlineThickness") {
            m->underlineThickness = f.Integer();
        } else if (keyword == "FontBBox") {
            m->fontBox.left = f.Integer();
            m->fontBox.bottom = f.Integer();
            m->fontBox.right = f.Integer();
            m->fontBox.top = f.Integer();
        } else if (keyword == "StartCharMetrics") {
            ReadCharMetrics(lines, f.Integer(), m);
        } else if (keyword == "StartKernData") {
            ReadKernPairs(lines, m);
        } else if (keyword == "EndFontMetrics") {
            break;
        }
    }
}

void Finish(RyFontMetrics *m, int averageMethod) {
    m->chars[160] = m->chars[32];
    m->chars[173] = m->chars[45];
    m->chars[175] = m->chars[149];
    m->firstChar = 32;
    m->lastChar = 255;
    if (m->proportional == 0)
        for (int code = 33; code <= 255; ++code) m->chars[code].width = m->chars[32].width;
    ComputeAverageWidth(m, averageMethod);
    int16_t widest = 0;
    for (int code = 32; code <= 255; ++code) {
        int16_t w = static_cast<int16_t>(static_cast<uint16_t>(m->chars[code].width));
        if (w > widest) widest = w;
    }
    m->maxWidth = widest;
}

// Reads an open stream whole, at most kMaxMetricsFile bytes.
uint32_t ReadText(os::File *file, std::string *text) {
    int64_t size = file->Size();
    if (size > static_cast<int64_t>(kMaxMetricsFile)) return RY_E_LIMIT;
    text->clear();
    char buffer[8192];
    for (;;) {
        size_t n = file->Read(buffer, sizeof buffer);
        if (n == 0) break;
        text->append(buffer, n);
        if (text->size() > kMaxMetricsFile) return RY_E_LIMIT;  // a stream of unknown size
    }
    if (file->Error()) return RY_E_READ;
    return RY_OK;
}

}  // namespace

int GlyphCodeFromName(const char *name) {
    if (!name) return 0;
    // The table's rows in an open-addressing hash table of 512 slots (the
    // 213 names fill it to 42%), built once: a lookup hashes the name and
    // compares it with the few names it probes, where a binary search over
    // the rows compared it with eight.
    constexpr size_t kSlots = 512;
    struct Slot {
        const char *name = nullptr;
        int code = 0;
    };
    auto hash = [](const char *n) {
        uint32_t h = 2166136261u;  // FNV-1a
        for (; *n; ++n) h = (h ^ static_cast<uint8_t>(*n)) * 16777619u;
        return h;
    };
    static const std::vector<Slot> table = [&hash] {
        std::vector<Slot> slots(kSlots);
        for (const GlyphRun &run : kGlyphRuns) {
            for (int i = 0; i < run.count; ++i) {
                size_t at = hash(run.names[i]) & (kSlots - 1);
                while (slots[at].name) at = (at + 1) & (kSlots - 1);
                slots[at] = Slot{run.names[i], run.firstCode + i};
            }
        }
        return slots;
    }();
    for (size_t at = hash(name) & (kSlots - 1); table[at].name; at = (at + 1) & (kSlots - 1))
        if (std::strcmp(table[at].name, name) == 0) return table[at].code;
    return 0;
}

const char *GlyphNameFromCode(int code) {
    for (const GlyphRun &run : kGlyphRuns)
        if (code >= run.firstCode && code < run.firstCode + run.count)
            return run.names[code - run.firstCode];
    return nullptr;
}

void ComputeAverageWidth(RyFontMetrics *m, int method) {
    if (method == 2) {
        uint32_t sum = static_cast<uint32_t>(m->chars[32].width) * kSpaceFactor;
        for (int i = 0; i < 26; ++i)
            sum += static_cast<uint32_t>(m->chars['a' + i].width) * kLetterFactors[i];
        m->averageWidth = static_cast<uint16_t>(sum / 1000u);
    } else {
        uint32_t sum = 0;
        for (const RyCharMetrics &c : m->chars) sum += static_cast<uint32_t>(c.width);
        m->averageWidth = static_cast<int32_t>(sum >> 8);
    }
}

uint32_t ParseFontMetricsText(const std::string &afm, const std::string *inf,
                              RyFontMetrics *metrics, int averageMethod) {
    if (!metrics) return RY_E_ARGUMENT;
    if ((inf && inf->size() > kMaxMetricsFile) || afm.size() > kMaxMetricsFile) {
        return RY_E_LIMIT;
    }
    try {
        SetStartingValues(metrics);
        if (inf) ReadInf(*inf, metrics);
        ReadAfm(afm, metrics);
        Finish(metrics, averageMethod);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    return RY_OK;
}

uint32_t ParseFontMetrics(os::File *afm, os::File *inf, RyFontMetrics *metrics,
                          int averageMethod) {
    if (!afm || !afm->IsOpen() || !metrics) return RY_E_ARGUMENT;
    try {
        std::string infText;
        const bool haveInf = inf && inf->IsOpen();
        if (haveInf) {
            uint32_t rc = ReadText(inf, &infText);
            if (rc != RY_OK) return rc;
        }
        std::string afmText;
        uint32_t rc = ReadText(afm, &afmText);
        if (rc != RY_OK) return rc;
        return ParseFontMetricsText(afmText, haveInf ? &infText : nullptr, metrics, averageMethod);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
}

// ---------------------------------------------------------------------------
// The INF menu name with its style, for font listings
// ---------------------------------------------------------------------------

std::string ReadInfMenuStyle(os::File &file) {
    if (!file.Rewind()) return std::string();
    std::string menuName;
    char style = 0;  // 'B', 'I', 'T' or none
    std::string line;
    while (file.ReadLine(&line, 127)) {
        if (line.compare(0, 11, "MSMenuName ") == 0) {
            menuName.clear();
            const size_t open = line.find('(', 11);
            if (open == std::string::npos) continue;
            for (size_t i = open + 1; i < line.size(); ++i) {
                const char ch = line[i];
                if (ch == ')' || ch == '\n' || ch == '\r') break;
                menuName.push_back(ch);
            }
        } else if (line.compare(0, 8, "VPStyle ") == 0) {
            style = 0;
            const size_t open = line.find('(', 8);
            if (open != std::string::npos && open + 1 < line.size()) {
                const char ch = line[open + 1];
                if (ch == 'B' || ch == 'I' || ch == 'T') style = ch;
            }
        }
    }
    if (menuName.empty() || style == 0) return menuName;
    menuName += ',';
    if (style == 'B' || style == 'T') menuName += "BOLD";
    if (style == 'I' || style == 'T') menuName += "ITALIC";
    return menuName;
}

// ---------------------------------------------------------------------------
// Identification of AFM files
// ---------------------------------------------------------------------------

namespace {

// AFM file: the metrics parser gives the font name, the INF file beside it
// the menu name and style; the PFB program must lie beside it.
FontIdentification IdentifyAfm(const FontQuery &q) {
    RyFontInfo *info = q.info;
    const bool strict = q.mode == RY_QUERY_METRICS, lenient = q.mode == RY_QUERY_METRICS_QUIET;
    const std::string inf = Companion(q.path, "INF");
    std::string infSpelling;
    if ((strict || lenient) && !CompanionExists(inf, &infSpelling)) return strict ? RY_E_NOT_SUPPORTED : RY_OK;

    os::File afm;
    if (!OpenQueriedFile(q, &afm, "r")) return RY_E_OPEN;
    bool infExists = true;
    if (!strict && !lenient) {
        // An AFM file too long for the parser gives RY_E_LIMIT whatever the
        // INF file holds, and outside modes 4 and 5 nothing else depends on
        // the INF file: it is only looked for when the AFM file can be parsed.
        if (afm.Size() > static_cast<int64_t>(kMaxMetricsFile)) return RY_E_LIMIT;
        infExists = CompanionExists(inf, &infSpelling);
    }
    os::File infFile;
    const bool haveInf = infExists && OpenRegularFile(&infFile, infSpelling, "r");
    if (!haveInf && (strict || lenient)) return strict ? RY_E_OPEN : RY_OK;

    std::unique_ptr<RyFontMetrics> metrics(new (std::nothrow) RyFontMetrics());
    if (!metrics) return RY_E_MEMORY;
    const RyResult parsed = ParseFontMetrics(&afm, haveInf ? &infFile : nullptr, metrics.get(), 3);
    if (parsed != RY_OK) return parsed;
    metrics->fontName[sizeof metrics->fontName - 1] = '\0';
    if (metrics->fontName[0] == '\0') return RY_E_UNSUPPORTED_FILE;
    CopyField(info->description, metrics->fontName);
    metrics.reset();

    if (haveInf) CopyField(info->detail, ReadInfMenuStyle(infFile));
    afm.Close();
    infFile.Close();

    info->flags |= RY_FONT_FLAG_METRICS_KIND;
    info->category = RY_FONT_CATEGORY_METRICS_BESIDE;
    info->kind = RY_FONT_KIND_TYPE1;
    const std::string pfb = Companion(q.path, "PFB");
    if (!CompanionExists(pfb)) return RY_E_NOT_SUPPORTED;
    CopyField(info->companionPath1, pfb);
    return RY_OK;
}

}  // namespace

extern const FontFormat kAfmFormat = {{"AFM", nullptr}, true, IdentifyAfm};

}  // namespace ry
