// Fuzzes the operator-panel configuration files through the exported calls:
// the input's first two bytes are the configuration number's low byte and a
// selector of the control ids asked for, the rest is the file "opcNNN.cfg"
// that RyOpcRegisterCfg opens; every getter runs over ids taken from the
// file's own numbers, with buffers too small and large enough.
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF
//   cmake --build build-fuzz --target fuzz_opc && build-fuzz/fuzz/fuzz_opc -max_total_time=60
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RyApi.h"
#include "fuzz_support.h"

namespace {

std::string FuzzDirectory() {
    static const std::string dir = ryfuzz::ProcessDirectory("opc");
    return dir;
}

// Control ids: a few fixed ones and the hexadecimal and decimal numbers
// that appear in the file.
std::vector<int16_t> IdsOf(const std::string &text, uint8_t selector) {
    std::vector<int16_t> ids = {0, 1, -1, 0x12c, static_cast<int16_t>(selector)};
    for (size_t i = 0; i < text.size() && ids.size() < 24;) {
        size_t j = i;
        while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i && j - i <= 4) {
            const std::string number = text.substr(i, j - i);
            ids.push_back(static_cast<int16_t>(std::strtol(number.c_str(), nullptr, selector & 1 ? 10 : 16)));
        }
        i = j + 1;
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int16_t number = data[0];
    const uint8_t selector = data[1];
    char name[32];
    if (RyOpcGetFileName(number, name) != 1) return 0;
    const std::string dir = FuzzDirectory();
    const std::string path = dir + "/" + name;
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 2, 1, size - 2, f);
        std::fclose(f);
    } else {
        return 0;
    }
    RyIniHandle *ini = RyOpcRegisterCfg(number, dir.c_str());
    if (ini) {
        const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
        int32_t low = 0, high = 0, step = 0;
        uint16_t values[8];
        OpcControlDefault entries[4];
        uint8_t bytes[16];
        for (int16_t id : IdsOf(text, selector)) {
            RyOpcGetSpinControlLimits(ini, id, &low, &high, &step);
            for (int16_t sub : {0, 1, 2}) {
                RyOpcGetTextListing(ini, id, sub, values, sizeof values);
                RyOpcGetTextListing(ini, id, sub, values, 1);
                RyOpcGetTextListing(ini, id, sub, nullptr, 0);
            }
            RyOpcGetMaxEditLength(ini, id);
            RyOpcGetPageDefaults(ini, id, entries, sizeof entries);
            RyOpcGetPageDefaults(ini, id, entries, 9);
            RyOpcGetPageDefaults(ini, id, nullptr, 0);
            RyOpcGetPageOmVars(ini, id, bytes, sizeof bytes);
            RyOpcGetPageOmVars(ini, id, bytes, 1);
            RyOpcGetPageOmVars(ini, id, nullptr, 0);
        }
        RyOpcUnregisterCfg(ini);
    }
    std::remove(path.c_str());
    return 0;
}
