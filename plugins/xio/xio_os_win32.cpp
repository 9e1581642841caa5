// The network module's door to the operating system on Windows: Winsock 2.
#include "xio_os.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xio::os {

namespace {

// Winsock is started once for the module's lifetime (WSAStartup counts its
// callers; the process end releases it).
bool Started() {
    // The static is initialised once even when threads race here, and a failed start is
    // remembered, not retried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Socket handles are kernel handles, whose values fit in 32 bits on every
// Windows (they are shared with 32-bit processes), so the door's int holds one.
SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned int>(fd)); }

// Waits with a single WSAPoll call, since there is no EINTR to loop over. The deadline is absolute
// monotonic time; one already past becomes a timeout of 0, which checks once, where a negative
// value would wait without end.
WaitStatus WaitFor(int fd, short events, int64_t deadline) {
    int64_t left = deadline - MonotonicMs();
    if (left < 0) left = 0;
    WSAPOLLFD p = {};
    p.fd = AsSocket(fd);
    p.events = events;
    int r = WSAPoll(&p, 1, static_cast<INT>(left));
    // An error flag counts as failure only when the requested event is absent, so data that
    // arrived before an error can still be read. A plain hang-up is reported as ready, and the
    // next Receive then finds out what happened.
    if (r > 0) return (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events) ? WaitStatus::kFailed
                                                                                 : WaitStatus::kReady;
    if (r == 0) return WaitStatus::kTimedOut;
    return WaitStatus::kFailed;
}

}  // namespace

static_assert(sizeof(Address::bytes) >= sizeof(sockaddr_storage), "an address holds any socket address");

ResolveStatus Resolve(const std::string &host, uint16_t port, size_t limit, std::vector<Address> *out) {
    out->clear();
    // Winsock's getaddrinfo fails until WSAStartup has run, so the start comes before the lookup.
    if (!Started()) return ResolveStatus::kFailed;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) return ResolveStatus::kFailed;
    for (addrinfo *a = list; a && out->size() < limit; a = a->ai_next) {
        // Skipped because the copy below must fit Address::bytes; a skipped entry does not count
        // towards the limit.
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(address.bytes, a->ai_addr, a->ai_addrlen);
        address.length = static_cast<uint32_t>(a->ai_addrlen);
        out->push_back(address);
    }
    ::freeaddrinfo(list);
    return ResolveStatus::kOk;
}

// The 64-bit tick count does not wrap after some 49 days as the 32-bit one does, so deadlines can
// be compared by plain subtraction. It advances in steps of several milliseconds.
int64_t MonotonicMs() { return static_cast<int64_t>(GetTickCount64()); }

// A negative value must not reach the cast: -1 would become INFINITE and the thread would never
// wake.
void SleepMs(int ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

// Socket handles need closesocket. Resetting fd_ makes a repeated call harmless, which the
// destructor relies on after an explicit Close or Abort.
void Socket::Close() {
    if (fd_ >= 0) ::closesocket(AsSocket(fd_));
    fd_ = -1;
}

void Socket::Abort() {
    if (fd_ < 0) return;
    // A zero linger time turns the close into a reset that discards whatever is still queued.
    linger l = {1, 0};
    ::setsockopt(AsSocket(fd_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    ::closesocket(AsSocket(fd_));
    fd_ = -1;
}

bool Socket::Connect(const Address &address, int timeoutMs) {
    Close();
    if (!Started()) return false;
    const auto *addr = reinterpret_cast<const sockaddr *>(address.bytes);
    // Not inherited by child processes, non-blocking.
    SOCKET s = WSASocketW(addr->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // Older Windows releases reject the no-inherit flag, so the socket is created again without
    // it.
    if (s == INVALID_SOCKET) s = WSASocketW(addr->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET) return false;
    // Covers the fallback above, whose handle starts out inheritable.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // Stored before the remaining steps, so that Close releases the handle on each later failure.
    fd_ = static_cast<int>(s);
    u_long nonBlocking = 1;
    // Socket creation has no non-blocking flag here, so the mode is set before connect; otherwise
    // connect would block and timeoutMs would have no effect.
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        Close();
        return false;
    }
    int r = ::connect(s, addr, static_cast<int>(address.length));
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect: the attempt is under way and
    // the wait below follows it.
    if (r != 0 && WSAGetLastError() != WSAEWOULDBLOCK && WSAGetLastError() != WSAEINPROGRESS) {
        Close();
        return false;
    }
    if (r != 0) {
        if (WaitFor(fd_, POLLOUT, MonotonicMs() + timeoutMs) != WaitStatus::kReady) {
            Close();
            return false;
        }
        // Being writable does not prove the connection was accepted; the pending socket error
        // decides.
        int error = 0;
        int size = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0 || error != 0) {
            Close();
            return false;
        }
    }
    return true;
}

IoStatus Socket::Send(const Block *blocks, int count, size_t *sent) {
    *sent = 0;
    constexpr int kMaxBlocks = 8;
    // The array holds eight entries; further blocks are left for the caller's next call, guided by
    // *sent.
    if (count > kMaxBlocks) count = kMaxBlocks;
    WSABUF buffers[kMaxBlocks];
    for (int i = 0; i < count; ++i) {
        // WSABUF carries a 32-bit length, so one block is cut at 1 GiB per call.
        const size_t size = blocks[i].size < (1u << 30) ? blocks[i].size : (1u << 30);
        buffers[i].buf = static_cast<CHAR *>(const_cast<void *>(blocks[i].data));
        buffers[i].len = static_cast<ULONG>(size);
        // A cut block has to be the last one sent, or the following block would land in the stream
        // ahead of the missing rest. With blocks of 100 bytes, 3 GiB and 50 bytes, count becomes 2
        // and the call offers 100 bytes plus 1 GiB.
        if (size < blocks[i].size) {
            count = i + 1;
            break;
        }
    }
    DWORD n = 0;
    if (::WSASend(AsSocket(fd_), buffers, static_cast<DWORD>(count), &n, 0, nullptr, nullptr) == 0) {
        *sent = n;
        return IoStatus::kOk;
    }
    return WSAGetLastError() == WSAEWOULDBLOCK ? IoStatus::kWouldBlock : IoStatus::kFailed;
}

IoStatus Socket::Receive(void *buffer, size_t size, size_t *received) {
    *received = 0;
    // recv takes an int length, so larger requests are capped at 1 GiB; the caller sees the real
    // amount in *received.
    const int want = size < (1u << 30) ? static_cast<int>(size) : (1 << 30);
    int n = ::recv(AsSocket(fd_), static_cast<char *>(buffer), want, 0);
    if (n >= 0) {
        *received = static_cast<size_t>(n);
        return IoStatus::kOk;
    }
    return WSAGetLastError() == WSAEWOULDBLOCK ? IoStatus::kWouldBlock : IoStatus::kFailed;
}

WaitStatus Socket::WaitWritable(int64_t deadlineMs) { return WaitFor(fd_, POLLOUT, deadlineMs); }

WaitStatus Socket::WaitReadable(int64_t deadlineMs) { return WaitFor(fd_, POLLIN, deadlineMs); }

bool Socket::ShutdownSend() { return ::shutdown(AsSocket(fd_), SD_SEND) == 0; }

// Winsock keeps no count of the bytes the peer has yet to acknowledge that
// every Windows (and Wine) gives.  The module asks only once the printer has
// closed its side or stopped talking after the whole document went out: a
// connection without an error (no reset) then counts as acknowledged, a
// weaker proof than the POSIX host's send-queue count.
int64_t Socket::Unacknowledged() { return HasError() ? -1 : 0; }

// Reading SO_ERROR also resets it, so an error is reported once. Unacknowledged goes through here
// and uses it up as well. A failing query counts as an error.
bool Socket::HasError() {
    int error = 0;
    int size = sizeof error;
    return ::getsockopt(AsSocket(fd_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0 ||
           error != 0;
}

const char *Environment(const char *name) { return std::getenv(name); }

ReadStatus ReadSmallFile(const char *path, size_t limit, std::string *text) {
    text->clear();
    // Full sharing lets the open succeed while another process has the file open for writing, or
    // is about to rename or delete it.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ReadStatus::kMissing;
    BY_HANDLE_FILE_INFORMATION info;
    // Pipes and consoles are turned away by the handle type, directories by their attribute.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return ReadStatus::kMissing;
    }
    char buffer[4096];
    bool tooLarge = false, failed = false;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            failed = true;
            break;
        }
        text->append(buffer, n);
        // Checked after appending, so an oversized file is abandoned at most one buffer past the
        // limit, and the text keeps what was read so far.
        if (text->size() > limit) {
            tooLarge = true;
            break;
        }
        // ReadFile signals the end of the file by succeeding with zero bytes; a short read alone
        // does not end the loop.
        if (n == 0) break;
    }
    CloseHandle(h);
    if (failed) return ReadStatus::kMissing;
    return tooLarge ? ReadStatus::kTooLarge : ReadStatus::kOk;
}

}  // namespace xio::os
