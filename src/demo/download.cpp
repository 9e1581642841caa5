// RyDemDownload: a demonstration file stored in a printer storage device.
//
// The frame: check the arguments and the stored name, open the file, open
// the channel (a file destination is emptied first), set the printer
// language of the form, write the job framing, the form, the closing
// framing.  The name reaches PostScript strings and quoted PJL values in
// forms 1, 2 and 4, so there it must pass the printer name check.
#include "demo/download.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "files/paths.h"
#include "output/channel.h"
#include "output/framing.h"
#include "output/printer_name.h"
#include "platform/platform.h"

namespace ry {

namespace {

constexpr uint32_t kUelLength = 9;
constexpr size_t kBlockSize = 2048;
constexpr size_t kHeaderNameBytes = 12;
constexpr uint32_t kHeaderFlagBit = 0x01;

size_t BoundedLength(const char *text) {
    size_t n = 0;
    while (n <= kMaxPath && text[n] != '\0') ++n;
    return n;
}

bool NameReachesCommands(int32_t kind) {
    return kind == RY_DEMO_POSTSCRIPT || kind == RY_DEMO_PJL_FILE || kind == RY_DEMO_PJL_DEMO;
}

// Sends exactly `size` bytes of the file unchanged, in 2048-byte blocks.
// 6 when the file ends before or cannot be read; 11 no buffer; else the
// channel's latched error.
RyResult SendExactly(os::File &file, Channel &channel, uint64_t size) {
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kBlockSize);
    } catch (const std::bad_alloc &) {
        return RY_E_MEMORY;
    }
    while (size > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, kBlockSize));
        if (file.Read(buffer.data(), n) != n) return RY_E_READ;
        size -= n;
        channel.Write(buffer.data(), static_cast<uint32_t>(n));
        if (channel.error) return channel.error;
    }
    return channel.error;
}

// Form 1: a PostScript program that copies the hexadecimal text following
// it into the file "%<device>%<name>.demo".
RyResult SendPostScriptForm(os::File &file, Channel &channel, const char *device, const std::string &name) {
    const std::string head = std::string("statusdict begin currentfilenameextend false setfilenameextend end\n") +
                             "/wf (%" + device + "%" + name + ".demo) (w) file def\n" +
                             "/rf currentfile (ASCIIHexDecode) filter def\n" + "{ rf read\nnot { exit } if\n" +
                             "wf exch write } loop\n";
    channel.Write(head.c_str());
    const RyResult blocks = SendFileBlocks(file, channel, 1);
    channel.Write(">\nstatusdict begin setfilenameextend end\n");
    return blocks;
}

// Form 2: the file written through the PJL file-system commands.
RyResult SendPjlFileForm(os::File &file, Channel &channel, const char *device, const std::string &name) {
    const std::string fileName = name + ".demo";
    SendStorageCommand(kStorageSelect, channel);
    channel.Write(kUel, kUelLength);
    const std::string open = std::string("@PJL QOPENFILE DEVICE=") + device + " FILENAME=\"" + fileName +
                             "\" ACCESS=WO\n" + "@PJL QWRITEFILE DEVICE=" + device + " FILENAME=\"" + fileName +
                             "\" START=0 \n";
    channel.Write(open.c_str());
    const RyResult blocks = SendFileBlocks(file, channel, 0);
    const std::string close = std::string("@PJL END DATA\n") + "@PJL QCLOSEFILE DEVICE=" + device + " FILENAME=\"" +
                              fileName + "\"\n";
    channel.Write(close.c_str());
    SendStorageCommand(kStorageToRam, channel);
    return blocks;
}

// Form 3: the 23-byte escape-bracket-D header, then exactly the number of
// bytes it announces.
RyResult SendHeaderForm(os::File &file, Channel &channel, const RyDemoInfo &demo, const std::string &name,
                        uint32_t size) {
    uint8_t header[23] = {0x1b, '[', 'D', 0};
    header[4] = static_cast<uint8_t>(channel.options->resourceId & 0xff);
    header[5] = static_cast<uint8_t>(demo.flags & kHeaderFlagBit);
    header[6] = demo.headerByte;
    std::memcpy(header + 7, name.data(), std::min(name.size(), kHeaderNameBytes));
    header[19] = static_cast<uint8_t>(size >> 24);
    header[20] = static_cast<uint8_t>(size >> 16);
    header[21] = static_cast<uint8_t>(size >> 8);
    header[22] = static_cast<uint8_t>(size);
    channel.Write(header, sizeof header);
    return SendExactly(file, channel, size);
}

// Form 4: the PJL demonstration-file commands around the file.
RyResult SendPjlDemoForm(os::File &file, Channel &channel, const std::string &name) {
    SendStorageCommand(kStorageSelect, channel);
    channel.Write(kUel, kUelLength);
    channel.Write(("@PJL QOPENDEMOFILE NAME=\"" + name + "\"\n").c_str());
    const RyResult blocks = SendFileBlocks(file, channel, 0);
    channel.Write("\x1bM@PJL QCLOSEDEMOFILE\n");
    SendStorageCommand(kStorageToRam, channel);
    return blocks;
}

}  // namespace

std::string StoredDemoName(const RyDemoInfo &demo, const char *path) {
    std::string name;
    if (demo.name[0] != '\0') {
        size_t n = 0;
        while (n < sizeof demo.name && demo.name[n] != '\0') ++n;
        name.assign(demo.name, n);
    } else if (path) {
        const std::string text = path;
        name = text.substr(FileNamePart(text));
    }
    if (name.size() > kMaxDemoName) name.resize(kMaxDemoName);
    return name;
}

RyResult DownloadDemo(const char *path, const char *destination, RyJobOptions *options, const RyDemoInfo *demo) {
    if (!path || !destination || !options || !demo) return RY_E_ARGUMENT;
    if (BoundedLength(path) > kMaxPath || BoundedLength(destination) > kMaxPath) return RY_E_ARGUMENT;
    if (demo->device < RY_DEVICE_FLASH1 || demo->device > RY_DEVICE_DISK2) return RY_E_ARGUMENT;
    if (demo->kind < RY_DEMO_POSTSCRIPT || demo->kind > RY_DEMO_FRAMING) return RY_E_ARGUMENT;
    // The demonstration file as the destination would be emptied by the
    // channel's open (compared as files: any spelling, link or alias).
    if (options->port == 0 && os::SameFile(path, destination)) return RY_E_ARGUMENT;
    const std::string name = StoredDemoName(*demo, path);
    if (NameReachesCommands(demo->kind) && !IsSafePrinterName(name.c_str(), name.size())) return RY_E_ARGUMENT;

    if (!FileExists(path)) return RY_E_NOT_FOUND;
    if (IsExcludedExtension(path)) return RY_E_UNSUPPORTED_FILE;
    // Only a regular file has an end to send up to: a FIFO would block the
    // open, a device could be read without end.
    os::FileStatus status;
    if (!os::Stat(path, &status) || !status.isRegular) return RY_E_OPEN;
    os::File file;
    if (!file.Open(path, "rb")) return RY_E_OPEN;
    const int64_t size = file.Size();
    if (size < 0) return RY_E_READ;
    if (demo->kind == RY_DEMO_HEADER && static_cast<uint64_t>(size) > 0xffffffffu) return RY_E_LIMIT;

    Channel channel(options, kModeWrite, demo->device);
    if (RyResult r = channel.Open(destination)) return r;
    if (demo->kind == RY_DEMO_POSTSCRIPT) options->language = RY_LANG_POSTSCRIPT;
    else if (demo->kind != RY_DEMO_FRAMING) options->language = RY_LANG_PCL;

    if (RyResult r = SendDownloadLead(channel, /*selectStorage=*/false)) return r;

    const char *device = StorageDeviceName(demo->device);
    RyResult blocks = RY_OK;
    switch (demo->kind) {
    case RY_DEMO_POSTSCRIPT:
        blocks = SendPostScriptForm(file, channel, device, name);
        break;
    case RY_DEMO_PJL_FILE:
        blocks = SendPjlFileForm(file, channel, device, name);
        if (channel.Check()) return channel.error;
        break;
    case RY_DEMO_HEADER:
        blocks = SendHeaderForm(file, channel, *demo, name, static_cast<uint32_t>(size));
        break;
    case RY_DEMO_PJL_DEMO:
        blocks = SendPjlDemoForm(file, channel, name);
        if (channel.Check()) return channel.error;
        break;
    default:
        break;
    }

    if (options->flags & RY_JOB_PJL) {
        SendPjlEpilogue(channel, false);
        if (channel.Check()) return channel.error;
    }
    file.Close();
    const RyResult closed = channel.Close();
    if (blocks != RY_OK) return blocks;
    if (channel.error != RY_OK) return channel.error;
    return closed;
}

}  // namespace ry
