// Fuzzes the record-structured printer font to PBM conversion on bytes in
// memory.  A PBM that comes out is 288 bytes plus its width table, and its
// header says so.  With RYAPI_FUZZ_SEEDS set to a directory, seeds built
// from the test builders are written there.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_printerfont -max_total_time=30 corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/convert_pcl/builders.h"
#include "fonts/printerfont_pbm.h"
#include "fuzz_support.h"

namespace {

using ryfuzz::WriteSeed;

void WriteSeeds(const std::string &dir) {
    using namespace convtest;
    PrinterFontHeader h;
    std::string prop = PrinterFontRecord(1, h.Data());
    for (uint8_t c = 30; c < 40; ++c) prop += PrinterFontRecord(2, PrinterFontCharacter(c, c));
    prop += PrinterFontRecord(2, PrinterFontCharacter('A', 20, 1)) + PrinterFontRecord(3, std::string("\x01\x00", 2)) +
            PrinterFontRecord(3, std::string(2, '\0')) + PrinterFontRecord(9, "other");
    WriteSeed(dir, "proportional", prop);
    h.flags = 3;
    WriteSeed(dir, "fixed", PrinterFontRecord(1, h.Data()) + PrinterFontRecord(2, PrinterFontCharacter('A', 30)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> image;
    const RyResult r = ry::PrinterFontToPbmImage(ry::ByteView(data, size), &image);
    if (r != RY_OK) {
        if (r != RY_E_TRUNCATED || !image.empty()) std::abort();
        return 0;
    }
    if (image.empty()) return 0;  // no face name
    const ry::ByteView pbm(image.data(), image.size());
    uint32_t fileSize = 0;
    uint8_t first = 0, last = 0;
    if (!pbm.u32le(2, &fileSize) || fileSize != image.size() || fileSize < 288) std::abort();
    pbm.u8(95, &first);
    pbm.u8(96, &last);
    if (last < first) std::abort();
    if (fileSize != 288 && fileSize != 288 + (last - first + 2u) * 2) std::abort();
    return 0;
}
