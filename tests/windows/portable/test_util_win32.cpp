// The host's part of the shared test helpers (support/test_util.h) for the
// Windows cross build: a temporary directory made and removed with the
// standard library, and the shell's result as it is.
#include "support/test_util.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace rytest {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const fs::path base = fs::temp_directory_path();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            base / ("rytest." + std::to_string(stamp % 1000000007) + "." + std::to_string(++counter));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = Utf8Path(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(HostPath(path_), ignored);
}

int Shell(const std::string &command) { return std::system(command.c_str()); }

}  // namespace rytest
