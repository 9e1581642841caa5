// Fuzzes the glue file reader on arbitrary bytes, and the font search's glue
// phase on a directory whose GLUE.TXT holds them.  Every entry's texts must
// fit their fields; the search's list must match its count.
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF
//   cmake --build build-fuzz --target fuzz_glue && build-fuzz/fuzz/fuzz_glue -max_total_time=30
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RyApi.h"
#include "search/glue.h"

namespace {

const std::string &FuzzDirectory() {
    static const std::string dir = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string d = std::string(tmp && *tmp ? tmp : "/tmp") + "/ryapi_glue_fuzz." + std::to_string(getpid());
        ::mkdir(d.c_str(), 0700);
        std::atexit([] {
            std::remove((FuzzDirectory() + "/GLUE.TXT").c_str());
            ::rmdir(FuzzDirectory().c_str());
        });
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const ry::GlueFile glue = ry::ParseGlueText(data, size);
    if (glue.cartridges + glue.fonts != glue.entries.size()) std::abort();
    for (const ry::GlueEntry &e : glue.entries) {
        if (e.fontPath.size() > 259 || e.tfmPath.size() > 259 || e.symbolSet.size() > 5) std::abort();
    }

    const std::string dir = FuzzDirectory();
    if (FILE *f = std::fopen((dir + "/GLUE.TXT").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    uint16_t count = 0;
    RyFindEntry *list = RyFonFind(dir.c_str(), &count, 10, 5, static_cast<int32_t>(size % 3), 0);
    uint16_t listed = 0;
    for (RyFindEntry *e = list; e; e = e->next) ++listed;
    if (listed != count) std::abort();
    RyFonFindFree(list);
    return 0;
}
