// Fuzzes the font download readers on whole files: the bytes after the first
// one become a font file (PFB, PFA, PCL soft font or escape-equals font,
// chosen by the first byte) that is downloaded to a file destination, and
// the stream written is checked against a small model of each form: the
// PFB segment chain, the PPDS block cut, the unchanged PCL and escape-equals
// payloads.  Every result other than the form's own codes, and any stream
// other than the model's, aborts.  With RYAPI_FUZZ_SEEDS set to a
// directory, seeds are written there first.
//
//   RYAPI_FUZZ_SEEDS=corpus ./fuzz_download -max_total_time=30 corpus
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/fonts/fontid_fixtures.h"
#include "RyApi.h"
#include "fonts/download.h"
#include "fuzz_support.h"

namespace {

struct Form {
    const char *extension;
    int32_t language;
};
const Form kForms[] = {{"pfb", 3}, {"pfa", 3}, {"pfb", 2}, {"sfp", 5}, {"dlf", 5}};

std::string g_dir;

// Removes the scratch directory when the fuzzer exits.
void RemoveScratch() {
    unlink((g_dir + "/font.pfb").c_str());
    unlink((g_dir + "/font.pfa").c_str());
    unlink((g_dir + "/font.sfp").c_str());
    unlink((g_dir + "/font.dlf").c_str());
    unlink((g_dir + "/out.prn").c_str());
    rmdir(g_dir.c_str());
}

std::string ReadAll(const std::string &path, bool *exists) {
    std::string bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    *exists = f != nullptr;
    if (!f) return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

void WriteAll(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

std::string Hex(const std::string &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// The model of a PFB chain: the text a PostScript printer gets, and
// whether a text or binary segment runs past the end of the file.
std::string PfbModel(const std::string &pfb, bool *truncated) {
    std::string out;
    size_t at = 0;
    *truncated = false;
    while (at + 2 <= pfb.size() && static_cast<unsigned char>(pfb[at]) == 0x80) {
        const int type = static_cast<unsigned char>(pfb[at + 1]);
        if (type != 1 && type != 2) break;
        if (at + 6 > pfb.size()) {
            *truncated = true;
            break;
        }
        uint64_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<uint64_t>(static_cast<unsigned char>(pfb[at + 2 + i])) << (8 * i);
        if (at + 6 + n > pfb.size()) {
            *truncated = true;
            break;
        }
        const std::string data = pfb.substr(at + 6, static_cast<size_t>(n));
        out += type == 1 ? data : Hex(data);
        at += 6 + static_cast<size_t>(n);
    }
    return out;
}

// A seed: the form byte, then the font file.
void WriteSeed(const std::string &dir, const std::string &name, uint8_t form, const std::string &bytes) {
    ryfuzz::WriteSeed(dir, name, std::string(1, static_cast<char>(form)) + bytes);
}

std::string Segment(int type, const std::string &data, uint32_t declared) {
    std::string s = "\x80";
    s += static_cast<char>(type);
    for (int i = 0; i < 4; ++i) s += static_cast<char>((declared >> (8 * i)) & 0xff);
    return s + data;
}
std::string Segment(int type, const std::string &data) {
    return Segment(type, data, static_cast<uint32_t>(data.size()));
}

void WriteSeeds(const std::string &dir) {
    const std::string text = "%!PS-AdobeFont-1.0: Seed 001\n/FontName /Seed def\n/Encoding StandardEncoding def\n"
                             "currentfile eexec\n";
    std::string binary;
    for (int i = 0; i < 300; ++i) binary += static_cast<char>(i * 37);
    const std::string pfb = Segment(1, text) + Segment(2, binary) + Segment(1, "0000\ncleartomark\n") + "\x80\x03";
    WriteSeed(dir, "pfb", 0, pfb);
    WriteSeed(dir, "pfb-long", 0, Segment(1, text) + Segment(2, binary, 100000));
    WriteSeed(dir, "pfb-ppds", 2, pfb);
    WriteSeed(dir, "pfa", 1, text + "0123456789ABCDEF\n0000\ncleartomark\n");
    fontid::PclDescriptor d;
    WriteSeed(dir, "pcl", 3, d.File(2));
    d.format = 15;
    d.size = 72;
    WriteSeed(dir, "pcl-scalable", 3, d.File(1));
    fontid::DlfHeader h;
    h.payload = binary;
    WriteSeed(dir, "dlf", 4, h.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ryfuzz::WriteSeedsWhenAsked(WriteSeeds);
    const char *tmp = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    char name[] = "/ryfuzz-download-XXXXXX";
    std::string pattern = base + name;
    if (!mkdtemp(&pattern[0])) std::abort();
    g_dir = pattern;
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const Form &form = kForms[data[0] % (sizeof kForms / sizeof kForms[0])];
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string font = g_dir + "/font." + form.extension;
    const std::string out = g_dir + "/out.prn";
    WriteAll(font, file);
    unlink(out.c_str());

    RyJobOptions options;
    std::memset(&options, 0, sizeof options);
    options.language = form.language;
    options.resourceId = 7;
    options.ppdsValue1 = 300;
    options.ppdsValue2 = 1;
    const RyResult result = ry::DownloadFont(font.c_str(), out.c_str(), &options, 1);
    bool written = false;
    const std::string got = ReadAll(out, &written);

    if (result == RY_E_UNSUPPORTED_FILE) {
        // Not a font, or a truncated program: nothing reached the printer.
        if (written) std::abort();
        return 0;
    }
    if (result != RY_OK || !written) std::abort();
    const std::string ext = form.extension;
    std::string expected;
    if (ext == "pfb" && form.language == 3) {
        bool truncated = false;
        expected = ry::ExitServerHeader() + PfbModel(file, &truncated) + std::string("%!\x04", 3);
        if (truncated) std::abort();
    } else if (form.language == 2) {
        if (got.size() != 8 + (file.size() + 2047) / 2048 * 14 + file.size()) std::abort();
        expected = got;
        for (size_t at = 0, block = 0; at < file.size(); at += 2048, ++block)
            if (std::memcmp(got.data() + 8 + block * (2048 + 14) + 14, file.data() + at,
                            file.size() - at < 2048 ? file.size() - at : 2048) != 0)
                std::abort();
    } else if (ext == "pfa") {
        expected = ry::ExitServerHeader() + file + std::string("%!\x04", 3);
    } else if (ext == "sfp") {
        expected = "\x1b*c7D" + file + "\x1b*c5F";
    } else {
        expected = std::string("\x1b=\x03\x00\x31\x08\x07", 7) + file;
    }
    if (got != expected) std::abort();
    return 0;
}
