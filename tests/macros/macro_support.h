// Helpers of the macro tests: the filter run on bytes, files in a scratch
// directory, macro records.
#pragma once

#include <cstring>
#include <string>

#include "RyApi.h"
#include "macros/macros.h"
#include "macros/stream.h"
#include "platform/platform.h"
#include "support/printer_bytes.h"
#include "support/test_util.h"

namespace mactest {

// Runs the filter over bytes held in memory and builds the records the macro calls take. Filter
// writes its input to a scratch file, lets FilterStream read it, and returns the result with
// whatever StringSink gathered; Info and Job fill in the option records.
const std::string kEsc = "\x1b";
using rytest::kUel;

// Collects what a pass writes.
class StringSink final : public ry::mac::Sink {
public:
    void Put(const uint8_t *data, size_t size) override { bytes.append(reinterpret_cast<const char *>(data), size); }
    // Never reports a failure, so an error result from Filter does not come from the output side.
    RyResult Error() const override { return RY_OK; }
    std::string bytes;
};

struct Filtered {
    RyResult result;
    std::string bytes;
};

// The filter over `input` in `language` with `mask`.
inline Filtered Filter(const std::string &input, int32_t language = 5, uint32_t mask = ry::kDefaultFilterMask,
                       const std::string *comment = nullptr) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "in.prn", input);
    ry::os::File file;
    // 999 marks a failed open, so that it cannot pass for a result the tests expect.
    if (!file.Open(dir / "in.prn", "rb")) return {999, ""};
    StringSink sink;
    RyResult r = ry::mac::FilterStream(file, sink, language, mask, comment);
    return {r, sink.bytes};
}

inline RyMacroInfo Info(uint32_t flags = 0, const char *name = "", int32_t device = 1, uint16_t callId = 0,
                        uint32_t filterMask = 0) {
    RyMacroInfo info;
    // Zeroing first also terminates the name: strncpy copies at most one byte less than the field
    // holds.
    std::memset(&info, 0, sizeof info);
    info.flags = flags;
    std::strncpy(info.name, name, sizeof info.name - 1);
    info.device = device;
    info.callId = callId;
    info.filterMask = filterMask;
    return info;
}

inline RyJobOptions Job(int32_t language, uint16_t id, uint32_t flags = 0) {
    RyJobOptions o = rytest::Options(flags, language);
    o.resourceId = id;
    return o;
}

}  // namespace mactest
