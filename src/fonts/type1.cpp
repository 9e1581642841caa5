// Font names from Type 1 font programs, and their identify step.
//
// A PFA program is PostScript text; its clear-text part holds a line
// "/FontName /Name def".  A PFB program is the same text cut into segments
// (0x80, type, 32-bit length) with the encrypted part in binary; the name is
// found by watching for "/" in the byte stream, which also finds the
// "/Encoding" entry that tells whether the font uses StandardEncoding.
//
// The identify step of both forms is here too (the font name, then the AFM,
// INF and PFM files beside the program as the mode asks).
#include "fonts/type1.h"

#include <cstring>

#include "files/fields.h"
#include "fonts/format.h"

namespace ry {

namespace {

bool StartsWith(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text from `start` up to the first space, tab or line end.
std::string NameFrom(const std::string &text, size_t start) {
    size_t end = start;
    while (end < text.size() && !EndsName(text[end])) ++end;
    return text.substr(start, end - start);
}

// Bytes of an open stream, read in blocks.
class ByteReader {
public:
    explicit ByteReader(os::File &file) : file_(file) {}
    int Next() {
        if (pos_ == size_) {
            size_ = file_.Read(buffer_, sizeof buffer_);
            pos_ = 0;
            if (size_ == 0) return -1;
        }
        return buffer_[pos_++];
    }

private:
    os::File &file_;
    unsigned char buffer_[4096];
    size_t size_ = 0;
    size_t pos_ = 0;
};

}  // namespace

std::string ReadPfaFontName(os::File &file) {
    if (!file.Rewind()) return std::string();
    static const char kKey[] = "/FontName /";
    std::string line;
    while (file.ReadLine(&line, 255)) {
        if (StartsWith(line, kKey)) return NameFrom(line, sizeof kKey - 1);
    }
    return std::string();
}

std::string ReadPfbFontName(os::File &file, bool *standardEncoding) {
    *standardEncoding = false;
    if (!file.Rewind()) return std::string();
    static const char kName[] = "FontName /";
    static const char kEncoding[] = "Encoding ";
    ByteReader in(file);
    std::string name, text;
    bool encodingSeen = false;
    int c;
    while ((c = in.Next()) >= 0) {
        if (c != '/') continue;
        // The rest of the line after the slash, at most 39 characters.
        text.clear();
        while (text.size() < 39) {
            const int d = in.Next();
            if (d < 0) break;
            text.push_back(static_cast<char>(d));
            if (d == '\n') break;
        }
        if (StartsWith(text, kName)) {
            name = NameFrom(text, sizeof kName - 1);
        } else if (StartsWith(text, kEncoding)) {
            encodingSeen = true;
            *standardEncoding = text.find("StandardEncoding", sizeof kEncoding - 1) != std::string::npos;
        }
        if (!name.empty() && encodingSeen) break;
    }
    return name;
}

namespace {

// PFA and PFB programs: the font name from the program; the AFM, INF and PFM
// files beside it as the mode asks.
FontIdentification IdentifyType1(const FontQuery &q) {
    RyFontInfo *info = q.info;
    const bool binary = q.extension == "PFB";
    {
        os::File file;
        if (!OpenQueriedFile(q, &file, binary ? "rb" : "r")) return RY_E_OPEN;
        bool standard = true;
        const std::string name = binary ? ReadPfbFontName(file, &standard) : ReadPfaFontName(file);
        if (name.empty()) return RY_E_UNSUPPORTED_FILE;
        CopyField(info->description, name);
        if (!standard) info->flags &= ~RY_FONT_FLAG_STANDARD_ENCODING;
    }
    info->flags |= (binary ? RY_FONT_FLAG_BINARY : 0) | RY_FONT_FLAG_METRICS_KIND | RY_FONT_FLAG_METRICS_COMPANION;
    info->category = RY_FONT_CATEGORY_PROGRAM;
    info->kind = RY_FONT_KIND_TYPE1;
    info->printerMemory = ClampToU32(info->fileSize * (binary ? 1.1531 : 0.5172));

    const std::string pfm = Companion(q.path, "PFM");
    if (q.mode == RY_QUERY_METRICS || q.mode == RY_QUERY_METRICS_QUIET) {
        if (CompanionExists(pfm)) {
            CopyField(info->companionPath2, pfm);
            return RY_OK;
        }
        if (!CompanionExists(Companion(q.path, "INF")))
            return q.mode == RY_QUERY_METRICS_QUIET ? RY_OK : RY_E_NOT_SUPPORTED;
    } else if (q.mode != RY_QUERY_PROGRAM) {
        return RY_OK;
    }
    const std::string afm = Companion(q.path, "AFM");
    if (!CompanionExists(afm)) return q.mode == RY_QUERY_METRICS_QUIET ? RY_OK : RY_E_NOT_SUPPORTED;
    CopyField(info->companionPath1, afm);
    CopyField(info->companionPath2, pfm);
    return RY_OK;
}

}  // namespace

extern const FontFormat kType1Format = {{"PFA", "PFB", nullptr}, false, IdentifyType1};

}  // namespace ry
