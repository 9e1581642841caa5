// General services and the two library settings.
#include "output/general.h"

#include <cstring>
#include <string>

#include "output/channel.h"
#include "output/framing.h"
#include "output/settings.h"

namespace ry {

namespace {
// Both settings last for the whole process, and their start values already meet the rules their
// setters enforce.
std::string g_serverPassword = "0";
std::string g_copyright = "Copyright (c) the RyApi developers";

constexpr size_t kMaxDestination = 259;
constexpr size_t kMaxPassword = 15;
constexpr size_t kMaxCopyright = 60;
constexpr uint16_t kMinListingBuffer = 1024;
}  // namespace

// Returns a reference to the live setting, so a later successful set changes what a holder of it
// sees.
const std::string &ServerPassword() { return g_serverPassword; }
const std::string &CopyrightNotice() { return g_copyright; }

void FillApiInfo(RyApiInfo &info) {
    std::memset(&info, 0, sizeof info);
    static const struct {
        int word;
        uint16_t value;
    } kWords[] = {{0, 0x0211}, {1, 32}, {2, 2},  {3, 2},  {11, 1}, {12, 1},
                  {16, 1},     {17, 1}, {20, 1}, {23, 1}, {26, 1}, {28, 1}};
    // Words not listed keep the zero from the memset. The highest index is 28, so the array needs
    // at least 29 entries.
    for (const auto &w : kWords) info.words[w.word] = w.value;
}

// Arguments are tested before Open(), so a refused call never creates or truncates a destination
// file. The device becomes the channel's target, which the select and format commands name in
// their PJL form.
RyResult SendResourceCommand(int32_t operation, const char *destination, RyJobOptions &options, int32_t device) {
    if (std::strlen(destination) > kMaxDestination) return RY_E_ARGUMENT;
    if (operation < kStorageToRam || operation > kStorageDirectory || device < 1 || device > 5) return RY_E_ARGUMENT;
    Channel channel(&options, kModeWrite, device);
    if (RyResult r = channel.Open(destination)) return r;
    const bool pjl = (options.flags & RY_JOB_PJL) != 0;
    if (pjl) SendPjlPrologue(channel, false);
    if (channel.Check()) return channel.error;
    SendStorageCommand(operation, channel);
    if (channel.Check()) return channel.error;
    if (pjl) SendPjlEpilogue(channel, false);
    if (channel.Check()) return channel.error;
    RyResult closed = channel.Close();
    // Commands gathered for a regular file may reach the host only in Close(), so a write failure
    // can first show here.
    return channel.error ? channel.error : closed;
}

RyResult CheckListingBuffer(const void *buffer, uint16_t size) {
    return (!buffer || size < kMinListingBuffer) ? RY_E_ARGUMENT : RY_OK;
}

// Nothing is stored until every character has passed: "12a" leaves the old password in force. The
// text is kept as given, so "007" keeps its zeros.
RyResult SetServerPassword(const char *password) {
    size_t n = std::strlen(password);
    if (n < 1 || n > kMaxPassword) return RY_E_ARGUMENT;
    for (size_t i = 0; i < n; ++i)
        if (password[i] < '0' || password[i] > '9') return RY_E_ARGUMENT;
    g_serverPassword = password;
    return RY_OK;
}

// Unlike the password, an empty notice is accepted: the loop has nothing to refuse and the stored
// text becomes empty.
RyResult SetCopyrightNotice(const char *notice) {
    size_t n = std::strlen(notice);
    if (n > kMaxCopyright) return RY_E_ARGUMENT;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(notice[i]);
        if (c < 0x20 || c > 0x7e) return RY_E_ARGUMENT;
    }
    g_copyright = notice;
    return RY_OK;
}

}  // namespace ry
