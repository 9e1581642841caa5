// libFuzzer target: AFM and INF text through the reader into the PFM writer,
// both forms, and the PostScript form back through the PFM reader.
//
// Input: as the AFM target's (byte 0: bit 0 an INF text is given, up to the
// first form feed; bit 1 the weighted average width).  Every record the
// reader makes must give images that fit the writer's bound, describe their
// own size and offsets within themselves, and are accepted and converted
// back to AFM text by the library's PFM reader.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fonts/afm.h"
#include "fonts/pfm.h"
#include "fonts/pfm_writer.h"
#include "fuzz_support.h"

namespace {

uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    if (at + 4 > b.size()) std::abort();
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ryfuzz::MetricsInput input;
    if (!ryfuzz::SplitMetricsInput(data, size, &input)) return 0;
    static auto metrics = std::make_unique<ry::RyFontMetrics>();
    if (ry::ParseFontMetricsText(input.afm, input.Inf(), metrics.get(), input.AverageMethod()) != 0) return 0;

    for (ry::PfmForm f : {ry::PfmForm::kPostScript, ry::PfmForm::kPsm}) {
        std::vector<uint8_t> image;
        if (ry::BuildPfmImage(*metrics, f, std::string(60, 'c'), &image) != 0) std::abort();
        if (image.size() > ry::kMaxPfmImage || U32(image, 2) != image.size()) std::abort();
        const size_t extension = U32(image, 105) == 167 || U32(image, 105) == 617 ? U32(image, 101) - 30 : 117;
        for (size_t field : {size_t{101}, size_t{105}, extension + 2, extension + 6, extension + 14, extension + 22})
            if (U32(image, field) >= image.size()) std::abort();
        ry::ByteView view(image.data(), image.size());
        if (!ry::PfmAccepted(view)) std::abort();
        if (f == ry::PfmForm::kPostScript) {
            std::string text;
            if (ry::PfmToAfmText(view, &text) != 0) std::abort();
        }
    }
    return 0;
}
