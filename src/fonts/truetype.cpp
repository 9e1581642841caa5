// TrueType font files (TTF) and the font resource files (FOT) that point at
// them: known by their extension alone, described by their base name.  An
// FOT file is described but not offered as a font.
#include "fonts/format.h"

namespace ry {
namespace {

FontIdentification IdentifyTrueType(const FontQuery &q) {
    if (q.extension == "FOT") {
        DescribeByName(q, RY_FONT_CATEGORY_METRICS, RY_FONT_KIND_TRUETYPE);
        return RY_E_UNSUPPORTED_FILE;
    }
    DescribeByName(q, RY_FONT_CATEGORY_TRUETYPE, RY_FONT_KIND_TRUETYPE);
    return RY_OK;
}

}  // namespace

extern const FontFormat kTrueTypeFormat = {{"TTF", "FOT", nullptr}, false, IdentifyTrueType};

}  // namespace ry
