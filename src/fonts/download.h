// Font download (RyFonDownload): one font file into a printer, framed as
// the job options ask, in the form its kind needs.
//
//   PCL soft font (bitmap or scalable)  ESC "*c<id>D", the file, ESC "*c5F"
//   escape-equals font (DLF)            ESC "=" font number command, the file
//   Type 1, printer language PPDS       ESC "=" font number command, then the
//                                       file cut into escape-equals blocks
//   Type 1, any other language          exitserver header, the program (PFA
//                                       unchanged, PFB segments with binary
//                                       parts in hexadecimal), "%!" 0x04
#pragma once

#include <cstdint>
#include <string>

#include "RyApi.h"
#include "output/channel.h"
#include "platform/platform.h"

namespace ry {

// RyFonDownload for callers inside the library.  Results: 0; 1 an argument
// absent or out of range, not a downloadable category, or the destination is
// the font file itself; the result of font identification (2, 3, 11, 27, 37;
// a missing companion file does not stop the download); 27 a truncated PFB
// program (nothing sent) or a kind without download form (after the
// framing); 6 a read error; 7 or 14 the channel's latched write error; the
// channel's open and close codes (3, 4, 14, 26).
RyResult DownloadFont(const char *fontPath, const char *destination, RyJobOptions *options, int32_t target);

// The exitserver header that opens a PostScript Type 1 download, with the
// server password setting.
std::string ExitServerHeader();

// Checks the segment chain of a PFB program from the start of the file:
// 0 when every text and binary segment lies inside the file (the chain may
// end early: an end segment, a byte other than 0x80, an unknown type, the end
// of the file); 27 when a text or binary segment header or its data runs past
// the end of the file; 6 on a read error.  The file is left at its start.
RyResult CheckPfbSegments(os::File &font);

// Sends the segments of a PFB program from the file's position: text
// segments unchanged, binary segments as capital hexadecimal digits (at most
// 1024 source bytes a write).  Stops quietly at an end segment, the end of
// the file, a byte other than 0x80, an unknown type or a write error
// (left latched in the channel); 6 when the data of a segment cannot be read
// (a read error, or a file that no longer holds what CheckPfbSegments saw);
// 11 no buffer; else 0.
RyResult SendPfbSegments(os::File &font, Channel &channel);

// The escape-equals block form of a Type 1 program for PPDS printers: the
// font number command, then blocks of up to 2048 bytes of the file, each
// behind its 14-byte header.  The file's size is taken from the open file;
// 6 when the file ends before it or cannot be read; 11 no buffer; else the
// channel's latched error (0 when none).
RyResult SendPpdsType1(os::File &font, Channel &channel);

}  // namespace ry
