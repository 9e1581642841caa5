// The job inspector: what a print job holds, in printer terms, item by item
// with its offset.  It reads a stream once, with a bounded window (128 KiB),
// and hands each item to a sink as soon as it is complete, so its memory does
// not grow with the job, whatever the bytes are.
//
// It knows the commands this library writes and the ones around them:
//   - the Universal Exit Language command and PJL lines (with variables);
//   - escape-bracket-K language switches, storage commands and the prefix;
//   - PCL: font ID, font descriptor and character downloads, font control
//     (make permanent), macro control (define, stop, execute, call, overlay,
//     permanence, delete);
//   - escape-equals font numbers and data blocks; PPDS macro headers and
//     overlay commands; the escape-bracket-D stored file header;
//   - PostScript: exitserver headers (the password masked unless asked),
//     storage and writer headers, Type 1 font programs (name);
//   - everything else as runs of page data (byte counts).
// A command that stops making sense (a count past the end, a line without its
// end) is reported where it starts, and the rest is counted as data.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ryapi_tool {

struct Item {
    uint64_t offset = 0;  // where the item starts in the stream
    uint64_t length = 0;  // bytes it covers
    std::string type;     // "uel", "pjl", "language-switch", "font", ...
    std::string summary;  // one line for people
    nlohmann::json fields = nlohmann::json::object();
};

struct InspectOptions {
    bool showSecrets = false;
    // Describes a PCL font descriptor command (its bytes, ESC ")s" included);
    // may fill fields such as "format", "typeface"; may be empty.
    std::function<void(const std::string &descriptor, Item &font)> describeFont;
};

using ItemSink = std::function<void(const Item &)>;

// Reads `in` to its end and reports every item.  Returns false when the stream
// held something malformed (reported as an item of type "malformed").
bool Inspect(FILE *in, const InspectOptions &options, const ItemSink &sink);

// The same on bytes in memory (the fuzz target and the tests).
bool InspectBytes(const std::string &bytes, const InspectOptions &options, const ItemSink &sink);

}  // namespace ryapi_tool
