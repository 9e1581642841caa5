// Bytes of the job framing that the tests of every sender expect a printer
// to receive, written out from the printer command forms (not from the
// library's code).
#pragma once

#include <string>

namespace rytest {

const std::string kUel = "\x1b%-12345X";                       // Universal Exit Language
const std::string kPanelClear = "@PJL RDYMSG DISPLAY = \"\"\n";  // the panel message emptied
// The PJL end of a job without a reset: exit, the panel emptied, exit.
const std::string kPjlEnd = kUel + kPanelClear + kUel;

}  // namespace rytest
