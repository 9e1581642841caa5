// The URW Type 1 fonts (fonts-urw-base35) laid out as a Windows font
// directory keeps them: each AFM file with an INF file beside it, written
// here from the AFM file's names (menu name, style, serif and pi flags), and
// a .pfb program made with t1binary.  AFM files longer than the metrics
// reader's 65534-byte limit are kept whole and also trimmed: cut at the last
// line end below the limit (inside the kerning pairs, after the character
// metrics) under a name of their own.  Shared by the conversion tests and the
// conversion benchmark.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace converttest {

inline const char *UrwDir() { return "/usr/share/fonts/type1/urw-base35"; }
constexpr size_t kMetricsLimit = 65534;

struct UrwFont {
    std::string name;     // the file name without extension, as converted
    std::string afm;      // the AFM text converted (trimmed for long files)
    std::string afmPath;  // where the set holds it
    std::string pfbPath;
    bool trimmed = false;
    bool whole = true;    // the package's AFM file fits the limit as it is
    bool serif = false, pi = false;
};

inline std::string ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool WriteAll(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return static_cast<bool>(f);
}

// The value of an AFM header line ("FamilyName Nimbus Sans"), or "".
inline std::string AfmValue(const std::string &afm, const std::string &key) {
    std::istringstream in(afm);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size() + 1, key + " ") == 0) return line.substr(key.size() + 1);
        if (line.rfind("StartCharMetrics", 0) == 0) break;
    }
    return "";
}

// The INF text of a font: names from its AFM file, the style letter from its
// weight and angle, and the family flags: pi for the symbol and dingbat
// fonts, serif for the roman, typewriter and chancery families.
inline std::string InfFor(const std::string &afm, bool serif, bool pi) {
    const std::string weight = AfmValue(afm, "Weight");
    const bool bold = weight == "Bold" || weight == "Demi";
    const bool italic = AfmValue(afm, "ItalicAngle").find_first_of("123456789") != std::string::npos;
    const char style = bold ? (italic ? 'T' : 'B') : (italic ? 'I' : 'N');
    std::string inf;
    inf += "FontName (" + AfmValue(afm, "FontName") + ")\r\n";
    inf += "FullName (" + AfmValue(afm, "FullName") + ")\r\n";
    inf += "FamilyName (" + AfmValue(afm, "FamilyName") + ")\r\n";
    inf += "Version (" + AfmValue(afm, "Version") + ")\r\n";
    inf += "MSMenuName (" + AfmValue(afm, "FamilyName") + ")\r\n";
    inf += std::string("VPStyle (") + style + ")\r\n";
    inf += std::string("Pi ") + (pi ? "true" : "false") + "\r\n";
    inf += std::string("Serif ") + (serif ? "true" : "false") + "\r\n";
    return inf;
}

inline std::vector<std::string> UrwNames() {
    std::vector<std::string> names;
    if (DIR *d = opendir(UrwDir())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".afm") == 0) names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Fills `dir` with the set; the fonts that can be converted (whole or
// trimmed) are returned, the long ones also kept whole as NAME-whole.afm.
// Returns an empty list when the package or t1binary is missing.
inline std::vector<UrwFont> MakeUrwSet(const std::string &dir, bool withPfb = true) {
    std::vector<UrwFont> fonts;
    for (const std::string &name : UrwNames()) {
        UrwFont f;
        const std::string text = ReadAll(std::string(UrwDir()) + "/" + name + ".afm");
        if (text.empty()) continue;
        f.pi = name == "D050000L" || name == "StandardSymbolsPS";
        static const char *const kSerif[] = {"NimbusRoman", "C059", "P052", "URWBookman", "NimbusMonoPS", "Z003"};
        for (const char *s : kSerif)
            if (name.rfind(s, 0) == 0) f.serif = true;
        f.whole = text.size() <= kMetricsLimit;
        f.name = f.whole ? name : name + "-cut";
        if (f.whole) {
            f.afm = text;
        } else {
            const size_t cut = text.rfind('\n', kMetricsLimit - 1) + 1;
            f.afm = text.substr(0, cut);
            f.trimmed = true;
            // The package's file, too long for the reader, beside it.
            WriteAll(dir + "/" + name + "-whole.afm", text);
            WriteAll(dir + "/" + name + "-whole.inf", InfFor(text, f.serif, f.pi));
        }
        f.afmPath = dir + "/" + f.name + ".afm";
        WriteAll(f.afmPath, f.afm);
        WriteAll(dir + "/" + f.name + ".inf", InfFor(f.afm, f.serif, f.pi));
        if (withPfb) {
            f.pfbPath = dir + "/" + f.name + ".pfb";
            const std::string command = "t1binary '" + std::string(UrwDir()) + "/" + name + ".t1' '" + f.pfbPath + "'";
            if (std::system(command.c_str()) != 0) return {};
        }
        fonts.push_back(f);
    }
    return fonts;
}

// One fontforge process writes a PFM file beside each .pfb (NAME.pfm); the
// bare final dot of the output name writes no outline font, flag 2 adds the
// PFM.  FontForge takes the kerning pairs from the AFM file beside each
// program.  Its exit status.
inline int FontForgePfm(const std::vector<std::string> &pfbPaths) {
    std::string command =
        "timeout 600 fontforge -quiet -lang=ff -c 'i = 1; while (i < $argc); Open($argv[i]); "
        "Generate($argv[i]:r + \".\", \"\", 2); Close(); i++; endloop'";
    for (const std::string &p : pfbPaths) command += " '" + p + "'";
    command += " </dev/null >/dev/null 2>&1";
    return std::system(command.c_str());
}

}  // namespace converttest
