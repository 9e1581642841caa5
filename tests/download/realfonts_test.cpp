// Downloads of real Type 1 fonts: the URW base 35 programs as .pfb and .pfa
// copies made with t1utils.  The PostScript stream of a PFB program must be
// a text program that t1utils itself turns back into the same PFB file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "RyApi.h"
#include "download_fixtures.h"
#include "support/test_util.h"

using namespace dltest;
using rytest::Options;
using rytest::ReadFile;

namespace {

const char kUrwDir[] = "/usr/share/fonts/type1/urw-base35";

std::string Quote(const std::string &s) { return "'" + s + "'"; }

// True when every text segment of the PFB program holds only text (tabs,
// line ends and printable ASCII).
bool TextSegmentsHoldText(const std::string &pfb) {
    for (const PfbSegment &segment : PfbSegments(pfb)) {
        if (segment.type != 1) continue;
        for (unsigned char c : segment.data)
            if (c > 0x7e || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) return false;
    }
    return true;
}

class RealType1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new rytest::TempDir();
        for (const std::string &name : rytest::ListDir(kUrwDir)) {
            if (name.size() < 4 || name.compare(name.size() - 3, 3, ".t1") != 0) continue;
            const std::string t1 = std::string(kUrwDir) + "/" + name;
            const std::string base = dir_->path() + "/" + name.substr(0, name.size() - 3);
            ASSERT_EQ(rytest::Shell("t1binary " + Quote(t1) + " " + Quote(base + ".pfb")), 0) << name;
            ASSERT_EQ(rytest::Shell("t1ascii " + Quote(t1) + " " + Quote(base + ".pfa")), 0) << name;
            bases_.push_back(base);
        }
        ASSERT_EQ(bases_.size(), 35u) << "fonts-urw-base35 and t1utils must be installed";
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
        bases_.clear();
    }

    static rytest::TempDir *dir_;
    static std::vector<std::string> bases_;
};

rytest::TempDir *RealType1::dir_ = nullptr;
std::vector<std::string> RealType1::bases_;

RyJobOptions FontOptions(uint32_t flags, int32_t language) {
    RyJobOptions o = Options(flags, language, 0, "URW fonts");
    o.resourceId = 500;
    o.ppdsValue1 = 1000;
    o.ppdsValue2 = 3;
    return o;
}

TEST_F(RealType1, PfbProgramsBecomeTheTextProgramT1utilsReadsBack) {
    ASSERT_FALSE(bases_.empty());
    rytest::TempDir work;
    const std::string out = work / "out.prn";
    int irregular = 0;
    for (const std::string &base : bases_) {
        SCOPED_TRACE(base);
        const std::string pfb = ReadFile(base + ".pfb");
        RyJobOptions o = FontOptions(RY_JOB_PJL, 3);
        unlink(out.c_str());
        ASSERT_EQ(RyFonDownload((base + ".pfb").c_str(), out.c_str(), &o, 2), 0u);
        const std::string got = ReadFile(out);
        const std::string lead = Lead(o, 2) + ExitServer(), tail = kTrailer + Tail(o, 2);
        ASSERT_GT(got.size(), lead.size() + tail.size());
        EXPECT_EQ(got.substr(0, lead.size()), lead);
        EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
        const std::string program = got.substr(lead.size(), got.size() - lead.size() - tail.size());
        EXPECT_TRUE(program == PfbAsText(pfb));
        // The program alone, read back by t1binary, is the PFB file again
        // (where the PFB file is regular: t1binary cuts a few of these
        // programs with binary bytes left in a text segment, which no text
        // program can carry back).
        if (!TextSegmentsHoldText(pfb)) {
            ++irregular;
            continue;
        }
        rytest::WriteFile(work / "program.pfa", program);
        ASSERT_EQ(rytest::Shell("t1binary " + Quote(work / "program.pfa") + " " + Quote(work / "back.pfb")), 0);
        EXPECT_TRUE(ReadFile(work / "back.pfb") == pfb);
    }
    EXPECT_LT(irregular, 5) << "most programs are read back";
}

TEST_F(RealType1, PfaProgramsGoUnchangedAndPpdsInBlocks) {
    ASSERT_FALSE(bases_.empty());
    rytest::TempDir work;
    const std::string out = work / "out.prn";
    for (const std::string &base : bases_) {
        SCOPED_TRACE(base);
        const std::string pfa = ReadFile(base + ".pfa");
        RyJobOptions o = FontOptions(RY_JOB_SWITCH, 3);
        unlink(out.c_str());
        ASSERT_EQ(RyFonDownload((base + ".pfa").c_str(), out.c_str(), &o, 1), 0u);
        EXPECT_TRUE(ReadFile(out) == Lead(o, 1) + ExitServer() + pfa + kTrailer + Tail(o, 1));

        const std::string pfb = ReadFile(base + ".pfb");
        o = FontOptions(RY_JOB_PJL, 2);
        unlink(out.c_str());
        ASSERT_EQ(RyFonDownload((base + ".pfb").c_str(), out.c_str(), &o, 3), 0u);
        EXPECT_TRUE(ReadFile(out) == Lead(o, 3) + PpdsBlocks(pfb, 500, 1000, 3) + Tail(o, 3));
    }
}

}  // namespace
