// Names and texts of the result codes.
#pragma once

#include "RyApi.h"

namespace ry {

// The header name of a code ("RY_E_OPEN"), or nullptr for a value outside
// the table.
const char *ResultName(RyResult code);

// A short static English text without trailing punctuation; "unknown result
// code" for a value outside the table.
const char *ResultText(RyResult code);

}  // namespace ry
