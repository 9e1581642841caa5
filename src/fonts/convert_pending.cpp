// Conversions not built yet; each moves to its own file when it is.
#include "fonts/convert.h"

namespace ry {

RyResult ConvertPrinterFontToPbm(const std::string &, const std::string &) { return RY_E_NOT_SUPPORTED; }
RyResult ConvertSoftFontToPfm(const std::string &, const std::string &) { return RY_E_NOT_SUPPORTED; }
RyResult ConvertTfmToPfm(const std::string &, RyFontInfo *, int32_t) { return RY_E_NOT_SUPPORTED; }

}  // namespace ry
