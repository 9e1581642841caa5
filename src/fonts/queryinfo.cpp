// Font identification: what kind of font file a path names, described in a
// RyFontInfo record for font lists, downloads, conversions and searches.
//
// A file is identified by its extension first, then by its contents.  The
// checks of the path, its extension and the file are here; the formats
// themselves are modules (format.h), each with its identify step beside its
// reader, and the table below says which format answers for which
// extension.  Companion files (the AFM and PFM of a font program, the PFB of
// an AFM file...) are the font's path with its extension replaced; whether
// they exist is asked through the platform layer, which finds them in any
// letter case.
#include "fonts/queryinfo.h"

#include <cstring>

#include "files/paths.h"
#include "fonts/format.h"
#include "platform/descriptor.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "platform/spelling.h"

namespace ry {

namespace {

constexpr size_t kMaxBaseName = 15;

// The formats in the order their extensions are tried; the last one, with
// no extensions, takes every other extension.
const FontFormat *const kFormats[] = {
    &kAfmFormat, &kType1Format, &kDlfFormat,      &kFmfFormat,
    &kPfmFormat, &kTfmFormat,   &kTrueTypeFormat, &kPclSoftFontFormat,
};

const char *const kExcludedExtensions[] = {"CFG", "FF", "TYP", "TXT", "ME", "BAT", "CMD", "COM", "EXE"};

// The PCL font class last read, published from the identification result.
int32_t g_lastPclFontClass = 0;

bool Answers(const FontFormat &format, const std::string &extension) {
    if (!format.extensions[0]) return true;
    for (const char *const *e = format.extensions; *e; ++e)
        if (extension == *e) return true;
    return false;
}

// The base name and extension of the query's path; RY_OK when the name
// leaves the file to be identified.
RyResult CheckName(FontQuery *query);

}  // namespace

int32_t LastPclFontClass() { return g_lastPclFontClass; }

RyResult QueryFontInfo(const char *path, RyFontInfo *info, int32_t mode, int32_t acceptMetrics) {
    if (!info) return RY_E_ARGUMENT;
    std::memset(info, 0, sizeof *info);
    if (!path || !*path) return RY_E_ARGUMENT;
    size_t length = 0;
    while (length <= kMaxPath && path[length] != '\0') ++length;
    if (length > kMaxPath) return RY_E_ARGUMENT;

    FontQuery q;
    q.path.assign(path, length);
    q.info = info;
    q.mode = mode;
    const RyResult byName = CheckName(&q);

    // A file refused by its name is only tested for existence.  Any other is
    // opened once: a regular file that opens exists, may be read, and gives
    // its size from the open descriptor, which the identify step then reads.
    // When the open fails the resolved path is asked about as such, so that
    // a name that exists but does not open (a socket) is told from a missing
    // one.
    os::Handle opened;
    os::FileStatus status;
    const os::Probe probe =
        byName == RY_OK ? os::ProbeForReading(q.path, &opened, &status, &q.hostPath) : os::Probe::Failed;
    if (probe == os::Probe::Failed) {
        const bool exists = byName == RY_OK ? os::ReadableAsSpelled(q.hostPath) : FileExists(q.path.c_str());
        if (!exists) return RY_E_NOT_FOUND;
    }
    if (byName != RY_OK) return byName;

    // Only regular files are read: a FIFO or a device could block the open
    // or never end.
    if (probe == os::Probe::NotRegular) return RY_E_UNSUPPORTED_FILE;
    if (probe == os::Probe::Failed && (!os::Stat(q.path, &status) || !status.isRegular))
        return RY_E_UNSUPPORTED_FILE;
    if (probe == os::Probe::Regular) q.opened = &opened;

    info->flags = RY_FONT_FLAG_STANDARD_ENCODING;
    info->fileSize = status.size > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(status.size);

    for (const FontFormat *format : kFormats) {
        if (!Answers(*format, q.extension)) continue;
        if (format->metricsOnly && acceptMetrics == 0) return RY_E_UNSUPPORTED_FILE;
        const FontIdentification id = format->identify(q);
        if (id.pclClassRead) g_lastPclFontClass = id.pclFontClass;
        return id.result;
    }
    return RY_E_UNSUPPORTED_FILE;
}

namespace {

RyResult CheckName(FontQuery *query) {
    FontQuery &q = *query;

    // Base name: the last component up to its first dot, at most 15 characters.
    const size_t namePart = FileNamePart(q.path);
    q.baseName = q.path.substr(namePart);
    q.baseName = q.baseName.substr(0, q.baseName.find('.'));
    if (q.baseName.size() > kMaxBaseName) q.baseName.resize(kMaxBaseName);

    // Extension: after the last dot of the last component (a dot in a
    // directory name is no extension), compared by its first three characters.
    const size_t dot = q.path.rfind('.');
    if (dot == std::string::npos || dot < namePart || dot + 1 == q.path.size()) return RY_E_ARGUMENT;
    q.extension = ToUpperAscii(q.path.substr(dot + 1, 3));
    for (const char *excluded : kExcludedExtensions)
        if (q.extension == excluded) return RY_E_UNSUPPORTED_FILE;
    return RY_OK;
}

}  // namespace

}  // namespace ry
