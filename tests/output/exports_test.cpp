// The shared library exports exactly the interface's functions, and the
// public header declares exactly those.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

const std::set<std::string> kInterface = {
    "RyGenQueryApiInfo", "RyGenResource", "RyGenQueryAdapters", "RyGenQueryQueues", "RyMemFree",
    "RyNetGetType", "RyGenSetServerPassword", "RyGenSetCopyright", "RyDatSendFile", "RyDatSendString",
    "RyDatOpenFile", "RyDatCloseFile", "RyDatGetFirstKey", "RyDatGetNextKey", "RyDatQueryCount",
    "RyDatQueryCounts", "RyDatQueryFiles", "RyDatQueryFilesFree", "RyIniOpen", "RyIniOpen2", "RyIniClose",
    "RyIniRead", "RyIniRead2", "RyIniWrite", "RyIniWriteAll", "RyIniDelete", "RyOpcRegisterCfg",
    "RyOpcUnregisterCfg", "RyOpcGetFileName", "RyOpcGetSpinControlLimits", "RyOpcGetTextListing",
    "RyOpcGetMaxEditLength", "RyOpcGetPageDefaults", "RyOpcGetPageOmVars", "RyFilChecksum", "RyQsfOpen",
    "RyQsfClose", "RyQsfGetVariables", "RyQsfIniGetSection", "RyFonQueryInfo", "RyFonDownload",
    "RyFonConvert", "RyMacValidate", "RyMacCreate", "RyMacDownload", "RyMacActivate", "RyMacDelete",
    "RyDemDownload", "RyFilExists", "RyFilQuerySize", "RyFilCopy", "RyFilBackup", "RyFilModify",
    "RyFilMakePath", "RyStrCpyFile", "RyStrCpyPath", "RyZipExplode", "RyZipImplode", "RyFonFind",
    "RyFonFind2", "RyMacFind", "RyDemFind", "RyFonFindFree", "RyGenResultText",
};

std::set<std::string> DynamicSymbols(const std::string &library) {
    std::set<std::string> names;
    std::string command = "nm -D --defined-only '" + library + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(Exports, LibraryExportsExactlyTheInterface) {
    std::set<std::string> exported = DynamicSymbols(RYAPI_LIBRARY_PATH);
    EXPECT_EQ(exported, kInterface);
}

TEST(Exports, HeaderDeclaresExactlyTheInterface) {
    std::ifstream header(RYAPI_TEST_SOURCE_DIR "/../include/RyApi.h");
    std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    std::regex declaration(R"(RYAPI_CALL\s+(Ry\w+)\s*\()");
    std::set<std::string> declared;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it)
        declared.insert((*it)[1]);
    EXPECT_EQ(declared, kInterface);
}

}  // namespace
