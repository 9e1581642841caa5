// Font glue files.
//
// A glue file is line-oriented text.  Each line ends with a line feed (a last
// line without one is not part of the file); its trailing spaces and control
// characters (a carriage return among them) are removed and its leading
// spaces skipped; at most 99 characters of it count.  Empty lines and lines
// that begin with ";" are comments.
//
// A line matches a keyword when it begins with it (case-sensitive).  The text
// after the keyword splits into items at spaces and tabs, the keyword itself
// being the first item even where it holds a space; the last item a keyword
// asks for takes the rest of the line.  A ";" or "}" ends the line there,
// together with the spaces before it, so a trailing comment is no item.
//
//   [Cartridge]
//   { C:\CART\A.SFP Cartridge A }      one cartridge entry: its second item
//   [PCL fonts]
//   {O}                                the font blocks follow
//   FONT = Courier                     opens one font entry
//   /font file = C:\F\COUR.SFP         the third item, to the end of the line
//   /tfm = C:\F\COU0000S.TFM
//   /symset = 19U                      the third item, one word
//   /resource = x 900                  the fourth item when there are four
//
// Each section is looked for from the start of the file; a later line that
// begins with "[" closes it.  A font's block is the lines after its FONT line
// up to the next line that begins with "[", "{" or "F"; in the block, the
// first line of each keyword gives its field.
#include "search/glue.h"

#include "files/byte_view.h"
#include "files/paths.h"
#include "platform/platform.h"

#include <limits>

namespace ry {

namespace {

constexpr size_t kMaxLineChars = 99;
constexpr size_t kMaxSymbolSetChars = 5;  // what RyFontInfo.symbolSet holds

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsTrailingJunk(unsigned char c) { return c <= 0x20 || c == 0x7f; }

// The lines of the file that can match a keyword or stop a search, in file
// order (comments and empty lines left out).
std::vector<std::string> SplitLines(const ByteView &bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        uint8_t c = 0;
        bytes.u8(at, &c);
        if (c != '\n') continue;
        std::string raw;
        bytes.Bytes(start, at - start, &raw);
        start = at + 1;
        // A NUL ends the text of a line, as it would in a C string.
        const size_t nul = raw.find('\0');
        if (nul != std::string::npos) raw.resize(nul);
        size_t end = raw.size();
        while (end > 0 && IsTrailingJunk(static_cast<unsigned char>(raw[end - 1]))) --end;
        size_t begin = 0;
        while (begin < end && raw[begin] == ' ') ++begin;
        std::string line = raw.substr(begin, end - begin);
        if (line.size() > kMaxLineChars) {
            line.resize(kMaxLineChars);
            while (!line.empty() && IsTrailingJunk(static_cast<unsigned char>(line.back()))) line.pop_back();
        }
        if (line.empty() || line[0] == ';') continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Which lines end a search for a keyword.
enum class StopAt { Nothing, Section, SectionOrBrace, SectionBraceOrF };

bool Stops(const std::string &line, StopAt stop) {
    const char c = line[0];
    switch (stop) {
    case StopAt::Nothing: return false;
    case StopAt::Section: return c == '[';
    case StopAt::SectionOrBrace: return c == '[' || c == '{';
    case StopAt::SectionBraceOrF: return c == '[' || c == '{' || c == 'F';
    }
    return false;
}

// The items of one keyword line.
struct GlueItems {
    std::vector<std::string> items;  // at most the number asked for
    size_t count = 0;                // how many the line holds
};

GlueItems SplitItems(const std::string &line, const std::string &keyword, size_t wanted) {
    GlueItems out;
    std::string rest = line.substr(keyword.size());
    const size_t cut = rest.find_first_of(";}");
    if (cut != std::string::npos) rest.resize(cut);
    while (!rest.empty() && IsSpaceOrTab(rest.back())) rest.pop_back();

    out.items.push_back(keyword);
    out.count = 1;
    size_t at = 0;
    while (true) {
        while (at < rest.size() && IsSpaceOrTab(rest[at])) ++at;
        if (at >= rest.size()) break;
        size_t end = at;
        while (end < rest.size() && !IsSpaceOrTab(rest[end])) ++end;
        ++out.count;
        if (out.items.size() + 1 == wanted) {
            out.items.push_back(rest.substr(at));  // the last item asked for: the rest
        } else if (out.items.size() < wanted) {
            out.items.push_back(rest.substr(at, end - at));
        }
        at = end;
    }
    return out;
}

// Goes forward through the lines from its position; every line looked at is
// consumed, the stopping line too.
class GlueCursor {
public:
    GlueCursor(const std::vector<std::string> &lines, size_t position) : lines_(lines), position_(position) {}

    // The items of the first line that begins with `keyword`; false when the
    // lines end or a line the stop rule names comes first.
    bool Find(const std::string &keyword, size_t wanted, StopAt stop, GlueItems *items) {
        while (position_ < lines_.size()) {
            const std::string &line = lines_[position_++];
            if (line.compare(0, keyword.size(), keyword) == 0) {
                if (items) *items = SplitItems(line, keyword, wanted);
                return true;
            }
            if (Stops(line, stop)) return false;
        }
        return false;
    }
    size_t position() const { return position_; }

private:
    const std::vector<std::string> &lines_;
    size_t position_;
};

std::string PathItem(const GlueItems &line, size_t item) {
    if (line.items.size() <= item) return std::string();
    const std::string &text = line.items[item];
    return text.size() < kMaxPath ? text : std::string();
}

// Leading decimal digits; a value past 32 bits is held at the largest.
uint32_t DecimalValue(const std::string &text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

void ReadCartridges(const std::vector<std::string> &lines, std::vector<GlueEntry> *entries) {
    GlueCursor cursor(lines, 0);
    if (!cursor.Find("[Cartridge]", 1, StopAt::Nothing, nullptr)) return;
    GlueItems line;
    while (cursor.Find("{", 3, StopAt::Section, &line)) {
        GlueEntry entry;
        entry.fontPath = PathItem(line, 1);
        entries->push_back(std::move(entry));
    }
}

void ReadFontBlock(const std::vector<std::string> &lines, size_t blockStart, GlueEntry *entry) {
    GlueItems line;
    if (GlueCursor(lines, blockStart).Find("/font file", 3, StopAt::SectionBraceOrF, &line))
        entry->fontPath = PathItem(line, 2);
    if (GlueCursor(lines, blockStart).Find("/tfm", 3, StopAt::SectionBraceOrF, &line))
        entry->tfmPath = PathItem(line, 2);
    if (GlueCursor(lines, blockStart).Find("/symset", 4, StopAt::SectionBraceOrF, &line) &&
        line.items.size() > 2 && line.items[2].size() <= kMaxSymbolSetChars)
        entry->symbolSet = line.items[2];
    if (GlueCursor(lines, blockStart).Find("/resource", 4, StopAt::SectionBraceOrF, &line) && line.count == 4)
        entry->resource = DecimalValue(line.items[3]);
}

void ReadFonts(const std::vector<std::string> &lines, std::vector<GlueEntry> *entries) {
    GlueCursor cursor(lines, 0);
    if (!cursor.Find("[PCL fonts]", 1, StopAt::Nothing, nullptr)) return;
    if (!cursor.Find("{O}", 1, StopAt::Section, nullptr)) return;
    while (cursor.Find("FONT", 1, StopAt::SectionOrBrace, nullptr)) {
        GlueEntry entry;
        ReadFontBlock(lines, cursor.position(), &entry);
        entries->push_back(std::move(entry));
    }
}

}  // namespace

GlueFile ParseGlueText(const uint8_t *data, size_t size) {
    GlueFile glue;
    const std::vector<std::string> lines = SplitLines(ByteView(data, size));
    ReadCartridges(lines, &glue.entries);
    glue.cartridges = glue.entries.size();
    ReadFonts(lines, &glue.entries);
    glue.fonts = glue.entries.size() - glue.cartridges;
    return glue;
}

GlueFile ReadGlueFile(const std::string &path) {
    os::FileStatus status;
    if (!os::Stat(path, &status) || !status.isRegular || status.size > kMaxGlueFile) return GlueFile();
    std::vector<uint8_t> bytes;
    if (!os::ReadWholeFile(path, &bytes, kMaxGlueFile)) return GlueFile();
    return ParseGlueText(bytes.data(), bytes.size());
}

}  // namespace ry
