// The network module's door to the operating system on POSIX hosts (Linux).
#include "xio_os.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xio::os {

// Implements the door on Linux over non-blocking sockets. Name resolution yields raw socket
// addresses, Connect turns one of them into a live descriptor, and after that each Send or Receive
// moves what it can at once and reports kWouldBlock otherwise. The waits take an absolute
// MonotonicMs() deadline, so a caller can retry in a loop without stretching its time limit. A
// Socket's whole state is fd_, where -1 means closed.
static_assert(sizeof(Address::bytes) >= sizeof(sockaddr_storage), "an address holds any socket address");

// The list is emptied first, so a failed lookup leaves no stale addresses behind.
ResolveStatus Resolve(const std::string &host, uint16_t port, size_t limit, std::vector<Address> *out) {
    out->clear();
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver would return the same address once for each type it
    // knows.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) return ResolveStatus::kFailed;
    for (addrinfo *a = list; a && out->size() < limit; a = a->ai_next) {
        // An oversized entry would overrun Address::bytes; skipping it does not use up the limit.
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(address.bytes, a->ai_addr, a->ai_addrlen);
        address.length = static_cast<uint32_t>(a->ai_addrlen);
        out->push_back(address);
    }
    ::freeaddrinfo(list);
    return ResolveStatus::kOk;
}

int64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying so the product is computed in 64 bits: 12 s and 345678901 ns give
    // 12345.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns. A
    // signal ends the pause early, as the remainder is not slept.
    timespec pause = {ms / 1000, static_cast<long>(ms % 1000) * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

namespace {

// Waits for `events` until `deadline` (monotonic ms), through EINTR.
WaitStatus WaitFor(int fd, short events, int64_t deadline) {
    for (;;) {
        // Recomputed on each turn, so repeated signals cannot push the deadline back.
        int64_t left = deadline - MonotonicMs();
        // A negative timeout would make poll wait forever; 0 still checks the socket once.
        if (left < 0) left = 0;
        pollfd p = {fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        // Errors and hang-ups also wake poll, so kReady promises only that the next call will not
        // block, not that it will succeed.
        if (r > 0) return WaitStatus::kReady;
        if (r == 0) return WaitStatus::kTimedOut;
        if (errno != EINTR) return WaitStatus::kFailed;
    }
}

}  // namespace

void Socket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Socket::Abort() {
    if (fd_ < 0) return;
    // Lingering switched on with a time of zero makes close drop unsent data and reset the
    // connection.
    linger l = {1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    fd_ = -1;
}

bool Socket::Connect(const Address &address, int timeoutMs) {
    Close();
    const auto *addr = reinterpret_cast<const sockaddr *>(address.bytes);
    const socklen_t length = static_cast<socklen_t>(address.length);
    int fd = ::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    fd_ = fd;
    int r = ::connect(fd, addr, length);
    // EINPROGRESS is the usual answer of a non-blocking connect; after EINTR the attempt also
    // carries on in the background.
    if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
        Close();
        return false;
    }
    if (r != 0) {
        if (WaitFor(fd, POLLOUT, MonotonicMs() + timeoutMs) != WaitStatus::kReady) {
            Close();
            return false;
        }
        // A refused connection becomes writable too, so only SO_ERROR tells success from failure.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            Close();
            return false;
        }
    }
    return true;
}

IoStatus Socket::Send(const Block *blocks, int count, size_t *sent) {
    *sent = 0;
    constexpr int kMaxBlocks = 8;
    // Blocks past the eighth stay unsent in this call; *sent tells the caller where to resume.
    if (count > kMaxBlocks) count = kMaxBlocks;
    iovec iov[kMaxBlocks];
    for (int i = 0; i < count; ++i) iov[i] = {const_cast<void *>(blocks[i].data), blocks[i].size};
    msghdr msg = {};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<size_t>(count);
    for (;;) {
        ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
        if (n >= 0) {
            *sent = static_cast<size_t>(n);
            return IoStatus::kOk;
        }
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? IoStatus::kWouldBlock : IoStatus::kFailed;
    }
}

IoStatus Socket::Receive(void *buffer, size_t size, size_t *received) {
    *received = 0;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) {
            *received = static_cast<size_t>(n);
            return IoStatus::kOk;
        }
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? IoStatus::kWouldBlock : IoStatus::kFailed;
    }
}

WaitStatus Socket::WaitWritable(int64_t deadlineMs) { return WaitFor(fd_, POLLOUT, deadlineMs); }

WaitStatus Socket::WaitReadable(int64_t deadlineMs) { return WaitFor(fd_, POLLIN, deadlineMs); }

bool Socket::ShutdownSend() { return ::shutdown(fd_, SHUT_WR) == 0; }

int64_t Socket::Unacknowledged() {
    int unsent = 0;
    // The send queue keeps bytes until the peer acknowledges them, so its size is the answer.
    if (::ioctl(fd_, SIOCOUTQ, &unsent) != 0) return -1;
    return unsent;
}

bool Socket::HasError() {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so a second call may no longer see the same error.
    return ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0;
}

const char *Environment(const char *name) { return std::getenv(name); }

ReadStatus ReadSmallFile(const char *path, size_t limit, std::string *text) {
    text->clear();
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; it changes
    // nothing for a regular file.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ReadStatus::kMissing;
    struct stat st;
    // Checks the opened descriptor, not the path, so the file tested is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadStatus::kMissing;
    }
    // From here the stream owns the descriptor and fclose closes both.
    FILE *f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return ReadStatus::kMissing;
    }
    char buffer[4096];
    bool tooLarge = false, failed = false;
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text->append(buffer, n);
        // Tested after appending, so the text can pass the limit by up to one buffer: with a limit
        // of 5000 the second full read brings it to 8192 and stops.
        if (text->size() > limit) {
            tooLarge = true;
            break;
        }
        // fread comes up short only at the end of the file or on an error, and ferror tells which.
        if (n < sizeof buffer) {
            failed = std::ferror(f) != 0;
            break;
        }
    }
    std::fclose(f);
    if (failed) return ReadStatus::kMissing;
    return tooLarge ? ReadStatus::kTooLarge : ReadStatus::kOk;
}

}  // namespace xio::os
