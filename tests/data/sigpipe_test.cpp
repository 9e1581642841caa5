// Sending to a file destination that is a FIFO whose reader goes away: the
// write fails as a short write and the calling process lives on, with its
// signal disposition, its signal mask and a SIGPIPE of its own untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "RyApi.h"
#include "support/test_util.h"

using rytest::Options;
using rytest::TempDir;
using rytest::WriteFile;

namespace {

bool PipePending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool PipeBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// Runs `send` in a child process against a FIFO whose reader takes one byte
// and closes; the child's exit status (a signal number + 128 when a signal
// ended it).  Inside, `send` checks what it must and exits non-zero on a
// departure.
int InChild(const std::function<int(const std::string &fifo)> &send) {
    TempDir dir;
    const std::string fifo = dir / "printer";
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        std::thread reader([&] {
            const int fd = open(fifo.c_str(), O_RDONLY);
            char byte;
            if (fd >= 0) {
                (void)!read(fd, &byte, 1);
                close(fd);
            }
        });
        const int code = send(fifo);
        reader.join();
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// A megabyte: far more than the pipe holds once its reader has gone.
const std::string kBig(1 << 20, 'x');

TEST(SendToBrokenPipe, IsAShortWriteAndTheCallerLives) {
    TempDir dir;
    const std::string big = dir / "big.prn";
    WriteFile(big, kBig);
    const std::string text = "$" + kBig;
    struct Case {
        const char *name;
        std::function<RyResult(const std::string &)> send;
    } cases[] = {
        {"RyDatSendFile", [&](const std::string &fifo) {
             auto options = Options();
             return RyDatSendFile(big.c_str(), fifo.c_str(), &options, 0);
         }},
        {"RyDatSendString", [&](const std::string &fifo) {
             auto options = Options();
             return RyDatSendString(text.c_str(), fifo.c_str(), &options, 0);
         }},
    };
    for (const Case &c : cases) {
        const int status = InChild([&](const std::string &fifo) {
            const RyResult r = c.send(fifo);
            if (r != 7) return 10;
            struct sigaction now;
            sigaction(SIGPIPE, nullptr, &now);
            if (now.sa_handler != SIG_DFL) return 11;  // the disposition stays the caller's
            if (PipeBlocked()) return 12;              // and so does the mask
            return 0;
        });
        EXPECT_EQ(status, 0) << c.name << (status == 128 + SIGPIPE ? ": ended by SIGPIPE" : "");
    }
}

TEST(SendToBrokenPipe, ACallersOwnSignalStaysPendingAndTheWritesIsConsumed) {
    TempDir dir;
    const std::string big = dir / "big.prn";
    WriteFile(big, kBig);
    // The caller blocks SIGPIPE itself, with one of its own pending: that
    // one is still pending afterwards.
    int status = InChild([&](const std::string &fifo) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        raise(SIGPIPE);
        auto options = Options();
        if (RyDatSendFile(big.c_str(), fifo.c_str(), &options, 0) != 7) return 10;
        if (!PipeBlocked()) return 11;
        if (!PipePending()) return 12;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Blocked but none pending: the one the write raised is not left behind.
    status = InChild([&](const std::string &fifo) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        auto options = Options();
        if (RyDatSendFile(big.c_str(), fifo.c_str(), &options, 0) != 7) return 10;
        if (!PipeBlocked()) return 11;
        if (PipePending()) return 12;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
