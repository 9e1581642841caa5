// PJL and escape-bracket-K framing of a job.  Each operation writes through
// an open channel and leaves write errors in its latch; callers run
// Channel::Check() after each one.
#pragma once

#include "output/channel.h"

namespace ry {

// Storage commands of SendStorageCommand.
enum StorageCommand : int {
    kStorageToRam = 1,      // download target back to RAM
    kStorageSelect = 2,     // select the channel's download target
    kStorageFormat = 3,     // format the target device
    kStorageDirectory = 4,  // print the storage directory
};

extern const char kUel[];  // the Universal Exit Language command (9 bytes)

// The device name of a storage target 1 to 5, or null.
const char *StorageDeviceName(int32_t target);
// The PJL ENTER LANGUAGE name of a language value, or null (0, 1 and others).
const char *PjlLanguageName(int32_t language);

void SendPjlPrologue(Channel &channel, bool withCopies);
void SendPjlEpilogue(Channel &channel, bool withReset);
void SendLanguageSwitch(Channel &channel);
void SendStorageCommand(int command, Channel &channel);

// The lead of a download on an open channel, each step checked: the language
// switch (RY_JOB_SWITCH), the PJL prologue without copies (RY_JOB_PJL) and,
// when `selectStorage`, the select of the channel's download target.  RY_OK,
// or the error latched by the step that failed (the channel then closed,
// nothing after that step sent).
RyResult SendDownloadLead(Channel &channel, bool selectStorage);

}  // namespace ry
