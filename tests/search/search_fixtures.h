// Fixtures of the search tests: result lists copied into vectors, freed on
// every path, and a generated tree of fonts in nested directories.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "RyApi.h"
#include "fonts/fontid_fixtures.h"
#include "support/test_util.h"

namespace searchtest {

// One entry of a result list, copied.
struct Found {
    std::string path;
    uint32_t type = 0;
    uint8_t nameOffset = 0;
    uint32_t size = 0;
    bool hasInfo = false;
    // Aligned, so that the packed records' fields can be read in place.
    alignas(8) RyFontInfo font{};
    alignas(8) RyMacroInfo macro{};
};

// Owns a result list; frees it with RyFonFindFree.
class List {
public:
    explicit List(RyFindEntry *head = nullptr) : head_(head) {}
    ~List() { RyFonFindFree(head_); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    RyFindEntry *head() const { return head_; }

    // The entries in list order.
    std::vector<Found> Entries() const {
        std::vector<Found> out;
        for (const RyFindEntry *e = head_; e; e = e->next) {
            Found f;
            f.path.assign(e->path, ::strnlen(e->path, sizeof e->path));
            f.type = e->type;
            f.nameOffset = e->nameOffset;
            f.size = e->size;
            f.hasInfo = e->info != nullptr;
            if (e->info && e->type == RY_FIND_FONT) std::memcpy(&f.font, e->info, sizeof f.font);
            if (e->info && e->type == RY_FIND_MACRO) std::memcpy(&f.macro, e->info, sizeof f.macro);
            out.push_back(f);
        }
        return out;
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const Found &f : Entries()) out.push_back(f.path);
        return out;
    }

private:
    RyFindEntry *head_;
};

inline std::string Pcl(uint8_t format, const std::string &name, uint8_t fontType = 1) {
    fontid::PclDescriptor d;
    d.format = format;
    d.fontType = fontType;
    d.name = name;
    switch (format) {
    case 5: d.size = 72; break;
    case 10: d.size = 80; break;
    case 11: d.size = 88; break;
    case 15: d.size = 72; break;
    case 20: d.size = 68; break;
    default: d.size = 64; break;
    }
    return d.File();
}

#ifdef _WIN32
inline void MakeDir(const std::string &path) {
    std::error_code ignored;
    std::filesystem::create_directory(rytest::HostPath(path), ignored);
}
#else
inline void MakeDir(const std::string &path) { ::mkdir(path.c_str(), 0755); }
#endif

// A relative name written with "/" as the library writes it when it joins
// names itself: with the host's separator.
inline std::string Host(std::string name) {
#ifdef _WIN32
    for (char &c : name)
        if (c == '/') c = '\\';
#endif
    return name;
}

// The font tree of the search tests (the root has no glue file; glue/ has
// one naming its scalable font with a TFM file and symbol set):
//
//   ABC0000S.TFM  ABC1234X.SFP (format 10)  a_bitmap.sfp (format 0, Alpha)
//   b_dup.sfp (same description as a_bitmap)  c_res.sfp (format 20)
//   cour.ttf  d_other.sfp (format 5)  e_unb.sfp (format 11, no TFM)
//   face.pfm  glue/  notes.txt  setup.exe  sub/
//   glue/GLUE.TXT  glue/SCALE1.SFP (format 10, no TFM of its own name)  glue/Z.TFM
//   sub/f_inner.sfp (format 0)  sub/deeper/g_deep.pfm
struct FontTree {
    rytest::TempDir dir;
    std::string root;

    FontTree() : root(dir / "fonts") {
        MakeDir(root);
        MakeDir(root + "/glue");
        MakeDir(root + "/sub");
        MakeDir(root + "/sub/deeper");
        Write("ABC0000S.TFM", std::string(40, 'T'));
        Write("ABC1234X.SFP", Pcl(10, "Delta"));
        Write("a_bitmap.sfp", Pcl(0, "Alpha"));
        Write("b_dup.sfp", Pcl(0, "Alpha"));
        Write("c_res.sfp", Pcl(20, "Beta"));
        Write("cour.ttf", std::string(100, 'C'));
        Write("d_other.sfp", Pcl(5, "Gamma"));
        Write("e_unb.sfp", Pcl(11, "Eta", 10));
        Write("face.pfm", fontid::PfmFile("FaceOne"));
        Write("notes.txt", "a text file\n");
        Write("setup.exe", "MZ not a font");
        Write("glue/SCALE1.SFP", Pcl(10, "Zeta"));
        Write("glue/Z.TFM", std::string(60, 'Z'));
        Write("glue/GLUE.TXT", "[Cartridge]\n{ " + Path("glue/nothing.sfp") + " missing }\n[PCL fonts]\n{O}\n"
                               "FONT = Zeta\n/font file = " + Path("glue/SCALE1.SFP") + "\n/tfm = " +
                               Path("glue/Z.TFM") + "\n/symset = 19U\n/resource = x 900\n");
        Write("sub/f_inner.sfp", Pcl(0, "Epsilon"));
        Write("sub/deeper/g_deep.pfm", fontid::PfmFile("FaceTwo"));
    }
    void Write(const std::string &name, const std::string &bytes) const { rytest::WriteFile(root + "/" + name, bytes); }
    // The path of `name` as the search lists it.
    std::string Path(const std::string &name) const { return root + Host("/" + name); }
};

}  // namespace searchtest
