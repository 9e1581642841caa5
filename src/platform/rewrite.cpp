// The parts of the platform layer that are the same on every host: the
// thread's last error, the frame of AtomicFile's commit, the file copy over
// File and AtomicFile, DOS times as local time, the fault hook and standard
// output.  What touches the OS (opening, renaming, permissions, the file's
// times) is the host's (posix.cpp, win32.cpp).
#include "platform/dostime.h"
#include "platform/host_error.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace ry::os {

namespace {
thread_local uint32_t t_lastError = 0;
}  // namespace

uint32_t LastError() { return t_lastError; }

uint32_t KeepError(uint32_t error) { return t_lastError = error; }

#ifdef RYAPI_FAULT_HOOK
namespace {
FaultHook g_faultHook;
}  // namespace

void SetFaultHook(FaultHook hook) { g_faultHook = std::move(hook); }

bool FaultInjected(FaultPoint point, const std::string &path) {
    return g_faultHook && g_faultHook(point, path);
}
#endif

// ---------------------------------------------------------------------------
// Rewrites and copies
// ---------------------------------------------------------------------------

uint32_t AtomicFile::Commit() { return Finish(/*replace=*/true); }

uint32_t AtomicFile::CommitNew() { return Finish(/*replace=*/false); }

uint32_t AtomicFile::Finish(bool replace) {
    if (committed_) return 0;
    if (!file_.IsOpen()) return winerr::kGeneric;
    auto failure = [] { return LastError() ? LastError() : winerr::kGeneric; };
    if (temp_.empty()) {
        committed_ = true;
        bool flushed = file_.Flush();
        bool closed = file_.Close();
        return flushed && closed ? 0 : failure();
    }
    KeepError(0);
    if (file_.Error() || !file_.Sync() || !file_.Close()) return failure();
    if (uint32_t error = Place(replace)) return error;
    committed_ = true;
    temp_.clear();
    return 0;
}

namespace {
uint32_t Copy(const std::string &source, const std::string &target, bool followLink, bool replace) {
    KeepError(0);
    File in;
    if (!in.OpenRegular(source, "rb")) return LastError();
    AtomicFile out;
    if (uint32_t error = out.Begin(target, "wb", followLink)) return error;
    // A target written in place (a device; on POSIX also a FIFO or socket)
    // is one a copy to a new name must never write.
    if (!replace && out.target() == out.file().path()) return KeepError(winerr::kFileExists);
    out.LimitPermissions(in.Permissions());
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t n = in.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        if (out.file().Write(buffer.data(), n) != n) {
            uint32_t error = LastError();
            if (!error) error = KeepErrno(errno ? errno : EIO);
            return error;
        }
    }
    if (in.Error()) return KeepErrno(errno ? errno : EIO);
    return replace ? out.Commit() : out.CommitNew();
}
}  // namespace

uint32_t CopyFile(const std::string &source, const std::string &target, bool followLink) {
    return Copy(source, target, followLink, /*replace=*/true);
}

uint32_t CopyFileToNewName(const std::string &source, const std::string &target) {
    return Copy(source, target, /*followLink=*/false, /*replace=*/false);
}

// ---------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------

bool DosTimeToHost(uint16_t dosDate, uint16_t dosTime, time_t *out) {
    struct tm tm {};
    tm.tm_year = ((dosDate >> 9) & 0x7f) + 80;
    tm.tm_mon = ((dosDate >> 5) & 0x0f) - 1;
    tm.tm_mday = dosDate & 0x1f;
    tm.tm_hour = (dosTime >> 11) & 0x1f;
    tm.tm_min = (dosTime >> 5) & 0x3f;
    tm.tm_sec = (dosTime & 0x1f) * 2;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    *out = t;
    return true;
}

// ---------------------------------------------------------------------------
// Modules and standard output
// ---------------------------------------------------------------------------

Module::~Module() { Release(); }

void PrintToStdout(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace ry::os
