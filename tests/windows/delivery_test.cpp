// Jobs that leave the machine through the host's own services: a spooler
// queue (on Windows, winspool; under Wine it hands the job to CUPS) and the
// network module over TCP.  The test step of the Windows build sets the
// environment (a private CUPS server with a pass-through queue, a loopback
// listener) and compares the bytes that arrive; elsewhere these cases skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "RyApi.h"

namespace {

RyJobOptions NoFraming() {
    RyJobOptions options;
    std::memset(&options, 0, sizeof options);
    return options;
}

TEST(Delivery, JobThroughTheSpoolerQueue) {
    const char *queue = std::getenv("RYAPI_WINE_QUEUE");
    const char *payload = std::getenv("RYAPI_WINE_PAYLOAD");
    if (!queue || !payload) GTEST_SKIP() << "no spooler queue set up for this run";
    RyJobOptions options = NoFraming();
    EXPECT_EQ(RyDatSendFile(payload, queue, &options, 0), 0u);
    // The queue took the job: nothing fell back to a file of the queue's name.
    EXPECT_FALSE(std::filesystem::exists(queue));
}

TEST(Delivery, JobThroughTheNetworkModule) {
    const char *port = std::getenv("RYAPI_WINE_XIO_PORT");
    const char *payload = std::getenv("RYAPI_WINE_PAYLOAD");
    if (!port || !payload) GTEST_SKIP() << "no listener set up for this run";
    RyJobOptions options = NoFraming();
    options.adapter = 1;
    options.port = static_cast<uint16_t>(std::atoi(port));
    EXPECT_EQ(RyNetGetType(options.port), 0x20u);
    EXPECT_EQ(RyDatSendFile(payload, "network", &options, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("network"));
}

}  // namespace
