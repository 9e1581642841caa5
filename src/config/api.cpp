// The exported functions of the configuration files: the INI engine, the
// operator-panel files and the QSF files.  Each adapts its arguments and
// runs the engine through the boundary guard; when memory runs out (or any
// other failure escapes) it gives the failure value of its own table:
//   RyIniOpen, RyIniOpen2, RyOpcRegisterCfg      no handle (NULL)
//   RyIniClose, RyIniWrite, RyIniWriteAll,
//   RyIniDelete, RyOpcUnregisterCfg,
//   RyOpcGetFileName                             0
//   RyIniRead                                    the empty text
//   RyIniRead2, RyQsfOpen, RyQsfGetVariables,
//   RyQsfIniGetSection, RyFilChecksum            RY_E_MEMORY (RY_E_OTHER)
//   RyOpcGetTextListing                          opc::kNoMemory (-3)
//   RyOpcGetPageDefaults, RyOpcGetPageOmVars     opc::kUnusable (-2)
//   RyOpcGetMaxEditLength                        0
//   RyOpcGetSpinControlLimits, RyQsfClose        nothing
// A failing RyIniClose still releases its handle; RyQsfOpen leaves *handle
// NULL and the QSF list functions hand out no block.
#include "RyApi.h"
#include "config/checksum.h"
#include "config/ini.h"
#include "config/opc.h"
#include "config/qsf.h"
#include "files/boundary.h"

namespace {

const char kNothingFound[] = "";

int32_t OneOrZero(bool ok) { return ok ? 1 : 0; }

}  // namespace

extern "C" {

// --- INI engine -----------------------------------------------------------

RYAPI RyIniHandle *RyIniOpen2(const char *path, int32_t mode) {
    return ry::GuardedOr<RyIniHandle *>(nullptr, [&] { return ry::IniOpen(path, mode); });
}

RYAPI RyIniHandle *RyIniOpen(const char *path) {
    return ry::GuardedOr<RyIniHandle *>(nullptr, [&] { return ry::IniOpenForReading(path); });
}

RYAPI int32_t RyIniClose(RyIniHandle *ini) {
    return ry::GuardedOr<int32_t>(0, [&] { return OneOrZero(ry::IniClose(ini)); });
}

RYAPI const char *RyIniRead(RyIniHandle *ini, const char *section, const char *key) {
    return ry::GuardedOr<const char *>(kNothingFound, [&] { return ry::IniRead(ini, section, key); });
}

RYAPI RyResult RyIniRead2(RyIniHandle *ini, const char *section, const char *key,
                          const char *defaultText, char *buffer, uint32_t size, uint32_t *count) {
    return ry::GuardedResult(
        [&] { return ry::IniReadInto(ini, section, key, defaultText, buffer, size, count); });
}

RYAPI int32_t RyIniWrite(RyIniHandle *ini, const char *section, const char *key, const char *value) {
    return ry::GuardedOr<int32_t>(0, [&] {
        return OneOrZero(ry::IniWrite(ini, section, key, value, ry::IniWriteMode::kReplace));
    });
}

RYAPI int32_t RyIniWriteAll(RyIniHandle *ini, const char *section, const char *key,
                            const char *value) {
    return ry::GuardedOr<int32_t>(0, [&] {
        return OneOrZero(ry::IniWrite(ini, section, key, value, ry::IniWriteMode::kAddValue));
    });
}

RYAPI int32_t RyIniDelete(RyIniHandle *ini, const char *section, const char *key, const char *value) {
    return ry::GuardedOr<int32_t>(0, [&] { return OneOrZero(ry::IniDelete(ini, section, key, value)); });
}

// --- Operator-panel files -------------------------------------------------

RYAPI int32_t RyOpcGetFileName(int16_t number, char *buffer) {
    return ry::GuardedOr<int32_t>(0, [&] { return OneOrZero(ry::OpcFileName(number, buffer)); });
}

RYAPI RyIniHandle *RyOpcRegisterCfg(int16_t number, const char *directory) {
    return ry::GuardedOr<RyIniHandle *>(nullptr, [&] { return ry::OpcRegister(number, directory); });
}

RYAPI int32_t RyOpcUnregisterCfg(RyIniHandle *ini) {
    return ry::GuardedOr<int32_t>(0, [&] { return OneOrZero(ry::OpcUnregister(ini)); });
}

RYAPI void RyOpcGetSpinControlLimits(RyIniHandle *ini, int16_t id, int32_t *low, int32_t *high,
                                     int32_t *step) {
    ry::GuardedVoid([&] { ry::OpcSpinLimits(ini, id, low, high, step); });
}

RYAPI int16_t RyOpcGetTextListing(RyIniHandle *ini, int16_t id, int16_t sub, uint16_t *values,
                                  int16_t size) {
    return ry::Guarded<int16_t>(ry::opc::kNoMemory, ry::opc::kUnusable,
                                [&] { return ry::OpcTextListing(ini, id, sub, values, size); });
}

RYAPI int16_t RyOpcGetMaxEditLength(RyIniHandle *ini, int16_t id) {
    return ry::GuardedOr<int16_t>(0, [&] { return ry::OpcMaxEditLength(ini, id); });
}

RYAPI int16_t RyOpcGetPageDefaults(RyIniHandle *ini, int16_t page, OpcControlDefault *entries,
                                   int16_t size) {
    return ry::GuardedOr<int16_t>(ry::opc::kUnusable,
                                  [&] { return ry::OpcPageDefaults(ini, page, entries, size); });
}

RYAPI int16_t RyOpcGetPageOmVars(RyIniHandle *ini, int16_t page, uint8_t *bytes, int16_t size) {
    return ry::GuardedOr<int16_t>(ry::opc::kUnusable,
                                  [&] { return ry::OpcPageOmVars(ini, page, bytes, size); });
}

// --- QSF files --------------------------------------------------------------

RYAPI RyResult RyQsfOpen(const char *path, uint8_t kind, RyQsfHandle **handle) {
    return ry::GuardedResult([&] { return ry::QsfOpen(path, kind, handle); });
}

RYAPI void RyQsfClose(RyQsfHandle *qsf) {
    ry::GuardedVoid([&] { ry::QsfClose(qsf); });
}

RYAPI RyResult RyQsfGetVariables(RyQsfHandle *qsf, int32_t table, uint8_t **block, uint16_t *count) {
    return ry::GuardedResult([&] { return ry::QsfVariables(qsf, table, block, count); });
}

RYAPI RyResult RyQsfIniGetSection(RyIniHandle *ini, int32_t list, uint8_t entry, uint16_t **block,
                                  uint16_t *count) {
    return ry::GuardedResult([&] { return ry::QsfIniSection(ini, list, entry, block, count); });
}

// --- The word checksum -------------------------------------------------------

// Without a path, `handle` is an open descriptor on POSIX (a file handle on
// Windows), read from its start, left at its end and open.  RY_OK,
// RY_E_ARGUMENT (no path and no handle, or no checksum pointer), RY_E_OPEN,
// RY_E_CLOSE, RY_E_READ or RY_E_SEEK; the checksum is 0 after a read or
// positioning failure and left as it was for RY_E_ARGUMENT and RY_E_OPEN.
RYAPI RyResult RyFilChecksum(const char *path, uint32_t handle, uint16_t skip, uint16_t *checksum) {
    return ry::GuardedResult([&] {
        if (!checksum) return RY_E_ARGUMENT;
        return ry::FileChecksum(path, handle, skip, checksum);
    });
}

}  // extern "C"
