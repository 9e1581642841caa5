// Throughput of RyDatSendFile to a regular file and to /dev/null, beside the
// tools a user would pick for the same copy: `cat` (to a fresh file, over an
// existing one, appending to one) and `dd bs=2048` (the channel's block
// size).
//
//   cmake -S . -B build-bench -DRYAPI_BENCH=ON && cmake --build build-bench --target bench_send
//   build-bench/bench/bench_send [DIRECTORY] [MIB] [ROUNDS]
//
// Writes a file of MIB mebibytes (default 1024) in DIRECTORY (default the
// temporary directory), then runs ROUNDS (default 5, at least 5) interleaved
// rounds of each job: ours and every peer in turn, the order turned each
// round.  Before each side of a job its target is put in the same state,
// untimed: removed (fresh), the input written over it (overwrite: what
// truncating it costs then does not depend on which side ran before), or
// emptied (append); then every dirty page of the system is written out
// (sync), so that no side pays for the writeback of the side before.  Every output file is compared with the input before it counts.
// Rows: medians, spreads, peer/ours ratios with their targets, peak RSS.
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"

namespace {

// True when the file at `path` holds exactly the bytes of `expected`.
bool SameBytes(const std::string &path, const std::string &expected) {
    std::FILE *a = std::fopen(path.c_str(), "rb");
    std::FILE *b = std::fopen(expected.c_str(), "rb");
    bool same = a && b;
    std::vector<char> x(1 << 20), y(1 << 20);
    while (same) {
        const size_t n = std::fread(x.data(), 1, x.size(), a);
        const size_t m = std::fread(y.data(), 1, y.size(), b);
        if (n != m || std::memcmp(x.data(), y.data(), n) != 0) same = false;
        if (n == 0) break;
    }
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    return same;
}

std::string Quote(const std::string &s) { return "'" + s + "'"; }

struct Side {
    std::string name;
    std::function<bool(double *seconds, long *peakKib)> run;
    bench::Sample sample;
};

// The state a target is put in before each side of a job.
enum class Target { AsLeft, Fresh, Overwritten, Empty };

// Untimed: the target as the job needs it before a side runs.
bool PrepareTarget(Target state, const std::string &target, const std::string &input) {
    switch (state) {
    case Target::AsLeft:
        return true;
    case Target::Fresh:
        unlink(target.c_str());
        sync();
        return true;
    case Target::Empty: {
        std::FILE *f = std::fopen(target.c_str(), "wb");
        const bool emptied = f && std::fclose(f) == 0;
        sync();
        return emptied;
    }
    case Target::Overwritten:
        break;
    }
    // The input's bytes, written just before (as the side before would have).
    std::FILE *in = std::fopen(input.c_str(), "rb");
    std::FILE *out = std::fopen(target.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> block(1 << 20);
    while (ok) {
        const size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n == 0) break;
        ok = std::fwrite(block.data(), 1, n, out) == n;
    }
    ok = ok && std::fflush(out) == 0;
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    sync();
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const long mib = argc > 2 ? std::atol(argv[2]) : 1024;
    const int rounds = std::max(5, argc > 3 ? std::atoi(argv[3]) : 5);
    const std::string input = dir + "/ryapi-bench-input.bin";
    const std::string output = dir + "/ryapi-bench-output.prn";
    {
        std::FILE *f = std::fopen(input.c_str(), "wb");
        if (!f) {
            std::perror(input.c_str());
            return 1;
        }
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + (i >> 9));
        for (long i = 0; i < mib; ++i) {
            block[0] = static_cast<char>(i);  // no two mebibytes alike
            std::fwrite(block.data(), 1, block.size(), f);
        }
        std::fclose(f);
    }
    RyJobOptions options;
    std::memset(&options, 0, sizeof options);
    int status = 0;

    // One in-process send, timed, after the target is prepared.
    auto library = [&](const std::string &destination, Target state, int32_t append) {
        return [&, destination, state, append](double *seconds, long *peakKib) {
            if (!PrepareTarget(state, destination, input)) return false;
            RyResult r = RY_OK;
            *seconds = bench::Time([&] { r = RyDatSendFile(input.c_str(), destination.c_str(), &options, append); });
            *peakKib = std::max(*peakKib, bench::SelfPeakKib());
            return r == RY_OK;
        };
    };
    auto command = [&](const std::string &destination, Target state, const std::string &text) {
        return [&, destination, state, text](double *seconds, long *peakKib) {
            if (!PrepareTarget(state, destination, input)) return false;
            return bench::TimeCommand(text, seconds, peakKib);
        };
    };
    const std::string cat = "cat " + Quote(input) + " > " + Quote(output);
    const std::string catAppend = "cat " + Quote(input) + " >> " + Quote(output);
    const std::string dd = "dd if=" + Quote(input) + " of=" + Quote(output) + " bs=2048 status=none";
    const std::string ddNull = "dd if=" + Quote(input) + " of=/dev/null bs=2048 status=none";
    const std::string catNull = "cat " + Quote(input) + " > /dev/null";

    struct Job {
        std::string name;
        std::string destination;  // compared with the input after each round (unless /dev/null)
        std::vector<Side> sides;  // ours first
        std::vector<double> targets;
    };
    std::vector<Job> jobs;
    jobs.push_back({"send to a fresh file", output,
                    {{"RyDatSendFile", library(output, Target::Fresh, 0), {}},
                     {"cat", command(output, Target::Fresh, cat), {}},
                     {"dd bs=2048", command(output, Target::Fresh, dd), {}}},
                    {0.8, 0.9}});
    jobs.push_back({"send over an existing file", output,
                    {{"RyDatSendFile", library(output, Target::Overwritten, 0), {}},
                     {"cat", command(output, Target::Overwritten, cat), {}}},
                    {0.9}});
    jobs.push_back({"send appending to a file", output,
                    {{"RyDatSendFile", library(output, Target::Empty, 1), {}},
                     {"cat", command(output, Target::Empty, catAppend), {}}},
                    {0.9}});
    jobs.push_back({"send to /dev/null", "/dev/null",
                    {{"RyDatSendFile", library("/dev/null", Target::AsLeft, 0), {}},
                     {"cat", command("/dev/null", Target::AsLeft, catNull), {}},
                     {"dd bs=2048", command("/dev/null", Target::AsLeft, ddNull), {}}},
                    {0.5, 0.9}});

    std::system(("cat " + Quote(input) + " > /dev/null").c_str());  // warm the page cache
    for (int round = 0; round < rounds; ++round) {
        for (Job &job : jobs) {
            const size_t n = job.sides.size();
            for (size_t k = 0; k < n; ++k) {
                // Ours first in even rounds, last in odd ones.
                Side &side = job.sides[round % 2 ? n - 1 - k : k];
                double seconds = 0;
                if (!side.run(&seconds, &side.sample.peakKib)) {
                    std::fprintf(stderr, "%s: %s failed\n", job.name.c_str(), side.name.c_str());
                    status = 1;
                    continue;
                }
                if (job.destination != "/dev/null" && !SameBytes(job.destination, input)) {
                    std::fprintf(stderr, "%s: %s wrote other bytes than the input\n", job.name.c_str(),
                                 side.name.c_str());
                    status = 1;
                    continue;
                }
                side.sample.seconds.push_back(seconds);
            }
        }
    }
    const std::string size = std::to_string(mib) + " MiB";
    for (const Job &job : jobs)
        for (size_t k = 1; k < job.sides.size(); ++k)
            bench::PrintRow(job.name + " " + size, job.sides[k].name, job.sides[0].sample, job.sides[k].sample,
                            job.targets[k - 1]);
    // Round by round, for a look at the spread.
    for (const Job &job : jobs) {
        for (const Side &side : job.sides) {
            std::printf("rounds  %-28s %-14s", job.name.c_str(), side.name.c_str());
            for (double seconds : side.sample.seconds) std::printf(" %.3f", seconds);
            std::printf("\n");
        }
    }
    unlink(input.c_str());
    unlink(output.c_str());
    return status;
}
