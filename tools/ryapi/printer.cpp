/*
 * Runs a small TCP print sink that handles one connection at a time and turns each orderly,
 * non-empty one into a numbered file. RunPrinter checks the directory, creates the stop pipe,
 * opens the listener and then loops: accept, receive into a temporary file, sync, link to a job
 * name, print a line. Receive does the copying and can pass the same bytes to PjlAnswerer, which
 * replies on the socket while the job is still arriving. The stop pipe is shared state: it must
 * exist before the signal handlers are installed, and every blocking poll watches it. Jobs that
 * end in any way but an orderly close are deleted.
 */
#include "printer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ryapi_tool {
namespace {

// The stop request of SIGINT and SIGTERM, as a byte on a pipe so that poll
// wakes up at once.
int g_stopPipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but write, which is async-signal-safe; printing or
// allocating here would not be.
void OnStop(int) {
    const char byte = 1;
    ssize_t n = write(g_stopPipe[1], &byte, 1);
    (void)n;
}

// Owns one descriptor, with -1 meaning none. Copying is disabled because two owners would close
// the same number twice, perhaps after it had been reused.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// Polls with a zero timeout, so it never waits. The byte is never read from the pipe, which keeps
// it readable: once a stop is requested, each later check sees it too.
bool Stopped() {
    pollfd p{g_stopPipe[0], POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// The next job number: one past the highest job-NNNN.prn in the directory.
unsigned NextJobNumber(const std::string &dir) {
    unsigned next = 1;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            unsigned n = 0;
            char tail[8] = {0};
            // The result 2 requires both the number and the final n, so "job-0007.prn" gives n = 7
            // and next = 8, while "job-0007.pr" converts one item and is skipped.
            if (std::sscanf(e->d_name, "job-%u.pr%1[n]", &n, tail) == 2 && n >= next) next = n + 1;
        }
        closedir(d);
    }
    // An unreadable or empty directory gives 1. The number is just a starting point, since the
    // link loop in RunPrinter steps over names already taken.
    return next;
}

// Answers PJL queries of a bidirectional caller, line by line.
class PjlAnswerer {
public:
    explicit PjlAnswerer(const PrinterOptions &options) : options_(options) {}

    // Input arrives in arbitrary chunks, so line_ keeps an unfinished line between calls. Job data
    // passes through here too and may hold no newline for a long time; bytes past 1024 in a line
    // are dropped to bound the memory.
    void Feed(int socket, const char *data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (data[i] == '\n') {
                Answer(socket);
                line_.clear();
            } else if (line_.size() < 1024) {
                line_ += data[i];
            }
        }
    }

private:
    void Answer(int socket) {
        std::string line = line_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A query may follow the Universal Exit Language on the same line.
        const size_t at = line.find("@PJL");
        // For ESC%-12345X@PJL INFO ID the match is at 9, and the cut below leaves the text from
        // @PJL on.
        if (at == std::string::npos) return;
        line = line.substr(at);
        std::string upper;
        // Only ASCII letters are raised, independent of the locale; 'i' (105) becomes 'I' (73).
        for (char c : line) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        std::string reply;
        // rfind with position 0 can match only at the start, so this is a prefix test and text
        // after the command is accepted.
        if (upper.rfind("@PJL INFO ID", 0) == 0) {
            reply = "@PJL INFO ID\r\n\"" + options_.identity + "\"\r\n\f";
        } else if (upper.rfind("@PJL INFO STATUS", 0) == 0) {
            reply = "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";
        } else if (upper.rfind("@PJL USTATUS", 0) == 0) {
            reply = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";
        }
        if (!reply.empty()) {
            ssize_t sent = send(socket, reply.data(), reply.size(), MSG_NOSIGNAL);
            (void)sent;
        }
    }

    // Held by reference, so the options must outlive the answerer.
    const PrinterOptions &options_;
    std::string line_;
};

// Only kComplete lets a job be stored; RunPrinter deletes the file for the others and prints their
// Reason.
enum class JobEnd { kComplete, kReset, kTooLarge, kIdle, kStopped, kWriteFailed };

const char *Reason(JobEnd end) {
    switch (end) {
        case JobEnd::kReset: return "the connection was reset";
        case JobEnd::kTooLarge: return "the job is larger than --max-job";
        case JobEnd::kIdle: return "the connection was idle too long";
        case JobEnd::kStopped: return "the printer was stopped";
        case JobEnd::kWriteFailed: return "the job could not be stored";
        default: return "";
    }
}

// Receives one connection into `out`.
JobEnd Receive(int socket, int out, const PrinterOptions &options, uint64_t *bytes) {
    PjlAnswerer answerer(options);
    char buffer[65536];
    // Caps the value before the cast, because converting a double beyond the range of int is
    // undefined. 60 seconds gives 60000.
    const int idleMs = options.idleSeconds * 1000 > 2e9 ? 2000000000 : static_cast<int>(options.idleSeconds * 1000);
    while (true) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
        // The timeout starts afresh on each pass, so it limits silence between chunks and not the
        // length of the whole job.
        const int ready = poll(fds, 2, idleMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return JobEnd::kIdle;
        // Tested before the socket, so a stop wins even when data is waiting.
        if (fds[1].revents) return JobEnd::kStopped;
        const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        // Zero means the peer finished sending in order, which is the sole mark of a job's end.
        if (n == 0) return JobEnd::kComplete;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return JobEnd::kReset;
        }
        *bytes += static_cast<uint64_t>(n);
        // Checked before writing: a job of exactly maxJob bytes passes, and the count reported for
        // a dropped one includes the chunk that crossed the limit.
        if (*bytes > options.maxJob) return JobEnd::kTooLarge;
        for (ssize_t done = 0; done < n;) {
            // write may take fewer bytes than asked, so the rest is offered again from where it
            // stopped.
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) return JobEnd::kWriteFailed;
            done += w;
        }
        if (options.answerPjl) answerer.Feed(socket, buffer, static_cast<size_t>(n));
    }
}

// Returns a listening descriptor owned by the caller, or -1. The resolved addresses are tried in
// order and the first that can be bound and listened on is used.
int Listen(const PrinterOptions &options, uint16_t *boundPort) {
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    const std::string port = std::to_string(options.port);
    if (getaddrinfo(options.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        // Lets a restarted printer bind its port while old connections still linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 16) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // With port 0 the system picks the port, so the real number has to be read back from the
    // socket.
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    *boundPort = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                                      : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    return fd;
}

}  // namespace

int RunPrinter(const PrinterOptions &options, const JobDescriber &describe) {
    struct stat st;
    if (stat(options.store.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "ryapi: printer: %s is not a directory\n", options.store.c_str());
        return 1;
    }
    if (pipe2(g_stopPipe, O_CLOEXEC) != 0) return 2;
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    uint16_t port = 0;
    Fd listener(Listen(options, &port));
    if (listener.fd < 0) {
        std::fprintf(stderr, "ryapi: printer: cannot listen on %s:%u: %s\n", options.host.c_str(), options.port,
                     std::strerror(errno));
        return 2;
    }
    std::printf("listening on %s:%u, jobs stored in %s\n", options.host.c_str(), port, options.store.c_str());
    std::fflush(stdout);

    unsigned number = NextJobNumber(options.store);
    while (!Stopped()) {
        pollfd fds[2] = {{listener.fd, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
        // Waits without limit; a signal interrupts it with EINTR, and the loop condition then
        // looks at the pipe.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        // Closed at the end of the pass, so the peer's connection stays open on this side until
        // its job is stored and reported.
        Fd client(accept4(listener.fd, reinterpret_cast<sockaddr *>(&peer), &peerLength, SOCK_CLOEXEC));
        if (client.fd < 0) continue;
        char peerName[NI_MAXHOST + NI_MAXSERV + 2] = "?";
        char host[NI_MAXHOST], service[NI_MAXSERV];
        if (getnameinfo(reinterpret_cast<sockaddr *>(&peer), peerLength, host, sizeof host, service, sizeof service,
                        NI_NUMERICHOST | NI_NUMERICSERV) == 0)
            std::snprintf(peerName, sizeof peerName, "%s:%s", host, service);

        // The job goes to a temporary name in the store and gets its own name
        // only when the connection ended in order.
        std::string temporary = options.store + "/.incoming-XXXXXX";
        // mkstemp fills in the XXXXXX in place, hence the writable buffer. The file is in the
        // store itself because link cannot cross file systems.
        Fd out(mkstemp(&temporary[0]));
        if (out.fd < 0) {
            std::fprintf(stderr, "ryapi: printer: cannot create a file in %s: %s\n", options.store.c_str(),
                         std::strerror(errno));
            return 2;
        }
        // The mask can be read only by setting it, so it is put back at once. mkstemp creates
        // files as 0600; a mask of 022 makes the job 0644.
        const mode_t mask = umask(0);  // stored jobs get the usual 0666 & ~umask
        umask(mask);
        fchmod(out.fd, 0666 & ~mask);
        uint64_t bytes = 0;
        JobEnd end = Receive(client.fd, out.fd, options, &bytes);
        // Syncing before the link means a job name never appears for data whose sync failed.
        if (end == JobEnd::kComplete && fsync(out.fd) != 0) end = JobEnd::kWriteFailed;
        if (end != JobEnd::kComplete || bytes == 0) {
            unlink(temporary.c_str());
            if (bytes == 0 && end == JobEnd::kComplete)
                std::printf("%s: empty connection, nothing stored\n", peerName);
            else
                std::printf("%s: dropped after %llu bytes: %s\n", peerName, static_cast<unsigned long long>(bytes),
                            Reason(end));
            std::fflush(stdout);
            if (end == JobEnd::kStopped) break;
            continue;
        }
        // Claim the next free job name without replacing anything.
        std::string name;
        for (;; ++number) {
            char file[32];
            std::snprintf(file, sizeof file, "job-%04u.prn", number);
            name = options.store + "/" + file;
            // link fails with EEXIST where rename would replace the file. If job-0007.prn exists,
            // number moves on to 8; any other error leaves name empty and gives up.
            if (link(temporary.c_str(), name.c_str()) == 0) break;
            if (errno != EEXIST) {
                name.clear();
                break;
            }
        }
        // After a successful link the data has two names, and removing this one leaves the job.
        // After a failure it discards the data.
        unlink(temporary.c_str());
        if (name.empty()) {
            std::fprintf(stderr, "ryapi: printer: cannot store the job: %s\n", std::strerror(errno));
            continue;
        }
        // The break skipped the loop's own increment, so the next job starts past the name just
        // used.
        ++number;
        // An empty std::function would throw when called, so a missing describer yields no
        // summary.
        const std::string summary = describe ? describe(name) : "";
        std::printf("%s: %s: %llu bytes%s%s\n", peerName, name.substr(options.store.size() + 1).c_str(),
                    static_cast<unsigned long long>(bytes), summary.empty() ? "" : ": ", summary.c_str());
        std::fflush(stdout);
    }
    std::printf("stopped\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace ryapi_tool
