// RyFonDownload: identifies the font file, opens the channel, writes the
// framing the job options and the download target ask for, sends the font
// in the form of its kind, closes the framing and the channel.
//
// The font file is opened once, before the channel, and that one open file
// is what gets sent.  Whether it could be opened is only reported where the
// form would have opened it (after the leading framing), so a job that
// fails there still ends with its closing framing.
#include "fonts/download.h"

#include <cstdio>
#include <cstring>

#include "files/paths.h"
#include "fonts/queryinfo.h"
#include "output/framing.h"
#include "platform/platform.h"

namespace ry {

namespace {

enum class Form {
    None,           // no download form (TrueType): 27 after the framing
    PclBitmap,      // kinds 8, 9, 11
    PclScalable,    // kinds 17, 18, 20
    EscapeEquals,   // kind 6 (DLF)
    PpdsType1,      // kind 2, printer language PPDS
    PostScriptPfa,  // kind 2, text program
    PostScriptPfb,  // kind 2, segmented program
};

Form FormOf(const RyFontInfo &info, int32_t language) {
    switch (info.kind) {
    case RY_FONT_KIND_PCL_RESOLUTION:
    case RY_FONT_KIND_PCL_BITMAP:
    case RY_FONT_KIND_PCL_OTHER:
        return Form::PclBitmap;
    case RY_FONT_KIND_PCL_SCALABLE:
    case RY_FONT_KIND_PCL_UNBOUND:
    case RY_FONT_KIND_PCL_SCALABLE15:
        return Form::PclScalable;
    case RY_FONT_KIND_DLF:
        return Form::EscapeEquals;
    case RY_FONT_KIND_TYPE1:
        if (language == RY_LANG_PPDS) return Form::PpdsType1;
        return (info.flags & RY_FONT_FLAG_BINARY) ? Form::PostScriptPfb : Form::PostScriptPfa;
    default:
        return Form::None;
    }
}

// Length of a text of at most kMaxPath characters; kMaxPath + 1 when longer.
size_t BoundedLength(const char *text) {
    size_t n = 0;
    while (n <= kMaxPath && text[n] != '\0') ++n;
    return n;
}

// PCL soft fonts: the font ID command, the file unchanged, the
// make-permanent command.
RyResult SendPclFont(os::File &font, Channel &channel) {
    char command[16];
    std::snprintf(command, sizeof command, "\x1b*c%uD", static_cast<unsigned>(channel.options->resourceId));
    channel.Write(command);
    if (channel.error) return channel.error;
    if (RyResult r = SendFileBlocks(font, channel, 0)) return r;
    channel.Write("\x1b*c5F", 5);
    return channel.error;
}

// Escape-equals fonts: the font number command (one byte for IDs below 100,
// two above), then the file unchanged.
RyResult SendEscapeEqualsFont(os::File &font, Channel &channel) {
    const uint16_t id = channel.options->resourceId;
    if (id < 100) {
        const uint8_t command[7] = {0x1b, '=', 3, 0, '1', 8, static_cast<uint8_t>(id)};
        channel.Write(command, sizeof command);
    } else {
        const uint8_t command[8] = {0x1b, '=', 4, 0, '1', 14, static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id)};
        channel.Write(command, sizeof command);
    }
    if (channel.error) return channel.error;
    return SendFileBlocks(font, channel, 0);
}

// PostScript printers: the exitserver header, the program, the trailer.
RyResult SendPostScriptType1(os::File &font, Channel &channel, bool segmented) {
    channel.Write(ExitServerHeader().c_str());
    if (channel.error == 0) {
        const RyResult r = segmented ? SendPfbSegments(font, channel) : SendFileBlocks(font, channel, 0);
        if (r != RY_OK) return r;
    }
    channel.Write("%!\x04", 3);
    return channel.error;
}

// The form's own result; `opened` tells whether the font file could be
// opened (each form has its code for a file that cannot).
RyResult SendFont(Form form, os::File &font, bool opened, Channel &channel) {
    switch (form) {
    case Form::PclBitmap:
        return opened ? SendPclFont(font, channel) : RY_E_NOT_FOUND;
    case Form::PclScalable:
        return opened ? SendPclFont(font, channel) : RY_E_OPEN;
    case Form::EscapeEquals:
        return opened ? SendEscapeEqualsFont(font, channel) : RY_E_NOT_FOUND;
    case Form::PpdsType1:
        return opened ? SendPpdsType1(font, channel) : RY_E_NOT_FOUND;
    case Form::PostScriptPfa:
    case Form::PostScriptPfb:
        return opened ? SendPostScriptType1(font, channel, form == Form::PostScriptPfb) : RY_E_OPEN;
    case Form::None:
        break;
    }
    return RY_E_UNSUPPORTED_FILE;
}

}  // namespace

RyResult DownloadFont(const char *fontPath, const char *destination, RyJobOptions *options, int32_t target) {
    if (!fontPath || !destination || !options) return RY_E_ARGUMENT;
    if (BoundedLength(fontPath) > kMaxPath || BoundedLength(destination) > kMaxPath) return RY_E_ARGUMENT;
    if (options->language < RY_LANG_1 || options->language > RY_LANG_PCL) return RY_E_ARGUMENT;
    if (target < RY_DEVICE_RAM || target > RY_DEVICE_DISK2) return RY_E_ARGUMENT;

    RyFontInfo info;
    const RyResult identified = QueryFontInfo(fontPath, &info, options->fontQueryMode, 0);
    if (identified != RY_OK && identified != RY_E_NOT_SUPPORTED) return identified;
    if (info.category != RY_FONT_CATEGORY_PROGRAM && info.category != RY_FONT_CATEGORY_TRUETYPE)
        return RY_E_ARGUMENT;

    // A file destination that is the font file itself would be appended to
    // while it is read.
    if (options->port == 0 && os::SameFile(fontPath, destination)) return RY_E_ARGUMENT;

    const Form form = FormOf(info, options->language);
    os::File font;
    const bool opened = form != Form::None && font.Open(fontPath, "rb");
    // A PFB program whose segments promise more than the file holds is
    // refused before anything reaches the printer.
    if (form == Form::PostScriptPfb && opened) {
        if (RyResult r = CheckPfbSegments(font)) return r;
    }

    Channel channel(options, kModeAppend, target);
    if (RyResult r = channel.Open(destination)) return r;
    const bool stored = target != RY_DEVICE_RAM;
    if (RyResult r = SendDownloadLead(channel, stored)) return r;

    const RyResult sent = SendFont(form, font, opened, channel);
    font.Close();

    if (stored) {
        SendStorageCommand(kStorageToRam, channel);
        if (channel.Check()) return channel.error;
    }
    if (options->flags & RY_JOB_PJL) {
        SendPjlEpilogue(channel, false);
        if (channel.Check()) return channel.error;
    }
    const RyResult closed = channel.Close();
    if (sent != RY_OK) return sent;
    if (channel.error != RY_OK) return channel.error;
    return closed;
}

}  // namespace ry
