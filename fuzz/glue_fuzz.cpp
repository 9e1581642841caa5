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

// The directory of the glue file, removed at exit (a plain array: it must
// outlive the static strings destroyed before the exit handlers run).
char g_directory[512];
char g_glue[600];

void RemoveDirectory() {
    std::remove(g_glue);
    ::rmdir(g_directory);
}

const char *FuzzDirectory() {
    if (!g_directory[0]) {
        const char *tmp = std::getenv("TMPDIR");
        std::snprintf(g_directory, sizeof g_directory, "%s/ryapi_glue_fuzz.%d", tmp && *tmp ? tmp : "/tmp",
                      static_cast<int>(getpid()));
        std::snprintf(g_glue, sizeof g_glue, "%s/GLUE.TXT", g_directory);
        ::mkdir(g_directory, 0700);
        std::atexit(RemoveDirectory);
    }
    return g_directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const ry::GlueFile glue = ry::ParseGlueText(data, size);
    if (glue.cartridges + glue.fonts != glue.entries.size()) std::abort();
    for (const ry::GlueEntry &e : glue.entries) {
        if (e.fontPath.size() > 259 || e.tfmPath.size() > 259 || e.symbolSet.size() > 5) std::abort();
    }

    const char *dir = FuzzDirectory();
    if (FILE *f = std::fopen(g_glue, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    uint16_t count = 0;
    RyFindEntry *list = RyFonFind(dir, &count, 10, 5, static_cast<int32_t>(size % 3), 0);
    uint16_t listed = 0;
    for (RyFindEntry *e = list; e; e = e->next) ++listed;
    if (listed != count) std::abort();
    RyFonFindFree(list);
    return 0;
}
