// The file utilities and path texts (exported in files/api.cpp).
#include "files/fileutil.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/paths.h"
#include "platform/platform.h"

namespace ry {
namespace {

// The copy's error table: a Windows error number to a result code.
RyResult MapCopyError(uint32_t error) {
    switch (error) {
    case 0: return RY_OK;
    case 2: case 3: return RY_E_NOT_FOUND;
    case 5: return RY_E_ACCESS;
    case 26: return RY_E_BAD_DRIVE;
    case 32: case 36: return RY_E_IN_USE;
    case 87: return RY_E_ARGUMENT;
    case 108: case 282: return RY_E_DRIVE_LOCKED;
    case 112: return RY_E_DISK_FULL;
    case 206: case 267: return RY_E_UNSUPPORTED_FILE;
    default: return RY_E_OTHER;
    }
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part of a path text between its start and the file-name part, or the
// file-name part itself, capitalised into a 261-byte target.
char *CopyPart(char *target, const char *path, bool directoryPart) {
    static char empty[1] = "";
    if (!target) {
        empty[0] = 0;
        return empty;
    }
    if (!path) {
        target[0] = 0;
        return target;
    }
    const std::string text = path;
    const size_t split = FileNamePart(text);
    const std::string part = ToUpperAscii(directoryPart ? text.substr(0, split) : text.substr(split));
    if (part.size() > kMaxPath) return nullptr;  // would not fit 261 bytes
    std::memcpy(target, part.c_str(), part.size() + 1);
    return target;
}

// The pieces of a text file as a Windows text-mode reader hands them to
// fgets: a CR directly before an LF is dropped, so that a CR LF line end
// arrives as a single LF; a piece ends after its LF or after `max` bytes.
// Each piece says whether its LF was a CR LF in the file.
class TextLineReader {
public:
    explicit TextLineReader(os::File &file) : file_(file), chunk_(1 << 16) {}

    // False at the end of the file or on a read error (file.Error()).
    bool Next(size_t max, std::string *piece, bool *crlf) {
        piece->clear();
        *crlf = false;
        while (piece->size() < max) {
            const int c = Get();
            if (c < 0) break;
            if (c == '\r' && Peek() == '\n') {
                Get();
                piece->push_back('\n');
                *crlf = true;
                break;
            }
            piece->push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        return !piece->empty();
    }

private:
    int Peek() {
        if (next_ == end_) {
            next_ = 0;
            end_ = file_.Read(chunk_.data(), chunk_.size());
            if (end_ == 0) return -1;
        }
        return static_cast<unsigned char>(chunk_[next_]);
    }
    int Get() {
        const int c = Peek();
        if (c >= 0) ++next_;
        return c;
    }

    os::File &file_;
    std::vector<char> chunk_;
    size_t next_ = 0;
    size_t end_ = 0;
};

// Writes a piece back with the line end it was read with: a piece read with
// CR LF has every LF in its text written as CR LF, any other as it stands.
bool WritePiece(os::File &out, const char *text, size_t length, bool crlf) {
    if (!crlf) return out.Write(text, length) == length;
    std::string converted;
    converted.reserve(length + 8);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') converted.push_back('\r');
        converted.push_back(text[i]);
    }
    return out.Write(converted.data(), converted.size()) == converted.size();
}

// The lines of a file in pieces of at most 2047 bytes, each with its line
// feed; the callback may rewrite each in its 2048-byte buffer.
RyResult ModifyLines(os::File &in, os::File &out, int32_t value, RyLineCallback callback) {
    constexpr size_t kLineBuffer = 2048;
    std::vector<char> buffer(kLineBuffer);
    TextLineReader reader(in);
    std::string line;
    bool crlf = false;
    while (reader.Next(kLineBuffer - 1, &line, &crlf)) {
        std::memcpy(buffer.data(), line.data(), line.size());
        std::memset(buffer.data() + line.size(), 0, kLineBuffer - line.size());
        callback(buffer.data(), value);
        buffer[kLineBuffer - 1] = 0;
        // An unchanged line is written whole, NUL bytes included; a changed
        // one is the text the callback left.
        const bool unchanged = std::memcmp(buffer.data(), line.data(), line.size()) == 0 &&
                               buffer[line.size()] == 0;
        const size_t length = unchanged ? line.size() : std::strlen(buffer.data());
        if (length && !WritePiece(out, buffer.data(), length, crlf)) return RY_E_WRITE;
    }
    if (in.Error()) return RY_E_READ;
    return RY_OK;
}

}  // namespace

uint32_t QueryFileSize(const char *path) {
    if (!path || !*path) return 0;
    const std::string text = path;
    if (text.find_first_of("*?", FileNamePart(text)) == std::string::npos) {
        // A plain name: the file itself (an exact spelling wins over case
        // variants); a directory counts 0 as in a listing.
        os::FileStatus status;
        if (!os::Stat(text, &status) || status.isDirectory) return 0;
        return status.size > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(status.size);
    }
    std::vector<os::DirEntry> entries = os::Enumerate(path);
    if (entries.empty()) return 0;
    return entries.front().size > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(entries.front().size);
}

RyResult CopyFileOver(const char *source, const char *target) {
    if (!source || !target || !*source || !*target) return RY_E_ARGUMENT;
    if (std::strlen(source) > kMaxPath || std::strlen(target) > kMaxPath) return RY_E_UNSUPPORTED_FILE;
    return MapCopyError(os::CopyFile(source, target));
}

RyResult BackupFile(const char *source, char *backupName) {
    if (!source || !backupName) return RY_E_ARGUMENT;
    if (!FileExists(source)) return RY_E_UNSUPPORTED_FILE;
    const std::string text = source;
    const size_t namePart = FileNamePart(text);
    std::string stem = text.substr(namePart);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    const std::string base = text.substr(0, namePart) + stem + ".";
    if (base.size() + 3 > kMaxPath) return RY_E_ARGUMENT;
    for (int n = 1; n <= 998; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        const std::string name = base + number;
        std::memcpy(backupName, name.c_str(), name.size() + 1);
        // Taken when anything at all stands under the name, in any case, or
        // when another process claims it while this copy is written.
        if (os::Exists(name)) continue;
        const uint32_t error = os::CopyFileToNewName(source, name);
        if (error == os::winerr::kFileExists) continue;
        return MapCopyError(error);
    }
    return RY_E_LIMIT;
}

RyResult ModifyFile(const char *path, int32_t value, RyLineCallback callback) {
    if (!path || !*path || !callback) return RY_E_ARGUMENT;
    if (std::strlen(path) > kMaxPath) return RY_E_ARGUMENT;
    os::File in;
    // Only a regular file: a FIFO would block the call, a device never end.
    if (!in.OpenRegular(path, "rb")) return RY_E_OPEN;
    os::AtomicFile out;
    // A write-protected file is refused as the copy over it would be.
    if (uint32_t error = out.Begin(path, "wb")) return error == os::winerr::kAccessDenied ? RY_E_ACCESS : RY_E_OPEN;
    if (RyResult r = ModifyLines(in, out.file(), value, callback)) return r;
    if (!in.Close()) return RY_E_CLOSE;
    // The original is replaced only now that the whole new text is written.
    return MapCopyError(out.Commit());
}

RyResult MakePath(const char *path, char *createdNames) {
    if (createdNames) createdNames[0] = 0;
    if (!path || !*path) return RY_OK;
    const std::string text = path;
    std::string root;
    if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == ':') {
        root = text.substr(0, 2) + "\\";
        if (text.size() >= 3 && IsSeparator(text[2])) root = text.substr(0, 3);
    } else if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        // A network path: the root ends at the separator after the server name.
        size_t sep = text.find_first_of("\\/", 2);
        if (sep == std::string::npos || sep == 2) return RY_E_ARGUMENT;
        root = text.substr(0, sep + 1);
    } else if (text[0] == '/') {
        root = "/";  // the POSIX root plays the role of a drive
    } else {
        return RY_E_ARGUMENT;
    }
    if (IsSeparator(text.back()) || text.back() == ':' || text.size() <= root.size()) return RY_E_ARGUMENT;
    if (text.size() > kMaxPath - 1) return RY_E_ARGUMENT;

    std::string rest = text.substr(text.size() >= root.size() && text.compare(0, root.size(), root) == 0
                                       ? root.size()
                                       : 2);
    std::string working = root;
    std::string created;
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t next = rest.find_first_of("\\/", pos);
        if (next == std::string::npos) next = rest.size();
        const std::string component = rest.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty()) continue;
        working += component;
        os::FileStatus status;
        if (os::Stat(working, &status)) {
            if (!status.isDirectory) return RY_E_SYSTEM;
        } else {
            if (os::MakeDirectory(working) != 0) return RY_E_SYSTEM;
            created += os::kSeparator;
            created += component;
            if (createdNames) std::memcpy(createdNames, created.c_str(), created.size() + 1);
        }
        working += '\\';
    }
    return RY_OK;
}

char *CopyFileNamePart(char *target, const char *path) { return CopyPart(target, path, false); }

char *CopyDirectoryPart(char *target, const char *path) { return CopyPart(target, path, true); }

}  // namespace ry
