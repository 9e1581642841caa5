// Texts of the result codes, for callers' messages and the command-line tool.
#include "output/result_text.h"

namespace ry {

const char *ResultName(RyResult code) {
    switch (code) {
        case RY_OK: return "RY_OK";
        case RY_E_ARGUMENT: return "RY_E_ARGUMENT";
        case RY_E_NOT_FOUND: return "RY_E_NOT_FOUND";
        case RY_E_OPEN: return "RY_E_OPEN";
        case RY_E_CLOSE: return "RY_E_CLOSE";
        case RY_E_ACCESS: return "RY_E_ACCESS";
        case RY_E_READ: return "RY_E_READ";
        case RY_E_WRITE: return "RY_E_WRITE";
        case RY_E_SEEK: return "RY_E_SEEK";
        case RY_E_TRUNCATED: return "RY_E_TRUNCATED";
        case RY_E_MEMORY: return "RY_E_MEMORY";
        case RY_E_PRINTER: return "RY_E_PRINTER";
        case RY_E_BAD_DRIVE: return "RY_E_BAD_DRIVE";
        case RY_E_DISK_FULL: return "RY_E_DISK_FULL";
        case RY_E_SYSTEM: return "RY_E_SYSTEM";
        case RY_E_UNSUPPORTED_FILE: return "RY_E_UNSUPPORTED_FILE";
        case RY_E_DRIVE_LOCKED: return "RY_E_DRIVE_LOCKED";
        case RY_E_WRONG_KIND: return "RY_E_WRONG_KIND";
        case RY_E_IN_USE: return "RY_E_IN_USE";
        case RY_E_NOT_SUPPORTED: return "RY_E_NOT_SUPPORTED";
        case RY_E_OTHER: return "RY_E_OTHER";
        case RY_E_LIMIT: return "RY_E_LIMIT";
        case RY_E_KEY_NOT_FOUND: return "RY_E_KEY_NOT_FOUND";
        case RY_E_BUFFER_TOO_SMALL: return "RY_E_BUFFER_TOO_SMALL";
        case RY_E_CHECKSUM: return "RY_E_CHECKSUM";
        case RY_E_OTHER_KIND: return "RY_E_OTHER_KIND";
        case RY_E_SECTION_NOT_FOUND: return "RY_E_SECTION_NOT_FOUND";
        default: return nullptr;
    }
}

const char *ResultText(RyResult code) {
    switch (code) {
        case RY_OK: return "success";
        case RY_E_ARGUMENT: return "an argument is missing, too long, out of range or badly formed";
        case RY_E_NOT_FOUND: return "a file that must exist does not exist";
        case RY_E_OPEN: return "a file or the destination cannot be opened";
        case RY_E_CLOSE: return "a file cannot be closed";
        case RY_E_ACCESS: return "access denied";
        case RY_E_READ: return "an input file cannot be read";
        case RY_E_WRITE: return "a file or file destination cannot be written";
        case RY_E_SEEK: return "positioning in a file failed";
        case RY_E_TRUNCATED: return "a file ends before a record is complete";
        case RY_E_MEMORY: return "out of memory";
        case RY_E_PRINTER: return "the printer did not take the data";
        case RY_E_BAD_DRIVE: return "not a disk the system can use";
        case RY_E_DISK_FULL: return "the disk is full or an output file was not written whole";
        case RY_E_SYSTEM: return "a system service failed";
        case RY_E_UNSUPPORTED_FILE: return "not a file of a kind the operation supports";
        case RY_E_DRIVE_LOCKED: return "the drive is locked";
        case RY_E_WRONG_KIND: return "not a file of the expected kind";
        case RY_E_IN_USE: return "a file is in use or an output file cannot be created";
        case RY_E_NOT_SUPPORTED: return "the operation or form is not provided, or a required companion file is missing";
        case RY_E_OTHER: return "an unexpected failure";
        case RY_E_LIMIT: return "a limit of the data is exceeded";
        case RY_E_KEY_NOT_FOUND: return "the configuration key is not found and no default is given";
        case RY_E_BUFFER_TOO_SMALL: return "the value does not fit the buffer";
        case RY_E_CHECKSUM: return "the checksum does not match";
        case RY_E_OTHER_KIND: return "the file is of another kind than the one asked for";
        case RY_E_SECTION_NOT_FOUND: return "the configuration section is not found";
        default: return "unknown result code";
    }
}

}  // namespace ry
