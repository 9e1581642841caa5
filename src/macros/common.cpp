/*
 * Builds the PCL and PPDS byte sequences that frame a macro, and holds the name, same-file and
 * plain copy helpers that creation and download both use.
 */
#include "macros/common.h"

#include <cstring>
#include <vector>

#include "files/paths.h"
#include "macros/macros.h"

namespace ry::mac {

const char kPclMacroStop[] = "\x1b&f1X";

std::string NameField(const RyMacroInfo &info) {
    size_t n = 0;
    while (n < kMacroNameLength && info.name[n]) ++n;
    return std::string(info.name, n);
}

bool SameSourceAndOutput(const char *source, const char *output, const RyJobOptions &options) {
    if (ToUpperAscii(source) == ToUpperAscii(output)) return true;
    return options.port == 0 && os::SameFile(source, output);
}

RyResult CopyUnchanged(os::File &input, Sink &sink) {
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        const size_t n = input.Read(buffer.data(), buffer.size());
        if (n > 0) {
            sink.Put(buffer.data(), n);
            if (sink.Error()) return sink.Error();
        }
        // A short read can be the end or a failure, so the error is asked for first; otherwise a
        // cut copy would count as complete.
        if (n < buffer.size()) {
            if (input.Error()) return RY_E_READ;
            if (n == 0 || input.Eof()) break;
        }
    }
    return sink.Error();
}

std::string PclMacroStart(uint16_t id, bool callsFirst, uint16_t callId) {
    std::string text = "\x1b&f" + std::to_string(id) + "y0X";
    // Calling 7 from macro 5 gives ESC &f5y0X, then ESC &f7y3x5Y: the last part sets the current
    // ID back to 5.
    if (callsFirst) text += "\x1b&f" + std::to_string(callId) + "y3x" + std::to_string(id) + "Y";
    return text;
}

std::string PpdsDefineHeader(uint16_t id, uint32_t size) {
    // The 3 covers byte 1 and the ID. Size 256 gives 259, sent as 03 01.
    const uint32_t count = size + 3;
    const char header[8] = {'\x1b', '[', 'l', static_cast<char>(count & 0xFF), static_cast<char>(count >> 8 & 0xFF),
                            '\x01', static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)};
    return std::string(header, sizeof header);
}

}  // namespace ry::mac
