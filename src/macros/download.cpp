// Macro and overlay download, activation and deletion.
//
// A download prints a macro once as an automatic overlay, stores it in the
// printer (memory or a storage device), or sends the file unchanged.  A
// plain print file (macro state 29) is framed on the way as creation frames
// it on disk; a file that already is a macro (state 0) goes without a frame.
//
// A partly sent macro is never made permanent: after a failed data step
// neither the PCL make-permanent command nor the PJL resource line is sent.
// A PostScript overlay stored on a device is copied by the printer up to
// its first byte 1, so an overlay holding that byte is refused before
// anything is sent.
#include <cstring>
#include <string>

#include "files/paths.h"
#include "macros/common.h"
#include "macros/macros.h"
#include "output/framing.h"
#include "output/printer_name.h"
#include "output/settings.h"

namespace ry {
namespace {

enum DownloadMode : int32_t {
    kPrintOnce = RY_MACRO_PRINT_ONCE,
    kStore = RY_MACRO_STORE,
    kSendUnchanged = RY_MACRO_UNCHANGED,
};
// Macro states reuse result codes: RY_OK marks a file that already is a macro, RY_E_WRONG_KIND a
// plain print file that still needs a frame.
constexpr uint32_t kStateMacro = RY_OK;
constexpr uint32_t kStatePrintFile = RY_E_WRONG_KIND;

constexpr char kPsProcedureEnd[] = "\n} def\n";
// Leaves the old extension setting on the PostScript operand stack, where kPsExtensionBack picks
// it up, so the two must be sent as a pair.
constexpr char kPsExtensionOff[] = "statusdict begin currentfilenameextend false setfilenameextend end\n";
constexpr char kPsExtensionBack[] = "\nstatusdict begin setfilenameextend end ";
constexpr char kPsStorageEnd[] = "\x01\n";
constexpr char kPsEjectOff[] = "userdict begin /showpage {} def end\n";
constexpr char kPsEjectBack[] = "\nuserdict /showpage undef ";
constexpr char kPsEject[] = "\nshowpage ";
constexpr char kPageEnd[] = "\xff\x0c";
constexpr uint8_t kStorageEndByte = 0x01;

void Write(Channel &channel, const std::string &text) {
    channel.Write(text.data(), static_cast<uint32_t>(text.size()));
}

// Starts a loop on the printer that copies the bytes after this text into a file until byte 1 or
// the end of input; the 1 itself is popped, not written. Device disk0 and file FORM open
// (%disk0%FORM). The newline after "loop" ends that word, so the copy begins with the next byte
// sent.
std::string PsStorageHeader(const char *device, const std::string &file) {
    return std::string("/writefile (%") + device + "%" + file +
           ") (w) file def\n{ currentfile read\nnot { exit } if dup 1 eq { pop exit } if\n"
           "writefile exch write } loop\n";
}

// SendOverlayControl: automatic overlay on or off.
RyResult SendOverlayControl(Channel &channel, bool enable) {
    const uint16_t id = channel.options->resourceId;
    switch (channel.options->language) {
    case kLanguagePcl:
        Write(channel, "\x1b&f" + std::to_string(id) + "y" + (enable ? "4" : "5") + "X");
        return RY_OK;
    case kLanguagePpds:
        if (enable) {
            // The count, low byte first, covers what follows it: command 5 and two ID bytes make
            // 3. Switching off sends command 6 without an ID, so its count is 1.
            const char bytes[8] = {'\x1b', '[', 'l', 3, 0, 5, static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)};
            channel.Write(bytes, sizeof bytes);
        } else {
            const char bytes[6] = {'\x1b', '[', 'l', 1, 0, 6};
            channel.Write(bytes, sizeof bytes);
        }
        return RY_OK;
    // Nothing is written for PostScript, yet the call succeeds, so a print-once download can take
    // the same steps for it.
    case kLanguagePostScript:
        return RY_OK;
    default:
        return RY_E_ARGUMENT;
    }
}

// SendMacroDelete.
RyResult SendMacroDelete(Channel &channel) {
    switch (channel.options->language) {
    case kLanguagePcl:
        Write(channel, "\x1b&f" + std::to_string(channel.options->resourceId) + "y8X");
        return RY_OK;
    // No delete command is sent for these two languages; the caller still gets RY_OK.
    case kLanguagePpds:
    case kLanguagePostScript:
        return RY_OK;
    default:
        return RY_E_ARGUMENT;
    }
}

// Whether the bytes the store would send hold the PostScript storage end
// byte: the filtered stream, or the file as it stands.
class StorageEndFinder final : public mac::Sink {
public:
    void Put(const uint8_t *data, size_t size) override {
        if (std::memchr(data, kStorageEndByte, size)) found = true;
    }
    // CopyUnchanged asks for this after each block, so an unfiltered scan stops at the first block
    // holding the byte. The flag is never cleared, so one finder serves one scan.
    RyResult Error() const override { return found ? RY_E_WRONG_KIND : RY_OK; }
    bool found = false;
};

// Uses the same filter and mask as the later send, so a byte 1 that the filter would drop does not
// refuse the file.
RyResult CheckNoStorageEnd(os::File &input, bool filtered, uint32_t mask) {
    StorageEndFinder finder;
    RyResult r = filtered ? mac::FilterStream(input, finder, kLanguagePostScript, mask, nullptr)
                          : mac::CopyUnchanged(input, finder);
    // The scan moved the read position, and the same open file is sent afterwards. A failed rewind
    // outranks the scan's own result.
    if (!input.Rewind()) return RY_E_READ;
    return r;
}

// The result of a sender: the first failure met, else the latched write
// error, else a failed close.
RyResult Finish(Channel &channel, RyResult result) {
    // Closing comes before the result is looked at, so a failed send closes the channel too.
    const RyResult closed = channel.Close();
    if (result) return result;
    if (channel.error) return channel.error;
    return closed;
}

}  // namespace

// Settles arguments, name and source before the channel opens, then sends the lead, start frame,
// data and end frame, and after them the commands that make the macro permanent or register it. A
// failure in the data step is kept in result instead of returned at once, so the closing steps
// still run.
RyResult DownloadMacro(const char *source, const char *destination, RyJobOptions *options, RyMacroInfo *info,
                       int32_t downloadMode, uint32_t macroState) {
    if (!source || !destination || !options || !info) return RY_E_ARGUMENT;
    if (std::strlen(source) > kMaxPath || std::strlen(destination) > kMaxPath) return RY_E_ARGUMENT;
    const int32_t language = options->language;
    if (language < RY_LANG_1 || language > RY_LANG_PCL) return RY_E_ARGUMENT;
    if (macroState != kStateMacro && macroState != kStatePrintFile) return RY_E_ARGUMENT;
    const int32_t device = info->device;
    if (device < kDeviceRam || device > kDeviceLast) return RY_E_ARGUMENT;
    if (downloadMode < kPrintOnce || downloadMode > kSendUnchanged) return RY_E_ARGUMENT;
    const uint16_t id = options->resourceId;
    if (id > kMaxMacroId && downloadMode != kSendUnchanged) return RY_E_ARGUMENT;
    if (mac::SameSourceAndOutput(source, destination, *options)) return RY_E_ARGUMENT;
    if (!FileExists(source)) return RY_E_NOT_FOUND;
    if (IsExcludedExtension(source)) return RY_E_UNSUPPORTED_FILE;

    uint32_t mask = kDefaultFilterMask;
    // filterMask counts only with this flag, which also turns filtering on; otherwise the default
    // mask stands.
    if (info->flags & kMacroOwnMask) {
        info->flags |= kMacroFiltered;
        mask = info->filterMask;
    }
    const uint32_t flags = info->flags;
    const bool filtered = (flags & kMacroFiltered) != 0;
    const bool demoFile = (flags & kMacroDemoFile) != 0;
    const bool framed = macroState == kStatePrintFile;
    const bool callsFirst = (flags & kMacroCallsFirst) != 0;
    // callId is checked just where PclMacroStart will write it.
    if (framed && language == kLanguagePcl && downloadMode != kSendUnchanged && callsFirst &&
        info->callId > kMaxMacroId)
        return RY_E_ARGUMENT;

    // The name as it reaches the printer: the caller's, else the source's
    // file name in capitals, at most 23 characters.
    std::string name = mac::NameField(*info);
    // The fallback keeps the extension: jobs/form.prn becomes FORM.PRN. A name given by the caller
    // keeps its letter case.
    if (name.empty()) name = ToUpperAscii(std::string(source + FileNamePart(source)));
    if (name.size() > kMacroNameLength) name.resize(kMacroNameLength);
    const bool psStore = framed && downloadMode == kStore && language == kLanguagePostScript;
    const bool resourceLine = downloadMode == kStore && device != kDeviceRam && (options->flags & RY_JOB_PJL) &&
                              language == kLanguagePcl;
    // The name is written only into PostScript store text and the PJL resource line, so other
    // downloads do not fail because of it.
    if ((psStore || resourceLine) && !IsSafePrinterName(name.c_str())) return RY_E_ARGUMENT;

    os::File input;
    if (!input.Open(source, "rb")) return RY_E_OPEN;
    int64_t size = -1;
    // Asked before the channel opens, so an unknown size ends the call with nothing sent.
    if (framed && language == kLanguagePpds && downloadMode != kSendUnchanged) {
        size = input.Size();
        if (size < 0) return RY_E_READ;
    }
    // A RAM store is framed as a procedure and uses no end byte, so only device stores are
    // scanned.
    if (psStore && device != kDeviceRam) {
        if (RyResult r = CheckNoStorageEnd(input, filtered, mask)) return r;
    }

    Channel channel(options, kModeWrite, device);
    if (RyResult r = channel.Open(destination)) return r;
    // True for files sent unchanged as well. PostScript is left out because its storage header
    // names the device itself. The same value steers the lead and the storage command near the
    // end.
    const bool toDevice = device != kDeviceRam && language != kLanguagePostScript && downloadMode != kPrintOnce;
    if (RyResult r = SendDownloadLead(channel, toDevice)) return r;

    // For PPDS even the filtered path copies every byte, since FilterStream cuts only PCL and
    // PostScript; the size in the define header therefore still matches the data.
    auto sendData = [&] {
        if (filtered) return FilterPrintStream(input, channel, mask, nullptr);
        return SendFileBlocks(input, channel, 0);
    };
    RyResult result = RY_OK;
    bool dataSent = false;
    // This mode takes neither frame nor filter, even when kMacroOwnMask has switched filtering on.
    if (downloadMode == kSendUnchanged) {
        result = SendFileBlocks(input, channel, 0);
        dataSent = result == RY_OK;
    } else {
        // Start frame.
        bool startOk = true;
        if (framed) {
            if (language == kLanguagePcl) {
                Write(channel, mac::PclMacroStart(id, callsFirst, info->callId));
            } else if (language == kLanguagePpds) {
                // Above the limit the count would not fit its two bytes. Neither header nor data
                // goes out, but the closing steps still run.
                if (static_cast<uint64_t>(size) > kMaxPpdsData) {
                    result = RY_E_LIMIT;
                    startOk = false;
                } else {
                    Write(channel, mac::PpdsDefineHeader(id, static_cast<uint32_t>(size)));
                }
            } else if (language == kLanguagePostScript) {
                std::string text;
                if (downloadMode == kStore) {
                    // exitserver lets the definition outlast the job. The brace opened after the
                    // name is closed by kPsProcedureEnd.
                    if (device == kDeviceRam) {
                        text = "serverdict begin " + ServerPassword() + " exitserver /" + name + " {\n";
                    } else {
                        if (demoFile) Write(channel, kPsExtensionOff);
                        text = PsStorageHeader(StorageDeviceName(device), demoFile ? name + ".demo" : name);
                    }
                }
                // An empty showpage keeps the overlay from ejecting the page it is laid on. In a
                // store this text follows the header, so it becomes part of what is stored.
                if (filtered) text += kPsEjectOff;
                if (!text.empty()) Write(channel, text);
            }
        }
        if (startOk) {
            result = sendData();
            dataSent = result == RY_OK;
        }
        // End frame.
        if (framed && dataSent) {
            if (language == kLanguagePcl) {
                Write(channel, mac::kPclMacroStop);
            } else if (language == kLanguagePostScript) {
                std::string text;
                if (filtered) {
                    text = kPsEjectBack;
                    // This showpage must come after kPsEjectBack, or it would run the empty one
                    // and eject nothing.
                    if (downloadMode == kPrintOnce || demoFile) text += kPsEject;
                }
                if (downloadMode == kStore) {
                    if (device == kDeviceRam) {
                        text += kPsProcedureEnd;
                    } else {
                        // The end byte stops the copy loop, so the extension reset after it is run
                        // by the printer instead of landing in the stored file.
                        text += kPsStorageEnd;
                        if (demoFile) text += kPsExtensionBack;
                    }
                }
                if (!text.empty()) Write(channel, text);
            }
        }
        if (downloadMode == kPrintOnce) {
            // The page end has to fall between overlay on and off, since the macro is printed on
            // the page it ejects. PostScript ejects with its own showpage.
            if (!result && !channel.error) {
                RyResult r = SendOverlayControl(channel, true);
                if (!r && language != kLanguagePostScript) channel.Write(kPageEnd, 2);
                result = r;
            }
            // Sent after a failure too, so the overlay does not stay on for later pages; an
            // earlier error keeps its place in result.
            RyResult r = SendOverlayControl(channel, false);
            if (!result) result = r;
        }
    }
    // Only a macro sent whole is made permanent.
    if (downloadMode != kPrintOnce && language == kLanguagePcl && dataSent && !channel.error)
        Write(channel, "\x1b&f" + std::to_string(id) + "y10X");
    if (toDevice) {
        SendStorageCommand(kStorageToRam, channel);
        if (channel.Check()) return result ? result : channel.error;
    }
    if (resourceLine && dataSent && !channel.error) {
        // The resource is named by its ID, as in 12.p5macro; the name serves only as the
        // description.
        Write(channel, std::string("@PJL DEFAULT QRESOURCE:\"") + StorageDeviceName(device) + ":" +
                           std::to_string(id) + ".p5macro\" QDESCRIPTION = \"" + name + "\"\n");
    }
    if (options->flags & RY_JOB_PJL) {
        SendPjlEpilogue(channel, false);
        if (channel.Check()) return result ? result : channel.error;
    }
    return Finish(channel, result);
}

RyResult ActivateMacro(const char *destination, RyJobOptions *options, uint32_t enable) {
    if (!destination || !options || std::strlen(destination) > kMaxPath) return RY_E_ARGUMENT;
    if (options->resourceId > kMaxMacroId) return RY_E_ARGUMENT;
    Channel channel(options, kModeWrite);
    if (RyResult r = channel.Open(destination)) return r;
    // Finish closes the channel even when the language is refused with RY_E_ARGUMENT.
    return Finish(channel, SendOverlayControl(channel, enable != 0));
}

// The language in options picks the command: PCL ID 12 sends ESC &f12y8X, while PPDS and
// PostScript open and close the destination without a delete command.
RyResult DeleteMacro(const char *destination, RyJobOptions *options) {
    if (!destination || !options || std::strlen(destination) > kMaxPath) return RY_E_ARGUMENT;
    if (options->resourceId > kMaxMacroId) return RY_E_ARGUMENT;
    Channel channel(options, kModeWrite);
    if (RyResult r = channel.Open(destination)) return r;
    return Finish(channel, SendMacroDelete(channel));
}

}  // namespace ry
