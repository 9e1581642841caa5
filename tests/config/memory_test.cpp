// No memory: every exported function of the INI engine, the operator-panel
// files, the QSF files and the word checksum, with every allocation from the n-th on failing
// (operator new and, through -Wl,--wrap=malloc, the malloc blocks handed to
// callers), gives its no-memory value or its normal result; it never ends
// the process, leaks or leaves a handle half made, and once allocations are
// allowed it gives its normal result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RyApi.h"
#include "config/ini.h"
#include "qsf_builder.h"
#include "support/failing_new.h"
#include "support/memory_cases.h"
#include "support/test_util.h"

// The linker sends malloc calls here through --wrap, and TakeAllocation decides whether each one
// succeeds. A refusal returns null, as malloc itself does when memory runs out.
extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__wrap_malloc(std::size_t size) {
    return rytest::TakeAllocation() ? __real_malloc(size) : nullptr;
}
// Operator new is given the real malloc, not the wrapped one, so a C++ allocation does not need a
// second permit from __wrap_malloc.
RYTEST_FAILING_OPERATOR_NEW(__real_malloc)

namespace {

using rytest::FailAllocations;
using rytest::ReadFile;
using rytest::TempDir;
using rytest::WriteFile;

// One text feeds all the INI and panel cases, and their expected numbers come straight from it, so
// a change here must be matched there. Page 1 is reached in two steps: [Dialogs] maps 1 to a
// title, and that title names the section holding the page's data. Long values are there because a
// std::string keeps short ones inline without allocating.
const char kPanel[] =
    "[Format]\nStyle=1\n"
    "[Spin Limits]\n300=1;99;5\n"
    "[Combos]\n300=10;20;30;40;50;60;70;80\n"
    "[Edit Lengths]\n300=40 characters at most in this field\n"
    "[Dialogs]\n1=The first page of the panel\n"
    "[The first page of the panel]\nNumCtrls=2\nDefaults=1A;100;1B;-5\nNumOMVAR=2\nOMVAR=12AB 0034\n"
    "[005REQUIRED]\nNUMVARS=3\nNUMENTRIES=2\nOMVARS1=0010 0020\nOMVARS2=0x30\n"
    "[Main]\nLongValue=a value longer than any short string\n";

// The fixtures are built while allocations still succeed. A case runs once for each n it is given,
// so it has to put back whatever it changes, or the next run would start from a different file or
// handle.
TEST(ConfigMemory, EveryFunctionGivesItsNoMemoryValue) {
    TempDir dir;
    const std::string ini = dir / "panel.ini";
    WriteFile(ini, kPanel);
    WriteFile(dir / "opc042.cfg", kPanel);
    qsftest::QsfBuilder builder;
    builder.table1 = std::string(3000, '\x11');
    WriteFile(dir / "a.qsf", builder.Build());
    const std::string qsfPath = dir / "a.qsf";
    const std::string panelDir = dir.path() + "/";

    // This handle stays open across all the cases, so only calls that leave its contents alone may
    // use it; those that write or close open their own.
    RyIniHandle *shared = RyIniOpen2(ini.c_str(), 1);  // for the readers
    ASSERT_NE(shared, nullptr);
    RyQsfHandle *qsf = nullptr;
    ASSERT_EQ(RyQsfOpen(qsfPath.c_str(), 3, &qsf), 0u);

    // A handle of its own for a call that changes or closes it.
    auto withHandle = [&](int32_t mode, long n, auto call) {
        // Opening happens before the failing scope, so n counts only the allocations made by the
        // call under test.
        RyIniHandle *h = RyIniOpen2(ini.c_str(), mode);
        EXPECT_NE(h, nullptr);
        int64_t r;
        {
            // The inner block ends the failure before the checks, the close and the file restore,
            // which may need memory themselves.
            FailAllocations fail(n);
            r = call(h);
        }
        EXPECT_TRUE(ry::IniIsOpen(h)) << "only RyIniClose releases a handle";
        RyIniClose(h);
        // The restore comes after the close, because closing can itself write the file.
        WriteFile(ini, kPanel);
        return r;
    };

    // The two numbers after each lambda are the normal result and the no-memory result, in that
    // order. RyQsfOpen, for example, has 0 for success and 11 for no memory, while RyIniOpen2 has
    // 1 for a handle and 0 for null.
    const std::vector<rytest::MemoryCase> cases = {
        {"RyIniOpen2",
         [&](long n) {
             RyIniHandle *h;
             {
                 FailAllocations fail(n);
                 h = RyIniOpen2(ini.c_str(), 7);
             }
             // After a failed open this passes null, so the close has to accept it.
             RyIniClose(h);
             return int64_t{h != nullptr};
         },
         1, 0, true},
        {"RyIniOpen",
         [&](long n) {
             RyIniHandle *h;
             {
                 FailAllocations fail(n);
                 h = RyIniOpen(ini.c_str());
             }
             RyIniClose(h);
             return int64_t{h != nullptr};
         },
         1, 0, true},
        {"RyIniClose",
         [&](long n) {
             RyIniHandle *h = RyIniOpen2(ini.c_str(), 7);
             // The change is made while memory is available, which leaves the close with something
             // to save when allocations fail.
             RyIniWrite(h, "Main", "Added", "1");
             int32_t r;
             {
                 FailAllocations fail(n);
                 r = RyIniClose(h);
             }
             EXPECT_FALSE(ry::IniIsOpen(h)) << "released even when the rewrite failed";
             const std::string text = ReadFile(ini);
             // Either the old text is intact or the new key has arrived; a truncated file matches
             // neither. The rewrite ends lines with \r\n although kPanel uses \n.
             EXPECT_TRUE(text == kPanel || text.find("Added=1\r\n") != std::string::npos) << text;
             WriteFile(ini, kPanel);
             return int64_t{r};
         },
         1, 0, true},
        {"RyIniRead",
         [&](long n) {
             FailAllocations fail(n);
             // The result goes to strcmp unchecked, so even without memory the read must return a
             // valid string, never null.
             return int64_t{std::strcmp(RyIniRead(shared, "Spin Limits", "300"), "1;99;5") == 0};
         },
         1, 0, false},
        {"RyIniRead2",
         [&](long n) {
             char buffer[64];
             uint32_t count = 0;
             FailAllocations fail(n);
             return int64_t{RyIniRead2(shared, "Main", "LongValue", nullptr, buffer, sizeof buffer, &count)};
         },
         0, 11, true},
        {"RyIniWrite",
         [&](long n) {
             return withHandle(1, n, [](RyIniHandle *h) {
                 // The 31-character value is too long for the inline buffer of common std::string
                 // implementations, so storing a copy in one needs the heap.
                 return int64_t{RyIniWrite(h, "New Section", "Key", "a value longer than a short one")};
             });
         },
         1, 0, true},
        {"RyIniWriteAll",
         [&](long n) {
             return withHandle(7, n, [](RyIniHandle *h) {
                 return int64_t{RyIniWriteAll(h, "Main", "LongValue", "another long value, not the first")};
             });
         },
         1, 0, true},
        {"RyIniDelete",
         [&](long n) {
             return withHandle(7, n, [](RyIniHandle *h) {
                 return int64_t{RyIniDelete(h, "Main", "LongValue", nullptr)};
             });
         },
         1, 0, false},
        {"RyOpcGetFileName",
         [&](long n) {
             char name[18];
             FailAllocations fail(n);
             return int64_t{RyOpcGetFileName(42, name)};
         },
         1, 0, false},
        {"RyOpcRegisterCfg",
         [&](long n) {
             RyIniHandle *h;
             {
                 FailAllocations fail(n);
                 h = RyOpcRegisterCfg(42, panelDir.c_str());
             }
             if (h) {
                 EXPECT_EQ(RyOpcUnregisterCfg(h), 1);
             }
             // On success h has just been unregistered and on failure it is null; neither may
             // count as open.
             EXPECT_FALSE(ry::IniIsOpen(h)) << "no handle is kept for a failed registration";
             return int64_t{h != nullptr};
         },
         1, 0, true},
        {"RyOpcUnregisterCfg",
         [&](long n) {
             RyIniHandle *h = RyOpcRegisterCfg(42, panelDir.c_str());
             int32_t r;
             {
                 FailAllocations fail(n);
                 r = RyOpcUnregisterCfg(h);
             }
             EXPECT_FALSE(ry::IniIsOpen(h));
             return int64_t{r};
         },
         1, 0, false},
        {"RyOpcGetSpinControlLimits",
         [&](long n) {
             // -7 differs from all three expected values, so an output left untouched cannot pass
             // for a result. The entry 300=1;99;5 gives low 1, high 99 and step 5.
             int32_t low = -7, high = -7, step = -7;
             {
                 FailAllocations fail(n);
                 RyOpcGetSpinControlLimits(shared, 300, &low, &high, &step);
             }
             return int64_t{low == 1 && high == 99 && step == 5};
         },
         1, 0, true},
        {"RyOpcGetTextListing",
         [&](long n) {
             uint16_t values[8];
             FailAllocations fail(n);
             // The size is passed in bytes, 16 here, but the result counts values: the eight from
             // 10 to 80.
             return int64_t{RyOpcGetTextListing(shared, 300, 0, values, sizeof values)};
         },
         8, -3, true},
        {"RyOpcGetMaxEditLength",
         [&](long n) {
             FailAllocations fail(n);
             // The entry begins with 40 and goes on as text, and the expected result is just that
             // leading number.
             return int64_t{RyOpcGetMaxEditLength(shared, 300)};
         },
         40, 0, true},
        {"RyOpcGetPageDefaults",
         [&](long n) {
             OpcControlDefault entries[2];
             FailAllocations fail(n);
             // Defaults=1A;100;1B;-5 holds two pairs, 1A with 100 and 1B with -5, which fill both
             // entries and give 2.
             return int64_t{RyOpcGetPageDefaults(shared, 1, entries, sizeof entries)};
         },
         2, -2, true},
        {"RyOpcGetPageOmVars",
         [&](long n) {
             uint8_t bytes[4];
             FailAllocations fail(n);
             // OMVAR=12AB 0034 is two words of four hex digits, so four bytes are enough and the
             // result is 2, the number of words.
             return int64_t{RyOpcGetPageOmVars(shared, 1, bytes, sizeof bytes)};
         },
         2, -2, true},
        {"RyQsfOpen",
         [&](long n) {
             // Starting from a non-null junk pointer proves that a failed open sets the output to
             // null itself; with a null start, an untouched output would go unnoticed.
             RyQsfHandle *h = reinterpret_cast<RyQsfHandle *>(&h);
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyQsfOpen(qsfPath.c_str(), 3, &h);
             }
             EXPECT_EQ(h != nullptr, r == 0) << "a handle only with success";
             RyQsfClose(h);
             return int64_t{r};
         },
         0, 11, true},
        {"RyQsfGetVariables",
         [&](long n) {
             uint8_t *block = nullptr;
             uint16_t count = 0;
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyQsfGetVariables(qsf, 1, &block, &count);
             }
             EXPECT_EQ(block != nullptr, r == 0);
             // The block belongs to the caller and is released with RyMemFree, which receives null
             // after a failure.
             RyMemFree(block);
             return int64_t{r};
         },
         0, 11, true},
        {"RyQsfIniGetSection",
         [&](long n) {
             uint16_t *block = nullptr;
             uint16_t count = 0;
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyQsfIniGetSection(shared, 1, 5, &block, &count);
             }
             EXPECT_EQ(block != nullptr, r == 0);
             // Section number 5 matches [005REQUIRED]. Its OMVARS1 line holds two values and
             // OMVARS2 one, which makes 3; a failure must report 0, not a partial count.
             EXPECT_EQ(count, r == 0 ? 3 : 0);
             RyMemFree(block);
             return int64_t{r};
         },
         0, 11, true},
        {"RyFilChecksum",
         [&](long n) {
             uint16_t sum = 0;
             RyResult r;
             {
                 FailAllocations fail(n);
                 r = RyFilChecksum(qsfPath.c_str(), 0, 2, &sum);
             }
             if (r == 0) {
                 // The reference sum is computed after the failing scope, since reading the whole
                 // file into a string allocates.
                 EXPECT_EQ(sum, qsftest::ReferenceChecksum(ReadFile(qsfPath), 2));
             }
             return int64_t{r};
         },
         0, 11, true},
        {"RyQsfClose",
         [&](long n) {
             RyQsfHandle *h = nullptr;
             EXPECT_EQ(RyQsfOpen(qsfPath.c_str(), 3, &h), 0u);
             {
                 FailAllocations fail(n);
                 // The close reports nothing that is checked here, so the case judges it by what a
                 // later call does with the same handle.
                 RyQsfClose(h);
             }
             // A closed handle is refused like any unknown one.
             uint8_t *block = nullptr;
             uint16_t count = 0;
             // Here 1 is the code for a refused handle, and the comparison turns it into the
             // case's normal result of 1.
             return int64_t{RyQsfGetVariables(h, 1, &block, &count) == 1};
         },
         1, 0, false},
    };
    rytest::RunMemoryCases(cases);
    RyQsfClose(qsf);
    // A result of 1 shows that the shared handle was still valid after all the failed reads.
    EXPECT_EQ(RyIniClose(shared), 1);
}

}  // namespace
