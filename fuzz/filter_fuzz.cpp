// Fuzzes the print stream filter: byte 0 picks the printer language (PCL,
// PostScript or another), bytes 1 and 2 the filter mask; the rest is the
// print file.  The filter must end, read nothing past the end, return 0 or
// 29, and never write more than it read (plus one comment line for each
// "%!PS" in PostScript).  With RYAPI_FUZZ_SEEDS set to a directory, seeds
// are written there first.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_filter -max_total_time=60 corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RyApi.h"
#include "fuzz_support.h"
#include "macros/macros.h"
#include "macros/stream.h"
#include "platform/scratch.h"

namespace {

using ryfuzz::WriteSeed;

class CountingSink final : public ry::mac::Sink {
public:
    void Put(const uint8_t *, size_t size) override { written += size; }
    RyResult Error() const override { return RY_OK; }
    size_t written = 0;
};

void WriteSeeds(const std::string &dir) {
    const std::string pcl = std::string("\x1b%-12345X@PJL ENTER LANGUAGE = PCL\n\x1b" "E\x1b&l1o26a0L\x1b*b3W\x1b" "E\f"
                                        "\x1b(s12W0123456789ab\x1b&f12y6X\x1b*c0F\x1b%0B\f\x1b%0A\x1b[K\x03\x00xyz"
                                        "\x1b&p2X\x1b@\f\x1b(8U\x1b*b2v3W12345",
                                        120);
    WriteSeed(dir, "pcl", std::string("\x05\x3f\x03", 3) + pcl);
    WriteSeed(dir, "pcl-all", std::string("\x05\xff\x0f", 3) + pcl);
    WriteSeed(dir, "ps", std::string("\x03\x3f\x03", 3) + "\x04%!PS-Adobe-3.0\n1 0 0 setrgbcolor\n\x1b%-12345X@PJL x\n%!PS");
    WriteSeed(dir, "other", std::string("\x02\x00\x00", 3) + pcl);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const int32_t language = data[0] % 3 == 0 ? ry::kLanguagePcl : data[0] % 3 == 1 ? ry::kLanguagePostScript : 1;
    const uint32_t mask = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2] & 0x0F) << 8;
    ry::os::File file;
    if (!ry::os::OpenScratchFile(&file)) return 0;
    if (file.Write(data + 3, size - 3) != size - 3 || !file.Flush()) return 0;
    const std::string comment = ry::OverlayCommentLine("FUZZ");
    CountingSink sink;
    const RyResult r = ry::mac::FilterStream(file, sink, language, mask, &comment);
    if (r != RY_OK && r != RY_E_WRONG_KIND) std::abort();
    size_t allowed = size - 3;
    if (language == ry::kLanguagePostScript) {
        const std::string input(reinterpret_cast<const char *>(data + 3), size - 3);
        for (size_t at = input.find("%!PS"); at != std::string::npos; at = input.find("%!PS", at + 1))
            allowed += comment.size();
    }
    if (sink.written > allowed) std::abort();
    return 0;
}
