// Font formats as modules.  Each format file (PCL soft fonts, escape-equals
// fonts and metrics, Type 1 programs, AFM/INF, PFM, TFM, TrueType) carries
// the identify step of its kind beside its reader and exports one FontFormat
// entry: the extensions it answers for, whether it is a metrics-only kind,
// and the identify step.  Font identification (queryinfo.cpp) checks the
// path, its extension and that it names a regular file, then hands the query
// to the first entry of its table that names the extension; an entry
// without extensions takes every extension no entry names.  Adding a format
// is adding a file and a row of that table.
//
// Also here: what the identify steps share (companion paths, the opening of
// companion files, clamped sizes).
#pragma once

#include <cstdint>
#include <string>

#include "RyApi.h"

namespace ry {
namespace os {
class File;
class Handle;
}

// What an identify step gets.  `info` is cleared, with
// RY_FONT_FLAG_STANDARD_ENCODING and fileSize already set; the step fills
// the rest of it, also on failure as far as it got.
struct FontQuery {
    std::string path;       // the font file, at most kMaxPath characters
    std::string baseName;   // the last component up to its first dot, at most 15 characters
    std::string extension;  // the extension's first three characters, in capitals
    int32_t mode = 0;       // companion files that must exist (RY_QUERY_*)
    RyFontInfo *info = nullptr;
    // The font file as identification opened it (a regular file, at its
    // start) and the host path it opened under; empty once a step took it
    // over (OpenQueriedFile), or when identification had to ask by path.
    os::Handle *opened = nullptr;
    std::string hostPath;
};

// What an identify step gives: the result code of RyFonQueryInfo and, for a
// PCL soft font whose descriptor format and size named a known kind, the
// class of that descriptor (published by font identification as the PCL
// font class last read, see LastPclFontClass).
struct FontIdentification {
    FontIdentification(RyResult r = RY_OK) : result(r) {}  // a plain result converts
    RyResult result;
    bool pclClassRead = false;
    int32_t pclFontClass = 0;
};

struct FontFormat {
    // Extensions answered for (first three characters, capitals), ended by
    // a null entry; none at all: every extension no other entry names.
    const char *extensions[4];
    // Refused with RY_E_UNSUPPORTED_FILE, before the file is opened, unless
    // the caller accepts metrics files.
    bool metricsOnly;
    FontIdentification (*identify)(const FontQuery &query);
};

// The entries, one per kind, each defined in its format's file.
extern const FontFormat kAfmFormat;          // afm.cpp: AFM with its INF file
extern const FontFormat kType1Format;        // type1.cpp: PFA, PFB
extern const FontFormat kDlfFormat;          // escequals.cpp: escape-equals fonts
extern const FontFormat kFmfFormat;          // escequals.cpp: their metrics files
extern const FontFormat kPfmFormat;          // pfm.cpp: PFM, PSM, PBM
extern const FontFormat kTfmFormat;          // tagged_metrics.cpp: TFM
extern const FontFormat kTrueTypeFormat;     // truetype.cpp: TTF, FOT
extern const FontFormat kPclSoftFontFormat;  // softfont.cpp: any other extension

// The companion path of `path` with another extension ("" when it would not
// fit a path field).
std::string Companion(const std::string &path, const char *extension);

// True when the companion file exists, in any letter case.  *spelling (when
// given) receives a spelling under which the file opens without the
// case-insensitive directory search.
bool CompanionExists(const std::string &companion, std::string *spelling = nullptr);

// Opens a file for reading when it is a regular file: a FIFO would block
// the open, a device could be read without end.
bool OpenRegularFile(os::File *file, const std::string &path, const char *mode);
// Opens the queried font file for reading with the given mode: the first
// call takes over the descriptor identification opened, a later one (or one
// without it) opens the path again.
bool OpenQueriedFile(const FontQuery &query, os::File *file, const char *mode);

// A size estimate held in 32 bits: negative and NaN give 0, too large the top.
uint32_t ClampToU32(double value);
// a + b, held at the top of 32 bits.
uint32_t AddClamped(uint32_t a, uint32_t b);

// The description of a kind known by its extension alone: the base name,
// RY_FONT_FLAG_BINARY, and the given category and kind.
void DescribeByName(const FontQuery &query, uint32_t category, uint32_t kind);

}  // namespace ry
