#include "platform/scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/native.h"

namespace ry::os {

bool OpenScratchFile(File *file) {
    const std::string dir = TempDirectory();
    std::string pattern = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + "ryapi-scratch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (FaultInjected(FaultPoint::Create, pattern)) return false;
    Handle created = NativeAccess::Adopt(mkstemp(name.data()));
    if (!created.IsOpen()) return false;
    // The name goes at once: the open descriptor keeps the file alive.
    unlink(name.data());
    return file->Adopt(std::move(created), name.data(), "wb+");
}

}  // namespace ry::os
