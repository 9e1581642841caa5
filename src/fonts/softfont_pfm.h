// PCL soft font to PFM for the PCL printer driver ("PCL / HP LaserJet").
//
// The converter scans the soft font's command stream (font descriptor,
// character codes, character definitions) and lays out a PFM file: header,
// width table (proportional fonts), extension, face name, device name,
// extended text metrics, driver information and the font-selection command
// the driver sends.  The tables it works from (typefaces, symbol sets and
// the translation of Windows codes 128 to 255 to font codes) live here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RyApi.h"
#include "files/byte_view.h"

namespace ry {

// The PFM image of the soft font `file` (its whole contents).  `fontClass`
// is the class of the last PCL descriptor identified (LastPclFontClass()): 0,
// 4 and 5 read bitmap descriptors (header formats 0 and 20), 1 format 5, 2
// formats 5 and 9; any other class reads none.  0, or 27 when the stream
// does not start with a recognised command, a character definition or any
// other command comes before the descriptor, or the descriptor is not one
// this class reads.
RyResult SoftFontToPfmImage(const ByteView &file, int32_t fontClass, const std::string &copyright,
                            std::vector<uint8_t> *image);

namespace pclpfm {

// A symbol set of the driver: character set, translation class and the
// suffix of the face name.  Symbol sets outside the table get character
// set 0, class 17 (font type not 0) or 16, and no suffix.
struct SymbolSetInfo {
    uint8_t charSet;
    uint8_t translationClass;
    const char *suffix;  // "" when none
};
SymbolSetInfo LookUpSymbolSet(uint32_t value, uint8_t fontType);

// For a Windows code from 128 to 255 in a translation class: the font code
// whose width it takes and a second one (composed characters), 0 for none.
void Translate(uint8_t translationClass, unsigned windowsCode, uint8_t *primary, uint8_t *secondary);

// The typeface table: the face name and the pitch-and-family bits of a
// typeface number (no name and 0 for numbers without an entry).
const char *TypefaceName(uint32_t typeface);
uint8_t TypefaceFamily(uint32_t typeface);

// Windows weight of a PCL stroke weight (-7 to 7; others 0).
int32_t StrokeWeightToWeight(int32_t strokeWeight);

}  // namespace pclpfm
}  // namespace ry
