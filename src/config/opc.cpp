// Operator-panel configuration files "opc%03u.cfg": the library-wide
// registration table and the getters that panel dialogs ask (exported in
// config/api.cpp).
//
// The files are INI files read through the INI engine and never written.
// Sections and keys read:
//   [Format]        Style=<text>      first character "2" or above: control
//                                     IDs in keys are "%04x", else "%u"
//   [Spin Limits]   <control>=low;high;step   or  -1;step
//   [Combos]        <control>=v1;v2;...       (decimal)
//   [Edit Lengths]  <control>=max             (decimal)
//   [Dialogs]       <page>=<dialog section name>
//   [<dialog>]      NumCtrls=n, Defaults=id;value;id;value... (id in hex),
//                   NumOMVAR=n, OMVAR=hex hex ...
// A control key is the ID in the file's style, followed by "-<sub>" when the
// sub-ID is not 0.  Lists are split as strtok splits them: empty items are
// skipped.  Counts read from a file are checked before any size is derived
// from them; a negative count, or one whose size in bytes does not fit the
// 16-bit result, makes the page unusable (opc::kUnusable).
#include "config/opc.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "config/ini.h"
#include "files/paths.h"

namespace ry {

namespace {

// One slot of the registration table.  `used` marks a slot that has held a
// configuration number; it keeps that number for good, so only the same
// number can take it again (number 0 included).
struct OpcSlot {
    bool used = false;
    int32_t number = 0;
    int32_t count = 0;
    RyIniHandle *handle = nullptr;
};

constexpr int kOpcSlots = 5;
OpcSlot g_slots[kOpcSlots];

// Room for the longest name: "opc" + 10 digits + ".cfg" + NUL.
constexpr size_t kOpcFileNameSize = 18;

void FormatFileName(int16_t number, char (&name)[kOpcFileNameSize]) {
    std::snprintf(name, sizeof name, "opc%03u.cfg",
                  static_cast<unsigned>(static_cast<int32_t>(number)));
}

std::string ControlKey(const RyIniHandle *ini, int16_t id, int16_t sub) {
    const std::string style = IniGetString(ini, "Format", "Style");
    const unsigned wideId = static_cast<unsigned>(static_cast<int32_t>(id));
    char key[32];
    if (!style.empty() && static_cast<unsigned char>(style[0]) >= '2')
        std::snprintf(key, sizeof key, "%04x", wideId);
    else
        std::snprintf(key, sizeof key, "%u", wideId);
    std::string text = key;
    if (sub != 0) {
        std::snprintf(key, sizeof key, "-%u", static_cast<unsigned>(static_cast<int32_t>(sub)));
        text += key;
    }
    return text;
}

// A hexadecimal number as strtoul reads one (white space, an optional "0x"),
// kept to its low 16 bits.
uint16_t ParseHex16(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else break;
        value = (value << 4) | digit;
    }
    return static_cast<uint16_t>(value);
}

int32_t ToInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void StoreU16(void *target, uint16_t value) { std::memcpy(target, &value, sizeof value); }

// The name of the page's dialog section; empty when the page has none.
std::string DialogSection(const RyIniHandle *ini, int16_t page) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(page));
    return IniGetString(ini, "Dialogs", key);
}

// A count of the dialog section that sizes an array of `unit`-byte items;
// false when it is negative or its size does not fit 16 bits.
bool CheckedCount(const std::string &text, int32_t unit, int32_t *count) {
    const int64_t n = ParseDecimal(text);
    if (n < 0 || n * unit > INT16_MAX) return false;
    *count = static_cast<int32_t>(n);
    return true;
}

// Closes a handle that was not handed out.
struct CloseIni {
    void operator()(RyIniHandle *ini) const { IniClose(ini); }
};

}  // namespace

void OpcForgetHandle(const RyIniHandle *ini) {
    for (OpcSlot &slot : g_slots) {
        if (slot.handle == ini) {
            slot.handle = nullptr;
            slot.count = 0;
        }
    }
}

bool OpcFileName(int16_t number, char *buffer) {
    if (!buffer) return false;
    char name[kOpcFileNameSize];
    FormatFileName(number, name);
    std::memcpy(buffer, name, std::strlen(name) + 1);  // never more than 18 bytes
    return true;
}

RyIniHandle *OpcRegister(int16_t number, const char *directory) {
    OpcSlot *slot = nullptr;
    for (OpcSlot &s : g_slots)
        if (s.used && s.number == number) { slot = &s; break; }
    if (!slot)
        for (OpcSlot &s : g_slots)
            if (!s.used) { slot = &s; break; }
    if (!slot) return nullptr;
    if (slot->handle) {
        ++slot->count;
        return slot->handle;
    }
    // The directory is used as given: it ends with its own separator.
    std::string path = directory ? directory : "";
    char name[kOpcFileNameSize];
    FormatFileName(number, name);
    path += name;
    if (path.size() > kMaxPath) return nullptr;  // refused; the slot stays as it was
    // The slot takes the number even when the file does not open, so a later
    // registration of that number finds it again.
    std::unique_ptr<RyIniHandle, CloseIni> ini(IniOpen(path.c_str(), RY_INI_READ));
    slot->used = true;
    slot->number = number;
    if (!ini) return nullptr;
    const std::string style = IniGetString(ini.get(), "Format", "Style");
    ini->style = style.empty() ? 0 : static_cast<uint16_t>(ParseDecimal(style));
    // Only a handle registered whole goes into the slot.
    slot->handle = ini.release();
    ++slot->count;
    return slot->handle;
}

bool OpcUnregister(RyIniHandle *ini) {
    if (!ini) return false;
    for (OpcSlot &slot : g_slots) {
        if (slot.handle != ini) continue;
        if (--slot.count > 0) return true;
        return IniClose(ini);  // clears the slot's handle
    }
    return false;
}

void OpcSpinLimits(RyIniHandle *ini, int16_t id, int32_t *low, int32_t *high, int32_t *step) {
    if (!IniIsOpen(ini)) return;
    const std::string text = IniGetString(ini, "Spin Limits", ControlKey(ini, id, 0).c_str());
    if (low) *low = 0;
    if (high) *high = 0;
    if (text.empty()) return;
    const std::vector<std::string> items = SplitItems(text, ";");
    auto item = [&](size_t i) { return i < items.size() ? ToInt32(ParseDecimal(items[i])) : 0; };
    int32_t first = item(0);
    if (low) *low = first;
    if (first != -1) {
        if (high) *high = item(1);
        if (step) *step = item(2);
    } else if (step) {
        *step = item(1);
    }
}

int16_t OpcTextListing(RyIniHandle *ini, int16_t id, int16_t sub, uint16_t *values, int16_t size) {
    const std::string text = IniGetString(ini, "Combos", ControlKey(ini, id, sub).c_str());
    if (text.empty()) return opc::kUnusable;
    const std::vector<std::string> items = SplitItems(text, ";");
    const uint64_t needed = 2 * static_cast<uint64_t>(items.size());
    if (needed > static_cast<uint64_t>(INT16_MAX)) return opc::kUnusable;
    if (!values) return static_cast<int16_t>(needed);
    for (size_t i = 0; i < items.size() && 2 * (static_cast<int64_t>(i) + 1) <= size; ++i)
        StoreU16(values + i, static_cast<uint16_t>(ParseDecimal(items[i])));
    if (static_cast<int64_t>(needed) <= size) return static_cast<int16_t>(items.size());
    if (size >= 2) StoreU16(values, static_cast<uint16_t>(needed));
    return opc::kTooSmall;
}

int16_t OpcMaxEditLength(RyIniHandle *ini, int16_t id) {
    const std::string text = IniGetString(ini, "Edit Lengths", ControlKey(ini, id, 0).c_str(), "0");
    return static_cast<int16_t>(ParseDecimal(text));
}

int16_t OpcPageDefaults(RyIniHandle *ini, int16_t page, OpcControlDefault *entries, int16_t size) {
    const std::string dialog = DialogSection(ini, page);
    if (dialog.empty()) return opc::kUnusable;
    int32_t n = 0;
    if (!CheckedCount(IniGetString(ini, dialog.c_str(), "NumCtrls"), 8, &n)) return opc::kUnusable;
    if (!entries) return static_cast<int16_t>(8 * n);
    if (size < 8 * n) {
        // The size needed goes into the first entry's control ID, when the
        // array holds that much.
        if (size >= 2) StoreU16(&entries[0], static_cast<uint16_t>(8 * n));
        return opc::kTooSmall;
    }
    const std::vector<std::string> items =
        SplitItems(IniGetString(ini, dialog.c_str(), "Defaults"), ";");
    size_t next = 0;
    for (int32_t i = 0; i < n && next < items.size(); ++i) {
        OpcControlDefault &entry = entries[i];
        entry.controlId = ParseHex16(items[next++]);
        if (next < items.size()) entry.value = ToInt32(ParseDecimal(items[next++]));
    }
    return static_cast<int16_t>(n);
}

int16_t OpcPageOmVars(RyIniHandle *ini, int16_t page, uint8_t *bytes, int16_t size) {
    const std::string dialog = DialogSection(ini, page);
    if (dialog.empty()) return opc::kUnusable;
    int32_t n = 0;
    if (!CheckedCount(IniGetString(ini, dialog.c_str(), "NumOMVAR"), 2, &n)) return opc::kUnusable;
    if (!bytes) return static_cast<int16_t>(2 * n);
    if (size < 2 * n) {
        if (size >= 2) {
            bytes[0] = static_cast<uint8_t>((2 * n) & 0xFF);
            bytes[1] = static_cast<uint8_t>((2 * n) >> 8);
        }
        return opc::kTooSmall;
    }
    const std::vector<std::string> items = SplitItems(IniGetString(ini, dialog.c_str(), "OMVAR"), " ");
    int32_t stored = 0;
    for (size_t i = 0; i < items.size() && stored < n; ++i, ++stored) {
        uint16_t value = ParseHex16(items[i]);
        bytes[2 * stored] = static_cast<uint8_t>(value >> 8);
        bytes[2 * stored + 1] = static_cast<uint8_t>(value & 0xFF);
    }
    return static_cast<int16_t>(stored);
}

}  // namespace ry
