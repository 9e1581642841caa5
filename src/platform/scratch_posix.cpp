#include "platform/scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ry::os {

bool OpenScratchFile(File *file) {
    const std::string dir = TempDirectory();
    std::string pattern = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + "ryapi-scratch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // The name goes at once: the open descriptor keeps the file alive.
    unlink(name.data());
    if (!file->Adopt(fd, name.data(), "wb+")) {
        close(fd);
        return false;
    }
    return true;
}

}  // namespace ry::os
