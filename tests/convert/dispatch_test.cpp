// RyFonConvert: the argument checks, the output names of every mode, AFM/INF
// to PFM and PSM on a small font, and failures that leave no file (or the old
// one) under the target name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "RyApi.h"
#include "fonts/convert.h"
#include "pfm_fields.h"
#include "platform/platform.h"
#include "support/test_util.h"

namespace {

using converttest::PfmFields;

// A small AFM file: a proportional roman font with the glyphs the extended
// metrics read, the bullet for the codes without metrics, and two pairs.
std::string SmallAfm(const std::string &name = "Times-Roman") {
    return "StartFontMetrics 2.0\n"
           "Comment a small test font\n"
           "FontName " + name + "\n"
           "Weight Bold\n"
           "ItalicAngle -12.5\n"
           "IsFixedPitch false\n"
           "UnderlinePosition -100\n"
           "UnderlineThickness 50\n"
           "FontBBox -168 -218 1000 898\n"
           "StartCharMetrics 9\n"
           "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
           "C 45 ; WX 333 ; N hyphen ; B 39 194 285 257 ;\n"
           "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;\n"
           "C 72 ; WX 722 ; N H ; B 19 0 703 662 ;\n"
           "C 86 ; WX 722 ; N V ; B 16 -11 697 662 ;\n"
           "C 100 ; WX 500 ; N d ; B 27 -10 500 683 ;\n"
           "C 112 ; WX 500 ; N p ; B 5 -217 470 460 ;\n"
           "C 120 ; WX 500 ; N x ; B 17 0 479 450 ;\n"
           "C 183 ; WX 350 ; N bullet ; B 40 196 310 466 ;\n"
           "EndCharMetrics\n"
           "StartKernData\nStartKernPairs 2\n"
           "KPX V A -135\nKPX A V -80\n"
           "EndKernPairs\nEndKernData\nEndFontMetrics\n";
}
const char kSmallInf[] = "MSMenuName (Times)\nSerif true\nPi false\n";

// The tests run in a scratch directory with relative paths: a dot anywhere
// in a target changes its meaning, and a temporary directory's name may hold
// one.
class Convert : public ::testing::Test {
protected:
    Convert() : cwd_(dir_.path()) {
        ry::os::MakeDirectory("fonts");
        ry::os::MakeDirectory("out");
        rytest::WriteFile("fonts/times.afm", SmallAfm());
        rytest::WriteFile("fonts/times.inf", kSmallInf);
    }
    rytest::TempDir dir_;
    rytest::ScopedDirectory cwd_;
};

TEST_F(Convert, ArgumentsCheckedInOrder) {
    RyFontInfo info{};
    const std::string missing = "fonts/none.afm";
    const std::string at260 = std::string(256, 'a') + ".afm";
    const std::string at261 = std::string(257, 'a') + ".afm";
    struct Case {
        const char *source;
        int32_t mode;
        RyFontInfo *info;
        RyResult want;
    } cases[] = {
        {nullptr, 1, &info, 1},
        {at261.c_str(), 1, &info, 1},         // too long, before the existence test
        {at260.c_str(), 1, &info, 2},         // 260 characters pass the length test
        {missing.c_str(), 7, &info, 2},       // existence before the mode
        {missing.c_str(), 0, &info, 2},
        {"fonts/times.afm", 0, &info, 1},
        {"fonts/times.afm", 7, &info, 1},
        {"fonts/times.afm", -1, &info, 1},
        {"fonts/times.afm", 6, nullptr, 1},   // mode 6 reads the record
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.source ? std::strlen(c.source) : 0) << " " << c.mode);
        EXPECT_EQ(RyFonConvert(c.source, "out/x.pfm", c.info, 2, c.mode), c.want);
    }
    EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{});
}

TEST_F(Convert, OutputNamesOfModesOneAndTwo) {
    ASSERT_EQ(rytest::Shell("mkdir my.dir"), 0);
    struct Case {
        const char *target;
        int32_t mode;
        std::vector<std::string> written;  // paths that must exist afterwards
    } cases[] = {
        {nullptr, 1, {"fonts/times.PFM"}},
        {"", 1, {"fonts/times.PFM"}},
        {"out", 1, {"out/TIMES.PFM"}},            // a target without a dot names a directory
        {"out\\", 1, {"out/TIMES.PFM"}},
        {"out/", 1, {"out/TIMES.PFM"}},
        {"out/x.pfm", 1, {"out/x.pfm"}},
        {"my.dir/out", 1, {"my.dir/out"}},        // a dot anywhere: the file itself
        {"out/TIMES.PFM", 2, {"out/TIMES.PFM", "out/TIMES.PSM"}},
        {"out/both", 2, {"out/both.PFM", "out/both.PSM"}},
        {nullptr, 2, {"fonts/times.PFM", "fonts/times.PSM"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.target ? c.target : "(null)") << " mode " << c.mode);
        ASSERT_EQ(RyFonConvert("fonts/times.afm", c.target, nullptr, 0, c.mode), 0u);
        for (const std::string &path : c.written) {
            ASSERT_TRUE(rytest::FileExists(path)) << path;
            PfmFields f(rytest::ReadFile(path));
            EXPECT_EQ(f.fileSize(), f.bytes.size());
            ry::os::RemoveFile(path);
        }
        EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{});
        EXPECT_EQ(rytest::ListDir("fonts"), (std::vector<std::string>{"times.afm", "times.inf"}));
    }
}

TEST_F(Convert, ModeOneWritesTheFontsMetrics) {
    ASSERT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, 1), 0u);
    PfmFields f(rytest::ReadFile("out/t.pfm"));
    EXPECT_EQ(f.type(), 0x81u);
    EXPECT_EQ(f.device(), "PostScript");
    EXPECT_EQ(f.face(), "Times");
    EXPECT_EQ(f.driver(), "Times-Roman");
    EXPECT_EQ(f.weight(), 700u);
    EXPECT_EQ(f.italic(), 1u);
    EXPECT_EQ(f.Etm(converttest::kEtmSlant), -125);
    EXPECT_EQ(f.ascent(), 898u);
    EXPECT_EQ(f.pitchAndFamily(), 0x11u);
    EXPECT_EQ(f.Etm(converttest::kEtmCapHeight), 662);
    EXPECT_EQ(f.Etm(converttest::kEtmXHeight), 450);
    EXPECT_EQ(f.Etm(converttest::kEtmLowerAscent), 683);
    EXPECT_EQ(f.Etm(converttest::kEtmLowerDescent), 217);
    EXPECT_EQ(f.Etm(converttest::kEtmUnderlineOffset), -100);
    std::vector<int> w = f.Widths();
    EXPECT_EQ(w['A'], 722);
    EXPECT_EQ(w['d'], 500);
    EXPECT_EQ(w[149], 350);   // the bullet, by its name
    EXPECT_EQ(w['B'], 350);   // no metrics: the bullet's
    EXPECT_EQ(w[160], 250);   // the required space takes the space's
    EXPECT_EQ(w[173], 333);   // the soft hyphen the hyphen's
    EXPECT_EQ(f.maxWidth(), 722u);
    // The plain mean of all 256 entries (codes 0..31 hold the bullet's too).
    long sum = 0;
    for (int c = 0; c < 256; ++c) sum += c < 32 ? 350 : w[c];
    EXPECT_EQ(f.averageWidth(), static_cast<uint32_t>(sum >> 8));
    auto pairs = f.Pairs();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].key, 0x4156u);  // V A: first V (0x56) low, second A high
    EXPECT_EQ(pairs[0].amount, -135);
    EXPECT_EQ(pairs[1].key, 0x5641u);
    EXPECT_EQ(pairs[1].amount, -80);
    EXPECT_EQ(f.Etm(converttest::kEtmKernPairs), 2);
}

// Without a bullet glyph the codes that have no metrics get width 0, not
// the reader's "no metrics" mark (which would read as 65535 units).
TEST_F(Convert, CodesWithoutMetricsInAFontWithoutBullet) {
    std::string afm = SmallAfm();
    afm.erase(afm.find("C 183"), afm.find("EndCharMetrics") - afm.find("C 183"));
    rytest::WriteFile("fonts/times.afm", afm);
    ASSERT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, 2), 0u);
    PfmFields f(rytest::ReadFile("out/t.PFM"));
    std::vector<int> w = f.Widths();
    long sum = 0;
    for (int c = 32; c <= 255; ++c) {
        sum += w[c];
        if (c != 32 && c != 45 && c != 65 && c != 72 && c != 86 && c != 100 && c != 112 && c != 120 &&
            c != 160 && c != 173) {
            EXPECT_EQ(w[c], 0) << c;
        }
    }
    EXPECT_EQ(w[160], 250);
    EXPECT_EQ(f.averageWidth(), static_cast<uint32_t>(sum >> 8));
    EXPECT_EQ(f.maxWidth(), 722u);
    PfmFields psm(rytest::ReadFile("out/t.PSM"));
    long weighted = 250L * 166 + 500L * 35 + 500L * 17 + 500L * 3;  // space, d, p, x
    EXPECT_EQ(psm.averageWidth(), static_cast<uint32_t>(weighted / 1000));
}

TEST_F(Convert, ModeTwoPsmTakesTheWeightedAverage) {
    ASSERT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, 2), 0u);
    PfmFields pfm(rytest::ReadFile("out/t.PFM"));
    PfmFields psm(rytest::ReadFile("out/t.PSM"));
    EXPECT_EQ(pfm.type(), 0x81u);
    EXPECT_EQ(psm.type(), 0x8280u);
    psm.extension = 567;
    EXPECT_EQ(psm.Raw(psm.deviceOffset(), 16), "Avo LaserPrinter");
    // Weighted: the letters and the space by their factors, / 1000.
    const int factors[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                             56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
    std::vector<int> w = pfm.Widths();
    long sum = 250L * 166;
    for (int i = 0; i < 26; ++i) sum += static_cast<long>(w['a' + i]) * factors[i];
    EXPECT_EQ(psm.averageWidth(), static_cast<uint32_t>(sum / 1000));
    EXPECT_NE(psm.averageWidth(), pfm.averageWidth());
    // The same widths in the PSM width table.
    for (int c = 32; c <= 255; ++c) EXPECT_EQ(psm.u16(117 + 2 * (c - 32)), static_cast<uint32_t>(w[c])) << c;
}

TEST_F(Convert, MissingInfWritesNothing) {
    ry::os::RemoveFile("fonts/times.inf");
    for (int32_t mode : {1, 2}) {
        EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, mode), 2u);
        EXPECT_EQ(RyFonConvert("fonts/times.afm", nullptr, nullptr, 0, mode), 2u);
    }
    EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{});
    EXPECT_EQ(rytest::ListDir("fonts"), std::vector<std::string>{"times.afm"});
}

// The INF file is found in any letter case, as on Windows.
TEST_F(Convert, CompanionFoundInAnyCase) {
    ASSERT_EQ(std::rename("fonts/times.inf", "fonts/TiMeS.InF"), 0);
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, 1), 0u);
    EXPECT_EQ(PfmFields(rytest::ReadFile("out/t.pfm")).face(), "Times");
}

TEST_F(Convert, DirectoryTargetThatWouldPassTheLimit) {
    // Directory + separator + "TIMES.PFM": 250 + 1 + 9 = 260 fits, 261 not.
    const std::string fits(250, 'd'), over(251, 'e');
    ASSERT_EQ(ry::os::MakeDirectory(fits), 0u);
    ASSERT_EQ(ry::os::MakeDirectory(over), 0u);
    EXPECT_EQ(RyFonConvert("fonts/times.afm", fits.c_str(), nullptr, 0, 1), 0u);
    EXPECT_TRUE(rytest::FileExists(fits + "/TIMES.PFM"));
    EXPECT_EQ(RyFonConvert("fonts/times.afm", over.c_str(), nullptr, 0, 1), 1u);
    EXPECT_EQ(rytest::ListDir(over), std::vector<std::string>{});
    // A target path itself longer than the limit, in every mode that takes it.
    const std::string longTarget = "out/" + std::string(257, 'f') + ".pfm";
    for (int32_t mode : {1, 2, 3}) EXPECT_EQ(RyFonConvert("fonts/times.afm", longTarget.c_str(), nullptr, 0, mode), 1u) << mode;
    // A 259-character source: its companion and output names still fit; a
    // 260-character one cannot take another extension.
    const std::string dir253(253, 'g');
    ASSERT_EQ(ry::os::MakeDirectory(dir253), 0u);
    ASSERT_EQ(std::rename("fonts/times.inf", (dir253 + "/t.inf").c_str()), 0);
    rytest::WriteFile(dir253 + "/t.afm", SmallAfm());
    ASSERT_EQ(rytest::Shell("cp " + dir253 + "/t.inf " + dir253 + "/tt.inf && cp " + dir253 + "/t.afm " + dir253 + "/tt.afm"), 0);
    EXPECT_EQ(RyFonConvert((dir253 + "/t.afm").c_str(), nullptr, nullptr, 0, 1), 0u);
    EXPECT_TRUE(rytest::FileExists(dir253 + "/t.PFM"));
    EXPECT_EQ(RyFonConvert((dir253 + "/tt.afm").c_str(), nullptr, nullptr, 0, 1), 1u);
    EXPECT_EQ(rytest::ListDir(dir253).size(), 5u);
}

TEST_F(Convert, FailuresKeepTheOldTarget) {
    rytest::WriteFile("out/t.pfm", "old");
    // Too long an AFM file.
    rytest::WriteFile("fonts/big.afm", SmallAfm() + std::string(65535, '\n'));
    rytest::WriteFile("fonts/big.inf", kSmallInf);
    EXPECT_EQ(RyFonConvert("fonts/big.afm", "out/t.pfm", nullptr, 0, 1), 37u);
    // Too long an INF file: reported before the AFM file is read.
    rytest::WriteFile("fonts/bad.afm", SmallAfm());
    rytest::WriteFile("fonts/bad.inf", std::string(65535, ' '));
    EXPECT_EQ(RyFonConvert("fonts/bad.afm", "out/t.pfm", nullptr, 0, 1), 37u);
    EXPECT_EQ(RyFonConvert("fonts/bad.afm", "out/t.pfm", nullptr, 0, 2), 37u);
    // A write that fails.
    ry::os::SetFaultHook([](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Write && path.find("t.pfm") != std::string::npos;
    });
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, 1), 7u);
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(rytest::ReadFile("out/t.pfm"), "old");
    EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{"t.pfm"});
    // No directory for the target; a directory standing in its place.
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "nodir/t.pfm", nullptr, 0, 1), 3u);
    ASSERT_EQ(ry::os::MakeDirectory("out/d.pfm"), 0u);
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/d.pfm", nullptr, 0, 1), 3u);
}

TEST_F(Convert, ModeTwoWritesNoPsmAfterAFailedPfm) {
    ry::os::SetFaultHook([](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Rename && path.find(".PFM") != std::string::npos;
    });
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/t", nullptr, 0, 2), 7u);
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{});
    // A failed PSM leaves the PFM file written whole.
    ry::os::SetFaultHook([](ry::os::FaultPoint p, const std::string &path) {
        return p == ry::os::FaultPoint::Close && path.find(".PSM") != std::string::npos;
    });
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/t", nullptr, 0, 2), 7u);
    ry::os::SetFaultHook(nullptr);
    EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{"t.PFM"});
    // Both files are written before either is renamed: a PSM that cannot be
    // created or written leaves the old PFM as it was.
    for (ry::os::FaultPoint point : {ry::os::FaultPoint::Write, ry::os::FaultPoint::Create}) {
        rytest::WriteFile("out/t.PFM", "old metrics");
        ry::os::SetFaultHook([point](ry::os::FaultPoint p, const std::string &path) {
            return p == point && path.find(".PSM") != std::string::npos;
        });
        EXPECT_NE(RyFonConvert("fonts/times.afm", "out/t", nullptr, 0, 2), 0u);
        ry::os::SetFaultHook(nullptr);
        EXPECT_EQ(rytest::ReadFile("out/t.PFM"), "old metrics");
        EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{"t.PFM"});
    }
}

// Sources that are no regular file are refused (3) without waiting on them.
TEST_F(Convert, SourcesThatAreNoRegularFiles) {
    ASSERT_EQ(rytest::Shell("mkfifo fonts/pipe.afm && cp fonts/times.inf fonts/pipe.inf && "
                            "mkdir fonts/dir.afm && cp fonts/times.inf fonts/dir.inf && "
                            "cp fonts/times.afm fonts/infdir.afm && mkdir fonts/infdir.inf"),
              0);
    auto convert = std::async(std::launch::async, [] {
        return RyFonConvert("fonts/pipe.afm", "out/p.pfm", nullptr, 0, 1);
    });
    if (convert.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the FIFO";
        if (std::FILE *writer = std::fopen("fonts/pipe.afm", "w")) std::fclose(writer);
    }
    EXPECT_EQ(convert.get(), 3u);
    EXPECT_EQ(RyFonConvert("fonts/dir.afm", "out/p.pfm", nullptr, 0, 1), 3u);
    EXPECT_EQ(RyFonConvert("fonts/infdir.afm", "out/p.pfm", nullptr, 0, 1), 3u);
    EXPECT_EQ(rytest::ListDir("out"), std::vector<std::string>{});
}

// Mode 3 through the dispatcher: the PFM file of mode 1 back to AFM text,
// beside the source by default.
TEST_F(Convert, ModeThreeWritesAfmText) {
    ASSERT_EQ(RyFonConvert("fonts/times.afm", "out", nullptr, 0, 1), 0u);
    ASSERT_EQ(RyFonConvert("out/TIMES.PFM", nullptr, nullptr, 0, 3), 0u);
    const std::string afm = rytest::ReadFile("out/TIMES.AFM");
    EXPECT_EQ(afm.substr(0, 22), "StartFontMetrics 2.0\r\n");
    EXPECT_NE(afm.find("FontName Times-Roman\r\n"), std::string::npos);
    EXPECT_NE(afm.find("Weight Bold\r\n"), std::string::npos);
    EXPECT_NE(afm.find("KPX A V -80\r\n"), std::string::npos);
    ASSERT_EQ(RyFonConvert("out/TIMES.PFM", "out/named.txt", nullptr, 0, 3), 0u);
    EXPECT_EQ(rytest::ReadFile("out/named.txt"), afm);
    // Not a PFM file: 27, nothing written, an old target kept.
    rytest::WriteFile("out/named.txt", "old");
    EXPECT_EQ(RyFonConvert("fonts/times.afm", "out/named.txt", nullptr, 0, 3), 27u);
    EXPECT_EQ(rytest::ReadFile("out/named.txt"), "old");
    EXPECT_EQ(RyFonConvert("fonts/times.afm", nullptr, nullptr, 0, 3), 27u);
    EXPECT_EQ(rytest::ListDir("fonts"), (std::vector<std::string>{"times.afm", "times.inf"}));
}

// A PFM file cut at each of its pieces, or whose offsets and counts point
// past its end: 27 and no AFM file.
TEST_F(Convert, ModeThreeRefusesCutAndLyingPfm) {
    ASSERT_EQ(RyFonConvert("fonts/times.afm", "out/t.pfm", nullptr, 0, 1), 0u);
    const std::string pfm = rytest::ReadFile("out/t.pfm");
    ASSERT_EQ(pfm.size(), 676u + 2 + 8);
    auto put32 = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    std::vector<std::pair<const char *, std::string>> cases;
    for (size_t cut : {0u, 100u, 117u, 146u, 199u, 255u, 300u, 677u, 685u})
        cases.emplace_back("cut", pfm.substr(0, cut));
    // The size field still says 686 bytes: a cut file is not accepted, nor
    // is one whose size field was made to match but whose pieces lie beyond.
    cases.emplace_back("extent table past the end", put32(pfm.substr(0, 400), 2, 400));
    cases.emplace_back("kerning count past the end", [&] {
        std::string s = pfm;
        s[676] = '\x7f';
        return s;
    }());
    cases.emplace_back("driver name offset past the end", put32(pfm, 139, 5000));
    cases.emplace_back("extended metrics past the end", put32(pfm, 119, 0xfffffff0u));
    for (const auto &c : cases) {
        rytest::WriteFile("out/bad.pfm", c.second);
        EXPECT_EQ(RyFonConvert("out/bad.pfm", "out/bad.afm", nullptr, 0, 3), 27u) << c.first << " " << c.second.size();
        EXPECT_FALSE(rytest::FileExists("out/bad.afm")) << c.first;
    }
    EXPECT_EQ(rytest::ListDir("out"), (std::vector<std::string>{"bad.pfm", "t.pfm"}));
}

TEST(ConversionTarget, NamesOfEveryMode) {
    const std::string long258 = std::string(258, 'a');
    struct Case {
        int32_t mode;
        std::string source, target, want;
    } cases[] = {
        {1, "C:\\FONTS\\times.afm", "", "C:\\FONTS\\times.PFM"},
        {1, "C:\\FONTS\\times.afm", "C:\\OUT", "C:\\OUT/TIMES.PFM"},
        {1, "C:\\FONTS\\times.afm", "C:\\OUT\\", "C:\\OUT\\TIMES.PFM"},
        {1, "C:\\FONTS\\times.afm", "C:\\OUT\\x.pfm", "C:\\OUT\\x.pfm"},
        {1, "C:\\FONTS\\times.afm", "C:\\MY.DIR\\OUT", "C:\\MY.DIR\\OUT"},
        {3, "C:\\FONTS\\TIMES.PFM", "", "C:\\FONTS\\TIMES.AFM"},
        {3, "C:\\FONTS\\TIMES.PFM", "C:\\OUT", "C:\\OUT"},  // only mode 1 takes directories
        {4, "fonts/cour.fnt", "", "fonts/cour.PBM"},
        {4, "fonts/cour", "", "fonts/cour.PBM"},
        {5, "fonts/lp.sfp", "", "fonts/lp.PFM"},
        {5, "fonts/lp.sfp", "out/x", "out/x"},
        {6, "fonts/ari.tfm", "", "fonts/ari.PFM"},
        {6, "v1.2/ari", "", "v1.2/ari.PFM"},
        {5, long258, "", ""},  // no room for the extension
        {5, "a.pcl", std::string(261, 't'), ""},
        {5, "a.pcl", std::string(260, 't'), std::string(260, 't')},
        {0, "a.pcl", "", ""},
        {7, "a.pcl", "", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(ry::ConversionTarget(c.mode, c.source, c.target), c.want) << c.mode << " " << c.source << " " << c.target;
}

}  // namespace
