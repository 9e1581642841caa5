// The fault sweep: every writing operation is run once to count how often it
// reaches each fault point (read, write, flush, close, rename, create,
// allocation), then once more for every N with the Nth such operation made
// to fail.  After each fault the call either reports an error code, and
// then every file that existed before is byte for byte what it was and no
// other file (a temporary one, a half-made target) is left; or it succeeds,
// and then it left exactly what the run without a fault left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "../convert_pcl/builders.h"
#include "../zip/zip_builder.h"
#include "RyApi.h"
#include "platform/platform.h"
#include "support/test_util.h"

namespace {

using ry::os::FaultPoint;

// True only while an operation runs under an allocation sweep, so that allocations made by the
// test code around it are neither counted nor failed.
bool g_allocationsArmed = false;
// Passed to the hook from inside the allocator. Building a string there for each call could
// allocate and enter the allocator again.
const std::string kNoPath;

}  // namespace

namespace {
// Allocations ask the platform layer's hook while an operation runs.
void *Allocate(std::size_t size) {
    // The flag is tested first, so the hook is not asked outside a run, nor during start-up when
    // kNoPath may not be constructed yet.
    if (g_allocationsArmed && ry::os::FaultInjected(FaultPoint::Allocate, kNoPath)) throw std::bad_alloc();
    // malloc may return null for a size of zero, which would look like a lack of memory here;
    // operator new has to return a usable pointer, so one byte is asked for.
    void *p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
// The nothrow forms share the counting of Allocate and turn its exception into null, so an
// injected fault reaches such a caller in the way it expects.
void *AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
}  // namespace

// These replace the operators for the whole program, the test framework included. Since memory
// comes from malloc, every matching form of delete below must hand it to free, the sized and
// nothrow ones too.
void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

const FaultPoint kPoints[] = {FaultPoint::Read,   FaultPoint::Write,  FaultPoint::Flush,   FaultPoint::Close,
                              FaultPoint::Rename, FaultPoint::Create, FaultPoint::Allocate};
// Looked up by the numeric value of the FaultPoint, not by the position in kPoints, so the order
// here has to follow the enum. kPoints itself can be in any order and starts with reads.
const char *const kPointNames[] = {"write", "flush", "close", "rename", "read", "create", "allocation"};

// Every file below a directory, by relative name, with its bytes.
using Snapshot = std::map<std::string, std::string>;

// Walks down recursively, extending the prefix at each level: b.txt in out/sub is stored as
// "out/sub/b.txt". Only files get an entry, not the directories themselves.
void Take(const std::string &dir, const std::string &prefix, Snapshot *out) {
    for (const std::string &name : rytest::ListDir(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        // lstat does not follow symbolic links, so a link to a directory is not walked into.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            Take(path, prefix + name + "/", out);
        else
            (*out)[prefix + name] = rytest::ReadFile(path);
    }
}

Snapshot Take(const std::string &dir) {
    Snapshot s;
    Take(dir, "", &s);
    return s;
}

// Sums over all sweeps of one program run; Sweep adds to them at its end and PrintTotals prints
// them.
struct Totals {
    long runs = 0, faults = 0, compared = 0;
};
Totals g_totals;

// One writing operation: `setup` makes its files in the directory, `run`
// calls the library (in that directory, with names that need no allocation)
// and says whether it succeeded.  `inPlace` names a file
// destination, written in place by design (a stand-in for a printer): one
// that is appended to must still begin with what it held before (nothing
// of it lost); one that is overwritten may hold anything.
struct Operation {
    using Setup = std::function<void(const std::string &dir)>;
    using Run = std::function<bool(const std::string &dir)>;
    // Lets most tests write an operation as a braced pair of functions. The two exceptions for
    // files replaced one at a time, complete and eachWholeAt, are set on a named Operation
    // afterwards.
    Operation(Setup s, Run r, std::string place = "", bool append = false)
        : setup(std::move(s)), run(std::move(r)), inPlace(std::move(place)), appends(append) {}
    Setup setup;
    Run run;
    std::string inPlace;
    // Has a meaning only together with inPlace: it decides whether the old contents must still
    // stand at the front of that file after a failure.
    bool appends;
    // Files that one operation replaces one by one (the members of an
    // archive): after a failure each holds its old bytes or all of these.
    std::map<std::string, std::string> complete;
    // At these points the files of the run without a fault are such files
    // too (a pair of files renamed one after the other).
    std::vector<FaultPoint> eachWholeAt;
};

// Runs the operation once with the Nth operation at `point` failing (0: no
// fault); how often the point was reached.
long RunWithFault(const Operation &op, const std::string &dir, FaultPoint point, long failAt, bool *ok) {
    // Entered before the hook is set and left after it is cleared, so changing the directory is
    // not part of the counted operations.
    rytest::ScopedDirectory here(dir);
    long seen = 0;
    // Counts only the calls at the chosen point and fails exactly one of them. With failAt 3 the
    // first two pass, the third fails and the fourth passes again, so clean-up code after the
    // fault can work. The count is 1 at the first call, so failAt 0 matches none and the run
    // merely counts.
    ry::os::SetFaultHook([&](FaultPoint p, const std::string &) { return p == point && ++seen == failAt; });
    // Armed after the hook is in place and disarmed before it is removed, since storing a hook may
    // itself allocate and would disturb the count.
    g_allocationsArmed = point == FaultPoint::Allocate;
    *ok = op.run(dir);
    g_allocationsArmed = false;
    ry::os::SetFaultHook(nullptr);
    return seen;
}

// Makes the operation's files with no hook set, so setup is not counted and cannot be made to
// fail.
void Prepare(const Operation &op, const std::string &dir) {
    rytest::ScopedDirectory here(dir);
    op.setup(dir);
}

// Works in three stages. A run without a fault gives the reference result; for each point another
// such run counts how often it is reached; then one run per count fails that occurrence. Each run
// gets a new directory with the files set up again, because an operation changes its own input.
// The runs must be repeatable: the Nth occurrence has to mean the same step in the counting run
// and in the run with the fault.
void Sweep(const char *name, Operation op) {
    std::string dirs[2];
    Snapshot cleanAfter;
    long faults = 0, compared = 0;
    std::string figures;
    {
        rytest::TempDir work;
        Prepare(op, work.path());
        bool ok = false;
        // With failAt 0 nothing fails, so the point named here makes no difference; the run is
        // made for its result files.
        RunWithFault(op, work.path(), FaultPoint::Read, 0, &ok);
        // Without a good reference the comparisons below would mean nothing, so the sweep of this
        // operation ends here.
        ASSERT_TRUE(ok) << name << " fails without a fault";
        cleanAfter = Take(work.path());
    }
    for (size_t p = 0; p < sizeof kPoints / sizeof kPoints[0]; ++p) {
        const FaultPoint point = kPoints[p];
        long reached = 0;
        {
            rytest::TempDir work;
            Prepare(op, work.path());
            bool ok = false;
            reached = RunWithFault(op, work.path(), point, 0, &ok);
        }
        figures += std::string(" ") + kPointNames[static_cast<int>(point)] + " " + std::to_string(reached);
        std::map<std::string, std::string> complete = op.complete;
        // At such a point each file may also hold its finished contents. insert keeps entries that
        // are already there, so an explicit one in op.complete wins over the reference run.
        for (FaultPoint whole : op.eachWholeAt)
            if (whole == point) complete.insert(cleanAfter.begin(), cleanAfter.end());
        // If the point was reached 3 times, this makes runs with the first, second and third
        // occurrence failing; if it was never reached, there is no run for it.
        for (long n = 1; n <= reached; ++n) {
            rytest::TempDir work;
            Prepare(op, work.path());
            // Taken after the setup and before the run, so it is the state a failed call has to
            // leave behind.
            const Snapshot before = Take(work.path());
            bool ok = true;
            RunWithFault(op, work.path(), point, n, &ok);
            ++faults;
            const Snapshot after = Take(work.path());
            const std::string where = std::string(name) + ": " + kPointNames[static_cast<int>(point)] + " " +
                                      std::to_string(n) + " of " + std::to_string(reached);
            if (ok) {
                // The fault was absorbed: the result is the clean run's.
                EXPECT_EQ(after.size(), cleanAfter.size()) << where;
                // Equal counts together with each reference file being found with the same bytes
                // rule out an extra file as well. The file written in place counts towards the
                // number, but its bytes are not compared.
                for (const auto &[file, bytes] : cleanAfter) {
                    if (file == op.inPlace) continue;
                    auto found = after.find(file);
                    ++compared;
                    EXPECT_TRUE(found != after.end() && found->second == bytes)
                        << where << ": succeeded but " << file << " differs from the run without a fault";
                }
                // The checks below are for failed calls; after a success the old files are meant
                // to have changed.
                continue;
            }
            // Files that were not there before. One may stay only if it is listed as complete and
            // holds exactly those bytes; a temporary or partly written file fails here.
            for (const auto &[file, bytes] : after) {
                if (before.count(file) || file == op.inPlace) continue;
                auto made = complete.find(file);
                EXPECT_TRUE(made != complete.end() && made->second == bytes) << where << ": " << file << " left";
            }
            for (const auto &[file, bytes] : before) {
                auto found = after.find(file);
                // A destination that is overwritten in place may hold anything after a failure, or
                // even be gone. One that is appended to goes on to the checks below.
                if (file == op.inPlace && !op.appends) continue;
                EXPECT_TRUE(found != after.end()) << where << ": " << file << " lost";
                if (found == after.end()) continue;
                ++compared;
                auto made = complete.find(file);
                // A file replaced on its own may already be the new one, but only whole: anything
                // between the old and the complete bytes falls through to the strict comparison.
                if (made != complete.end() && found->second == made->second) continue;
                // Compares only the first bytes.size() bytes, so part of the new job may follow
                // the old contents, but the old contents must be intact.
                if (file == op.inPlace)
                    EXPECT_EQ(found->second.compare(0, bytes.size(), bytes), 0) << where << ": " << file << " lost data";
                else
                    EXPECT_EQ(rytest::Escape(found->second), rytest::Escape(bytes)) << where << ": " << file << " changed";
            }
        }
    }
    g_totals.faults += faults;
    g_totals.compared += compared;
    // One per operation swept, not one per run of it.
    ++g_totals.runs;
    std::cout << "fault sweep " << name << ": reached" << figures << "; " << faults << " faults injected, "
              << compared << " files compared\n";
}

const char kAfm[] =
    "StartFontMetrics 4.1\nFontName Test-Roman\nFullName Test Roman\nFamilyName Test\nWeight Medium\n"
    "ItalicAngle 0\nIsFixedPitch false\nFontBBox -50 -200 1000 900\nUnderlinePosition -100\n"
    "UnderlineThickness 50\nVersion 001.000\nEncodingScheme AdobeStandardEncoding\nCapHeight 700\n"
    "XHeight 500\nAscender 750\nDescender -250\nStartCharMetrics 3\nC 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 700 ; N A ; B 10 0 690 700 ;\nC 66 ; WX 650 ; N B ; B 20 0 600 700 ;\nEndCharMetrics\n"
    "StartKernData\nStartKernPairs 1\nKPX A B -20\nEndKernPairs\nEndKernData\nEndFontMetrics\n";

const std::string kOld = "old contents that must survive\n";

int32_t Upper(char *line, int32_t) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 0x7f can be. The line keeps its length.
    for (char *c = line; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return 1;
}

TEST(FaultSweep, IniClose) {
    Sweep("RyIniClose", {[](const std::string &d) { rytest::WriteFile(d + "/a.ini", "[S]\nk=1\n; note\n[T]\nx=y\n"); },
                         [](const std::string &) {
                             RyIniHandle *ini = RyIniOpen2("a.ini", 7);
                             if (!ini) return false;
                             const bool written = RyIniWrite(ini, "S", "k", "two") == 1;
                             // The close stands before the written flag so that the handle is
                             // closed even when the write failed; the other way round the short
                             // circuit would skip it.
                             return RyIniClose(ini) == 1 && written;
                         }});
}

TEST(FaultSweep, FilModify) {
    Sweep("RyFilModify", {[](const std::string &d) { rytest::WriteFile(d + "/t.txt", "one\r\ntwo\r\nthree\r\n"); },
                          [](const std::string &) { return RyFilModify("t.txt", 0, Upper) == 0; }});
}

TEST(FaultSweep, FilCopy) {
    Sweep("RyFilCopy", {[](const std::string &d) {
                            // 70000 bytes, longer than 64 KB, while the target starts with one
                            // short line, so a half-done copy cannot pass for the old file.
                            rytest::WriteFile(d + "/s.bin", rytest::Pattern(70000));
                            rytest::WriteFile(d + "/t.bin", kOld);
                        },
                        [](const std::string &) {
                            return RyFilCopy("s.bin", "t.bin") == 0;
                        }});
}

TEST(FaultSweep, FilBackup) {
    Sweep("RyFilBackup", {[](const std::string &d) {
                              rytest::WriteFile(d + "/s.cfg", rytest::Pattern(5000));
                              // An older file beside the source, so the check after a failure
                              // covers a neighbour as well as the file being backed up.
                              rytest::WriteFile(d + "/s.001", kOld);
                          },
                          [](const std::string &) {
                              char name[300];
                              return RyFilBackup("s.cfg", name) == 0;
                          }});
}

TEST(FaultSweep, FonConvertEveryMode) {
    // Shared by the three modes that start from an AFM: the metrics and an .inf file of the same
    // base name beside them.
    auto afm = [](const std::string &d) {
        rytest::WriteFile(d + "/t.afm", kAfm);
        rytest::WriteFile(d + "/t.inf", "MSMenuName (Test)\nSerif true\nPi false\n");
    };
    Sweep("RyFonConvert 1", {[&](const std::string &d) {
                                 afm(d);
                                 rytest::WriteFile(d + "/out.pfm", kOld);
                             },
                             [](const std::string &) {
                                 return RyFonConvert("t.afm", "out.pfm", nullptr, 0,
                                                     1) == 0;
                             }});
    // A named Operation, since this mode writes two files and needs eachWholeAt set before the
    // sweep.
    Operation pair([&](const std::string &d) {
                                 afm(d);
                                 rytest::WriteFile(d + "/out.pfm", kOld);
                                 rytest::WriteFile(d + "/out.psm", kOld);
                             },
                             [](const std::string &) {
                                 return RyFonConvert("t.afm", "out.pfm", nullptr, 0,
                                                     2) == 0;
                             });
    // Both are written before either is renamed; only the close (with its
    // flush) or rename of the PSM after the PFM's rename leaves a new PFM
    // beside the old PSM.
    pair.eachWholeAt = {FaultPoint::Flush, FaultPoint::Close, FaultPoint::Rename};
    Sweep("RyFonConvert 2", pair);
    Sweep("RyFonConvert 3", {[&](const std::string &d) {
                                 afm(d);
                                 // The input of mode 3 is itself made by mode 1. Setup runs with
                                 // no fault hook, so a failure here is a real one, and as setup
                                 // cannot report an error the program stops rather than sweep
                                 // without its input.
                                 if (RyFonConvert("t.afm", "t.pfm", nullptr, 0, 1) != 0)
                                     std::abort();
                                 rytest::WriteFile(d + "/out.afm", kOld);
                             },
                             [](const std::string &) {
                                 return RyFonConvert("t.pfm", "out.afm", nullptr, 0,
                                                     3) == 0;
                             }});
    Sweep("RyFonConvert 4", {[](const std::string &d) {
                                 // The smallest input with something to draw: a header record
                                 // followed by one character record, for the letter A.
                                 rytest::WriteFile(d + "/font.bin",
                                                   convtest::PrinterFontRecord(1, convtest::PrinterFontHeader().Data()) +
                                                       convtest::PrinterFontRecord(2, convtest::PrinterFontCharacter('A', 10)));
                                 rytest::WriteFile(d + "/out.pbm", kOld);
                             },
                             [](const std::string &) {
                                 return RyFonConvert("font.bin", "out.pbm", nullptr, 0,
                                                     4) == 0;
                             }});
    Sweep("RyFonConvert 5", {[](const std::string &d) {
                                 rytest::WriteFile(d + "/cour.sfp", convtest::SampleSoftFont());
                                 rytest::WriteFile(d + "/out.pfm", kOld);
                             },
                             [](const std::string &) {
                                 return RyFonConvert("cour.sfp", "out.pfm", nullptr, 0,
                                                     5) == 0;
                             }});
    Sweep("RyFonConvert 6", {[](const std::string &d) {
                                 rytest::WriteFile(d + "/times.tfm", convtest::SampleTfm());
                                 rytest::WriteFile(d + "/times.sfs", "the font itself is not read");
                                 rytest::WriteFile(d + "/out.pfm", kOld);
                             },
                             [](const std::string &) {
                                 RyFontInfo info;
                                 // Cleared first so that fields not set below are zero. The paths
                                 // are then copied into the struct itself, which keeps the test's
                                 // own part of the run free of allocations.
                                 std::memset(&info, 0, sizeof info);
                                 std::strcpy(info.companionPath2, "times.tfm");
                                 std::strcpy(info.symbolSet, "19U");
                                 return RyFonConvert("times.sfs", "out.pfm", &info, 4,
                                                     6) == 0;
                             }});
}

TEST(FaultSweep, MacCreate) {
    Sweep("RyMacCreate", {[](const std::string &d) {
                              // The literal is split before the E because E is a hexadecimal digit
                              // and would otherwise become part of the \x1b escape. The raster
                              // command announces 3 bytes, which are the escape, the E and the
                              // form feed, so neither a reset nor a page end stands there, only
                              // data that looks like them.
                              rytest::WriteFile(d + "/page.prn", "\x1b&l1O\x1b*b3W\x1b" "E\f text" + rytest::Pattern(3000));
                              rytest::WriteFile(d + "/out.mac", kOld);
                          },
                          [](const std::string &) {
                              // Built anew in every run, so nothing the library writes into the
                              // options or the info carries over to the next one.
                              RyJobOptions o = rytest::Options(0, 5);
                              o.resourceId = 12;
                              RyMacroInfo info;
                              std::memset(&info, 0, sizeof info);
                              info.device = 1;
                              return RyMacCreate("page.prn", "out.mac", &o, &info) == 0;
                          }});
}

TEST(FaultSweep, ZipExtractionOverExistingFiles) {
    // Built once, outside the runs. Two members meet existing files, one of them in a
    // subdirectory, and c.txt is new, so both replacing and creating are swept.
    const std::string archive = ziptest::Build({ziptest::Deflated("a.txt", rytest::Pattern(20000)),
                                                ziptest::Stored("sub/b.txt", "stored member\n"),
                                                ziptest::Deflated("c.txt", "a new file\n")});
    Operation op([&](const std::string &d) {
                     rytest::WriteFile(d + "/z.zip", archive);
                     mkdir((d + "/out").c_str(), 0755);
                     mkdir((d + "/out/sub").c_str(), 0755);
                     rytest::WriteFile(d + "/out/a.txt", kOld);
                     rytest::WriteFile(d + "/out/sub/b.txt", kOld);
                 },
                 [](const std::string &) {
                     if (chdir("out") != 0) return false;
                     // Unpacks into the current directory, hence the step into out. The result is
                     // kept and the directory changed back before it is tested, so a failed
                     // extraction also returns to where it started.
                     const bool ok = RyZipExplode("../z.zip", nullptr, nullptr) == 0;
                     return chdir("..") == 0 && ok;
                 });
    // Each member is replaced whole or not at all; the others go on.
    op.complete = {{"out/a.txt", rytest::Pattern(20000)}, {"out/sub/b.txt", "stored member\n"},
                   {"out/c.txt", "a new file\n"}};
    // If the fault strikes while sub/b.txt is replaced, a.txt may already hold its 20000 new bytes
    // and c.txt may exist, while b.txt still has its old line.
    Sweep("RyZipExplode", op);
}

TEST(FaultSweep, SendersToFileDestinations) {
    // The same job with and without appending. The last argument of each operation follows it, so
    // that only the appending sweep insists on the old contents staying in front.
    for (int32_t append : {0, 1}) {
        Sweep(append ? "RyDatSendFile appending" : "RyDatSendFile",
              {[](const std::string &d) {
                   rytest::WriteFile(d + "/job.prn", rytest::Pattern(40000));
                   rytest::WriteFile(d + "/printer.out", kOld);
               },
               [append, o = rytest::Options(0x08, 5, 2, "sweep")](const std::string &) mutable {
                   return RyDatSendFile("job.prn", "printer.out", &o, append) == 0;
               },
               "printer.out", append == 1});
    }
    // The doubled backslash gives the library the four characters \x1b as text, not the escape
    // byte. The options are captured by value, and the lambda is mutable because the call takes a
    // pointer to non-const.
    Sweep("RyDatSendString", {[](const std::string &d) { rytest::WriteFile(d + "/printer.out", kOld); },
                              [o = rytest::Options(0x10, 5)](const std::string &) mutable {
                                  return RyDatSendString("$\\x1bE text", "printer.out", &o, 1) == 0;
                              },
                              "printer.out", true});
}

class PrintTotals : public ::testing::Environment {
public:
    void TearDown() override {
        // A single sweep has already printed the same figures on its own line, so the sum appears
        // only from two sweeps on.
        if (g_totals.runs > 1)
            std::cout << "fault sweep: " << g_totals.runs << " operations, " << g_totals.faults << " faults injected, "
                      << g_totals.compared << " files compared\n";
    }
};
// The variable exists for its initialiser, which registers the environment before main starts the
// tests. The framework takes ownership of the object, so it is not deleted here.
const auto *const g_printTotals = ::testing::AddGlobalTestEnvironment(new PrintTotals);

}  // namespace
