/*
 * Builds the printer commands that surround a job's data, as PJL text lines and as binary escape
 * sequences, and writes them through an open Channel. The channel's job options and target choose
 * what is sent. A failed write stays in the channel's latch, which the senders test between steps
 * so that a failure ends the sequence early. The download lead chains the other senders in a fixed
 * order, and the language switch table is state shared by all jobs.
 */
#include "output/framing.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ry {

const char kUel[] = "\x1b%-12345X";

namespace {

// ESC plus the eight characters %-12345X; the terminating NUL of kUel is not sent.
constexpr uint32_t kUelLength = 9;

// The five language switch commands (languages 1 to 5).  A non-zero
// switchId overwrites byte 6 of the copy a job uses, for the rest of the
// process.
unsigned char g_switch[5][8] = {
    {0x1b, '[', 'K', 0x03, 0x00, 0x06, 0x31, 0x00},
    {0x1b, '[', 'K', 0x03, 0x00, 0x06, 0x31, 0x01},
    {0x1b, '[', 'K', 0x03, 0x00, 0x06, 0x31, 0x08},
    {0x1b, '[', 'K', 0x03, 0x00, 0x06, 0x31, 0x03},
    {0x1b, '[', 'K', 0x03, 0x00, 0x06, 0x31, 0x02},
};

const unsigned char kStoragePrefix[6] = {0x1b, '[', 'K', 0x01, 0x00, 0x01};

void WriteUel(Channel &channel) { channel.Write(kUel, kUelLength); }

void WriteStorageCommand(Channel &channel, char code) {
    const unsigned char command[8] = {0x1b, '[', 'K', 0x03, 0x00, 0x06, 0xc0, static_cast<unsigned char>(code)};
    channel.Write(command, sizeof command);
}

// The panel message as it goes between the quotes of the PJL line: at most
// 20 characters, each quote or control character written as a space so that
// caller text cannot end the line and become printer commands.
std::string PanelText(const char *message) {
    std::string text;
    for (size_t i = 0; i < 20 && message[i]; ++i) {
        // Unsigned, so that bytes from 0x80 up pass through; as negative chars they would compare
        // below 0x20 and turn into spaces.
        unsigned char c = static_cast<unsigned char>(message[i]);
        text += (c < 0x20 || c == 0x7f || c == '"') ? ' ' : static_cast<char>(c);
    }
    return text;
}

void WriteReadyMessage(Channel &channel, const char *message) {
    std::string line = "@PJL RDYMSG DISPLAY = \"" + PanelText(message) + "\"\n";
    channel.Write(line.c_str());
}

}  // namespace

const char *StorageDeviceName(int32_t target) {
    static const char *const kNames[] = {"ram", "flash1", "flash2", "disk1", "disk2"};
    return target >= 1 && target <= 5 ? kNames[target - 1] : nullptr;
}

const char *PjlLanguageName(int32_t language) {
    switch (language) {
    case 2: return "PPDS";
    case 3: return "POSTSCRIPT";
    case 4: return "GL";
    case 5: return "PCL";
    default: return nullptr;
    }
}

// The UEL comes first so that the printer reads the lines after it as PJL, and ENTER LANGUAGE
// comes last because it ends PJL mode. For copies 3 the middle line is "@PJL SET COPIES = 3".
void SendPjlPrologue(Channel &channel, bool withCopies) {
    const RyJobOptions &opts = *channel.options;
    WriteUel(channel);
    if (channel.Check()) return;
    if (opts.message) WriteReadyMessage(channel, opts.message);
    if (withCopies && opts.copies != 0) {
        char line[40];
        std::snprintf(line, sizeof line, "@PJL SET %s = %i\n", "COPIES", static_cast<int>(opts.copies));
        channel.Write(line);
    }
    const char *name = PjlLanguageName(opts.language);
    // Tests the latch without closing, as the message and copies writes above are not checked one
    // by one; the final Check() closes the channel.
    if (channel.error == 0 && name) {
        std::string line = std::string("@PJL ENTER LANGUAGE = ") + name + "\n";
        channel.Write(line.c_str());
    }
    channel.Check();
}

// The empty ready message replaces any text the prologue displayed. The last UEL is not checked
// here, so the caller must run Check().
void SendPjlEpilogue(Channel &channel, bool withReset) {
    WriteUel(channel);
    if (channel.Check()) return;
    WriteReadyMessage(channel, "");
    if (channel.Check()) return;
    if (withReset) channel.Write("@PJL RESET\n");
    if (channel.Check()) return;
    WriteUel(channel);
}

// Languages 1 to 4 send their table entry alone, 5 sends its entry and then the copies command, 0
// sends just the copies, and other values send nothing. Language 5 with copies 3 gives the 8 bytes
// followed by ESC&l3X.
void SendLanguageSwitch(Channel &channel) {
    if (channel.error) return;
    const RyJobOptions &opts = *channel.options;
    if (opts.language >= 1 && opts.language <= 5) {
        unsigned char *command = g_switch[opts.language - 1];
        if (opts.switchId != 0) command[6] = opts.switchId;
        channel.Write(command, 8);
        if (opts.language != 5) return;
    } else if (opts.language != 0) {
        return;
    }
    if (opts.copies != 0) {
        char line[16];
        std::snprintf(line, sizeof line, "\x1b&l%huX", static_cast<unsigned short>(opts.copies));
        channel.Write(line);
    }
}

// RAM and select send the PJL form, the binary form or both, as the two flags say. Format and
// directory send exactly one: PJL when its flag is set, otherwise the binary form, whatever the
// switch flag holds.
void SendStorageCommand(int command, Channel &channel) {
    const RyJobOptions &opts = *channel.options;
    const bool pjl = (opts.flags & RY_JOB_PJL) != 0;
    const bool sw = (opts.flags & RY_JOB_SWITCH) != 0;
    if (command == kStorageSelect && opts.storagePrefix == 2) channel.Write(kStoragePrefix, sizeof kStoragePrefix);
    if (pjl) {
        WriteUel(channel);
        if (channel.Check()) return;
    }
    // Without PJL no Check() has run yet, so this catches a failed storage prefix.
    if (channel.error) return;
    const char *device = StorageDeviceName(channel.target);
    std::string line;
    switch (command) {
    case kStorageToRam:
        if (pjl) channel.Write("@PJL SET QDOWNLOADTARGET = ram\n");
        if (sw) WriteStorageCommand(channel, '2');
        break;
    case kStorageSelect:
        if (pjl) {
            line = std::string("@PJL SET QDOWNLOADTARGET = ") + (device ? device : "") + "\n";
            channel.Write(line.c_str());
        }
        if (sw) WriteStorageCommand(channel, '1');
        break;
    case kStorageFormat:
        if (pjl) {
            line = std::string("@PJL QFORMAT DEVICE = ") + (device ? device : "") + "\n";
            channel.Write(line.c_str());
        } else {
            WriteStorageCommand(channel, 'F');
        }
        break;
    case kStorageDirectory:
        if (pjl) channel.Write("@PJL QPRINTDIRECTORY\n");
        else WriteStorageCommand(channel, 'P');
        break;
    default:
        break;
    }
}

// Check() closes the channel but leaves a non-zero code in error, so it can still be returned
// afterwards.
RyResult SendDownloadLead(Channel &channel, bool selectStorage) {
    if (channel.options->flags & RY_JOB_SWITCH) {
        SendLanguageSwitch(channel);
        if (channel.Check()) return channel.error;
    }
    if (channel.options->flags & RY_JOB_PJL) {
        SendPjlPrologue(channel, false);
        if (channel.Check()) return channel.error;
    }
    if (selectStorage) {
        SendStorageCommand(kStorageSelect, channel);
        if (channel.Check()) return channel.error;
    }
    return RY_OK;
}

}  // namespace ry
