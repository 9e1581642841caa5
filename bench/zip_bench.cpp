// Extraction speed of RyZipExplode beside the extractors a user would pick:
// Info-ZIP unzip, bsdtar, 7z, and Python's zipfile over a thread pool (a
// multi-threaded extractor).  Rows:
//   deflated 10 MB, 200 MB (and 1 GB with --1g) of mixed files,
//   20,000 small files, and a tree of 2,000 directories of ten files each,
// each extraction into a fresh directory on tmpfs (/dev/shm when present).
// Every tool's output tree is compared with the source tree before its
// times count; each row is the median of five interleaved rounds with its
// spread, and the peak RSS of ours and the peer's.  Ours and every peer run
// alike: a process started (fork and exec) by a small helper forked when
// the benchmark began.  A process's peak RSS includes what the process it
// was forked from had resident (the kernel keeps the larger figure across
// exec), so starting them from the benchmark, which grows while it makes
// the fixtures, would put its own size under every figure.
//
// Run: sh bench/run zip            (or bench/bench_zip [--1g] in build-bench)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "RyApi.h"
#include "bench_util.h"

namespace {

constexpr int kRounds = 5;

int Run(const std::string &command) { return std::system(command.c_str()); }

void Write(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Text-like content: words and numbers, compresses about 3:1 to 4:1.
std::string Text(size_t size, std::mt19937 &rng) {
    static const char *words[] = {"font ", "printer ", "macro ", "PCL ", "overlay ", "\r\n", "flash ",
                                  "disk ", "the ", "of ", "job ", "PJL ", "resource ", "symbol set "};
    std::string out;
    out.reserve(size + 16);
    while (out.size() < size) {
        if (rng() % 5 == 0)
            out += std::to_string(rng() % 1000000) + " ";
        else
            out += words[rng() % (sizeof words / sizeof words[0])];
    }
    out.resize(size);
    return out;
}

std::string Binary(size_t size, std::mt19937 &rng) {
    std::string out(size, '\0');
    // Half random, half runs of a few values: partly compressible.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i % 4096 < 2048 ? rng() : (i / 64) & 7);
    return out;
}

// Mixed files from 4 KB to 8 MB, `total` bytes in all.
void MakeMixed(const std::string &dir, size_t total, std::mt19937 &rng) {
    Run("mkdir -p '" + dir + "'");
    size_t bytes = 0;
    for (int i = 0; bytes < total; ++i) {
        size_t size = (i % 10 == 0) ? (8u << 20) : 4096 + rng() % (2u << 20);
        if (size > total - bytes) size = total - bytes;
        const std::string data = (i % 3 == 0) ? Binary(size, rng) : Text(size, rng);
        Write(dir + "/f" + std::to_string(i) + ((i % 3 == 0) ? ".bin" : ".txt"), data);
        bytes += size;
    }
}

// 20,000 files of 100 bytes to 4 KB in 20 directories.
void MakeSmall(const std::string &dir, std::mt19937 &rng) {
    for (int d = 0; d < 20; ++d) {
        const std::string sub = dir + "/d" + std::to_string(d);
        Run("mkdir -p '" + sub + "'");
        for (int i = 0; i < 1000; ++i) Write(sub + "/s" + std::to_string(i) + ".txt", Text(100 + rng() % 4000, rng));
    }
}

// A source tree: 40 directories of 50 directories of 10 files, 200 bytes
// to 6 KB.
void MakeTree(const std::string &dir, std::mt19937 &rng) {
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 50; ++b) {
            const std::string sub = dir + "/p" + std::to_string(a) + "/q" + std::to_string(b);
            Run("mkdir -p '" + sub + "'");
            for (int i = 0; i < 10; ++i) Write(sub + "/f" + std::to_string(i) + ".c", Text(200 + rng() % 6000, rng));
        }
}

// Python's zipfile with one thread per processor (at most 8), members dealt
// out round-robin, directories made first.
const char *kPythonPool = R"(import os, sys, zipfile
from concurrent.futures import ThreadPoolExecutor
archive = sys.argv[1]
n = min(8, os.cpu_count() or 1)
with zipfile.ZipFile(archive) as z:
    members = z.infolist()
for m in members:
    d = os.path.dirname(m.filename.rstrip('/')) if not m.is_dir() else m.filename
    if d:
        os.makedirs(d, exist_ok=True)
def work(part):
    with zipfile.ZipFile(archive) as z:
        for m in part:
            if not m.is_dir():
                z.extract(m)
with ThreadPoolExecutor(n) as pool:
    list(pool.map(work, [members[k::n] for k in range(n)]))
)";

struct Peer {
    const char *name;
    std::string (*command)(const std::string &archive, const std::string &script);
};

const Peer kPeers[] = {
    {"unzip -qo", [](const std::string &a, const std::string &) { return "unzip -qo '" + a + "'"; }},
    {"bsdtar -xf", [](const std::string &a, const std::string &) { return "bsdtar -xf '" + a + "'"; }},
    {"7z x", [](const std::string &a, const std::string &) { return "7z x -y '" + a + "'"; }},
    {"python zipfile x8 threads",
     [](const std::string &a, const std::string &s) { return "python3 '" + s + "' '" + a + "'"; }},
};

// Runs commands (sh -c) from a process forked while the benchmark is still
// small; each command's time and peak RSS come back over a pipe.
class Spawner {
public:
    bool Start() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(in[1]);
            close(out[0]);
            Serve(in[0], out[1]);
            _exit(0);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        return true;
    }
    ~Spawner() {
        if (pid_ > 0) {
            close(to_);
            close(from_);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Runs `command`; false when it fails.
    bool Run(const std::string &command, double *seconds, long *peakKib) {
        const uint32_t length = static_cast<uint32_t>(command.size());
        Result r{};
        if (!WriteAll(to_, &length, sizeof length) || !WriteAll(to_, command.data(), length) ||
            !ReadAll(from_, &r, sizeof r))
            return false;
        *seconds = r.seconds;
        *peakKib = std::max(*peakKib, r.peakKib);
        return r.ok;
    }

private:
    struct Result {
        double seconds;
        long peakKib;
        bool ok;
    };
    static bool WriteAll(int fd, const void *data, size_t size) {
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = write(fd, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    static bool ReadAll(int fd, void *data, size_t size) {
        char *p = static_cast<char *>(data);
        while (size > 0) {
            const ssize_t n = read(fd, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    static void Serve(int in, int out) {
        uint32_t length = 0;
        char command[8192];
        while (ReadAll(in, &length, sizeof length) && length < sizeof command && ReadAll(in, command, length)) {
            command[length] = '\0';
            Result r{};
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            r.ok = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            r.peakKib = usage.ru_maxrss;
            if (!WriteAll(out, &r, sizeof r)) return;
        }
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

Spawner g_spawner;
std::string g_self;  // this program, which extracts with --extract ARCHIVE

bool SameTree(const std::string &source, const std::string &out) {
    return Run("diff -r -q '" + source + "' '" + out + "' >/dev/null 2>&1") == 0;
}

void Row(const std::string &job, const std::string &source, const std::string &archive,
         const std::string &outRoot, const std::string &script, double target200) {
    bench::Sample ours;
    std::vector<bench::Sample> peers(sizeof kPeers / sizeof kPeers[0]);
    std::vector<bool> ok(peers.size(), true);
    bool oursOk = true;
    const std::string out = outRoot + "/out";
    for (int round = 0; round < kRounds; ++round) {
        // Interleaved: ours, then each peer, every round.
        Run("rm -rf '" + out + "' && mkdir -p '" + out + "'");
        double t = 0;
        const std::string mine = "cd '" + out + "' && exec '" + g_self + "' --extract '" + archive + "'";
        if (!g_spawner.Run(mine, &t, &ours.peakKib) || (round == 0 && !SameTree(source, out))) {
            std::fprintf(stderr, "%s: RyZipExplode output differs or failed\n", job.c_str());
            oursOk = false;
        }
        ours.seconds.push_back(t);
        for (size_t p = 0; p < peers.size(); ++p) {
            Run("rm -rf '" + out + "' && mkdir -p '" + out + "'");
            // exec: the measured process is the tool itself.
            const std::string cmd =
                "cd '" + out + "' && exec " + kPeers[p].command(archive, script) + " >/dev/null 2>&1";
            if (!g_spawner.Run(cmd, &t, &peers[p].peakKib) || (round == 0 && !SameTree(source, out))) {
                std::fprintf(stderr, "%s: %s output differs or failed\n", job.c_str(), kPeers[p].name);
                ok[p] = false;
            }
            peers[p].seconds.push_back(t);
        }
    }
    Run("rm -rf '" + out + "'");
    for (size_t p = 0; p < peers.size(); ++p) {
        const bool bsdtar = std::strcmp(kPeers[p].name, "bsdtar -xf") == 0;
        std::string label = job;
        if (!oursOk || !ok[p]) label += " (UNVERIFIED)";
        bench::PrintRow(label, kPeers[p].name, ours, peers[p], bsdtar ? target200 : 0);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--extract") == 0)
        return RyZipExplode(argv[2], nullptr, nullptr) == RY_OK ? 0 : 1;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    g_self.assign(self, static_cast<size_t>(length));
    if (!g_spawner.Start()) return 1;
    bool gigabyte = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--1g") == 0) gigabyte = true;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 1;
    const std::string scratch = std::string(cwd) + "/zip-bench-scratch";
    struct stat st;
    const std::string outRoot = (stat("/dev/shm", &st) == 0 ? std::string("/dev/shm") : scratch) + "/ryapi-zip-bench." +
                                std::to_string(getpid());
    Run("rm -rf '" + scratch + "' && mkdir -p '" + scratch + "' '" + outRoot + "'");
    const std::string script = scratch + "/pool.py";
    Write(script, kPythonPool);
    std::mt19937 rng(42);

    struct Fixture {
        std::string job;
        size_t bytes;     // mixed bytes, 0 for the small files or the tree
        bool tree;
        double target;    // ratio to bsdtar
    };
    std::vector<Fixture> fixtures = {
        {"zip deflated 10 MB", 10u << 20, false, 0},
        {"zip deflated 200 MB", 200u << 20, false, 3.0},
        {"zip 20,000 small files", 0, false, 2.0},
        {"zip 2,000 dirs x 10 files", 0, true, 0},
    };
    if (gigabyte) fixtures.push_back({"zip deflated 1 GB", 1024u << 20, false, 0});
    for (const Fixture &f : fixtures) {
        const std::string source = scratch + "/src";
        const std::string archive = scratch + "/a.zip";
        Run("rm -rf '" + source + "' '" + archive + "'");
        if (f.bytes)
            MakeMixed(source, f.bytes, rng);
        else if (f.tree)
            MakeTree(source, rng);
        else
            MakeSmall(source, rng);
        if (Run("cd '" + source + "' && zip -qr -6 '" + archive + "' .") != 0) {
            std::fprintf(stderr, "zip failed\n");
            return 1;
        }
        Row(f.job, source, archive, outRoot, script, f.target);
    }
    Run("rm -rf '" + scratch + "' '" + outRoot + "'");
    return 0;
}
