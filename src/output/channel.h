// The output channel: every byte the library sends towards a printer goes
// through one.  A channel reaches a network printer (through the network
// module), a spooler queue, or a file.  Writes latch their error (RY_E_WRITE
// for a file, RY_E_PRINTER for a queue or the network) instead of returning
// it; senders test the latch with Check() after each step.
#pragma once

#include <cstdint>
#include <memory>

#include "RyApi.h"
#include "platform/filecopy.h"
#include "platform/platform.h"

namespace ry {

// C stream open modes, indexed 0 to 12.
extern const char *const kFileModes[13];
constexpr int kModeWrite = 5;   // "wb"
constexpr int kModeAppend = 6;  // "ab"

class Channel {
public:
    enum class Kind { Closed, Network, Spooler, File };

    Channel() = default;
    Channel(RyJobOptions *opts, int mode, int32_t storageTarget = 0)
        : options(opts), fileMode(mode), target(storageTarget) {}
    ~Channel() { Close(); }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    // OpenChannel: RY_OK; RY_E_SYSTEM when the network module cannot be
    // loaded or opens nothing; RY_E_OPEN when the destination names a queue
    // that cannot start the document, or names no queue and cannot be
    // opened as a file.
    RyResult Open(const char *destination);
    // Binds the channel to a stream the sender opened itself.
    void Bind(os::File &&stream);
    // WriteChannel: bytes written; a failure latches `error`.
    uint32_t Write(const void *data, uint32_t length);
    uint32_t Write(const char *text);
    // CloseChannel: RY_OK, RY_E_CLOSE (file close failed), RY_E_WRITE (the
    // gathered bytes of a file could not be written) or RY_E_PRINTER (the
    // document did not get through).  Closing a closed channel does nothing and gives 0.
    RyResult Close();
    // CheckChannel: false when no error is latched; true when one is, after
    // closing the channel (once).
    bool Check();
    // The rest of a file sent unchanged, copied inside the host, where this
    // is a channel to a regular file that gathers its blocks and nothing is
    // latched yet (os::CopyStream; a failed write latches RY_E_WRITE).
    // NotTaken everywhere else: devices, FIFOs, sockets, queues and the
    // network see each block.
    os::StreamCopy CopyFrom(os::File &source);

    Kind kind() const { return kind_; }
    bool IsOpen() const { return kind_ != Kind::Closed; }

    RyJobOptions *options = nullptr;
    int fileMode = kModeWrite;
    int32_t target = 0;
    RyResult error = 0;

private:
    Kind kind_ = Kind::Closed;
    os::File file_;
    std::unique_ptr<os::PrinterQueue> printer_;
};

// Bytes a channel to a regular file gathers before the host sees a write
// (0: every block is written and flushed as it comes).  Devices, FIFOs,
// sockets, queues and the network always see each block.
size_t FileGatherBytes();
void SetFileGatherBytes(size_t bytes);

// SendFileBlocks: copies the stream to the channel in 2048-byte blocks, form 0
// unchanged, form 1 as capital hexadecimal text (1024 input bytes a block).
// Form 0 to a gathered regular file is copied inside the host instead
// (Channel::CopyFrom), with the same bytes and results.
// RY_E_READ read error, RY_E_MEMORY no buffer, RY_E_NOT_SUPPORTED unknown
// form, else the channel's error.
RyResult SendFileBlocks(os::File &stream, Channel &channel, int form);

// RyNetGetType without the export: the connection kind (an RY_NET_KIND_*
// bit, or 0) the network module reports for the port.
uint32_t NetworkConnectionKind(uint16_t port);

}  // namespace ry
