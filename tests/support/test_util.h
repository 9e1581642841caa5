// Helpers shared by the test programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RyApi.h"

namespace rytest {

// A private temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // The directory joined with a relative name.
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole-file helpers (binary).
void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string &path);

// A zeroed job options record.
RyJobOptions Options(uint32_t flags = 0, int32_t language = 0, uint16_t copies = 0,
                     const char *message = nullptr);

// Printable form of bytes for failure messages ("\x1b%-12345X@PJL...").
std::string Escape(const std::string &bytes);

// Runs a shell command; its exit status.
int Shell(const std::string &command);

#ifndef _WIN32
// Runs `check` in a child process that has given up root (on a POSIX host);
// its exit status, -1 when the child did not exit.
int AsNobody(const std::function<int()> &check);
#endif

// Bytes that differ from one position to the next and include every byte
// value (NUL and ESC among them), the same for the same seed.
std::string Pattern(size_t size, uint32_t seed = 1);

// A test path (UTF-8) as the host's path, and back.
std::filesystem::path HostPath(const std::string &utf8);
std::string Utf8Path(const std::filesystem::path &path);

// Makes `dir` the current directory for the scope.
class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string &dir);
    ~ScopedDirectory();
    ScopedDirectory(const ScopedDirectory &) = delete;
    ScopedDirectory &operator=(const ScopedDirectory &) = delete;

private:
    std::string old_;
};

// Whether the program runs on a POSIX host.  Fixtures made with POSIX
// means (FIFOs, sockets, symbolic links, permission bits, another user,
// shell commands) exist only there: cases that need them skip elsewhere
// through RYTEST_NEEDS_POSIX_HOST.
#ifdef _WIN32
constexpr bool kPosixHost = false;
#else
constexpr bool kPosixHost = true;
#endif

}  // namespace rytest

// Skips the rest of the case on a host that cannot make its fixture.
#define RYTEST_NEEDS_POSIX_HOST(what) \
    if (!::rytest::kPosixHost) GTEST_SKIP() << "the fixture needs a POSIX host: " << what
