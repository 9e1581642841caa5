// libFuzzer target: the AFM and INF reader on arbitrary bytes.
//
// Input: byte 0 chooses the form (bit 0: an INF file is given, bit 1: the
// weighted average width); with an INF file, the INF text runs from byte 1
// to the first form feed and the AFM text follows it; otherwise the AFM text
// is everything after byte 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fonts/afm.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ryfuzz::MetricsInput input;
    if (!ryfuzz::SplitMetricsInput(data, size, &input)) return 0;
    static auto metrics = std::make_unique<ry::RyFontMetrics>();
    uint32_t rc = ry::ParseFontMetricsText(input.afm, input.Inf(), metrics.get(), input.AverageMethod());
    if (rc != 0) {
        if (rc != 37 || (input.afm.size() <= ry::kMaxMetricsFile && input.inf.size() <= ry::kMaxMetricsFile))
            std::abort();
        return 0;
    }
    const ry::RyFontMetrics &m = *metrics;
    if (m.firstChar != 32 || m.lastChar != 255) std::abort();
    if (m.kernPairCount < 0 || m.kernPairCount > ry::kMaxKernPairs) std::abort();
    if (m.kernPairs[m.kernPairCount].key != 0 || m.kernPairs[m.kernPairCount].amount != 0)
        std::abort();
    for (int i = 1; i < m.kernPairCount; ++i)
        if (m.kernPairs[i - 1].key > m.kernPairs[i].key) std::abort();
    if (std::memchr(m.fontName, 0, sizeof m.fontName) == nullptr) std::abort();
    if (std::memchr(m.menuName, 0, sizeof m.menuName) == nullptr) std::abort();
    if (m.maxWidth < 0 || m.maxWidth > 32767) std::abort();
    if (m.italicAngle < -32768 || m.italicAngle > 32767) std::abort();
    if (m.weight != 300 && m.weight != 400 && m.weight != 700) std::abort();
    return 0;
}
