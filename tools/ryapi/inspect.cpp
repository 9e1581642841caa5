#include "inspect.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ryapi_tool {
namespace {

using nlohmann::json;

constexpr size_t kWindow = 128 * 1024;  // bytes kept in memory at most
constexpr size_t kMaxLine = 4096;       // a PJL or PostScript header line
constexpr size_t kMaxDescriptor = 65535 + 16;
constexpr uint8_t kEsc = 0x1B;

// A window over the stream: bytes from the current position, refilled from
// the file, never more than kWindow of them.
class Source {
public:
    Source(FILE *in, const std::string *bytes) : in_(in), bytes_(bytes) {}

    uint64_t Offset() const { return offset_; }

    // At least n bytes available from the current position (n <= kWindow),
    // unless the stream ends first; returns what is available.
    size_t Ensure(size_t n) {
        n = std::min(n, kWindow);
        if (Available() >= n) return Available();
        if (start_ > 0) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start_));
            start_ = 0;
        }
        while (buffer_.size() < n && !ended_) {
            const size_t want = std::max<size_t>(n - buffer_.size(), 16384);
            const size_t old = buffer_.size();
            buffer_.resize(old + want);
            const size_t got = Read(buffer_.data() + old, want);
            buffer_.resize(old + got);
            if (got == 0) ended_ = true;
        }
        return Available();
    }

    const uint8_t *Data() const { return buffer_.data() + start_; }
    uint8_t At(size_t i) const { return buffer_[start_ + i]; }

    void Consume(size_t n) {
        start_ += n;
        offset_ += n;
    }

    // Skips n bytes (any number), reading past the window in pieces; returns
    // how many were there.
    uint64_t Skip(uint64_t n) {
        uint64_t skipped = 0;
        while (skipped < n) {
            const size_t have = Ensure(1);
            if (have == 0) break;
            const size_t step = static_cast<size_t>(std::min<uint64_t>(have, n - skipped));
            Consume(step);
            skipped += step;
        }
        return skipped;
    }

    // Ensure(n), but never more than n bytes: what a recognizer may look at,
    // the same whatever the buffer happens to hold.
    size_t Window(size_t n) { return std::min(Ensure(n), n); }

private:
    size_t Available() const { return buffer_.size() - start_; }

    size_t Read(uint8_t *to, size_t n) {
        if (bytes_) {
            const size_t left = bytes_->size() - memoryPos_;
            const size_t step = std::min(left, n);
            std::memcpy(to, bytes_->data() + memoryPos_, step);
            memoryPos_ += step;
            return step;
        }
        return std::fread(to, 1, n, in_);
    }

    FILE *in_;
    const std::string *bytes_;
    size_t memoryPos_ = 0;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    uint64_t offset_ = 0;
    bool ended_ = false;
};

std::string Printable(const uint8_t *p, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c >= 0x20 && c < 0x7F) text += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text;
}

bool StartsWith(const uint8_t *p, size_t n, const char *text) {
    const size_t len = std::strlen(text);
    return n >= len && std::memcmp(p, text, len) == 0;
}

const char *LanguageOfSwitchCode(uint8_t code) {
    switch (code) {
        case 0x00: return "1";
        case 0x01: return "PPDS";
        case 0x08: return "POSTSCRIPT";
        case 0x03: return "GL";
        case 0x02: return "PCL";
        default: return "unknown";
    }
}

// A PCL parameterized escape sequence: ESC, the parameterized character,
// the group character, then value fields, each a number and a parameter
// character (lower case when more follow, upper case for the last).
struct PclCommand {
    char parameterized = 0, group = 0;
    struct Field {
        long long value;  // integer part, saturated
        char parameter;   // upper case
    };
    std::vector<Field> fields;
    size_t length = 0;    // bytes of the escape sequence
    bool complete = false;
    bool cutOff = false;  // the bytes ended inside it
};

// Parses the command at p (p[0] == ESC); complete is false when it is cut
// off or is not of this form.
PclCommand ParsePcl(const uint8_t *p, size_t n) {
    PclCommand cmd;
    if (n < 3 || p[1] < 0x21 || p[1] > 0x2F || p[2] < 0x60 || p[2] > 0x7E) return cmd;
    cmd.parameterized = static_cast<char>(p[1]);
    cmd.group = static_cast<char>(p[2]);
    size_t i = 3;
    while (cmd.fields.size() < 64) {
        if (i >= n) {
            cmd.cutOff = true;
            return cmd;
        }
        long long value = 0;
        bool negative = false;
        if (p[i] == '+' || p[i] == '-') negative = p[i++] == '-';
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            if (value < 1000000000000LL) value = value * 10 + (p[i] - '0');
            ++i;
        }
        if (i < n && p[i] == '.') {
            ++i;
            while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
        }
        if (i >= n) {
            cmd.cutOff = true;
            return cmd;
        }
        const uint8_t parameter = p[i++];
        if (parameter >= 0x60 && parameter <= 0x7E) {
            cmd.fields.push_back({negative ? -value : value, static_cast<char>(parameter - 0x20)});
            continue;
        }
        if (parameter >= 0x40 && parameter <= 0x5E) {
            cmd.fields.push_back({negative ? -value : value, static_cast<char>(parameter)});
            cmd.length = i;
            cmd.complete = true;
            return cmd;
        }
        return cmd;  // not a parameter character
    }
    return cmd;
}

class Inspector {
public:
    Inspector(Source &source, const InspectOptions &options, const ItemSink &sink)
        : src_(source), options_(options), sink_(sink) {}

    bool Run() {
        while (src_.Ensure(1) > 0) {
            if (!Step()) DataByte();
        }
        FlushFont();
        FlushData();
        return clean_;
    }

private:
    // ---- output

    // Items go out in stream order: a font download still open ends before
    // anything that follows it.
    void Emit(Item item) {
        FlushFont();
        FlushData();
        sink_(item);
    }

    Item Make(const char *type, uint64_t length, std::string summary) {
        Item item;
        item.offset = src_.Offset();
        item.length = length;
        item.type = type;
        item.summary = std::move(summary);
        return item;
    }

    void DataByte() {
        FlushFont();
        if (dataLength_ == 0) dataStart_ = src_.Offset();
        ++dataLength_;
        src_.Consume(1);
    }

    void DataBytes(uint64_t n) {
        if (n == 0) return;
        FlushFont();
        if (dataLength_ == 0) dataStart_ = src_.Offset();
        dataLength_ += src_.Skip(n);
    }

    void FlushData() {
        if (dataLength_ == 0) return;
        Item item;
        item.offset = dataStart_;
        item.length = dataLength_;
        item.type = "data";
        item.summary = std::to_string(dataLength_) + " bytes of page data";
        item.fields["bytes"] = dataLength_;
        dataLength_ = 0;
        sink_(item);
    }

    void FlushFont() {
        if (!fontOpen_) return;
        fontOpen_ = false;
        font_.fields["characters"] = fontCharacters_;
        font_.length = fontEnd_ - font_.offset;
        font_.summary += ", " + std::to_string(fontCharacters_) + " characters";
        sink_(font_);
    }

    void Malformed(const std::string &why) {
        clean_ = false;
        Item item = Make("malformed", 0, why);
        item.fields["reason"] = why;
        Emit(item);
    }

    // ---- recognizers: each returns true when it consumed an item

    bool Step() {
        const size_t n = src_.Window(32);
        const uint8_t *p = src_.Data();
        if (p[0] == kEsc) return Escape();
        // PJL lines start lines, or follow an escape sequence such as the
        // "ESC M" before the close of a demonstration file.
        if (p[0] == '@' && StartsWith(p, n, "@PJL")) return PjlLine();
        if (p[0] == '%' || p[0] == 's' || p[0] == '/') return PostScript();
        return false;
    }

    bool Escape() {
        const size_t n = src_.Window(32);
        const uint8_t *p = src_.Data();
        if (StartsWith(p, n, "\x1b%-12345X")) {
            Emit(Make("uel", 9, "Universal Exit Language"));
            src_.Consume(9);
            return true;
        }
        if (n >= 3 && p[1] == '[') return Bracket();
        if (n >= 2 && p[1] == '=') return EscapeEquals();
        return Pcl();
    }

    // ESC [ K (switches, storage commands, the prefix), ESC [ l (PPDS macros),
    // ESC [ D (stored file header); other ESC [ x commands carry a count.
    bool Bracket() {
        const size_t n = src_.Window(32);
        const uint8_t *p = src_.Data();
        const char letter = static_cast<char>(p[2]);
        if (letter == 'K' && n >= 8 && p[3] == 3 && p[4] == 0 && p[5] == 6) {
            if (p[6] == 0xC0) {
                const char c = static_cast<char>(p[7]);
                const char *what = c == '1' ? "select the download target" : c == '2' ? "download target back to RAM"
                                   : c == 'F' ? "format the storage device" : c == 'P' ? "print the storage directory"
                                              : "unknown storage command";
                Item item = Make("storage", 8, std::string("storage command '") + Printable(p + 7, 1) + "': " + what);
                item.fields["command"] = std::string(1, c);
                Emit(item);
            } else {
                Item item = Make("language-switch", 8,
                                 std::string("language switch to ") + LanguageOfSwitchCode(p[7]) +
                                     ", identifier byte 0x" + Hex(p[6]));
                item.fields["language"] = LanguageOfSwitchCode(p[7]);
                item.fields["identifier"] = p[6];
                item.fields["code"] = p[7];
                Emit(item);
            }
            src_.Consume(8);
            return true;
        }
        if (letter == 'K' && n >= 6 && p[3] == 1 && p[4] == 0 && p[5] == 6) {
            Emit(Make("switch-end", 6, "end of the language-switched job"));
            src_.Consume(6);
            return true;
        }
        if (letter == 'K' && n >= 6 && p[3] == 1 && p[4] == 0 && p[5] == 1) {
            Emit(Make("storage-prefix", 6, "storage prefix"));
            src_.Consume(6);
            return true;
        }
        if (letter == 'D') {
            if (n < 23) {
                Malformed("stored file header cut off");
                return false;
            }
            const uint32_t size = static_cast<uint32_t>(p[19]) << 24 | static_cast<uint32_t>(p[20]) << 16 |
                                  static_cast<uint32_t>(p[21]) << 8 | p[22];
            std::string name(reinterpret_cast<const char *>(p + 7), 12);
            name.resize(std::strlen(name.c_str()));
            Item item = Make("stored-file", 0,
                             "stored file '" + Printable(reinterpret_cast<const uint8_t *>(name.data()), name.size()) +
                                 "', " + std::to_string(size) + " bytes, ID " + std::to_string(p[4]));
            item.fields["name"] = name;
            item.fields["bytes"] = size;
            item.fields["id"] = p[4];
            return Counted(item, 23, size, "stored file");
        }
        if (n < 5) return false;
        const uint32_t count = p[3] | static_cast<uint32_t>(p[4]) << 8;
        if (letter == 'l') {
            if (count >= 3 && n >= 8 && p[5] == 1) {
                const unsigned id = static_cast<unsigned>(p[6]) << 8 | p[7];
                const uint32_t data = count - 3;
                Item item = Make("macro-define", 0,
                                 "PPDS macro " + std::to_string(id) + " defined, " + std::to_string(data) + " bytes");
                item.fields["id"] = id;
                item.fields["bytes"] = data;
                return Counted(item, 8, data, "PPDS macro");
            }
            if (count == 3 && n >= 8 && p[5] == 5) {
                const unsigned id = static_cast<unsigned>(p[6]) << 8 | p[7];
                Item item = Make("overlay", 8, "PPDS overlay " + std::to_string(id) + " enabled");
                item.fields["id"] = id;
                item.fields["enable"] = true;
                Emit(item);
                src_.Consume(8);
                return true;
            }
            if (count == 1 && n >= 6 && p[5] == 6) {
                Item item = Make("overlay", 6, "PPDS overlay disabled");
                item.fields["enable"] = false;
                Emit(item);
                src_.Consume(6);
                return true;
            }
        }
        return false;  // another bracket command: page data
    }

    // ESC = count: escape-equals font numbers and data blocks.
    bool EscapeEquals() {
        const size_t n = src_.Window(16);
        const uint8_t *p = src_.Data();
        if (n < 5) return false;
        const uint32_t count = p[2] | static_cast<uint32_t>(p[3]) << 8;
        if ((p[4] == '1' && count == 3 && n >= 7 && p[5] == 8) ||
            ((p[4] == '1' || p[4] == 'A') && count == 4 && n >= 8 && p[5] == 14)) {
            const unsigned id = count == 3 ? p[6] : (static_cast<unsigned>(p[6]) << 8 | p[7]);
            Item item = Make("font-number", 4 + static_cast<uint64_t>(count),
                             std::string(p[4] == 'A' ? "PPDS Type 1" : "escape-equals") + " font number " +
                                 std::to_string(id));
            item.fields["id"] = id;
            item.fields["form"] = p[4] == 'A' ? "ppds-type1" : "escape-equals";
            Emit(item);
            src_.Consume(4 + count);
            return true;
        }
        if (p[4] == 'A' && count >= 9 && n >= 14 && p[5] == 1 && p[6] == 1) {
            const uint32_t data = count - 8;
            Item item = Make("font-block", 0,
                             "escape-equals data block, " + std::to_string(data) + " bytes" +
                                 (p[12] == 1 ? " (last)" : ""));
            item.fields["bytes"] = data;
            item.fields["last"] = p[12] == 1;
            return Counted(item, 14, data, "data block");
        }
        return false;
    }

    // An item of a header and the data bytes it declares: it covers what the
    // stream really holds; a count past the end is reported after it.
    bool Counted(Item item, size_t header, uint64_t data, const char *what) {
        src_.Consume(header);
        const uint64_t got = src_.Skip(data);
        item.length = header + got;
        Emit(item);
        if (got < data)
            Malformed(std::string(what) + " declares " + std::to_string(data) + " bytes, " + std::to_string(got) +
                      " remain");
        return true;
    }

    bool Pcl() {
        const size_t n = src_.Window(kMaxLine);
        const uint8_t *p = src_.Data();
        PclCommand cmd = ParsePcl(p, n);
        if (!cmd.complete) {
            if (cmd.cutOff && n < kMaxLine) {  // the stream ends inside the sequence
                Malformed("escape sequence cut off at the end");
                DataBytes(n);
                return true;
            }
            if (cmd.cutOff) Malformed("escape sequence longer than " + std::to_string(kMaxLine) + " bytes");
            return false;
        }
        const uint64_t start = src_.Offset();
        const std::string g{cmd.parameterized, cmd.group};
        const auto &last = cmd.fields.back();
        // Binary data after a W field: font descriptors, characters, raster...
        if (last.parameter == 'W') {
            if (last.value < 0) {
                Malformed("negative data count");
                return false;
            }
            const uint64_t count = static_cast<uint64_t>(last.value);
            if (g == ")s") return FontDescriptor(cmd, count);
            if (g == "(s" && cmd.fields.size() == 1) {
                src_.Consume(cmd.length);
                const uint64_t got = src_.Skip(count);
                if (fontOpen_) {
                    ++fontCharacters_;
                    fontEnd_ = src_.Offset();
                } else {
                    DataStartAt(start, cmd.length + got);
                }
                if (got < count) Malformed("character declares " + std::to_string(count) + " bytes, " + std::to_string(got) + " remain");
                return true;
            }
            // Other data commands are page content.
            DataBytes(cmd.length);
            const uint64_t got = src_.Skip(count);
            dataLength_ += got;
            if (got < count) Malformed("data command declares " + std::to_string(count) + " bytes, " + std::to_string(got) + " remain");
            return true;
        }
        if (g == "*c") {
            // One item per command, whatever fields it combines: font ID (D)
            // and font control (F); a character code (E) alone inside a font
            // download belongs to the font.
            static const char *const kControl[] = {"delete all fonts", "delete temporary fonts", "delete the font",
                                                   "delete the character", "make temporary", "make permanent",
                                                   "copy or assign"};
            Item item = Make("font-control", cmd.length, "");
            bool listed = false, code = false;
            for (const auto &f : cmd.fields) {
                std::string part;
                if (f.parameter == 'D') {
                    item.type = "font-id";
                    item.fields["id"] = f.value;
                    fontId_ = f.value;
                    part = "font ID " + std::to_string(f.value);
                } else if (f.parameter == 'F') {
                    item.fields["control"] = f.value;
                    part = "font control " + std::to_string(f.value) + ": " +
                           (f.value >= 0 && f.value <= 6 ? kControl[f.value] : "font control");
                } else {
                    code |= f.parameter == 'E';
                    continue;
                }
                item.summary += (item.summary.empty() ? "" : ", ") + part;
                listed = true;
            }
            if (listed) {
                Emit(item);
                src_.Consume(cmd.length);
                return true;
            }
            if (code && fontOpen_ && cmd.fields.size() == 1) {
                fontEnd_ = start + cmd.length;
                src_.Consume(cmd.length);
                return true;
            }
        }
        if (g == "&f") return MacroControl(cmd);
        if (g == "&l" && cmd.fields.size() == 1 && last.parameter == 'X') {
            Item item = Make("copies", cmd.length, "PCL copies " + std::to_string(last.value));
            item.fields["copies"] = last.value;
            Emit(item);
            src_.Consume(cmd.length);
            return true;
        }
        return false;
    }

    void DataStartAt(uint64_t start, uint64_t length) {
        FlushFont();
        if (dataLength_ == 0) dataStart_ = start;
        dataLength_ += length;
    }

    bool FontDescriptor(const PclCommand &cmd, uint64_t count) {
        FlushFont();
        FlushData();
        const uint64_t start = src_.Offset();
        if (cmd.length + count > kMaxDescriptor) {
            Malformed("font descriptor of " + std::to_string(count) + " bytes is larger than any descriptor");
            return false;
        }
        const size_t need = static_cast<size_t>(cmd.length + count);
        const size_t have = src_.Ensure(need);
        if (have < need) {
            Malformed("font descriptor declares " + std::to_string(count) + " bytes, " +
                      std::to_string(have - cmd.length) + " remain");
            DataBytes(have);
            return true;
        }
        font_ = Item();
        font_.offset = start;
        font_.type = "font";
        font_.fields["descriptorBytes"] = count;
        if (fontId_ >= 0) font_.fields["id"] = fontId_;
        const uint8_t *d = src_.Data() + cmd.length;
        if (count >= 3) {
            font_.fields["headerFormat"] = d[2];
            font_.fields["descriptorSize"] = static_cast<unsigned>(d[0]) << 8 | d[1];
        }
        font_.summary = "PCL font download" + (fontId_ >= 0 ? " (ID " + std::to_string(fontId_) + ")" : std::string());
        if (options_.describeFont)
            options_.describeFont(std::string(reinterpret_cast<const char *>(src_.Data()), need), font_);
        src_.Consume(need);
        fontOpen_ = true;
        fontCharacters_ = 0;
        fontEnd_ = src_.Offset();
        return true;
    }

    bool MacroControl(const PclCommand &cmd) {
        // Only the macro fields make it a macro command (ESC&f#S moves the cursor).
        if (std::none_of(cmd.fields.begin(), cmd.fields.end(),
                         [](const PclCommand::Field &f) { return f.parameter == 'Y' || f.parameter == 'X'; }))
            return false;
        static const char *const kControl[] = {"start definition", "stop definition", "execute", "call",
                                               "enable as overlay", "disable overlay", "delete all macros",
                                               "delete temporary macros", "delete the macro", "make temporary",
                                               "make permanent"};
        Item item = Make("macro", cmd.length, "");
        std::string summary;
        for (const auto &f : cmd.fields) {
            if (f.parameter == 'Y') {
                macroId_ = f.value;
                summary += (summary.empty() ? "" : ", ") + std::string("macro ID ") + std::to_string(f.value);
            } else if (f.parameter == 'X') {
                const std::string what = f.value >= 0 && f.value <= 10 ? kControl[f.value] : "macro control";
                summary += (summary.empty() ? "" : ", ") + what;
                item.fields["controls"].push_back(f.value);
                if (f.value == 0) {
                    macroStart_ = src_.Offset() + cmd.length;
                    macroOpen_ = true;
                } else if (f.value == 1 && macroOpen_) {
                    item.fields["definedBytes"] = src_.Offset() - macroStart_;
                    summary += " (" + std::to_string(src_.Offset() - macroStart_) + " bytes defined)";
                    macroOpen_ = false;
                }
            }
        }
        if (macroId_ >= 0) item.fields["id"] = macroId_;
        item.summary = summary.empty() ? "macro command" : summary;
        Emit(item);
        src_.Consume(cmd.length);
        return true;
    }

    // "@PJL ..." up to its line feed.
    bool PjlLine() {
        const size_t n = src_.Window(kMaxLine);
        const uint8_t *p = src_.Data();
        const void *end = std::memchr(p, '\n', n);
        if (!end) {
            Malformed(n >= kMaxLine ? "PJL line longer than " + std::to_string(kMaxLine) + " bytes"
                                    : "PJL line without its line end");
            DataBytes(n);
            return true;
        }
        const size_t length = static_cast<size_t>(static_cast<const uint8_t *>(end) - p) + 1;
        std::string line(reinterpret_cast<const char *>(p), length - 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Item item = Make("pjl", length, Printable(reinterpret_cast<const uint8_t *>(line.data()), line.size()));
        // The command words, then NAME = VALUE variables.
        std::string body = line.substr(4);
        std::vector<std::string> words;
        json variables = json::object();
        size_t i = 0;
        auto skipSpaces = [&] {
            while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
        };
        while (true) {
            skipSpaces();
            if (i >= body.size()) break;
            size_t j = i;
            if (body[i] == '"') {
                j = body.find('"', i + 1);
                j = j == std::string::npos ? body.size() : j + 1;
            } else {
                while (j < body.size() && body[j] != ' ' && body[j] != '\t' && body[j] != '=') ++j;
            }
            std::string word = body.substr(i, j - i);
            i = j;
            skipSpaces();
            if (i < body.size() && body[i] == '=') {
                ++i;
                skipSpaces();
                size_t k = i;
                if (i < body.size() && body[i] == '"') {
                    k = body.find('"', i + 1);
                    k = k == std::string::npos ? body.size() : k + 1;
                } else {
                    while (k < body.size() && body[k] != ' ' && body[k] != '\t') ++k;
                }
                std::string value = body.substr(i, k - i);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
                variables[word] = value;
                i = k;
            } else if (!word.empty()) {
                words.push_back(word);
            }
        }
        std::string command;
        for (const auto &w : words) command += (command.empty() ? "" : " ") + w;
        item.fields["command"] = command;
        item.fields["variables"] = variables;
        if (command == "ENTER" && variables.contains("LANGUAGE")) {
            item.type = "language";
            item.fields["language"] = variables["LANGUAGE"];
            item.summary = "enter language " + variables["LANGUAGE"].get<std::string>();
        }
        Emit(item);
        src_.Consume(length);
        return true;
    }

    // PostScript markers: exitserver headers, storage and writer headers,
    // Type 1 font programs.
    bool PostScript() {
        const size_t n = src_.Window(kMaxLine);
        const uint8_t *p = src_.Data();
        if (StartsWith(p, n, "%% BeginExitServer")) {
            // The exitserver block runs to "%% EndExitServer" and its line end.
            const std::string window(reinterpret_cast<const char *>(p), n);
            const size_t endMark = window.find("%% EndExitServer");
            if (endMark == std::string::npos) return ExitServerLine();  // only the one line
            size_t length = window.find('\n', endMark);
            length = length == std::string::npos ? n : length + 1;
            const std::string password = Password(window.substr(0, length));
            Item item = Make("exitserver", length, "PostScript exitserver header, password " + Masked(password));
            item.fields["password"] = Masked(password);
            Emit(item);
            src_.Consume(length);
            return true;
        }
        if (StartsWith(p, n, "serverdict begin")) return ExitServerLine();
        if (StartsWith(p, n, "%%")) {
            // The comment line that names an overlay ("%%... Overlay: NAME").
            const std::string window(reinterpret_cast<const char *>(p), n);
            const size_t eol = window.find('\n');
            const size_t mark = window.find(" Overlay: ");
            if (eol != std::string::npos && mark != std::string::npos && mark < eol) {
                const std::string name = window.substr(mark + 10, eol - mark - 10);
                Item item = Make("overlay-name", eol + 1,
                                 "overlay named " + Printable(reinterpret_cast<const uint8_t *>(name.data()), name.size()));
                item.fields["name"] = name;
                Emit(item);
                src_.Consume(eol + 1);
                return true;
            }
        }
        if (StartsWith(p, n, "%!PS-AdobeFont") || StartsWith(p, n, "%!FontType1")) {
            const std::string window(reinterpret_cast<const char *>(p), n);
            std::string name;
            const size_t colon = window.find(':');
            const size_t eol = window.find_first_of("\r\n");
            if (colon != std::string::npos && eol != std::string::npos && colon < eol) {
                name = window.substr(colon + 1, eol - colon - 1);
                name.erase(0, name.find_first_not_of(' '));
                name = name.substr(0, name.find(' '));
            }
            const size_t fontName = window.find("/FontName");
            if (fontName != std::string::npos) {
                size_t s = window.find('/', fontName + 9);
                if (s != std::string::npos) {
                    size_t e = window.find_first_of(" \t\r\n", s + 1);
                    name = window.substr(s + 1, (e == std::string::npos ? window.size() : e) - s - 1);
                }
            }
            const size_t line = eol == std::string::npos ? n : eol + 1;
            Item item = Make("type1-font", line, "PostScript Type 1 font program " + Printable(reinterpret_cast<const uint8_t *>(name.data()), name.size()));
            item.fields["name"] = name;
            Emit(item);
            src_.Consume(line);
            return true;
        }
        if (StartsWith(p, n, "/writefile (") || StartsWith(p, n, "/wf (")) {
            const std::string window(reinterpret_cast<const char *>(p), n);
            const size_t open = window.find('('), close = window.find(')');
            const size_t eol = window.find('\n');
            if (close == std::string::npos || eol == std::string::npos || close > eol) return false;
            const std::string file = window.substr(open + 1, close - open - 1);
            Item item = Make("storage-file", eol + 1, "PostScript writes the printer file " + Printable(reinterpret_cast<const uint8_t *>(file.data()), file.size()));
            item.fields["file"] = file;
            Emit(item);
            src_.Consume(eol + 1);
            return true;
        }
        return false;
    }

    // "serverdict begin PASSWORD exitserver" and what follows on its line.
    bool ExitServerLine() {
        const size_t n = src_.Window(kMaxLine);
        const std::string window(reinterpret_cast<const char *>(src_.Data()), n);
        const size_t eol = window.find('\n');
        if (eol == std::string::npos) return false;
        const std::string line = window.substr(0, eol);
        const size_t at = line.find("serverdict begin");
        if (at == std::string::npos) return false;
        const std::string password = Password(line);
        std::string summary = "PostScript exitserver, password " + Masked(password);
        Item item = Make("exitserver", eol + 1, "");
        const size_t slash = line.find("exitserver /");
        if (slash != std::string::npos) {
            std::string name = line.substr(slash + 12);
            name = name.substr(0, name.find(' '));
            item.fields["name"] = name;
            summary += ", stores procedure /" + name;
        }
        item.summary = summary;
        item.fields["password"] = Masked(password);
        Emit(item);
        src_.Consume(eol + 1);
        return true;
    }

    // The word after "serverdict begin" (spaces allowed between).
    static std::string Password(const std::string &text) {
        const size_t at = text.find("serverdict begin");
        if (at == std::string::npos) return "";
        size_t i = at + 16;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '\n') ++j;
        return text.substr(i, j - i);
    }

    std::string Masked(const std::string &password) const {
        if (options_.showSecrets) return Printable(reinterpret_cast<const uint8_t *>(password.data()), password.size());
        return "****";
    }

    static std::string Hex(uint8_t b) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", b);
        return text;
    }

    Source &src_;
    const InspectOptions &options_;
    const ItemSink &sink_;
    bool clean_ = true;
    uint64_t dataStart_ = 0, dataLength_ = 0;
    // The font download being read (descriptor, codes and characters).
    bool fontOpen_ = false;
    Item font_;
    uint64_t fontCharacters_ = 0, fontEnd_ = 0;
    long long fontId_ = -1, macroId_ = -1;
    bool macroOpen_ = false;
    uint64_t macroStart_ = 0;
};

}  // namespace

bool Inspect(FILE *in, const InspectOptions &options, const ItemSink &sink) {
    Source source(in, nullptr);
    return Inspector(source, options, sink).Run();
}

bool InspectBytes(const std::string &bytes, const InspectOptions &options, const ItemSink &sink) {
    Source source(nullptr, &bytes);
    return Inspector(source, options, sink).Run();
}

}  // namespace ryapi_tool
