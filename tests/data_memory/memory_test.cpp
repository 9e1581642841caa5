// No memory: every exported data function (senders, keyed files, data file
// lists), with every allocation from the n-th on failing (operator new and,
// through -Wl,--wrap, the malloc and calloc blocks of the library), gives
// its no-memory value or its normal result; it never ends the process,
// leaks, keeps a keyed slot or hands out part of a list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RyApi.h"
#include "support/failing_new.h"
#include "support/memory_cases.h"
#include "support/test_util.h"

// Runs each data function under a chosen allocation failure and folds what it gave into one
// number, which the case table pairs with a normal and a no-memory value. The linker's wrap option
// sends calls of malloc and calloc to the __wrap_ functions below and binds the __real_ names to
// the C library. Those wrappers and operator new share the state behind TakeAllocation, which a
// FailAllocations object arms for its scope. Whatever a case must do with full memory therefore
// has to stand outside that scope.
extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__wrap_malloc(std::size_t size) {
    return rytest::TakeAllocation() ? __real_malloc(size) : nullptr;
}
extern "C" void *__real_calloc(std::size_t count, std::size_t size);
extern "C" void *__wrap_calloc(std::size_t count, std::size_t size) {
    return rytest::TakeAllocation() ? __real_calloc(count, size) : nullptr;
}
// The macro is handed the unwrapped name, so memory taken through it does not pass __wrap_malloc
// and its TakeAllocation call.
RYTEST_FAILING_OPERATOR_NEW(__real_malloc)

namespace {

using rytest::FailAllocations;
using rytest::MemoryCase;
using rytest::Options;
using rytest::TempDir;
using rytest::WriteFile;

// The expected numbers below rest on these three records: two keys start with S and one with P,
// and SB follows SA. Adding or moving a record changes the count, counter and next-key cases.
const char kRecords[] =
    "# key, description, emulation, command, format, low, high, step, duration\n"
    "\"SA\",\"Select tray A of the printer\",\"PCL\",\"\\x1b&l1H\",\"%d\",1,10,1,\"S\"\n"
    "\"SB\",\"Select tray B of the printer\",\"PCL\",\"\\x1b&l4H\",\"%d\",1,10,1,\"S\"\n"
    "\"PA\",\"Paper size A4 for every page\",\"PCL\",\"\\x1b&l26A\",\"%d\",1,10,1,\"P\"\n";

TEST(DataMemory, EveryFunctionGivesItsNoMemoryValue) {
    TempDir dir;
    const std::string input = dir / "input-file-with-a-long-name.bin";
    WriteFile(input, std::string(5000, 'x'));
    const std::string output = dir / "output-file-with-a-long-name.prn";
    const std::string keyed = dir / "commands-with-a-long-file-name.dat";
    WriteFile(keyed, kRecords);
    // Only these two start with a "#!" line. The list cases expect 2, so neither plain.cfg nor the
    // other files in the directory may be listed.
    WriteFile(dir / "first.cfg", "#!The first configuration of the printer\nbody\n");
    WriteFile(dir / "second.cfg", "#!The second configuration of the printer\nbody\n");
    WriteFile(dir / "plain.cfg", "no description\n");
    RyJobOptions pjl = Options(RY_JOB_PJL, 3, 2, "A job name longer than a short string");
    RyJobOptions plain = Options(0, 0, 2);
    const std::string percent = "%" + input;
    const std::string escaped = "$" + std::string(300, 'e') + "\\x1b\\n";
    const std::string hex = std::string(600, '4');

    // A keyed file opened with enough memory, for the functions that take a
    // handle.
    auto withHandle = [&](long n, auto &&body) -> int64_t {
        // Opened before failures are armed. A failed open is moved far from the values a case
        // accepts: -2 becomes 998, which is neither 0 nor -102.
        const int16_t handle = RyDatOpenFile(keyed.c_str(), 0, 2);
        if (handle < 0) return 1000 + handle;
        int64_t r;
        {
            // The inner block ends the failures before the handle is closed, so the close is
            // checked with full memory.
            FailAllocations fail(n);
            r = body(handle);
        }
        EXPECT_EQ(RyDatCloseFile(handle), 0);
        return r;
    };
    const std::vector<MemoryCase> cases = {
        {"RyDatSendFile (PJL)",
         [&](long n) { FailAllocations fail(n); return int64_t(RyDatSendFile(input.c_str(), output.c_str(), &pjl, 0)); },
         RY_OK, RY_E_MEMORY, true},
        {"RyDatSendFile (copies, append)",
         [&](long n) { FailAllocations fail(n); return int64_t(RyDatSendFile(input.c_str(), output.c_str(), &plain, 1)); },
         RY_OK, RY_E_MEMORY, true},
        {"RyDatSendString (%path)",
         [&](long n) { FailAllocations fail(n); return int64_t(RyDatSendString(percent.c_str(), output.c_str(), &plain, 0)); },
         RY_OK, RY_E_MEMORY, true},
        {"RyDatSendString (escaped)",
         [&](long n) { FailAllocations fail(n); return int64_t(RyDatSendString(escaped.c_str(), output.c_str(), &pjl, 0)); },
         RY_OK, RY_E_MEMORY, true},
        {"RyDatSendString (hexadecimal)",
         [&](long n) { FailAllocations fail(n); return int64_t(RyDatSendString(hex.c_str(), output.c_str(), &plain, 0)); },
         RY_OK, RY_E_MEMORY, true},
        {"RyDatOpenFile",
         [&](long n) {
             int16_t handle;
             {
                 FailAllocations fail(n);
                 handle = RyDatOpenFile(keyed.c_str(), 0, 2);
             }
             if (handle < 0) return int64_t(handle);
             // The handle's own value may differ from run to run, so success is reported as a
             // plain 0 once the handle is given back.
             EXPECT_EQ(RyDatCloseFile(handle), 0);
             return int64_t(0);
         },
         0, -2, true},
        {"RyDatCloseFile",
         [&](long n) {
             // Opened with full memory, so only the close itself meets the failures.
             const int16_t handle = RyDatOpenFile(keyed.c_str(), 0, 2);
             FailAllocations fail(n);
             return int64_t(RyDatCloseFile(handle));
         },
         0, -2, false},
        {"RyDatGetFirstKey",
         [&](long n) {
             return withHandle(n, [](int16_t h) {
                 RyDatRecord record{};
                 std::strcpy(record.szKey, "P");
                 const int16_t r = RyDatGetFirstKey(h, &record);
                 // The shift by 100 keeps a wrong record apart from success: a return of 0 with
                 // another key gives -100, while the no-memory return of -2 gives -102.
                 return int64_t(r == 0 && std::strcmp(record.szKey, "PA") == 0 ? 0 : r - 100);
             });
         },
         0, -2 - 100, false},
        {"RyDatGetNextKey",
         [&](long n) {
             RyDatRecord record{};
             return withHandle(n, [&](int16_t h) {
                 // This first call meets the failures as well. If it fails, -50 matches neither
                 // accepted value, so a failure here is not mistaken for one of the next-key call.
                 if (RyDatGetFirstKey(h, &record) != 0) return int64_t(-50);
                 const int16_t r = RyDatGetNextKey(h, &record);
                 return int64_t(r == 0 && std::strcmp(record.szKey, "SB") == 0 ? 0 : r - 100);
             });
         },
         0, -2 - 100, false},
        {"RyDatQueryCount",
         [&](long n) {
             RyDatRecord record{};
             // The key works as a prefix here: "S" covers SA and SB, hence the expected 2.
             std::strcpy(record.szKey, "S");
             FailAllocations fail(n);
             return int64_t(RyDatQueryCount(keyed.c_str(), &record, 2));
         },
         2, -2, true},
        {"RyDatQueryCounts",
         [&](long n) {
             uint16_t counters[12] = {};
             int16_t r;
             {
                 FailAllocations fail(n);
                 r = RyDatQueryCounts(keyed.c_str(), counters, 2);
             }
             if (r != 0) return int64_t(r);
             // One number checks three counters: 1 for P, 2 for S and 1 for SA give 100 + 20 + 1 =
             // 121.
             return int64_t(counters[3] * 100 + counters[4] * 10 + counters[6]);  // P, S, SA
         },
         121, -2, true},
        {"RyDatQueryFiles",
         [&](long n) {
             // A start value other than 0 shows whether a failed call resets the count. If it
             // stayed at 77, the result would be -1077 instead of -1.
             uint16_t count = 77;
             RyDataFileEntry *list;
             {
                 FailAllocations fail(n);
                 list = RyDatQueryFiles(dir.path().c_str(), 1, &count);
             }
             if (!list) return count == 0 ? int64_t(-1) : int64_t(-1000 - count);
             int64_t listed = 0;
             // Walking the links catches a list cut short by a failure, since its length would
             // then differ from the reported count.
             for (RyDataFileEntry *e = list; e; e = e->next) ++listed;
             EXPECT_EQ(listed, count);
             RyDatQueryFilesFree(list);
             return listed;
         },
         2, -1, true},
        {"RyDatQueryFilesFree",
         [&](long n) {
             uint16_t count = 0;
             // The list is built with full memory, so only the freeing runs under failures.
             RyDataFileEntry *list = RyDatQueryFiles(dir.path().c_str(), 1, &count);
             FailAllocations fail(n);
             RyDatQueryFilesFree(list);
             return int64_t(count);
         },
         2, -1, false},
    };
    rytest::RunMemoryCases(cases);

    // No slot was kept by a failed open: all four open and a fifth does not.
    int16_t handles[4];
    for (int16_t &h : handles) {
        h = RyDatOpenFile(keyed.c_str(), 0, 2);
        EXPECT_GE(h, 0);
    }
    // A full table gives the same -2 as a lack of memory, so this check means something only
    // because the four opens above succeeded with nothing failing.
    EXPECT_EQ(RyDatOpenFile(keyed.c_str(), 0, 2), -2);
    for (int16_t h : handles) EXPECT_EQ(RyDatCloseFile(h), 0);
}

}  // namespace
