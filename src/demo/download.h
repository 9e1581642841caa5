// Demonstration file download (RyDemDownload): a demonstration page stored
// in a printer storage device (flash or disk) in one of four forms:
//
//   1  a PostScript program that writes the file (sent as ASCIIHex) into the
//      printer's file system as "%<device>%<name>.demo"
//   2  the PJL file-system commands (open, write, the file, close) for
//      "<name>.demo"
//   3  a 23-byte escape-bracket-D header (ID, flags, the name, the file's
//      size) and the file
//   4  the PJL demonstration-file commands around the file
//   5  nothing between the job framing
#pragma once

#include <cstdint>
#include <string>

#include "RyApi.h"

namespace ry {

// Longest stored name: the printer's field holds 23 characters.
constexpr size_t kMaxDemoName = 23;

// The name the printer stores the file under: demo.name when it is not
// empty (at most its 24 bytes read), otherwise the file name part of the
// path; cut to 23 characters.
std::string StoredDemoName(const RyDemoInfo &demo, const char *path);

// RyDemDownload for callers inside the library.  Sets options->language by
// the form (3 for form 1, 5 for forms 2 to 4).  Results: 0; 1 an argument
// absent or out of range, the destination is the file itself, or a stored
// name that cannot be written into a printer command; 2 no such file;
// 3 the file cannot be opened (also anything but a regular file) or the
// destination cannot; 6 a read error, or a file shorter than its size;
// 7, 14 the channel's latched write error; 11 no memory; 26 the network
// module; 27 an excluded extension; 37 a form 3 file too large for its
// 32-bit size field.
RyResult DownloadDemo(const char *path, const char *destination, RyJobOptions *options, const RyDemoInfo *demo);

}  // namespace ry
