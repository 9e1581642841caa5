// Sending caller data to a printer: whole files and strings given as
// hexadecimal pairs or escaped text.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/send.h"

#include "RyApi.h"
#include "files/paths.h"
#include "output/channel.h"
#include "output/framing.h"
#include "platform/platform.h"

namespace ry {
namespace {

constexpr unsigned char kSwitchEnd[6] = {0x1b, '[', 'K', 0x01, 0x00, 0x06};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes escaped text: "\n" a line feed, "\xHH" one byte (the two
// characters read as by strtol in base 16, low eight bits), "\c" the
// character c.  The result ends at its first zero byte.
std::string DecodeEscapes(const char *in) {
    std::string out;
    for (size_t i = 0; in[i];) {
        char c = in[i++];
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = in[i];
        if (e == 0) break;  // a backslash at the very end gives nothing
        ++i;
        if (e == 'n') {
            out += '\n';
        } else if (e == 'x') {
            if (in[i] == 0) break;  // the data ends right after the "x"
            char digits[3] = {in[i], in[i + 1], 0};
            i += digits[1] ? 2 : 1;
            long v = std::strtol(digits, nullptr, 16);
            out += static_cast<char>(static_cast<unsigned long>(v) & 0xff);
        } else {
            out += e;
        }
    }
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return out;
}

bool ValidLanguage(const RyJobOptions *options) { return options->language >= 0 && options->language <= 5; }

// The result of a sender: the first failure met, else a failed close.
RyResult Finish(Channel &channel, RyResult result) {
    RyResult closed = channel.Close();
    if (result) return result;
    if (channel.error) return channel.error;
    return closed;
}

}  // namespace


RyResult SendDataFile(const char *path, const char *destination, RyJobOptions *options, bool append) {
    if (!path || !destination || !options) return RY_E_ARGUMENT;
    if (std::strlen(path) > kMaxPath || std::strlen(destination) > kMaxPath) return RY_E_ARGUMENT;
    if (!ValidLanguage(options)) return RY_E_ARGUMENT;
    if (!FileExists(path)) return RY_E_NOT_FOUND;
    os::File input;
    if (!input.Open(path, "rb")) return RY_E_OPEN;
    // The same file as input and destination would be emptied or grow
    // without end.
    if (options->port == 0 && os::SameFile(path, destination)) return RY_E_ARGUMENT;

    Channel channel(options, append ? kModeAppend : kModeWrite);
    if (RyResult r = channel.Open(destination)) return r;
    const bool pjl = (options->flags & RY_JOB_PJL) != 0;
    const bool sw = (options->flags & RY_JOB_SWITCH) != 0;
    if (sw) SendLanguageSwitch(channel);
    else if (pjl) SendPjlPrologue(channel, true);
    if (channel.Check()) return channel.error;

    const unsigned passes = (pjl || sw) ? 1u : (options->copies ? options->copies : 1u);
    RyResult result = RY_OK;
    for (unsigned pass = 0; pass < passes && result == RY_OK; ++pass) {
        if (!input.Rewind()) {
            result = RY_E_SEEK;
            break;
        }
        result = SendFileBlocks(input, channel, 0);
    }
    if (result != RY_E_PRINTER) {
        if (pjl) {
            SendPjlEpilogue(channel, true);
            if (channel.Check()) return result ? result : channel.error;
        }
        if (sw) channel.Write(kSwitchEnd, sizeof kSwitchEnd);
    }
    return Finish(channel, result);
}

RyResult SendDataString(const char *text, const char *destination, RyJobOptions *options, bool append) {
    if (!text || !destination || !options) return RY_E_ARGUMENT;
    if (text[0] == '%') return SendDataFile(text + 1, destination, options, append);
    const bool escaped = text[0] == '$';
    const char *payload = escaped ? text + 1 : text;
    const size_t length = std::strlen(payload);
    if (!escaped && length % 2 != 0) return RY_E_ARGUMENT;
    if (std::strlen(destination) > kMaxPath || !ValidLanguage(options)) return RY_E_ARGUMENT;

    std::string data;
    if (escaped) {
        data = DecodeEscapes(payload);
    } else {
        data.reserve(length / 2);
        for (size_t i = 0; i < length; i += 2) {
            int hi = HexValue(payload[i]), lo = HexValue(payload[i + 1]);
            if (hi < 0 || lo < 0) return RY_E_ARGUMENT;
            data += static_cast<char>(hi << 4 | lo);
        }
    }

    Channel channel(options, append ? kModeAppend : kModeWrite);
    if (RyResult r = channel.Open(destination)) return r;
    const bool pjl = (options->flags & RY_JOB_PJL) != 0;
    if (pjl) {
        SendPjlPrologue(channel, false);
        if (channel.Check()) return channel.error;
    }
    if (channel.error == 0) {
        channel.Write(data.data(), static_cast<uint32_t>(data.size()));
        if (channel.error == 0 && pjl) {
            SendPjlEpilogue(channel, false);
            if (channel.Check()) return channel.error;
        }
    }
    return Finish(channel, RY_OK);
}

}  // namespace ry
