// Tagged font metrics files (TFM) as font identification sees them: known by
// their extension alone, a metrics-only kind described by its base name.
#include "fonts/format.h"

namespace ry {
namespace {

FontIdentification IdentifyTfm(const FontQuery &q) {
    DescribeByName(q, RY_FONT_CATEGORY_METRICS, RY_FONT_KIND_TFM);
    return RY_OK;
}

}  // namespace

extern const FontFormat kTfmFormat = {{"TFM", nullptr}, true, IdentifyTfm};

}  // namespace ry
