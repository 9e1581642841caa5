// The one check for names that reach printer commands.
#include <gtest/gtest.h>

#include <string>

#include "output/printer_name.h"

namespace {

TEST(PrinterName, VisibleAsciiOutsideTheDelimitersPasses) {
    for (const char *name : {"", "FORM1", "Letter-Head_2.PCL", "a!#$&'*+,-.:;=?@^_`|~z", "0123456789"}) {
        EXPECT_TRUE(ry::IsSafePrinterName(name)) << name;
    }
}

TEST(PrinterName, DelimitersSpacesControlsAndHighBytesAreRefused) {
    const std::string refused = "\"()<>[]{}/%\\ \t\n\r\x7f\x80\xff\x01";
    for (char c : refused) {
        const std::string name = std::string("AB") + c + "CD";
        EXPECT_FALSE(ry::IsSafePrinterName(name.c_str())) << static_cast<int>(static_cast<unsigned char>(c));
    }
    // Every byte outside 0x21..0x7E is refused, whatever it is.
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        const bool expected = c >= 0x21 && c <= 0x7E && refused.find(byte) == std::string::npos;
        EXPECT_EQ(ry::IsSafePrinterName(&byte, 1), expected) << c;
    }
}

TEST(PrinterName, OnlyTheGivenLengthIsChecked) {
    EXPECT_TRUE(ry::IsSafePrinterName("NAME/rest", 4));
    EXPECT_FALSE(ry::IsSafePrinterName("NAME/rest", 5));
    EXPECT_TRUE(ry::IsSafePrinterName(nullptr));
}

}  // namespace
