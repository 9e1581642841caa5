// libORVXIO.so: the network printer module of RyApi.
//
// It reaches printers with the raw socket protocol that network printers
// accept on TCP port 9100: one TCP connection per document, the document's
// bytes written unchanged, then the sending side closed; the printer reads
// to the end, prints, and closes its side.
//
//   XioOpen(adapter, port)        looks up the adapter's host in the
//                                 configuration (xio_config.h), resolves it
//                                 for every address family and connects to
//                                 the TCP port, bounded by the connect
//                                 timeout for each address tried.  There is
//                                 one connection per port: opening an open
//                                 port again starts over.
//   XioStartDoc(port)             starts the document (after an ended one,
//                                 it connects again to the same address).
//   XioWrite(..., data, &count)   gathers the bytes into a 1 MiB buffer and
//                                 sends it whenever it fills, in order.
//   XioEndDoc(port)               sends what is gathered, closes the sending
//                                 side and waits, bounded by the drain
//                                 timeout, for the printer to close.
//   XioClose(adapter, port)       releases the connection (an unfinished
//                                 document is aborted with a reset).
//   XioGetPrtInfo(port, block)    the 412-byte information block; its flag
//                                 word at byte 92 is kXioKindTcp (RY_NET_KIND_20) for a
//                                 port from 1 to 65535 while the
//                                 configuration names at least one adapter.
//
// Timeouts, in seconds (decimal fractions allowed), from the environment
// when set to a number from 0.001 to 3600, else the default:
//   RYAPI_XIO_CONNECT_TIMEOUT  10   each address's connection attempt
//   RYAPI_XIO_SEND_TIMEOUT     30   a send that makes no progress this long
//                                   fails (the printer stopped reading)
//   RYAPI_XIO_DRAIN_TIMEOUT    10   waiting for the printer to close after
//                                   the document; whether it closed or not,
//                                   the document counts as delivered only
//                                   once the printer acknowledged every byte
// Name resolution is the system resolver's and has its own timeouts.
//
// Every function returns 0 on success and one of the XioError numbers
// otherwise.  A failed send or drain aborts the connection at once, so that
// later calls on it fail without waiting again.  SIGPIPE is never raised
// (MSG_NOSIGNAL), sockets are close-on-exec, and every socket is closed on
// every path.  Every call to the host goes through xio_os.h.  The state is module-wide and has no locks: one caller thread
// at a time, as the library that loads the module expects.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RyApi.h"
#include "output/xio.h"
#include "xio_config.h"
#include "xio_os.h"

#define XIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace xio {
namespace {

// The connection kind this module reports: a TCP connection.
constexpr uint32_t kXioKindTcp = RY_NET_KIND_20;

enum XioError : int32_t {
    kOk = 0,
    kErrArgument = 1,         // a null pointer, port 0
    kErrConfigMissing = 2,    // the configuration file cannot be read
    kErrConfigMalformed = 3,  // the configuration file is malformed
    kErrUnknownAdapter = 4,   // the configuration does not name the adapter
    kErrResolve = 5,          // the host does not resolve
    kErrConnect = 6,          // no address of the host accepted in time
    kErrNotOpen = 7,          // no open connection for that port
    kErrState = 8,            // no document started, or one already is
    kErrSend = 9,             // the printer refused data or closed the connection
    kErrTimeout = 10,         // the printer took no data for the send timeout
    kErrDrain = 11,           // the printer did not take the whole document
    kErrNoMemory = 12,
    kErrTooMany = 13,         // too many connections open at once
};

constexpr size_t kGatherSize = 1024 * 1024;
constexpr int kMaxConnections = 8;
constexpr int kMaxAddresses = 16;

struct Timeouts {
    int connectMs = 10000;
    int sendMs = 30000;
    int drainMs = 10000;
};

int SettingMs(const char *name, int fallback) {
    const char *text = os::Environment(name);
    if (!text || !*text) return fallback;
    char *end = nullptr;
    errno = 0;
    double seconds = std::strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(seconds) || seconds < 0.001 || seconds > 3600)
        return fallback;
    return static_cast<int>(std::lround(seconds * 1000));
}

Timeouts ReadTimeouts() {
    Timeouts t;
    t.connectMs = SettingMs("RYAPI_XIO_CONNECT_TIMEOUT", t.connectMs);
    t.sendMs = SettingMs("RYAPI_XIO_SEND_TIMEOUT", t.sendMs);
    t.drainMs = SettingMs("RYAPI_XIO_DRAIN_TIMEOUT", t.drainMs);
    return t;
}

// Sends every byte of the blocks in order.  A send that makes no progress
// for `timeoutMs` fails with kErrTimeout; a refused send with kErrSend.
// `*sent` is the number of bytes that went out.
int32_t SendAll(os::Socket &socket, os::Socket::Block *blocks, int count, int timeoutMs, size_t *sent) {
    *sent = 0;
    int64_t deadline = os::MonotonicMs() + timeoutMs;
    while (count > 0) {
        if (blocks->size == 0) {
            ++blocks;
            --count;
            continue;
        }
        size_t n = 0;
        const os::IoStatus status = socket.Send(blocks, count, &n);
        if (status == os::IoStatus::kFailed) return kErrSend;
        if (status == os::IoStatus::kWouldBlock) {
            const os::WaitStatus w = socket.WaitWritable(deadline);
            if (w == os::WaitStatus::kTimedOut) return kErrTimeout;
            if (w == os::WaitStatus::kFailed) return kErrSend;
            continue;  // an error or hang-up shows up as the next send's error
        }
        *sent += n;
        deadline = os::MonotonicMs() + timeoutMs;
        size_t left = n;
        while (count > 0 && left >= blocks->size) {
            left -= blocks->size;
            ++blocks;
            --count;
        }
        if (count > 0) {
            blocks->data = static_cast<const char *>(blocks->data) + left;
            blocks->size -= left;
        }
    }
    return kOk;
}

struct Connection {
    enum class State { Free, Open, InDocument, Ended, Failed };
    State state = State::Free;
    uint16_t adapter = 0;
    uint16_t port = 0;
    os::Socket socket;
    os::Address address;
    Timeouts timeouts;
    struct FreeBlock {
        void operator()(unsigned char *block) const { std::free(block); }
    };
    std::unique_ptr<unsigned char, FreeBlock> buffer;
    size_t gathered = 0;

    Connection() = default;
    Connection(Connection &&) = default;
    Connection &operator=(Connection &&) = default;
    // An unfinished document is aborted, never completed by the close.
    ~Connection() {
        if (state == State::InDocument) socket.Abort();
    }

    void Fail() {
        socket.Abort();
        gathered = 0;
        state = State::Failed;
    }
    void Release() {
        if (state == State::InDocument) socket.Abort();
        else socket.Close();
        *this = Connection();
    }
};

// A caller that unloads the module with a connection still open leaks no
// socket: the connections' destructors release them.
Connection g_connections[kMaxConnections];

// One connection per port: the port names it for the functions that are
// given no adapter.
Connection *FindByPort(uint16_t port) {
    for (Connection &c : g_connections)
        if (c.state != Connection::State::Free && c.port == port) return &c;
    return nullptr;
}

Connection *Find(uint16_t adapter, uint16_t port) {
    Connection *c = FindByPort(port);
    return c && c->adapter == adapter ? c : nullptr;
}

bool AnyOpen() {
    for (const Connection &c : g_connections)
        if (c.state != Connection::State::Free) return true;
    return false;
}

// Connects to the first address of `host` that accepts within the timeout.
int32_t ConnectHost(const std::string &host, uint16_t port, int timeoutMs, os::Socket *socket,
                    os::Address *address) {
    std::vector<os::Address> addresses;
    if (os::Resolve(host, port, kMaxAddresses, &addresses) != os::ResolveStatus::kOk) return kErrResolve;
    for (const os::Address &candidate : addresses) {
        if (!socket->Connect(candidate, timeoutMs)) continue;
        *address = candidate;
        return kOk;
    }
    return kErrConnect;
}

// Sends the gathered bytes and then `data`; the count of `data` that went out.
int32_t Flush(Connection &c, const void *data, size_t length, size_t *dataSent) {
    os::Socket::Block blocks[2] = {{c.buffer.get(), c.gathered}, {data, length}};
    size_t sent = 0;
    int32_t r = SendAll(c.socket, blocks, 2, c.timeouts.sendMs, &sent);
    *dataSent = sent > c.gathered ? sent - c.gathered : 0;
    if (r != kOk) {
        c.Fail();
        return r;
    }
    c.gathered = 0;
    return kOk;
}

// The printer has acknowledged every byte of the document and the end of
// the stream.  Its own end of the stream is no proof of that (it may close
// its side early, or close while the last bytes are still on their way), so
// after it the acknowledgement is awaited until `deadline`; a reset fails.
bool Acknowledged(os::Socket &socket, int64_t deadline) {
    for (;;) {
        const int64_t unsent = socket.Unacknowledged();
        if (unsent < 0) return false;
        if (unsent == 0) return true;
        if (socket.HasError()) return false;
        if (os::MonotonicMs() >= deadline) return false;
        os::SleepMs(2);
    }
}

// After the last byte: close the sending side and wait for the printer to
// read everything and close.
int32_t Drain(Connection &c) {
    if (!c.socket.ShutdownSend()) return kErrDrain;
    const int64_t deadline = os::MonotonicMs() + c.timeouts.drainMs;
    char sink[4096];
    for (;;) {
        size_t n = 0;
        const os::IoStatus status = c.socket.Receive(sink, sizeof sink, &n);
        if (status == os::IoStatus::kOk && n == 0)
            return Acknowledged(c.socket, deadline) ? kOk : kErrDrain;  // the printer closed
        os::WaitStatus w;
        if (status == os::IoStatus::kOk) {
            // Status bytes the printer sent back: read on, until the deadline.
            w = os::MonotonicMs() < deadline ? os::WaitStatus::kReady : os::WaitStatus::kTimedOut;
        } else if (status == os::IoStatus::kFailed) {
            return kErrDrain;  // reset: the printer did not read everything
        } else {
            w = c.socket.WaitReadable(deadline);
        }
        if (w == os::WaitStatus::kFailed) return kErrDrain;
        if (w == os::WaitStatus::kTimedOut) {
            // Still open: the document got through if every byte was
            // acknowledged.
            return Acknowledged(c.socket, deadline) ? kOk : kErrDrain;
        }
    }
}

}  // namespace
}  // namespace xio

using namespace xio;

XIO_EXPORT int32_t XioOpen(uint16_t adapter, uint16_t port, int32_t /*reserved*/) {
    if (port == 0) return kErrArgument;
    Config config = LoadConfig(ConfigPath().c_str());
    if (config.status == ConfigStatus::Missing) return kErrConfigMissing;
    if (config.status == ConfigStatus::Malformed) return kErrConfigMalformed;
    const std::string *host = config.HostOf(adapter);
    if (!host) return kErrUnknownAdapter;

    // Opening a port again starts over on a new connection.
    if (Connection *old = FindByPort(port)) old->Release();
    Connection *slot = nullptr;
    for (Connection &c : g_connections)
        if (c.state == Connection::State::Free) {
            slot = &c;
            break;
        }
    if (!slot) return kErrTooMany;

    Connection c;
    c.adapter = adapter;
    c.port = port;
    c.timeouts = ReadTimeouts();
    c.buffer.reset(static_cast<unsigned char *>(std::malloc(kGatherSize)));
    if (!c.buffer) return kErrNoMemory;
    int32_t r = ConnectHost(*host, port, c.timeouts.connectMs, &c.socket, &c.address);
    if (r != kOk) return r;
    c.state = Connection::State::Open;
    *slot = std::move(c);
    return kOk;
}

XIO_EXPORT int32_t XioClose(uint16_t adapter, uint16_t port) {
    Connection *c = Find(adapter, port);
    if (!c) return kErrNotOpen;
    c->Release();
    return kOk;
}

XIO_EXPORT int32_t XioStartDoc(uint16_t port, uint32_t /*kind*/, int32_t /*reserved*/) {
    Connection *c = FindByPort(port);
    if (!c) return kErrNotOpen;
    switch (c->state) {
    case Connection::State::Open:
        break;
    case Connection::State::Ended: {
        // One connection carries one document: connect again for the next.
        if (!c->socket.Connect(c->address, c->timeouts.connectMs)) return kErrConnect;
        break;
    }
    default:
        return kErrState;
    }
    c->gathered = 0;
    c->state = Connection::State::InDocument;
    return kOk;
}

XIO_EXPORT int32_t XioWrite(uint16_t adapter, uint16_t port, uint32_t /*kind*/, const void *data,
                            uint32_t *count, int32_t /*flags*/) {
    if (!count) return kErrArgument;
    const uint32_t length = *count;
    *count = 0;
    if (!data && length) return kErrArgument;
    Connection *c = Find(adapter, port);
    if (!c) return kErrNotOpen;
    if (c->state != Connection::State::InDocument) return kErrState;
    if (length == 0) return kOk;
    if (c->gathered + length <= kGatherSize) {
        std::memcpy(c->buffer.get() + c->gathered, data, length);
        c->gathered += length;
        *count = length;
        return kOk;
    }
    size_t sent = 0;
    int32_t r = Flush(*c, data, length, &sent);
    *count = static_cast<uint32_t>(sent);
    return r;
}

XIO_EXPORT int32_t XioEndDoc(uint16_t port, uint32_t /*kind*/) {
    Connection *c = FindByPort(port);
    if (!c) return kErrNotOpen;
    if (c->state == Connection::State::Failed) return kErrSend;
    if (c->state != Connection::State::InDocument) return kErrState;
    size_t sent = 0;
    int32_t r = Flush(*c, nullptr, 0, &sent);
    if (r != kOk) return r;
    r = Drain(*c);
    if (r != kOk) {
        c->Fail();
        return r;
    }
    c->socket.Close();
    c->state = Connection::State::Ended;
    return kOk;
}

XIO_EXPORT int32_t XioGetPrtInfo(uint16_t port, void *block, int32_t /*reserved*/) {
    if (!block) return kErrArgument;
    // While a connection is open, the configuration it was opened with
    // holds; the channel asks before every write, so this must be cheap.
    bool usable = AnyOpen() || LoadConfig(ConfigPath().c_str()).Usable();
    uint32_t flags = (port != 0 && usable) ? kXioKindTcp : 0;
    unsigned char *b = static_cast<unsigned char *>(block);
    for (unsigned i = 0; i < 4; ++i) b[ry::kXioFlagOffset + i] = static_cast<unsigned char>(flags >> (8 * i));
    return usable ? kOk : kErrConfigMissing;
}
