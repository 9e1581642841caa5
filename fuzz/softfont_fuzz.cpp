// Fuzzes the PCL soft font descriptor reader and the escape-equals header
// reader on bytes in memory: the descriptor bytes after "W", and the same
// bytes as an escape-equals file.  With RYAPI_FUZZ_SEEDS set to a directory,
// a seed corpus built from the test fixtures is written there first.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_softfont -max_total_time=60 corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/fonts/fontid_fixtures.h"
#include "RyApi.h"
#include "fonts/escequals.h"
#include "fonts/softfont.h"
#include "fuzz_support.h"

namespace {

using ryfuzz::WriteSeed;

void WriteSeeds(const std::string &dir) {
    const struct {
        uint8_t format;
        uint16_t size;
        uint8_t type;
    } pcl[] = {{0, 64, 1}, {5, 74, 0}, {9, 72, 2}, {10, 80, 10}, {11, 88, 11}, {15, 72, 1}, {20, 68, 1}};
    int n = 0;
    for (const auto &p : pcl) {
        fontid::PclDescriptor d;
        d.format = p.format;
        d.size = p.size;
        d.fontType = p.type;
        d.strokeWeight = static_cast<int8_t>(n - 3);
        d.style = static_cast<uint8_t>(n & 3);
        WriteSeed(dir, "pcl" + std::to_string(n++), d.Bytes());
    }
    fontid::DlfHeader own;
    WriteSeed(dir, "dlf-own", own.Bytes());
    own.flags = 1;
    own.width = 6000;
    own.length = 30;
    WriteSeed(dir, "dlf-own-fixed", own.Bytes());
    fontid::DlfHeader ref;
    ref.type = 10;
    WriteSeed(dir, "dlf-ref", ref.Bytes());
    ref.flags = 3;
    WriteSeed(dir, "dlf-ref-fixed", ref.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    ry::PclFontFacts facts;
    const RyResult r = ry::ParsePclFontHeader(data, size, &info, &facts);
    // A classified descriptor's kind reaches the record whatever the result.
    if (facts.classified != (info.kind != 0) || (facts.classified && info.kind != facts.kind)) std::abort();
    if (r == RY_OK) {
        if (!facts.classified) std::abort();
        // Every text field stays terminated inside its field.
        if (!std::memchr(info.description, 0, sizeof info.description) ||
            !std::memchr(info.detail, 0, sizeof info.detail) ||
            !std::memchr(info.symbolSet, 0, sizeof info.symbolSet))
            std::abort();
    }
    const std::string line = ry::FormatDownloadFontHeader(data, size);
    if (line.size() > 255) std::abort();
    return 0;
}
