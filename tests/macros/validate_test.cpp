// Macro validation: PCL start and stop commands, PostScript storage and
// exitserver headers and comment lines, PPDS headers, and what is written
// back.
#include <gtest/gtest.h>

#include <string>

#include "macro_support.h"

using mactest::Info;
using mactest::Job;

namespace {

// Runs RyMacValidate on small macro files built from byte strings and checks the result code
// together with what the call leaves in the options and the macro info. Validate writes the bytes
// to a file, seeds both structs with known values, makes the call and returns everything in a
// Validated, so a test can tell a written field from an untouched one. The language number picks
// the kind of header expected: 2 for PPDS, 3 for PostScript, 5 for PCL. A file that is no macro of
// that kind gives 29, while a bad argument gives 1.
struct Validated {
    RyResult result;
    RyJobOptions options;
    RyMacroInfo info;
};

// The info comes in by value, so the seed is copied for each call. The ID 4242 differs from the
// IDs inside the test files, which makes a write to resourceId visible.
Validated Validate(const std::string &bytes, int32_t language, RyMacroInfo info = Info(),
                   const char *fileName = "m.mac") {
    rytest::TempDir dir;
    rytest::WriteFile(dir / fileName, bytes);
    Validated v{0, Job(language, 4242), info};
    // The path is a temporary string that lives to the end of this statement, long enough for the
    // call. Both structs are passed by address inside v, so v carries back what was written.
    v.result = RyMacValidate((dir / fileName).c_str(), &v.options, &v.info);
    return v;
}

// The highest ID accepted is 32767. 65543 is 65536 + 7 and would pass as ID 7 if it were cut to 16
// bits before the range check. The stop command ESC&f1X is 5 bytes long: with six bytes after it,
// it starts 11 bytes before the end and passes; with seven it starts 12 bytes before the end and
// fails.
TEST(Validate, PclMacros) {
    struct Case {
        const char *name;
        std::string bytes;
        RyResult result;
        uint16_t id;
    } cases[] = {
        {"one start command", "\x1b&f7y0Xdata\x1b&f1X", 0, 7},
        {"two start commands", "\x1b&f7Y\x1b&f0Xdata\x1b&f1X", 0, 7},
        {"lower case x", "\x1b&f7y0xdata\x1b&f1x", 0, 7},
        {"leading spaces and sign", "\x1b&f  +32767y0Xdata\x1b&f1X", 0, 32767},
        {"stop with a value after it", "\x1b&f7y0Xdata\x1b&f1x10X", 0, 7},
        {"stop within the last 11 bytes", "\x1b&f7y0Xdata\x1b&f1Xabcdef", 0, 7},
        {"stop too early", "\x1b&f7y0Xdata\x1b&f1Xabcdefg", 29, 0},
        {"start 1X", "\x1b&f7y1Xdata\x1b&f1X", 29, 0},
        {"no digits", "\x1b&fy0Xdata\x1b&f1X", 29, 0},
        {"trailing junk in the ID", "\x1b&f7 y0Xdata\x1b&f1X", 29, 0},
        {"ID above 32767", "\x1b&f32768y0Xdata\x1b&f1X", 29, 0},
        {"ID that would wrap", "\x1b&f65543y0Xdata\x1b&f1X", 29, 0},
        {"negative ID", "\x1b&f-7y0Xdata\x1b&f1X", 29, 0},
        {"no y within the field", "\x1b&f0000000000000y0Xdata\x1b&f1X", 29, 0},
        {"no y at all", "\x1b&f7", 29, 0},
        {"not ESC&f", "\x1b&l7y0Xdata\x1b&f1X", 29, 0},
        {"two bytes", "\x1b&", 29, 0},
        {"empty", "", 29, 0},
        {"shorter than 8", "\x1b&f7y0X", 29, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Flags of 0 leave the filter off, so these bytes are examined exactly as written.
        Validated v = Validate(c.bytes, 5, Info(0, "KEEP", 3));
        EXPECT_EQ(v.result, c.result);
        if (c.result == 0) {
            // The unary plus makes a plain int of the field, so the assertion binds to a temporary
            // value and not to the field itself.
            EXPECT_EQ(+v.options.resourceId, c.id);
            EXPECT_EQ(+v.info.foundId, c.id);
            EXPECT_EQ(+v.info.device, 3) << "the device is the caller's";
            EXPECT_STREQ(v.info.name, "KEEP");
        } else {
            EXPECT_EQ(+v.options.resourceId, 4242) << "nothing written back";
            EXPECT_EQ(+v.info.foundId, 0);
        }
    }
}

TEST(Validate, FilteredCopyIsExamined) {
    // The file starts with a reset and PJL that the filter removes.
    const std::string file = "\x1b%-12345X@PJL ENTER LANGUAGE = PCL\n\x1b" "E\x1b&f9y0Xdata\x1b&f1X\x1b" "E";
    // Unfiltered, the file begins with ESC% where ESC&f is needed.
    EXPECT_EQ(Validate(file, 5).result, 29u);
    Validated v = Validate(file, 5, Info(0x02));
    EXPECT_EQ(v.result, 0u);
    EXPECT_EQ(+v.info.foundId, 9);
    // The caller's own mask: 0x800 drops the start command itself.
    v = Validate(file, 5, Info(0x08, "", 1, 0, 0x801));
    // The mask 0x801 is 0x800 plus 0x001. Once the start command is filtered out, no ID is left to
    // find.
    EXPECT_EQ(v.result, 29u);
    EXPECT_EQ(+v.info.flags, 0x0Au) << "0x08 sets 0x02 whatever the result";
    // The same mask without 0x800 keeps the start command, so the file passes again.
    v = Validate(file, 5, Info(0x08, "", 1, 0, 0x001));
    EXPECT_EQ(v.result, 0u);
    // A value the filter refuses makes the file not a macro.
    v = Validate("\x1b&f9y0X\x1b&l" + std::string(5000, '1') + "Adata\x1b&f1X", 5, Info(0x02));
    EXPECT_EQ(v.result, 29u);
}

// The device names map to numbers: ram is 1, flash1 is 2, disk2 is 5. An exitserver header names
// no device and gives 1. A to W are 23 letters, the longest name kept. A tab ends an exitserver
// name, so LO is accepted there, while a space inside a storage name refuses the file.
TEST(Validate, PostScriptStorageHeaders) {
    struct Case {
        const char *name;
        std::string bytes;
        RyResult result;
        int32_t device;
        const char *found;
        uint32_t flags;
    } cases[] = {
        {"extension line and flash1",
         "statusdict begin currentfilenameextend false setfilenameextend end\n"
         "/writefile (%flash1%LOGO) (w) file def\n",
         0, 2, "LOGO", 0x01},
        {"disk2 without extension line", "/writefile (%disk2%FORM.demo) (w) file def\n", 0, 5, "FORM.demo", 0},
        {"ram", "/writefile (%ram%A)", 0, 1, "A", 0},
        {"unknown device", "/writefile (%flash3%LOGO) (w) file def\n", 29, 0, "", 0},
        {"device cut off", "/writefile (%disk", 29, 0, "", 0},
        {"device name too long", "/writefile (%flash1flash1%X)", 29, 0, "", 0},
        {"name cut to 23", "/writefile (%ram%ABCDEFGHIJKLMNOPQRSTUVWXYZ) (w)", 0, 1, "ABCDEFGHIJKLMNOPQRSTUVW", 0},
        {"name to the end", "/writefile (%ram%END", 0, 1, "END", 0},
        {"unsafe name read back", "/writefile (%ram%A B) (w) file def\n", 29, 0, "", 0},
        {"exitserver header", "serverdict begin 0 exitserver /LOGO {\n", 0, 1, "LOGO", 0},
        {"exitserver name to a tab", "serverdict begin 0 exitserver /LO\tGO {\n", 0, 1, "LO", 0},
        {"exitserver unsafe name", "serverdict begin 0 exitserver /L(x {\n", 29, 0, "", 0},
        {"exitserver other password", "serverdict begin 12 exitserver /LOGO {\n", 29, 0, "", 0},
        {"plain PostScript", "%!PS\n/writefile (%ram%X)", 29, 0, "", 0},
        {"empty", "", 29, 0, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No accepted row expects the name OLD or device 4, so a field left unwritten on success
        // would show.
        Validated v = Validate(c.bytes, 3, Info(0, "OLD", 4));
        EXPECT_EQ(v.result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(+v.info.device, c.device);
            EXPECT_STREQ(v.info.name, c.found);
            EXPECT_EQ(+v.info.flags, c.flags);
            EXPECT_EQ(+v.info.foundId, 4242) << "the options' own ID";
        } else {
            EXPECT_STREQ(v.info.name, "OLD");
            EXPECT_EQ(+v.info.device, 4);
        }
    }
}

// The line feed counts towards the shortest first line: the four bytes %!PS fail, and the same
// with a line feed pass.
TEST(Validate, PostScriptCommentLine) {
    struct Case {
        const char *name;
        std::string bytes;
        RyResult result;
        const char *found;
    } cases[] = {
        {"no comment line", "%!PS\n", 0, "KEEP"},
        {"comment line", "%!PS-Adobe-3.0\n%%Orvanta Overlay: LOGO\n1 0 0 setrgbcolor\n", 0, "LOGO"},
        {"first of two", "%!PS\n%%Orvanta Overlay: A\n%%Orvanta Overlay: B\n", 0, "A"},
        {"empty name", "%!PS\n%%Orvanta Overlay: \n", 0, ""},
        {"name cut to 23", "%!PS\n%%Orvanta Overlay: ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 0, "ABCDEFGHIJKLMNOPQRSTUVW"},
        {"carriage return is part of the name: unsafe", "%!PS\r\n%%Orvanta Overlay: LOGO\r\n", 29, ""},
        {"unsafe name", "%!PS\n%%Orvanta Overlay: a} b\n", 29, ""},
        {"first line too short", "%!PS", 29, ""},
        {"not PostScript", "%!XS-Adobe\n", 29, ""},
        {"empty", "", 29, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Flag 0x10 asks for the comment line form. Without it a file starting with %!PS is
        // refused, as the plain PostScript row of the storage test shows.
        Validated v = Validate(c.bytes, 3, Info(0x10, "KEEP", 2));
        EXPECT_EQ(v.result, c.result);
        if (c.result == 0) {
            // KEEP survives when there is no comment line, but a comment line with an empty name
            // replaces it with an empty string.
            EXPECT_STREQ(v.info.name, c.found);
            EXPECT_EQ(+v.info.device, 2);
        }
    }
}

TEST(Validate, PpdsAndOtherLanguages) {
    // The length 8 has to be given because the fifth byte is zero: a string built from the pointer
    // alone would stop after four bytes.
    EXPECT_EQ(Validate(std::string("\x1b[l\x0d\x00\x01\x01\x2c", 8), 2).result, 0u);
    EXPECT_EQ(Validate("\x1b[", 2).result, 29u);
    EXPECT_EQ(Validate("\x1b[m....", 2).result, 29u);
    // These languages give 1 and not 29: the language is refused as an argument, whatever the file
    // holds.
    for (int32_t language : {0, 1, 4, 6, -1}) EXPECT_EQ(Validate("\x1b&f1y0X\x1b&f1X", language).result, 1u);
}

TEST(Validate, ArgumentsAndFiles) {
    rytest::TempDir dir;
    RyJobOptions o = Job(5, 1);
    RyMacroInfo info = Info();
    rytest::WriteFile(dir / "m.mac", "\x1b&f1y0X....\x1b&f1X");
    EXPECT_EQ(RyMacValidate(nullptr, &o, &info), 1u);
    EXPECT_EQ(RyMacValidate((dir / "m.mac").c_str(), nullptr, &info), 1u);
    EXPECT_EQ(RyMacValidate((dir / "m.mac").c_str(), &o, nullptr), 1u);
    EXPECT_EQ(RyMacValidate(std::string(261, 'a').c_str(), &o, &info), 1u);
    EXPECT_EQ(RyMacValidate((dir / "none.mac").c_str(), &o, &info), 2u);
    // The bytes are those of m.mac, so only the file name can cause the 27.
    rytest::WriteFile(dir / "m.exe", "\x1b&f1y0X....\x1b&f1X");
    EXPECT_EQ(RyMacValidate((dir / "m.exe").c_str(), &o, &info), 27u);
    EXPECT_EQ(RyMacValidate((dir / "M.MAC").c_str(), &o, &info), 0u) << "found in another letter case";
}

}  // namespace
