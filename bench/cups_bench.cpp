// Per-job overhead of the spooler path: 200 small jobs through the library
// (RyDatSendFile to a CUPS queue) beside the same files submitted in process
// with cupsPrintFile (raw, the strong peer: no process per job) and with
// `lp -d <queue> -o raw` (one process per job), against the tests' private
// CUPS server and its pass-through queue.
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON -DRYAPI_TESTS=OFF
//   cmake --build build-bench -j4 --target bench_cups
//   build-bench/bench/bench_cups [jobs, default 200] [rounds, default 5]
//
// Needs cups-daemon and cups-client (lp).  Submission is timed (until the
// call or lp returns, which is when the server holds the job); the queue is
// then drained, untimed, and the printed bytes compared with the last job's
// file.  Rounds are interleaved (the order turned each round); rows give
// medians, spreads, ratios (peer time / ours) and peak RSS.
#include <cups/cups.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"

extern char **environ;

namespace {

std::string Run(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

std::string Field(const std::string &text, const std::string &name) {
    std::smatch m;
    std::regex re(name + "='([^']*)'");
    return std::regex_search(text, m, re) ? m[1].str() : std::string();
}

std::string ReadAll(const std::string &path) {
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

bool Lp(const std::string &queue, const std::string &file, long *peakKib) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char *args[] = {"lp", "-d", queue.c_str(), "-o", "raw", file.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "lp", &actions, nullptr, const_cast<char **>(args), environ) == 0) {
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        *peakKib = std::max(*peakKib, usage.ru_maxrss);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status == 0;
}

}  // namespace

int main(int argc, char **argv) {
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);
    const std::string script = RYAPI_PRIVATE_CUPSD;
    const std::string started = Run("sh '" + script + "' start");
    const std::string dir = Field(started, "PCUPS_DIR");
    if (dir.empty()) {
        std::fprintf(stderr, "the private CUPS server did not start\n");
        return 1;
    }
    setenv("CUPS_SERVER", Field(started, "CUPS_SERVER").c_str(), 1);
    cupsSetServer(nullptr);
    const std::string queue = "testq";
    auto drain = [&] { return Run("sh '" + script + "' wait '" + dir + "' 120 && echo ok").find("ok") == 0; };

    // Small jobs of different sizes and contents.
    std::vector<std::string> files;
    for (int i = 0; i < jobs; ++i) {
        std::string bytes = "\x1b" "E job " + std::to_string(i) + "\r\n";
        bytes.append(static_cast<size_t>(200 + (i * 37) % 3000), static_cast<char>('A' + i % 26));
        bytes += "\f";
        files.push_back(dir + "/job" + std::to_string(i) + ".prn");
        FILE *f = std::fopen(files.back().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    int status = 0;
    bench::Sample library, inProcess, lp;
    cups_option_t *raw = nullptr;
    const int rawCount = cupsAddOption("raw", "true", 0, &raw);
    // One side's round: every job submitted (timed), then the queue drained
    // and the last job's printed bytes checked.
    auto round = [&](int side) {
        const char *name = side == 0 ? "library" : side == 1 ? "cupsPrintFile" : "lp";
        bench::Sample &sample = side == 0 ? library : side == 1 ? inProcess : lp;
        bool ok = true;
        const double seconds = bench::Time([&] {
            for (const std::string &file : files) {
                if (side == 0) {
                    RyJobOptions options = {};
                    ok = RyDatSendFile(file.c_str(), queue.c_str(), &options, 0) == 0;
                } else if (side == 1) {
                    ok = cupsPrintFile(queue.c_str(), file.c_str(), "job", rawCount, raw) > 0;
                } else {
                    ok = Lp(queue, file, &sample.peakKib);
                }
                if (!ok) break;
            }
        });
        if (side != 2) sample.peakKib = std::max(sample.peakKib, bench::SelfPeakKib());
        if (!ok) {
            std::fprintf(stderr, "%s: a job failed\n", name);
            status = 1;
            return;
        }
        if (!drain() || ReadAll(dir + "/out.prn") != ReadAll(files.back())) {
            std::fprintf(stderr, "%s: the last job did not print as sent\n", name);
            status = 1;
            return;
        }
        sample.seconds.push_back(seconds);
    };
    for (int r = 0; r < rounds && status == 0; ++r)
        for (int k = 0; k < 3; ++k) round(r % 2 ? 2 - k : k);
    cupsFreeOptions(rawCount, raw);
    const std::string job = std::to_string(jobs) + " small CUPS jobs";
    bench::PrintRow(job, "cupsPrintFile (in process)", library, inProcess, 1.0);
    bench::PrintRow(job, "lp -o raw", library, lp, 1.0);
    Run("sh '" + script + "' stop '" + dir + "'");
    return status;
}
