// The test printer: a raw-TCP (port 9100 style) printer that stores what it
// receives, for tests and demonstrations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ryapi_tool {

struct PrinterOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 9100;           // 0: any free port (printed on start)
    std::string store;              // directory of job-NNNN.prn files
    bool answerPjl = false;         // answer @PJL INFO ID / INFO STATUS / USTATUS
    std::string identity = "RyApi test printer";
    uint64_t maxJob = 1ull << 30;   // bytes; a larger job is dropped
    double idleSeconds = 60;        // a connection silent this long is dropped
};

// Summary of a stored job, for its line of output.
using JobDescriber = std::function<std::string(const std::string &path)>;

// Serves connections one after another until SIGINT or SIGTERM; prints one
// line per job on standard output.  Returns the tool's exit status.
int RunPrinter(const PrinterOptions &options, const JobDescriber &describe);

}  // namespace ryapi_tool
