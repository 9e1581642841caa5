// The tables behind the soft font to PFM conversion.
#include "fonts/softfont_pfm.h"

#include <cctype>

namespace ry {
namespace pclpfm {

namespace {

// Answers the soft font converter's lookups from constant tables. A symbol set value and font type
// lead to a translation class, and that class then selects how a Windows code above 127 is turned
// into one or two font codes. Typeface numbers and stroke weights are looked up separately, by
// direct index. No call changes any state, and values outside a table get a fixed fallback instead
// of an error, so callers have to recognise an empty name or a 0 themselves.
struct SymbolSetRow {
    uint32_t value;  // number * 32 + letter - 64
    SymbolSetInfo info;
};

// Values follow number * 32 + letter - 64, so 8U is 8 * 32 + 21 = 277. The second number of each
// entry is the class to pass to Translate, and must be one it has a case for, or both font codes
// come back 0.
const SymbolSetRow kSymbolSets[] = {
    {2, {182, 16, " (LineDraw)"}},   // 0B
    {14, {0, 18, ""}},               // 0N
    {21, {0, 4, ""}},                // 0U
    {53, {185, 16, " (US Legal)"}},  // 1U
    {145, {183, 16, " (PC Line)"}},  // 4Q
    {269, {180, 17, " (Math8)"}},    // 8M
    {277, {0, 1, ""}},               // 8U
    {369, {0, 18, ""}},              // 11Q
    {501, {181, 17, " (PI Font)"}},  // 15U
    {529, {186, 19, ""}},            // 16Q
};

// Translation tables: for each Windows code from 128 to 255 the font code
// whose width it takes (127 where the font has nothing better) and a second
// code for characters composed of two (0 for none).
const uint8_t kClass18Primary[128] = {
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 128
    127,  96,  39, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 144
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175,  // 160
    176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,  // 176
    192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207,  // 192
    208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223,  // 208
    224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239,  // 224
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,  // 240
};

// All zero because class 18 composes nothing: codes from 160 up map to themselves, and the others
// to 127, 96 or 39.
const uint8_t kClass18Secondary[128] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 128
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 144
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 160
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 176
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 192
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 208
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 224
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 240
};

// Apart from 160, which maps to itself, the entries stay within 7-bit codes, so accented letters
// fall back to their base letter: 192 to 197 all give 65, "A". Index 0 stands for Windows code
// 128, here and in the other translation tables.
const uint8_t kClass4Primary[128] = {
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 128
    127,  96,  39, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 144
    160, 127,  99, 127, 127,  61, 124, 127,  34, 127,  95, 127, 127,  45, 127, 127,  // 160
    127,  95, 127, 127, 127, 117, 127,  42, 127, 127,  95, 127, 127, 127, 127, 127,  // 176
     65,  65,  65,  65,  65,  65,  65,  67,  69,  69,  69,  69,  73,  73,  73,  73,  // 192
     68,  78,  79,  79,  79,  79,  79, 120,  79,  85,  85,  85,  85,  89, 112, 127,  // 208
     97,  97,  97,  97,  97,  97,  97,  99, 101, 101, 101, 101,  96,  39,  94,  34,  // 224
    100, 110, 111, 111, 111, 111, 111,  45, 111, 117, 117, 117, 117, 121, 112, 121,  // 240
};

// Entries pair by index with kClass4Primary, so a change in one table needs a look at the other.
// Code 199 gives 67 and 44, "C" with a comma, and code 252 gives 117 and 34, "u" with a double
// quote. The accented capitals from 192 to 197 have no second code.
const uint8_t kClass4Secondary[128] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 128
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 144
      0,   0, 124,   0,   0,  89,   0,   0,   0,   0,  97,   0,   0,   0,   0,   0,  // 160
      0,  43,   0,   0,   0,   0,   0,   0,   0,   0, 111,   0,   0,   0,   0,   0,  // 176
      0,   0,   0,   0,   0,   0,   0,  44,   0,   0,   0,   0,   0,   0,   0,   0,  // 192
     45,   0,   0,   0,   0,   0,   0,   0,  47,   0,   0,   0,   0,   0,  98,   0,  // 208
     96,  39,  94,   0,  34,   0,   0,  44,  96,  39,  94,  34, 105, 105, 105, 105,  // 224
     45,   0,  96,  39,  94,   0,  34,  58,  47,  96,  39,  94,  34,  39,  98,   0,  // 240
};

// Most characters from 160 up have a code of their own, in a different order from Windows: 196
// becomes 216 and 228 becomes 204. A few take a plain letter instead, such as 169 with 67, "C",
// and 174 with 82, "R".
const uint8_t kClass1Primary[128] = {
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 128
    127,  96,  39, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 144
    160, 184, 191, 187, 186, 188, 124, 189, 171,  67, 249, 251,  45,  45,  82, 176,  // 160
    179, 254,  50,  51, 168, 243, 244, 242,  44,  49, 250, 253, 247, 248, 245, 185,  // 176
    161, 224, 162, 225, 216, 208, 211, 180, 163, 220, 164, 165, 230, 229, 166, 167,  // 192
    227, 182, 232, 231, 223, 233, 218, 120, 210, 173, 237, 174, 219,  89, 240, 222,  // 208
    200, 196, 192, 226, 204, 212, 215, 181, 201, 197, 193, 205, 217, 213, 209, 221,  // 224
    228, 183, 202, 198, 194, 234, 206,  45, 214, 203, 199, 195, 207, 121, 241, 239,  // 240
};

// Only three codes are composed: 221 from 89 and 168, 247 from 45 and 58, and 253 from 121 and
// 168.
const uint8_t kClass1Secondary[128] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 128
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 144
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 160
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 176
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 192
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 168,   0,   0,  // 208
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 224
      0,   0,   0,   0,   0,   0,   0,  58,   0,   0,   0,   0,   0, 168,   0,   0,  // 240
};

// From 196 on, each entry equals the class 18 entry 68 codes earlier: 213 gives 96 as 145 does
// there, and 228 gives 160. Below that the table has its own layout, with many font codes under
// 128. Codes 194 and 195 give 0, no font code at all, which differs from the 127 used elsewhere as
// a substitute.
const uint8_t kClass19Primary[128] = {
    127, 105,  21,  33,  33,  33,  33,  33, 113,  35,  37,  37,  37,  37,  41,  41,  // 128
     41,  41, 118,  46,  47,  47,  47,  47,  47, 101, 112,  53,  53,  53,  53,  57,  // 144
    122, 117,  65,  65,  65,  65,  65, 114, 116,  67,  69,  69,  69,  69, 143, 143,  // 160
    143, 143, 119,  78,  79,  79,  79,  79,  79, 237, 115,  85,  85,  85,  85,  89,  // 176
    123,  89,   0,   0, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 192
    127, 127, 127, 127, 127,  96,  39, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // 208
    127, 127, 127, 127, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,  // 224
    172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187,  // 240
};

// Second codes appear only up to 193; all later entries are 0. Code 130 gives 21 with 97, code 162
// gives 65 with 139, and code 193 gives 89 with 141.
const uint8_t kClass19Secondary[128] = {
      0,   0,  97,  96,  98, 100,  99, 103,   0, 137,  97,  96,  98,  99,  97,  96,  // 128
     98,  99,   0, 100,  97,  96,  98, 100,  99,   0,   0,  97,  96,  98,  99,  96,  // 144
      0,   0, 139, 138, 140, 142, 141,   0,   0, 137, 139, 138, 140, 141, 139, 138,  // 160
    140, 141,   0, 142, 139, 138, 140, 142, 141,   0,   0, 139, 138, 140, 141, 138,  // 176
      0, 141,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 192
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 208
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 224
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 240
};

// The typeface number is the index, so a removed or inserted row would shift every later name;
// gaps must stay as nullptr. Each string is one family letter, a comma and the face name.
// TypefaceFamily reads the first character and TypefaceName skips exactly two, so another prefix
// length would damage the name.
const char *const kTypefaces[140] = {
    "M,LinePrinter",  // 0
    "M,Pica",  // 1
    "M,Elite",  // 2
    "M,Courier",  // 3
    "W,Helv",  // 4
    "R,Tms Rmn",  // 5
    "M,Letter Gothic",  // 6
    "S,Script",  // 7
    "M,Prestige Elite",  // 8
    "R,Caslon",  // 9
    "M,Orator",  // 10
    "M,Presentations",  // 11
    "W,Helv Condensed",  // 12
    "R,Serifa",  // 13
    "W,Futura",  // 14
    "R,Palatino",  // 15
    "R,ITC Souvenir",  // 16
    "W,Optima",  // 17
    "R,ITC Garamond",  // 18
    "D,Cooper Black",  // 19
    "S,Coronet",  // 20
    "D,Broadway",  // 21
    "R,Bodoni Condensed",  // 22
    "R,Century Schoolbook",  // 23
    "D,University Roman",  // 24
    "W,Helv Outline",  // 25
    "W,Futura Condensed",  // 26
    "R,ITC Korinna",  // 27
    nullptr,  // 28
    "D,Cloister Black",  // 29
    "R,ITC Galliard",  // 30
    "W,ITC Avant Garde",  // 31
    "S,Brush Script",  // 32
    "W,Blippo",  // 33
    "D,Hobo",  // 34
    "R,Windsor",  // 35
    "W,Helv Compressed",  // 36
    "W,Helv Extra Comp",  // 37
    "W,Peignot",  // 38
    "R,Baskerville",  // 39
    "R,ITC Garamond Cond",  // 40
    "W,News Gothic",  // 41
    "R,Goudy",  // 42
    "S,ITC Zapf Chancery",  // 43
    "R,Clarendon",  // 44
    "D,ITC Zapf Dingbats",  // 45
    "R,Bitstream Cooper",  // 46
    "R,ITC Bookman",  // 47
    nullptr,  // 48
    nullptr,  // 49
    nullptr,  // 50
    "W,Gill Sans",  // 51
    "W,Univers",  // 52
    "R,Bodoni",  // 53
    "R,Rockwell",  // 54
    "R,Melior",  // 55
    "R,ITC Tiffany",  // 56
    "R,ITC Clearface",  // 57
    "D,Amelia",  // 58
    "S,Park Avenue",  // 59
    "D,Handel Gothic",  // 60
    "D,Dom Casual",  // 61
    "R,ITC Benguiat",  // 62
    "R,ITC Cheltenham",  // 63
    "R,Century Expanded",  // 64
    "W,Franklin Gothic",  // 65
    "W,Franklin Gothic Condensed",  // 66
    "W,Franklin Gothic Ex Cond",  // 67
    "R,Plantin",  // 68
    "R,Trump Mediaeval",  // 69
    "D,Futura Black",  // 70
    nullptr,  // 71
    nullptr,  // 72
    "W,Uncial",  // 73
    nullptr,  // 74
    nullptr,  // 75
    nullptr,  // 76
    nullptr,  // 77
    "R,ITC Lubalin Graph",  // 78
    "W,Eurostile",  // 79
    nullptr,  // 80
    nullptr,  // 81
    nullptr,  // 82
    nullptr,  // 83
    nullptr,  // 84
    "W,Univers Cond",  // 85
    nullptr,  // 86
    nullptr,  // 87
    nullptr,  // 88
    nullptr,  // 89
    nullptr,  // 90
    nullptr,  // 91
    nullptr,  // 92
    nullptr,  // 93
    nullptr,  // 94
    nullptr,  // 95
    nullptr,  // 96
    nullptr,  // 97
    nullptr,  // 98
    nullptr,  // 99
    nullptr,  // 100
    nullptr,  // 101
    nullptr,  // 102
    nullptr,  // 103
    nullptr,  // 104
    nullptr,  // 105
    nullptr,  // 106
    nullptr,  // 107
    nullptr,  // 108
    nullptr,  // 109
    nullptr,  // 110
    nullptr,  // 111
    nullptr,  // 112
    nullptr,  // 113
    nullptr,  // 114
    nullptr,  // 115
    nullptr,  // 116
    nullptr,  // 117
    nullptr,  // 118
    nullptr,  // 119
    nullptr,  // 120
    nullptr,  // 121
    nullptr,  // 122
    nullptr,  // 123
    nullptr,  // 124
    nullptr,  // 125
    nullptr,  // 126
    nullptr,  // 127
    nullptr,  // 128
    nullptr,  // 129
    nullptr,  // 130
    nullptr,  // 131
    nullptr,  // 132
    nullptr,  // 133
    nullptr,  // 134
    nullptr,  // 135
    "R,Bitstream Charter",  // 136
    "R,Symbol A Prop Serif",  // 137
    "M,Symbol A Mono Sans Serif",  // 138
    "R,Bitstream Amerigo",  // 139
};

}  // namespace

// The rows have distinct values, so the first match is the only one. The suffix points to a string
// literal and stays valid after the call.
SymbolSetInfo LookUpSymbolSet(uint32_t value, uint8_t fontType) {
    for (const SymbolSetRow &row : kSymbolSets)
        if (row.value == value) return row.info;
    // The value 341 (10U) has no row: with font type 0 it gets class 16, where every high code
    // takes 127, and with another font type class 17, where codes pass unchanged.
    return {0, static_cast<uint8_t>(fontType != 0 ? 17 : 16), ""};
}

// Both outputs are written on every path, so callers need not set them first. Zero in both means
// that no font code applies.
void Translate(uint8_t translationClass, unsigned windowsCode, uint8_t *primary, uint8_t *secondary) {
    *primary = 0;
    *secondary = 0;
    // Keeps the index below within 0 to 127, the size of each table. Codes under 128 are not
    // translated here and give 0, so the caller has to deal with them before calling.
    if (windowsCode < 128 || windowsCode > 255) return;
    const unsigned i = windowsCode - 128;
    switch (translationClass) {
    // The high codes have no counterpart in this class; all of them share font code 127, with no
    // second code.
    case 16:
        *primary = 127;
        return;
    // These classes number the high codes as Windows does. LookUpSymbolSet can return 17, but
    // neither 2 nor 3.
    case 2:
    case 3:
    case 17:
        *primary = static_cast<uint8_t>(windowsCode);
        return;
    case 18:
        *primary = kClass18Primary[i];
        *secondary = kClass18Secondary[i];
        return;
    case 4:
        *primary = kClass4Primary[i];
        *secondary = kClass4Secondary[i];
        return;
    case 1:
        *primary = kClass1Primary[i];
        *secondary = kClass1Secondary[i];
        return;
    case 19:
        *primary = kClass19Primary[i];
        *secondary = kClass19Secondary[i];
        return;
    // An unknown class is no error: both codes stay 0.
    default:
        return;
    }
}

// Never returns null; a number past the table or a gap gives an empty string, as 28 does. The
// bound is tested first so that the table is not read outside its 140 entries. Typeface 3 is
// stored as "M,Courier" and gives "Courier".
const char *TypefaceName(uint32_t typeface) {
    if (typeface >= sizeof kTypefaces / sizeof kTypefaces[0] || !kTypefaces[typeface]) return "";
    return kTypefaces[typeface] + 2;  // after the family letter and the comma
}

uint8_t TypefaceFamily(uint32_t typeface) {
    if (typeface >= sizeof kTypefaces / sizeof kTypefaces[0] || !kTypefaces[typeface]) return 0;
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // plain char may hold.
    switch (std::toupper(static_cast<unsigned char>(kTypefaces[typeface][0]))) {
    // The family sits in the high four bits. The low bits, where Windows keeps the pitch, are 0 in
    // every result, so this value alone says nothing about fixed or variable pitch.
    case 'M': return 0x30;
    case 'R': return 0x10;
    case 'W': return 0x20;
    case 'S': return 0x40;
    case 'D': return 0x50;
    default: return 0;
    }
}

// Adding 7 turns the stroke weight into an index: -7 gives 100, 0 gives 400, 3 gives 700 and 7
// gives 900. Neighbouring weights can share a result, as -7 and -6 do, so the mapping cannot be
// reversed.
int32_t StrokeWeightToWeight(int32_t strokeWeight) {
    static const int32_t kWeights[15] = {100, 100, 200, 200, 300, 300, 400, 400,
                                         500, 600, 700, 700, 800, 800, 900};
    // The signed byte of a descriptor can hold values outside the table, so the test has to come
    // before the lookup. The 0 returned then is distinct from every table entry, the lowest being
    // 100.
    if (strokeWeight < -7 || strokeWeight > 7) return 0;
    return kWeights[strokeWeight + 7];
}

}  // namespace pclpfm
}  // namespace ry
