// The job inspector on any bytes: it reports items that cover the input in
// order and never reads outside it (ASan), whatever the counts say.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    ryapi_tool::InspectOptions options;
    options.showSecrets = size % 2 == 0;
    uint64_t at = 0;
    ryapi_tool::InspectBytes(bytes, options, [&](const ryapi_tool::Item &item) {
        if (item.type == "malformed") return;
        if (item.offset != at) std::abort();  // a gap or an overlap
        at = item.offset + item.length;
    });
    if (at != size) std::abort();
    return 0;
}
