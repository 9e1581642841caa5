// Operator-panel configuration files "opc%03u.cfg": the registration table
// and the getters behind the RyOpc functions (config/api.cpp).
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// Results of the operator-panel getters that return a size or a count
// (signed 16-bit, negative on failure).
namespace opc {
// The caller's array cannot hold the answer; the size it needs goes into its
// first 16-bit word when the array has room for one.
constexpr int16_t kTooSmall = -1;
// The control or page has no entry, or its count cannot size an array.
constexpr int16_t kUnusable = -2;
// Memory ran out (the text listing).
constexpr int16_t kNoMemory = -3;
}  // namespace opc

// RyOpcGetFileName: "opc%03u.cfg" for the number (taken as unsigned 32-bit)
// into an 18-byte buffer; false without a buffer.
bool OpcFileName(int16_t number, char *buffer);
// RyOpcRegisterCfg: the shared read-mode handle of the number's file in the
// directory (given with its own final separator); each registration counts.
RyIniHandle *OpcRegister(int16_t number, const char *directory);
// RyOpcUnregisterCfg: drops one registration, closing the handle with the
// last; false for a handle that is not registered.
bool OpcUnregister(RyIniHandle *ini);
// RyOpcGetSpinControlLimits: low, high and step of a spin control (each
// pointer may be absent); a low of -1 means a list with only a step.
void OpcSpinLimits(RyIniHandle *ini, int16_t id, int32_t *low, int32_t *high, int32_t *step);
// RyOpcGetTextListing: the values of a combo box into `values` (`size`
// bytes); their number, the bytes needed when `values` is absent,
// opc::kTooSmall, opc::kUnusable.
int16_t OpcTextListing(RyIniHandle *ini, int16_t id, int16_t sub, uint16_t *values, int16_t size);
// RyOpcGetMaxEditLength: the control's maximum edit length, 0 when none.
int16_t OpcMaxEditLength(RyIniHandle *ini, int16_t id);
// RyOpcGetPageDefaults: the page's control defaults into `entries` (`size`
// bytes); their number, the bytes needed when `entries` is absent,
// opc::kTooSmall, opc::kUnusable.
int16_t OpcPageDefaults(RyIniHandle *ini, int16_t page, OpcControlDefault *entries, int16_t size);
// RyOpcGetPageOmVars: the page's variable numbers, high byte first, into
// `bytes` (`size` bytes); their number, the bytes needed when `bytes` is
// absent, opc::kTooSmall, opc::kUnusable.
int16_t OpcPageOmVars(RyIniHandle *ini, int16_t page, uint8_t *bytes, int16_t size);

}  // namespace ry
