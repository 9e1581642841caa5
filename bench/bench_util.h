// Shared measuring of the benchmarks: interleaved rounds of our call and each
// peer, medians with their spread, peak memory of both sides, and one row per
// job and peer in a form that bench/run collects into its table:
//
//   ROW <tab> job <tab> peer <tab> ours median s <tab> ours spread s <tab>
//       peer median s <tab> peer spread s <tab> ratio <tab> target <tab>
//       ours peak RSS KiB <tab> peer peak RSS KiB
//
// The ratio is peer time / our time (above 1: we are faster).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Sample {
    std::vector<double> seconds;
    long peakKib = 0;

    double Median() const {
        if (seconds.empty()) return 0;
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    // Largest minus smallest round.
    double Spread() const {
        if (seconds.empty()) return 0;
        auto [lo, hi] = std::minmax_element(seconds.begin(), seconds.end());
        return *hi - *lo;
    }
};

// Peak resident set of this process so far, in KiB.
inline long SelfPeakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Times one in-process call.
inline double Time(const std::function<void()> &run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a shell command as a child and times it; its peak RSS goes to *peakKib
// (the largest seen).  False when it fails.
inline bool TimeCommand(const std::string &command, double *seconds, long *peakKib) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *peakKib = std::max(*peakKib, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void PrintRow(const std::string &job, const std::string &peer, const Sample &ours, const Sample &theirs,
                     double target) {
    const double ratio = ours.Median() > 0 ? theirs.Median() / ours.Median() : 0;
    std::printf("%-28s vs %-24s ours %.4f s (+-%.4f)  peer %.4f s (+-%.4f)  ratio %.2f (target %.2f)  "
                "RSS %ld / %ld KiB\n",
                job.c_str(), peer.c_str(), ours.Median(), ours.Spread(), theirs.Median(), theirs.Spread(), ratio,
                target, ours.peakKib, theirs.peakKib);
    std::printf("ROW\t%s\t%s\t%.6f\t%.6f\t%.6f\t%.6f\t%.3f\t%.2f\t%ld\t%ld\n", job.c_str(), peer.c_str(),
                ours.Median(), ours.Spread(), theirs.Median(), theirs.Spread(), ratio, target, ours.peakKib,
                theirs.peakKib);
    std::fflush(stdout);
}

}  // namespace bench
