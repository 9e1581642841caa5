// The network module's one door to the operating system: TCP sockets, the
// clock, reading the configuration file and the environment.  The protocol
// (xio_module.cpp) and the configuration parser (xio_config.cpp) call only
// this; xio_os_posix.cpp implements it on Linux, and a port to another host
// replaces that one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xio::os {

// One resolved address of a host (an IPv4 or IPv6 socket address).
struct Address {
    unsigned char bytes[128] = {};
    uint32_t length = 0;
};

enum class ResolveStatus { kOk, kFailed };

// The addresses of `host` for TCP `port`, every address family, in the
// resolver's order, at most `limit` of them.  kFailed when the name does
// not resolve (or resolves to nothing).
ResolveStatus Resolve(const std::string &host, uint16_t port, size_t limit, std::vector<Address> *out);

// What became of waiting on a socket.
enum class WaitStatus { kReady, kTimedOut, kFailed };

// What became of one send or receive.
enum class IoStatus {
    kOk,          // bytes moved (a receive of 0 bytes: the peer closed)
    kWouldBlock,  // nothing could move now
    kFailed,      // refused, reset, or any other error
};

// One non-blocking, close-on-exec TCP socket, closed by the destructor.
// Sends never raise SIGPIPE.
class Socket {
public:
    Socket() = default;
    ~Socket() { Close(); }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    Socket(Socket &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket &operator=(Socket &&other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }

    // Connects to `address`, waiting at most `timeoutMs`; false when the
    // address did not accept in time (the socket is then closed).
    bool Connect(const Address &address, int timeoutMs);
    bool IsOpen() const { return fd_ >= 0; }

    // Sends from the blocks in order; *sent is the number of bytes that
    // went out (kOk), 0 otherwise.
    struct Block {
        const void *data;
        size_t size;
    };
    IoStatus Send(const Block *blocks, int count, size_t *sent);
    // Receives up to `size` bytes; *received is 0 when the peer closed.
    IoStatus Receive(void *buffer, size_t size, size_t *received);
    // Waits until the socket can take more data (writable) or has data
    // (readable), at most until `deadlineMs` of MonotonicMs().
    WaitStatus WaitWritable(int64_t deadlineMs);
    WaitStatus WaitReadable(int64_t deadlineMs);
    // Closes the sending side (the peer reads the end of the stream).
    bool ShutdownSend();
    // Bytes sent but not yet acknowledged by the peer; -1 when unknown.
    int64_t Unacknowledged();
    // The connection carries an error (a reset, for one).
    bool HasError();

    // Closes normally.
    void Close();
    // Closes with a reset: nothing more is sent and the close never lingers.
    void Abort();

private:
    int fd_ = -1;
};

// The monotonic clock in milliseconds.
int64_t MonotonicMs();
// Sleeps for about `ms` milliseconds.
void SleepMs(int ms);

// A value of the environment, or null when it is not set.
const char *Environment(const char *name);

enum class ReadStatus { kOk, kMissing, kTooLarge };

// The bytes of a regular file of at most `limit` bytes.  kMissing when the
// file cannot be opened or read or is not a regular file (a FIFO would block,
// a device never ends; opening never waits); kTooLarge past `limit`.
ReadStatus ReadSmallFile(const char *path, size_t limit, std::string *text);

}  // namespace xio::os
