// Fuzzes macro validation: byte 0 picks the printer language, byte 1 the
// flags (filter, own mask, name from the comment line); the rest is the
// file.  Validation must end with one of its codes, and on success leave a
// name that is terminated inside its field and safe to send.  With
// RYAPI_FUZZ_SEEDS set to a directory, seeds are written there first.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_macrovalidate -max_total_time=60 corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RyApi.h"
#include "fuzz_support.h"
#include "macros/macros.h"
#include "output/printer_name.h"
#include "platform/scratch.h"

namespace {

using ryfuzz::WriteSeed;

void WriteSeeds(const std::string &dir) {
    WriteSeed(dir, "pcl", std::string("\x05\x00", 2) + "\x1b&f7y0Xdata\x1b&f1X");
    WriteSeed(dir, "pcl-two", std::string("\x05\x02", 2) + "\x1b&f7Y\x1b&f0Xdata\x1b&f1x10X");
    WriteSeed(dir, "ps-storage", std::string("\x03\x00", 2) +
                                     "statusdict begin currentfilenameextend false setfilenameextend end\n"
                                     "/writefile (%flash1%LOGO) (w) file def\n");
    WriteSeed(dir, "ps-exitserver", std::string("\x03\x00", 2) + "serverdict begin 0 exitserver /LOGO {\n");
    WriteSeed(dir, "ps-comment", std::string("\x03\x10", 2) + "%!PS-Adobe-3.0\n%%Orvanta Overlay: LOGO\n");
    WriteSeed(dir, "ppds", std::string("\x02\x00\x1b[l\x0d\x00\x01\x01\x2c", 10));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    static const int32_t kLanguages[] = {ry::kLanguagePcl, ry::kLanguagePostScript, ry::kLanguagePpds, 4};
    RyJobOptions options;
    std::memset(&options, 0, sizeof options);
    options.language = kLanguages[data[0] % 4];
    options.resourceId = 4242;
    RyMacroInfo info;
    std::memset(&info, 'X', sizeof info);  // an unterminated name field
    info.flags = data[1] & 0x1F;
    info.device = 1;
    info.filterMask = 0x33F;
    ry::os::File file;
    if (!ry::os::OpenScratchFile(&file)) return 0;
    if (file.Write(data + 2, size - 2) != size - 2 || !file.Flush()) return 0;
    const RyResult r = ry::ValidateMacroStream(file, options, info);
    switch (r) {
    case RY_OK:
        if (!std::memchr(info.name, 0, sizeof info.name)) std::abort();
        if (info.device < 1 || info.device > 5) std::abort();
        if (options.language == ry::kLanguagePcl && options.resourceId > 32767) std::abort();
        break;
    case RY_E_ARGUMENT:
        if (options.language != 4) std::abort();
        break;
    case RY_E_WRONG_KIND:
    case RY_E_READ:
        break;
    default:
        std::abort();
    }
    return 0;
}
