// Throughput of the network module: one large file through the library
// (RyDatSendFile with `port` set, 2048-byte channel blocks, libORVXIO.so)
// to a loopback sink, beside the senders a user would pick for the same
// job to the same sink: socat with 1 MiB blocks (the strong peer) and
// netcat-openbsd with its defaults.
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench -j4 --target bench_xio
//   build-bench/bench/bench_xio [MiB, default 1024] [rounds, default 5]
//
// Needs socat and nc.  The sink hashes every byte it receives, in order, and
// compares the hash with the file's; a round counts only when the whole file arrived unchanged.
// Rounds are interleaved (the order turned each round); rows give medians,
// spreads, ratios (peer time / ours) and peak RSS.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"

namespace {

using SendFile = RyResult (*)(const char *, const char *, RyJobOptions *, int32_t);

// The bytes of the job: little-endian words of a linear congruential
// sequence.
class Pattern {
public:
    void Fill(unsigned char *out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (at_ == 4) {
                x_ = x_ * 1664525u + 1013904223u;
                at_ = 0;
            }
            out[i] = static_cast<unsigned char>(x_ >> (8 * at_++));
        }
    }

private:
    uint32_t x_ = 12345;
    int at_ = 4;
};

// An order-sensitive hash of a stream: four lanes of eight bytes each, so
// that the sink keeps up with the fastest sender; the tail byte by byte.
// Streams are hashed in whole 1 MiB chunks (a multiple of 32) but the last.
struct StreamHash {
    uint64_t lane[4] = {1469598103934665603ull, 2, 3, 4};
    uint64_t h = 0;
    void Add(const unsigned char *p, size_t n) {
        size_t i = 0;
        for (; i + 32 <= n; i += 32)
            for (int k = 0; k < 4; ++k) {
                uint64_t w;
                std::memcpy(&w, p + i + 8 * k, 8);
                lane[k] = (lane[k] ^ w) * 1099511628211ull;
            }
        for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    uint64_t Value() const { return lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7) ^ h; }
};

// Reads every connection to its end and hashes it (whole 1 MiB chunks, so
// that only the end of a stream is hashed byte by byte).
class Sink {
public:
    explicit Sink(uint64_t expected) : expected_(expected) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), length) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
            std::perror("sink");
            std::exit(1);
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~Sink() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    size_t last() const { return last_; }
    bool lastSame() const { return same_; }
    size_t done() const { return done_; }
    void WaitDone(size_t count) const {
        while (done_ < count) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

private:
    void Run() {
        std::vector<unsigned char> buffer(1 << 20);
        while (!stop_) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            StreamHash hash;
            size_t total = 0;
            for (bool end = false; !end;) {
                size_t filled = 0;
                while (filled < buffer.size()) {
                    ssize_t n = ::read(c, buffer.data() + filled, buffer.size() - filled);
                    if (n <= 0) {
                        end = true;
                        break;
                    }
                    filled += static_cast<size_t>(n);
                }
                hash.Add(buffer.data(), filled);
                total += filled;
            }
            ::close(c);
            last_ = total;
            same_ = hash.Value() == expected_;
            ++done_;
        }
    }
    uint64_t expected_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false}, same_{false};
    std::atomic<size_t> last_{0}, done_{0};
    std::thread thread_;
};

std::string Run(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const int rounds = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);
    const size_t size = mib << 20;

    char dirTemplate[] = "/tmp/xio-bench.XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const std::string dir = dirTemplate;
    const std::string file = dir + "/job.bin";
    uint64_t fileHash = 0;
    {
        FILE *f = std::fopen(file.c_str(), "wb");
        std::vector<unsigned char> block(1 << 20);
        Pattern pattern;
        StreamHash hash;
        for (size_t written = 0; written < size;) {
            size_t n = std::min(size - written, block.size());
            pattern.Fill(block.data(), n);
            hash.Add(block.data(), n);
            std::fwrite(block.data(), 1, n, f);
            written += n;
        }
        std::fclose(f);
        fileHash = hash.Value();
    }
    // The library and the module, side by side in a private directory.
    Run("cp '" RYAPI_LIBRARY_PATH "' '" + dir + "/libRyApiW32.so' && cp '" XIO_MODULE_PATH "' '" + dir +
        "/libORVXIO.so'");
    void *lib = dlopen((dir + "/libRyApiW32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto sendFile = reinterpret_cast<SendFile>(dlsym(lib, "RyDatSendFile"));
    const std::string config = dir + "/xio.conf";
    {
        FILE *f = std::fopen(config.c_str(), "w");
        std::fputs("1 127.0.0.1\n", f);
        std::fclose(f);
    }
    setenv("RYAPI_XIO_CONFIG", config.c_str(), 1);
    Run("cat '" + file + "' > /dev/null");  // the file in the page cache for every side

    Sink sink(fileHash);
    const std::string port = std::to_string(sink.port());
    const std::string socat = "socat -u -b 1048576 OPEN:'" + file + "',rdonly TCP:127.0.0.1:" + port;
    const std::string nc = "nc -N 127.0.0.1 " + port + " < '" + file + "'";
    bench::Sample module, bySocat, byNc;
    size_t expected = 0;
    int status = 0;
    // One side's round: timed until the sink has read the whole stream.
    auto round = [&](int side) {
        double seconds = 0;
        bool ok = true;
        bench::Sample *sample = side == 0 ? &module : side == 1 ? &bySocat : &byNc;
        if (side == 0) {
            RyJobOptions options = {};
            options.adapter = 1;
            options.port = sink.port();
            RyResult r = RY_OK;
            seconds = bench::Time([&] {
                r = sendFile(file.c_str(), "", &options, 0);
                sink.WaitDone(expected + 1);
            });
            ok = r == RY_OK;
            sample->peakKib = std::max(sample->peakKib, bench::SelfPeakKib());
        } else {
            const auto start = std::chrono::steady_clock::now();
            ok = bench::TimeCommand(side == 1 ? socat : nc, &seconds, &sample->peakKib);
            sink.WaitDone(expected + 1);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        ++expected;
        const char *name = side == 0 ? "module" : side == 1 ? "socat" : "nc";
        if (!ok || sink.last() != size || !sink.lastSame()) {
            std::fprintf(stderr, "%s: %zu of %zu bytes%s\n", name, sink.last(), size,
                         sink.lastSame() ? "" : ", other bytes than the file");
            status = 1;
            return;
        }
        sample->seconds.push_back(seconds);
    };
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 3; ++k) round(r % 2 ? 2 - k : k);
    const std::string job = "xio " + std::to_string(mib) + " MiB loopback";
    bench::PrintRow(job, "socat -b 1048576", module, bySocat, 0.9);
    bench::PrintRow(job, "nc", module, byNc, 0.9);
    dlclose(lib);
    Run("rm -rf '" + dir + "'");
    return status;
}
