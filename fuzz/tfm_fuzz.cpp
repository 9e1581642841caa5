// Fuzzes the TFM reader and the TFM to PFM conversion on bytes in memory:
// the first byte chooses the symbol set asked for, the rest is the file.  A
// PFM that comes out must describe itself, and its font-selection command
// must be the driver's three commands and nothing more: the values taken
// from the file can add no printer command of their own.  With
// RYAPI_FUZZ_SEEDS set to a directory, seeds built from the test builders
// are written there.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_tfm -max_total_time=30 corpus
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/convert_pcl/builders.h"
#include "fonts/tfm.h"
#include "fuzz_support.h"

namespace {

using ryfuzz::WriteSeed;

const char *const kRequests[] = {"19U", "10L", "", "8U", "12345"};

std::string Font(bool big, int pitch) {
    convtest::Tfm t(big);
    std::vector<int> widths;
    for (int g = 0; g < 40; ++g) widths.push_back(400 + g);
    std::vector<uint16_t> glyphs;
    for (uint16_t c = 0; c < 64; ++c) glyphs.push_back(c < 32 ? 65535 : static_cast<uint16_t>(c - 32));
    t.RawEntry(403, convtest::kShort, 40, 0);
    t.Rational(406, 3, 2).Rational(407, 25, 2).Rational(408, 8782, 1).Rational(419, 1000, 3);
    t.Byte(410, 8).Byte(411, 140).Short(412, pitch).Short(413, -120).Byte(414, 100).Byte(415, 20);
    t.Text(417, "ITCGaramondBdIt").Short(420, 900).Short(422, 100).Short(423, 1440).Short(424, 1000);
    t.Short(427, 1500).Short(428, 400).Short(429, -200).Short(430, 100).Shorts(433, widths).Text(442, "4101");
    t.SymbolSets({{"Windows", "19U", glyphs}, {"Dingbats", "10L", glyphs}});
    t.NextDirectory().Short(423, 1400);
    return t.Bytes();
}

void WriteSeeds(const std::string &dir) {
    WriteSeed(dir, "little", std::string(1, '\0') + Font(false, 0));
    WriteSeed(dir, "big", std::string(1, '\1') + Font(true, 0));
    WriteSeed(dir, "fixed", std::string(1, '\2') + Font(false, 60));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const std::string requested = kRequests[data[0] % (sizeof kRequests / sizeof kRequests[0])];
    const ry::ByteView file(data + 1, size - 1);
    ry::TfmFont font;
    ry::ReadTfm(file, &font);
    std::vector<uint8_t> image;
    std::string used;
    const RyResult r = ry::TfmToPfmImage(file, requested, 7, "(c)", &image, &used);
    if (r != RY_OK) {
        if (r != RY_E_UNSUPPORTED_FILE || !image.empty()) std::abort();
        return 0;
    }
    if (used.size() < 2 || used.size() > 5) std::abort();
    const ry::ByteView pfm(image.data(), image.size());
    uint32_t fileSize = 0, device = 0, face = 0;
    if (!pfm.u32le(2, &fileSize) || fileSize != image.size()) std::abort();
    if (!pfm.u32le(101, &device) || !pfm.u32le(105, &face) || face != device + 23) std::abort();
    std::string text;
    if (!pfm.CString(device, &text) || text != "PCL5 / HP LaserJet III") std::abort();
    // The selection command: the driver's three commands and nothing more.
    uint32_t driver = 0, escape = 0;
    std::string selection;
    if (!pfm.u32le(device - 30 + 22, &driver) || !pfm.u32le(driver + 8, &escape) ||
        !pfm.CString(escape, &selection))
        std::abort();
    const size_t esc = selection.find("\x1b(" + used);
    if (esc != 0) std::abort();
    selection = selection.substr(esc);
    if (std::count(selection.begin(), selection.end(), '\x1b') != 3) std::abort();
    for (unsigned char c : selection)
        if (c < 0x20 && c != 0x1b) std::abort();
    return 0;
}
