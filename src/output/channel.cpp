#include "output/channel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output/xio.h"
#include "platform/diagnostics.h"

namespace ry {

const char *const kFileModes[13] = {"", "r", "w", "a", "rb", "wb", "ab", "r+", "w+", "a+", "rb+", "wb+", "ab+"};

namespace {

constexpr const char *kDefaultDocumentName = "Ravik Job";
constexpr uint32_t kBlockSize = 2048;

size_t g_fileGatherBytes = size_t{1} << 20;

// The network module and its six functions, library-wide: filled while a
// network channel is open (or for the length of one RyNetGetType call).
struct NetworkLibrary {
    os::Module module;
    XioFunctions xio;

    bool LoadModule() { return module.Load(kXioModuleName); }
    bool LookUpAll() {
        return xio.Bind([this](const char *name) { return module.Symbol(name); });
    }
    void Release() {
        xio = XioFunctions();
        module.Release();
    }
};

NetworkLibrary g_network;

// The connection kinds, in the order they are tested.
constexpr uint32_t kKindsByPriority[] = {RY_NET_KIND_800, RY_NET_KIND_20, RY_NET_KIND_2, RY_NET_KIND_4};

// What a failure number of our network module means (other modules may
// number differently; the number is shown too).
const char *XioFailure(int32_t failed) {
    static const char *const kTexts[] = {"",
                                         "1 (an argument)",
                                         "2 (no configuration file)",
                                         "3 (the configuration file is malformed)",
                                         "4 (the configuration names no such adapter)",
                                         "5 (the host does not resolve)",
                                         "6 (no address accepted the connection in time)",
                                         "7 (the port is not open)",
                                         "8 (a call out of order)",
                                         "9 (the printer refused data or closed the connection)",
                                         "10 (a send timed out)",
                                         "11 (the printer did not take the whole document)",
                                         "12 (no memory)",
                                         "13 (too many connections)"};
    if (failed > 0 && failed < static_cast<int32_t>(sizeof kTexts / sizeof kTexts[0])) return kTexts[failed];
    return "an unknown failure number";
}

uint32_t KindFromInfo(XioGetPrtInfoFn getPrtInfo, uint16_t port) {
    unsigned char block[kXioInfoSize] = {};
    getPrtInfo(port, block, 0);
    uint32_t flags = static_cast<uint32_t>(block[kXioFlagOffset]) |
                     static_cast<uint32_t>(block[kXioFlagOffset + 1]) << 8 |
                     static_cast<uint32_t>(block[kXioFlagOffset + 2]) << 16 |
                     static_cast<uint32_t>(block[kXioFlagOffset + 3]) << 24;
    for (uint32_t bit : kKindsByPriority)
        if (flags & bit) return bit;
    return 0;
}

}  // namespace

size_t FileGatherBytes() { return g_fileGatherBytes; }
void SetFileGatherBytes(size_t bytes) { g_fileGatherBytes = bytes; }

uint32_t NetworkConnectionKind(uint16_t port) {
    if (g_network.xio.getPrtInfo) return KindFromInfo(g_network.xio.getPrtInfo, port);
    // No network channel holds the module: load it for this call only.
    NetworkLibrary once;
    if (!once.LoadModule()) return 0;
    auto getPrtInfo = reinterpret_cast<XioGetPrtInfoFn>(once.module.Symbol("XioGetPrtInfo"));
    return getPrtInfo ? KindFromInfo(getPrtInfo, port) : 0;
}

RyResult Channel::Open(const char *destination) {
    Close();
    error = 0;
    const RyJobOptions &opts = *options;
    if (opts.port != 0) {
        if (!g_network.LoadModule()) return RY_E_SYSTEM;
        if (!g_network.LookUpAll()) {
            os::Diagnose("network port %u: the module lacks one of its six functions", opts.port);
            g_network.Release();
            return RY_E_SYSTEM;
        }
        if (const int32_t failed = g_network.xio.open(opts.adapter, opts.port, 0)) {
            os::Diagnose("network printer of adapter %u, port %u: XioOpen failed: %s", opts.adapter, opts.port,
                         XioFailure(failed));
            g_network.Release();
            return RY_E_SYSTEM;
        }
        if (const int32_t failed = g_network.xio.startDoc(opts.port, NetworkConnectionKind(opts.port), 0)) {
            os::Diagnose("network printer of adapter %u, port %u: XioStartDoc failed: %s", opts.adapter,
                         opts.port, XioFailure(failed));
            g_network.Release();
            return RY_E_SYSTEM;
        }
        os::Diagnose("destination: the network printer of adapter %u, port %u (the job options name a port)",
                     opts.adapter, opts.port);
        kind_ = Kind::Network;
        return RY_OK;
    }
    if (!destination) return RY_E_OPEN;
    printer_ = os::OpenPrinterQueue(destination);
    if (printer_) {
        // A queue of that name exists: the job goes there or nowhere.  A
        // queue that rejects jobs (or a server that refuses this one) must
        // not turn the job into a file named like the queue.
        if (printer_->StartDocument(opts.message ? opts.message : kDefaultDocumentName)) {
            os::Diagnose("destination: the CUPS queue '%s'", destination);
            kind_ = Kind::Spooler;
            return RY_OK;
        }
        os::Diagnose("destination: the CUPS queue '%s' exists but did not start the job; nothing written",
                     destination);
        printer_.reset();
        return RY_E_OPEN;
    }
    const bool opened = fileMode >= 0 && fileMode <= 12 && file_.Open(destination, kFileModes[fileMode]);
    if (os::DiagnosticsOn()) {
        const std::string file = os::ResolvePath(destination);
        const char *prefix = file.find('/') == std::string::npos ? "./" : "";
        if (opened)
            os::Diagnose("destination: no queue named '%s': written to the file %s%s", destination, prefix, file.c_str());
        else
            os::Diagnose("destination: no queue named '%s', and the file %s%s cannot be opened", destination, prefix,
                         file.c_str());
    }
    if (!opened) return RY_E_OPEN;
    // Nobody watches a regular file block by block: its blocks are gathered
    // (a device or a FIFO keeps seeing each one).
    if (g_fileGatherBytes > 0) file_.GatherWrites(g_fileGatherBytes);
    kind_ = Kind::File;
    return RY_OK;
}

void Channel::Bind(os::File &&stream) {
    Close();
    error = 0;
    file_ = std::move(stream);
    kind_ = Kind::File;
}

uint32_t Channel::Write(const char *text) { return Write(text, static_cast<uint32_t>(std::strlen(text))); }

uint32_t Channel::Write(const void *data, uint32_t length) {
    switch (kind_) {
    case Kind::Network: {
        uint32_t count = length;
        if (const int32_t failed = g_network.xio.write(options->adapter, options->port,
                                                       NetworkConnectionKind(options->port), data, &count, 1)) {
            if (error == 0) os::Diagnose("network printer, port %u: XioWrite failed: %s", options->port, XioFailure(failed));
            error = RY_E_PRINTER;
        }
        return count;
    }
    case Kind::Spooler: {
        if (!printer_) return 0;  // closed after an earlier failure
        uint32_t written = printer_->Write(data, length);
        if (written < length) {
            // The job data is not printed: it may hold the server password
            // and terminal control sequences.
            char line[160];
            std::snprintf(line, sizeof line, "\nWritePrinter FAILED! %lu %s %u %u \n",
                          static_cast<unsigned long>(printer_->Handle()), "", length, written);
            os::PrintToStdout(line);
            std::snprintf(line, sizeof line, "GetLastError: %u\n", os::LastError());
            os::PrintToStdout(line);
            printer_.reset();
            error = RY_E_PRINTER;
        }
        return written;
    }
    case Kind::File: {
        size_t written = file_.Write(data, length);
        // A buffered stream may only show the failure at the flush; a
        // gathering one at a later write, a later flush or the close.
        bool flushed = file_.Gathering() ? file_.FlushLater() : file_.Flush();
        if (written < length || !flushed) error = RY_E_WRITE;
        return static_cast<uint32_t>(written);
    }
    case Kind::Closed:
        break;
    }
    return 0;
}

RyResult Channel::Close() {
    RyResult result = RY_OK;
    switch (kind_) {
    case Kind::Network:
        if (const int32_t failed = g_network.xio.endDoc(options->port, NetworkConnectionKind(options->port))) {
            os::Diagnose("network printer, port %u: XioEndDoc failed: %s", options->port, XioFailure(failed));
            result = RY_E_PRINTER;
        }
        g_network.xio.close(options->adapter, options->port);
        g_network.Release();
        break;
    case Kind::Spooler:
        if (printer_ && !printer_->EndDocument()) result = RY_E_PRINTER;
        printer_.reset();
        break;
    case Kind::File:
        if (file_.Gathering()) {
            // The gathered bytes go out now: a failure to write them is a
            // failed write (7), not a failed close.
            bool written = file_.Flush();
            written = written && !file_.Error();
            const bool closed = file_.Close();
            if (!written) {
                error = RY_E_WRITE;
                result = RY_E_WRITE;
            } else if (!closed) {
                result = RY_E_CLOSE;
            }
        } else if (!file_.Close()) {
            result = RY_E_CLOSE;
        }
        break;
    case Kind::Closed:
        break;
    }
    kind_ = Kind::Closed;
    return result;
}

bool Channel::Check() {
    if (error == 0) return false;
    Close();
    return true;
}

os::StreamCopy Channel::CopyFrom(os::File &source) {
    if (kind_ != Kind::File || error != 0 || !file_.Gathering()) return os::StreamCopy::NotTaken;
    // The fault points and the end of the source come block by block, as
    // in SendFileBlocks.
    const os::StreamCopy copied = os::CopyStream(source, file_, kBlockSize);
    if (copied == os::StreamCopy::WriteFailed) error = RY_E_WRITE;
    return copied;
}

RyResult SendFileBlocks(os::File &stream, Channel &channel, int form) {
    if (form != 0 && form != 1) return RY_E_NOT_SUPPORTED;
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(kBlockSize);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    if (form == 0) {
        switch (channel.CopyFrom(stream)) {
        case os::StreamCopy::NotTaken: break;
        case os::StreamCopy::Done: return channel.error;
        case os::StreamCopy::ReadFailed: return RY_E_READ;
        case os::StreamCopy::WriteFailed: return channel.error;
        }
    }
    static const char kHex[] = "0123456789ABCDEF";
    const size_t readSize = form == 0 ? kBlockSize : kBlockSize / 2;
    for (;;) {
        size_t n = stream.Read(buffer.data(), readSize);
        if (n > 0) {
            uint32_t length = static_cast<uint32_t>(n);
            if (form == 1) {
                // Expand in place from the end so no byte is overwritten early.
                for (size_t i = n; i-- > 0;) {
                    unsigned char b = buffer[i];
                    buffer[2 * i] = static_cast<unsigned char>(kHex[b >> 4]);
                    buffer[2 * i + 1] = static_cast<unsigned char>(kHex[b & 15]);
                }
                length *= 2;
            }
            channel.Write(buffer.data(), length);
            if (channel.error) break;
        }
        if (n < readSize) {
            if (stream.Error()) return RY_E_READ;
            if (n == 0 || stream.Eof()) break;
        }
    }
    return channel.error;
}

}  // namespace ry
