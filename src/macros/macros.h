// Macros and overlays: the print stream filter, validation, creation,
// download, activation and deletion.  The exported functions in api.cpp
// adapt their arguments and call these.
#pragma once

#include <cstdint>
#include <string>

#include "RyApi.h"
#include "output/channel.h"
#include "platform/platform.h"

namespace ry {

// Bits of RyMacroInfo.flags.
constexpr uint32_t kMacroDemoFile = 0x01;      // PostScript: stored as "<name>.demo", ejects its page
constexpr uint32_t kMacroFiltered = 0x02;      // pass the data through the print stream filter
constexpr uint32_t kMacroCallsFirst = 0x04;    // PCL: run macro callId first
constexpr uint32_t kMacroOwnMask = 0x08;       // use filterMask (implies kMacroFiltered)
constexpr uint32_t kMacroNameFromComment = 0x10;  // validation: name from the overlay comment line

// Printer languages of RyJobOptions.language that have a macro form.
constexpr int32_t kLanguagePpds = RY_LANG_PPDS;
constexpr int32_t kLanguagePostScript = RY_LANG_POSTSCRIPT;
constexpr int32_t kLanguagePcl = RY_LANG_PCL;

// Storage devices 1 to 5 ("ram" ... "disk2").
constexpr int32_t kDeviceRam = RY_DEVICE_RAM;
constexpr int32_t kDeviceLast = RY_DEVICE_DISK2;

// The filter mask used unless the caller gives its own: reset, form feed,
// page size, paper source, duplex, orientation, perforation skip, flush.
constexpr uint32_t kDefaultFilterMask = 0x33F;

// Characters of the name field of RyMacroInfo, without its NUL.
constexpr size_t kMacroNameLength = 23;
// The largest PCL macro ID.
constexpr uint32_t kMaxMacroId = 32767;
// The largest print file a PPDS macro header can count.
constexpr uint64_t kMaxPpdsData = 65532;

// The overlay comment line written after each "%!PS" line of a filtered
// PostScript overlay.
std::string OverlayCommentLine(const std::string &name);

// FilterPrintStream: copies the input from its start to the channel in the
// printer language of the channel's options, leaving out job-level commands
// (PJL, the language exit, counted escape-bracket-K blocks, the PostScript
// end of job) and the PCL commands the mask selects.  `comment` (PostScript
// only, may be null) is written after each "%!PS" line.  0, 6 read error,
// 11 no memory, 29 a command value longer than 4096 bytes, or the channel's
// latched write error.
RyResult FilterPrintStream(os::File &input, Channel &channel, uint32_t mask, const std::string *comment);

// RyMacValidate and the stream check behind it.
RyResult ValidateMacroStream(os::File &file, RyJobOptions &options, RyMacroInfo &info);
RyResult ValidateMacro(const char *path, RyJobOptions *options, RyMacroInfo *info);

// RyMacCreate.
RyResult CreateMacro(const char *source, const char *output, RyJobOptions *options, RyMacroInfo *info);

// RyMacDownload, RyMacActivate, RyMacDelete.
RyResult DownloadMacro(const char *source, const char *destination, RyJobOptions *options, RyMacroInfo *info,
                       int32_t downloadMode, uint32_t macroState);
RyResult ActivateMacro(const char *destination, RyJobOptions *options, uint32_t enable);
RyResult DeleteMacro(const char *destination, RyJobOptions *options);

}  // namespace ry
