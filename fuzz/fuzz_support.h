// What the fuzz targets share: the seeds a target writes itself when
// RYAPI_FUZZ_SEEDS names a directory (the test steps point it at the
// corpus), a scratch directory of the process's own, and the input split of
// the AFM/INF targets.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ryfuzz {

// A directory of this process's own for the files a target writes,
// <TMPDIR, else /tmp>/ryapi_<name>_fuzz.<pid>, made when missing (a target
// asks once and keeps the name).
inline std::string ProcessDirectory(const char *name) {
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/ryapi_" + name + "_fuzz." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Writes one seed file; a seed that cannot be created is left out.
inline void WriteSeed(const std::string &dir, const std::string &name, const std::string &bytes) {
    std::FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Calls writeSeeds with the directory RYAPI_FUZZ_SEEDS names, if it is set
// (from LLVMFuzzerInitialize).
inline void WriteSeedsWhenAsked(void (*writeSeeds)(const std::string &dir)) {
    if (const char *dir = std::getenv("RYAPI_FUZZ_SEEDS")) writeSeeds(dir);
}

// The input of the AFM/INF targets: byte 0 the form (bit 0: an INF text is
// given, up to the first form feed, and the AFM text follows it; bit 1: the
// weighted average width), the rest the text.  False for an empty input.
struct MetricsInput {
    uint8_t form = 0;
    bool withInf = false;
    std::string inf;
    std::string afm;
    // The reader's arguments: the INF text or null, the average method.
    const std::string *Inf() const { return withInf ? &inf : nullptr; }
    int AverageMethod() const { return (form & 2) ? 2 : 3; }
};
inline bool SplitMetricsInput(const uint8_t *data, size_t size, MetricsInput *input) {
    if (size == 0) return false;
    input->form = data[0];
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    input->withInf = input->form & 1;
    input->inf.clear();
    input->afm = rest;
    if (input->withInf) {
        size_t split = rest.find('\f');
        input->inf = rest.substr(0, split);
        input->afm = split == std::string::npos ? std::string() : rest.substr(split + 1);
    }
    return true;
}

}  // namespace ryfuzz
