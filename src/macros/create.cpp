// Macro and overlay creation: a print file framed as a PCL macro, a PPDS
// macro or a PostScript overlay, filtered or copied unchanged.
//
// A macro file is written through an atomic file: it appears under its
// name only when it is complete, and a failure leaves whatever stood there
// before.  A destination that is a network port or a spooler queue gets the
// same bytes through an output channel.
#include <cstring>
#include <memory>
#include <string>

#include "files/paths.h"
#include "macros/common.h"
#include "macros/macros.h"
#include "output/printer_name.h"

namespace ry {
namespace {

// Where a created macro goes: an atomic file, or a channel for a network
// port or a spooler queue.
class MacroOutput {
public:
    RyResult Open(const char *destination, RyJobOptions *options) {
        if (options->port == 0 && !os::OpenPrinterQueue(destination)) {
            if (file_.Begin(destination, "wb") != 0) return RY_E_OPEN;
            sink_ = std::make_unique<mac::FileSink>(file_.file());
            return RY_OK;
        }
        usesChannel_ = true;
        channel_.options = options;
        channel_.fileMode = kModeWrite;
        if (RyResult r = channel_.Open(destination)) return r;
        sink_ = std::make_unique<mac::ChannelSink>(channel_);
        return RY_OK;
    }
    mac::Sink &sink() { return *sink_; }

    // The result of the call: the first failure, else the latched write
    // error, else a failed close or commit (4).  A file is committed only
    // when everything before succeeded.
    RyResult Finish(RyResult result) {
        if (!result) result = sink_->Error();
        if (usesChannel_) {
            const RyResult closed = channel_.Close();
            return result ? result : closed;
        }
        if (result) return result;
        return file_.Commit() == 0 ? RY_OK : RY_E_CLOSE;
    }

private:
    os::AtomicFile file_;
    Channel channel_;
    std::unique_ptr<mac::Sink> sink_;
    bool usesChannel_ = false;
};

}  // namespace

RyResult CreateMacro(const char *source, const char *output, RyJobOptions *options, RyMacroInfo *info) {
    if (!source || !output || !options || !info) return RY_E_ARGUMENT;
    if (std::strlen(source) > kMaxPath || std::strlen(output) > kMaxPath) return RY_E_ARGUMENT;
    const int32_t language = options->language;
    if (language < RY_LANG_1 || language > RY_LANG_PCL) return RY_E_ARGUMENT;
    if (mac::SameSourceAndOutput(source, output, *options)) return RY_E_ARGUMENT;
    if (!FileExists(source)) return RY_E_NOT_FOUND;
    if (IsExcludedExtension(source)) return RY_E_UNSUPPORTED_FILE;

    uint32_t mask = kDefaultFilterMask;
    if (info->flags & kMacroOwnMask) {
        info->flags |= kMacroFiltered;
        mask = info->filterMask;
    }
    const bool filtered = (info->flags & kMacroFiltered) != 0;
    const uint16_t id = options->resourceId;
    const bool callsFirst = (info->flags & kMacroCallsFirst) != 0;
    // PCL macro IDs run to 32767; a larger one is refused, never cut.
    if (language == kLanguagePcl && (id > kMaxMacroId || (callsFirst && info->callId > kMaxMacroId)))
        return RY_E_ARGUMENT;
    const std::string name = mac::NameField(*info);
    std::string comment;
    if (language == kLanguagePostScript && filtered) {
        if (!IsSafePrinterName(name.c_str())) return RY_E_ARGUMENT;
        comment = OverlayCommentLine(name);
    }

    os::File input;
    if (!input.Open(source, "rb")) return RY_E_OPEN;

    std::string start;
    if (language == kLanguagePcl) {
        start = mac::PclMacroStart(id, callsFirst, info->callId);
    } else if (language == kLanguagePpds) {
        // The header counts the file's own bytes.
        const int64_t size = input.Size();
        if (size < 0) return RY_E_READ;
        if (static_cast<uint64_t>(size) > kMaxPpdsData) return RY_E_LIMIT;
        start = mac::PpdsDefineHeader(id, static_cast<uint32_t>(size));
    }

    MacroOutput out;
    if (RyResult r = out.Open(output, options)) return r;
    mac::Sink &sink = out.sink();
    if (!start.empty()) sink.Put(reinterpret_cast<const uint8_t *>(start.data()), start.size());
    RyResult result = sink.Error();
    if (!result) {
        result = filtered ? mac::FilterStream(input, sink, language, mask,
                                              language == kLanguagePostScript ? &comment : nullptr)
                          : mac::CopyUnchanged(input, sink);
    }
    if (!result && language == kLanguagePcl)
        sink.Put(reinterpret_cast<const uint8_t *>(mac::kPclMacroStop), std::strlen(mac::kPclMacroStop));
    return out.Finish(result);
}

}  // namespace ry
