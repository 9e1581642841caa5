// No memory: every exported output function (general services, settings,
// the network kind, result texts), with every allocation from the n-th on
// failing, gives its no-memory value or its normal result and never ends
// the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RyApi.h"
#include "support/failing_new.h"
#include "support/library_copy.h"
#include "support/memory_cases.h"
#include "support/test_util.h"

RYTEST_FAILING_OPERATOR_NEW(std::malloc)

namespace {

using rytest::FailAllocations;
using rytest::MemoryCase;
using rytest::Options;
using rytest::TempDir;

TEST(OutputMemory, EveryFunctionGivesItsNoMemoryValue) {
    TempDir dir;
    const std::string output = dir / "storage-output-with-a-long-file-name.prn";
    RyJobOptions pjl = Options(RY_JOB_PJL, 0, 0, "A message longer than a short string");
    const std::string notice = std::string(60, 'c');
    // A copy of the library with the stand-in network module beside it; the
    // copy's allocations go through this program's operator new.
    rytest::LibraryCopy network(XIO_DOUBLE_PATH);
    ASSERT_TRUE(network.loaded());
    auto netGetType = network.Get<uint32_t (*)(uint16_t)>("RyNetGetType");
    ASSERT_NE(netGetType, nullptr);
    char listing[1024];

    const std::vector<MemoryCase> cases = {
        {"RyGenResource",
         [&](long n) { FailAllocations fail(n); return int64_t(RyGenResource(4, output.c_str(), &pjl, 2)); },
         RY_OK, RY_E_MEMORY, true},
        {"RyGenSetCopyright",
         [&](long n) { FailAllocations fail(n); return int64_t(RyGenSetCopyright(notice.c_str())); },
         RY_OK, RY_E_MEMORY, true},
        // At most 15 digits: the text is always short enough to need no
        // memory of its own.
        {"RyGenSetServerPassword",
         [&](long n) { FailAllocations fail(n); return int64_t(RyGenSetServerPassword("123456789012345")); },
         RY_OK, RY_E_MEMORY, false},
        {"RyNetGetType",
         [&](long n) { FailAllocations fail(n); return int64_t(netGetType(515)); },
         RY_NET_KIND_20, 0, true},
        {"RyGenQueryApiInfo",
         [&](long n) {
             RyApiInfo info;
             FailAllocations fail(n);
             return int64_t(RyGenQueryApiInfo(&info) * 0x10000 + info.words[0]);
         },
         0x10211, 1, false},
        {"RyGenQueryAdapters",
         [&](long n) { FailAllocations fail(n); return int64_t(RyGenQueryAdapters(nullptr, nullptr, listing, 1024)); },
         0, 1, false},
        {"RyGenQueryQueues",
         [&](long n) { FailAllocations fail(n); return int64_t(RyGenQueryQueues(nullptr, nullptr, listing, 1024)); },
         0, 1, false},
        {"RyGenResultText",
         [&](long n) {
             FailAllocations fail(n);
             const char *text = RyGenResultText(RY_E_MEMORY);
             return int64_t(text && *text ? 1 : 0);
         },
         1, 0, false},
        {"RyMemFree",
         [&](long n) {
             void *block = std::malloc(16);
             FailAllocations fail(n);
             RyMemFree(block);
             return int64_t(1);
         },
         1, 0, false},
    };
    rytest::RunMemoryCases(cases);
}

}  // namespace
