// Fuzzes the data file descriptions (RyDatQueryFiles): the input is split at
// each 0xFF byte into up to six files, written into an empty directory as
// CFG, PSS and other files (the low bits of each piece's first byte choose
// the extension); the three kinds of list are asked for and each node's
// texts checked to be terminated inside their fields.
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF
//   cmake --build build-fuzz --target fuzz_datfiles && build-fuzz/fuzz/fuzz_datfiles -max_total_time=60
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RyApi.h"
#include "fuzz_support.h"

namespace {

std::string FuzzDirectory() {
    static const std::string dir = ryfuzz::ProcessDirectory("datfiles");
    return dir;
}

void Empty(const std::string &dir) {
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const char *const kExtensions[] = {".CFG", ".pss", ".cfg", ".PSS", ".txt", ""};
    const std::string dir = FuzzDirectory();
    Empty(dir);
    size_t start = 0;
    for (int n = 0; n < 6 && start <= size; ++n) {
        size_t end = start;
        while (end < size && data[end] != 0xFF) ++end;
        const char *extension = kExtensions[start < end ? data[start] % 6 : n % 6];
        const std::string path = dir + "/f" + std::to_string(n) + extension;
        if (FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data + start, 1, end - start, f);
            std::fclose(f);
        }
        start = end + 1;
    }
    for (int32_t kind : {0, 1, 2}) {
        for (const std::string &asked : {dir, dir + "/"}) {
            uint16_t count = 0;
            RyDataFileEntry *list = RyDatQueryFiles(asked.c_str(), kind, &count);
            uint16_t seen = 0;
            for (RyDataFileEntry *e = list; e; e = e->next, ++seen) {
                if (!std::memchr(e->path, 0, sizeof e->path) ||
                    !std::memchr(e->description, 0, sizeof e->description))
                    std::abort();
            }
            if (seen != count) std::abort();
            RyDatQueryFilesFree(list);
        }
    }
    return 0;
}
