// Fuzzes the PCL soft font to PFM conversion on bytes in memory: the first
// byte chooses the class of the last descriptor identified (which decides
// the descriptor family read), the rest is the soft font.  A PFM that comes
// out must describe itself: its size field, face and device name offsets
// and the driver information inside the image.  With RYAPI_FUZZ_SEEDS set
// to a directory, seeds built from the test builders are written there.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_softfont_pfm -max_total_time=30 corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/convert_pcl/builders.h"
#include "fonts/softfont_pfm.h"
#include "fuzz_support.h"

namespace {

using ryfuzz::WriteSeed;

void WriteSeeds(const std::string &dir) {
    using namespace convtest;
    PclFontDescriptor bitmap;
    bitmap.spacing = 1;
    bitmap.symbolSet = 21;
    SoftFont a;
    a.Descriptor(bitmap.Bytes());
    for (unsigned c : {32u, 65u, 97u, 120u, 100u, 112u, 95u, 45u, 216u}) {
        BitmapCharacter ch;
        ch.deltaX = static_cast<int16_t>(c * 2);
        ch.top = 20;
        ch.height = 5;
        a.Character(c, ch.Bytes());
    }
    WriteSeed(dir, "bitmap", std::string(1, '\0') + a.Bytes());
    PclFontDescriptor five;
    five.format = 5;
    five.size = 72;
    five.length = 72;
    five.symbolSet = 529;  // 16Q: translation class 19
    five.word32 = 200;
    SoftFont b;
    b.Descriptor(five.Bytes());
    for (unsigned c : {65u, 96u, 105u, 233u, 255u}) b.Character(c, Format5Character(static_cast<uint8_t>(c), 2, 3));
    WriteSeed(dir, "format5", std::string(1, '\1') + b.Bytes());
    WriteSeed(dir, "format9", std::string(1, '\2') + b.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const int32_t fontClass = static_cast<int8_t>(data[0]) % 7;
    std::vector<uint8_t> image;
    const RyResult r = ry::SoftFontToPfmImage(ry::ByteView(data + 1, size - 1), fontClass, "(c)", &image);
    if (r != RY_OK) {
        if (r != RY_E_UNSUPPORTED_FILE || !image.empty()) std::abort();
        return 0;
    }
    const ry::ByteView pfm(image.data(), image.size());
    uint32_t fileSize = 0, device = 0, face = 0, driver = 0;
    if (!pfm.u32le(2, &fileSize) || fileSize != image.size()) std::abort();
    if (!pfm.u32le(101, &device) || !pfm.u32le(105, &face)) std::abort();
    std::string text;
    if (!pfm.CString(device, &text) || text != "PCL / HP LaserJet") std::abort();
    if (!pfm.CString(face, &text) || text.size() > 79) std::abort();
    uint8_t first = 0, last = 0;
    pfm.u8(95, &first);
    pfm.u8(96, &last);
    if (last < first) std::abort();
    if (!pfm.u32le(face - 30 + 22, &driver) || !pfm.Has(driver, 22)) std::abort();
    return 0;
}
