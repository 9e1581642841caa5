// Macro validation: does a file already hold a macro or overlay of the
// printer language, and which ID, name and storage device does it carry.
//
// A PCL macro begins with its ID and start-of-definition command
// (ESC & f <id> y 0 X, or the same as two commands) and ends with the
// stop-of-definition command ESC & f 1 X, found in its last 8 or 11 bytes.
// A PostScript overlay begins with an exitserver header naming the overlay
// (stored in RAM) or with a storage header naming a device and a file
// (optionally after the line that switches the file-name extension off);
// or, when asked, carries its name in an overlay comment line.  A PPDS
// macro begins ESC [ l.
//
// With the filter flag the file is first filtered into a scratch file and
// that copy is examined.  Names read back from a file reach printer
// commands later (the resource search hands them to downloads), so a name
// that is not a safe printer name makes the file not an overlay (29).
#include <cstring>
#include <string>

#include "files/paths.h"
#include "macros/common.h"
#include "macros/macros.h"
#include "macros/stream.h"
#include "output/printer_name.h"
#include "output/settings.h"
#include "platform/scratch.h"

namespace ry {
namespace {

const char *const kDeviceNames[] = {"ram", "flash1", "flash2", "disk1", "disk2"};

constexpr char kCommentPrefix[] = "%%Orvanta Overlay: ";
constexpr size_t kCommentPrefixLength = sizeof kCommentPrefix - 1;  // 19
constexpr char kExtensionOff[] = "statusdict begin currentfilenameextend false setfilenameextend end";
constexpr char kStorageStart[] = "/writefile (%";
constexpr size_t kLineChunk = 80;
constexpr size_t kMaxIdField = 12;

bool Equal(const uint8_t *bytes, size_t n, const char *text) {
    return n == std::strlen(text) && std::memcmp(bytes, text, n) == 0;
}

bool IsX(int c) { return c == 'x' || c == 'X'; }

// The macro ID before the "y": leading spaces, a sign, digits and nothing
// else; 0 to 32767.
bool ParseMacroId(const std::string &text, uint32_t *id) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    uint32_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
        if (v > kMaxMacroId) return false;
    }
    if (negative && v != 0) return false;
    *id = v;
    return true;
}

struct Found {
    std::string name;
    bool nameFromFile;
    int32_t device;
    bool demoFile;
    uint32_t id;
};

RyResult ShortRead(const mac::ScanInput &in) { return in.ReadFailed() ? RY_E_READ : RY_E_WRONG_KIND; }

RyResult CheckPcl(mac::ScanInput &in, Found *found) {
    uint8_t head[5];
    size_t n = in.Read(head, 3);
    if (n < 3) return ShortRead(in);
    if (!Equal(head, 3, "\x1b&f")) return RY_E_WRONG_KIND;
    std::string idText;
    for (;;) {
        int b = in.Get();
        if (b < 0) return ShortRead(in);
        if (b == 'y' || b == 'Y') break;
        if (idText.size() == kMaxIdField) return RY_E_WRONG_KIND;
        idText.push_back(static_cast<char>(b));
    }
    if (!ParseMacroId(idText, &found->id)) return RY_E_WRONG_KIND;
    n = in.Read(head, 2);
    if (!(n == 2 && head[0] == '0' && IsX(head[1]))) {
        in.Unget(head, n);
        n = in.Read(head, 5);
        if (!(n == 5 && std::memcmp(head, "\x1b&f0", 4) == 0 && IsX(head[4]))) return ShortRead(in);
    }
    // The stop command: at 8 bytes before the end (with a value after it)
    // or anywhere in the last 11 bytes.
    uint8_t tail[11];
    if (!in.SeekFromEnd(8) || in.Read(tail, 3) < 3) return ShortRead(in);
    if (Equal(tail, 3, "\x1b&f")) {
        if (in.Read(tail, 2) < 2 || tail[0] != '1' || !IsX(tail[1])) return ShortRead(in);
        return RY_OK;
    }
    if (!in.SeekFromEnd(11)) return RY_E_WRONG_KIND;
    n = in.Read(tail, 11);
    for (size_t i = 0; i + 5 <= n; ++i)
        if (std::memcmp(tail + i, "\x1b&f1", 4) == 0 && IsX(tail[i + 4])) return RY_OK;
    return ShortRead(in);
}

// Up to `max` bytes, ending before the first of `stops` (which is
// consumed) or at the end.
std::string ReadUntil(mac::ScanInput &in, size_t max, const char *stops, size_t stopCount) {
    std::string text;
    while (text.size() < max) {
        int b = in.Get();
        if (b < 0 || std::memchr(stops, b, stopCount)) break;
        text.push_back(static_cast<char>(b));
    }
    return text;
}

RyResult CheckPostScript(mac::ScanInput &in, bool nameFromComment, Found *found) {
    if (nameFromComment) {
        std::string line;
        in.ReadLine(&line, kLineChunk);
        if (line.size() <= 4 || line.compare(0, 4, "%!PS") != 0) return ShortRead(in);
        while (in.ReadLine(&line, kLineChunk) > 0) {
            if (line.size() > kCommentPrefixLength && line.compare(0, kCommentPrefixLength, kCommentPrefix) == 0) {
                std::string name = line.substr(kCommentPrefixLength);
                const size_t lf = name.find('\n');
                if (lf != std::string::npos) name.resize(lf);
                if (name.size() > kMacroNameLength) name.resize(kMacroNameLength);
                found->name = name;
                found->nameFromFile = true;
                break;
            }
        }
        return in.ReadFailed() ? RY_E_READ : RY_OK;
    }

    const std::string exitserver = "serverdict begin " + ServerPassword() + " exitserver /";
    std::string bytes(exitserver.size(), '\0');
    size_t n = in.Read(reinterpret_cast<uint8_t *>(&bytes[0]), bytes.size());
    if (n == exitserver.size() && bytes == exitserver) {
        static const char kEnds[] = {' ', '\t', '\n', '\r', '\f', '\0'};
        found->name = ReadUntil(in, kMacroNameLength, kEnds, sizeof kEnds);
        found->nameFromFile = true;
        found->device = kDeviceRam;
        return RY_OK;
    }
    in.Unget(reinterpret_cast<const uint8_t *>(bytes.data()), n);

    const size_t offLength = sizeof kExtensionOff - 1;
    bytes.assign(offLength, '\0');
    n = in.Read(reinterpret_cast<uint8_t *>(&bytes[0]), offLength);
    if (n == offLength && bytes == kExtensionOff) {
        found->demoFile = true;
        for (int b = in.Get(); b >= 0 && b != '\n'; b = in.Get()) {
        }
    } else {
        in.Unget(reinterpret_cast<const uint8_t *>(bytes.data()), n);
    }

    uint8_t start[sizeof kStorageStart - 1];
    n = in.Read(start, sizeof start);
    if (!Equal(start, n, kStorageStart)) return ShortRead(in);
    // The device name between two "%": at most the longest name.
    std::string device;
    for (;;) {
        int b = in.Get();
        if (b < 0) return ShortRead(in);
        if (b == '%') break;
        if (device.size() == 6) return RY_E_WRONG_KIND;
        device.push_back(static_cast<char>(b));
    }
    found->device = 0;
    for (int i = 0; i < kDeviceLast; ++i)
        if (device == kDeviceNames[i]) found->device = i + 1;
    if (found->device == 0) return RY_E_WRONG_KIND;
    found->name = ReadUntil(in, kMacroNameLength, ")", 1);
    found->nameFromFile = true;
    return in.ReadFailed() ? RY_E_READ : RY_OK;
}

RyResult CheckPpds(mac::ScanInput &in) {
    uint8_t head[3];
    const size_t n = in.Read(head, 3);
    if (n < 3) return ShortRead(in);
    return Equal(head, 3, "\x1b[l") ? RY_OK : RY_E_WRONG_KIND;
}

}  // namespace

RyResult ValidateMacroStream(os::File &file, RyJobOptions &options, RyMacroInfo &info) {
    uint32_t mask = kDefaultFilterMask;
    if (info.flags & kMacroOwnMask) {
        info.flags |= kMacroFiltered;
        mask = info.filterMask;
    }
    const int32_t language = options.language;
    if (language != kLanguagePcl && language != kLanguagePostScript && language != kLanguagePpds)
        return RY_E_ARGUMENT;
    Found found{mac::NameField(info), false, info.device, (info.flags & kMacroDemoFile) != 0, options.resourceId};

    os::File scratch;
    os::File *examined = &file;
    if (info.flags & kMacroFiltered) {
        if (!os::OpenScratchFile(&scratch)) return RY_E_OPEN;
        mac::FileSink sink(scratch);
        if (RyResult r = mac::FilterStream(file, sink, language, mask, nullptr)) return r;
        examined = &scratch;
    }
    if (!examined->Rewind()) return RY_E_READ;

    RyResult result;
    {
        mac::ScanInput in(*examined, 1024);
        if (language == kLanguagePcl) result = CheckPcl(in, &found);
        else if (language == kLanguagePostScript)
            result = CheckPostScript(in, (info.flags & kMacroNameFromComment) != 0, &found);
        else result = CheckPpds(in);
    }
    if (examined == &file) file.Rewind();
    // A name read back from the file reaches printer commands later.
    if (result == RY_OK && found.nameFromFile && !IsSafePrinterName(found.name.c_str()))
        result = RY_E_WRONG_KIND;
    if (result != RY_OK) return result;

    info.flags = (info.flags & ~kMacroDemoFile) | (found.demoFile ? kMacroDemoFile : 0);
    info.device = found.device;
    std::memset(info.name, 0, sizeof info.name);
    std::memcpy(info.name, found.name.data(), found.name.size());
    options.resourceId = static_cast<uint16_t>(found.id);
    info.foundId = static_cast<uint16_t>(found.id);
    return RY_OK;
}

RyResult ValidateMacro(const char *path, RyJobOptions *options, RyMacroInfo *info) {
    if (!path || !options || !info || std::strlen(path) > kMaxPath) return RY_E_ARGUMENT;
    if (!FileExists(path)) return RY_E_NOT_FOUND;
    if (IsExcludedExtension(path)) return RY_E_UNSUPPORTED_FILE;
    os::File file;
    if (!file.Open(path, "rb")) return RY_E_OPEN;
    return ValidateMacroStream(file, *options, *info);
}

}  // namespace ry
