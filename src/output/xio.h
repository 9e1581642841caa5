// The calling interface of the network printer module (libORVXIO.so), shared
// by the output channel that loads it, the module that implements it and the
// tests that call it directly.
#pragma once

#include <cstdint>

extern "C" {
// 0: the printer on that adapter and port is open.
typedef int32_t (*XioOpenFn)(uint16_t adapter, uint16_t port, int32_t reserved);
typedef int32_t (*XioCloseFn)(uint16_t adapter, uint16_t port);
// 0: a document is started.
typedef int32_t (*XioStartDocFn)(uint16_t port, uint32_t kind, int32_t reserved);
typedef int32_t (*XioEndDocFn)(uint16_t port, uint32_t kind);
// 0: written; *count holds the length on entry and the bytes taken on return.
typedef int32_t (*XioWriteFn)(uint16_t adapter, uint16_t port, uint32_t kind, const void *data,
                              uint32_t *count, int32_t flags);
// Fills the 412-byte information block; the flag word at byte 92 is the
// connection kind (one of the RY_NET_KIND_* bits of RyApi.h).
typedef int32_t (*XioGetPrtInfoFn)(uint16_t port, void *block, int32_t reserved);
}

namespace ry {

// The module's base name, as the platform layer loads it.
constexpr const char *kXioModuleName = "ORVXIO";
constexpr unsigned kXioInfoSize = 412;
constexpr unsigned kXioFlagOffset = 92;

// The module's six functions, looked up by their exported names.
struct XioFunctions {
    XioOpenFn open = nullptr;
    XioCloseFn close = nullptr;
    XioStartDocFn startDoc = nullptr;
    XioEndDocFn endDoc = nullptr;
    XioWriteFn write = nullptr;
    XioGetPrtInfoFn getPrtInfo = nullptr;

    // Fills every entry from `lookUp(name)` (a void * for an exported name,
    // or null); true when all six were found.
    template <typename LookUp>
    bool Bind(LookUp &&lookUp) {
        open = reinterpret_cast<XioOpenFn>(lookUp("XioOpen"));
        close = reinterpret_cast<XioCloseFn>(lookUp("XioClose"));
        startDoc = reinterpret_cast<XioStartDocFn>(lookUp("XioStartDoc"));
        endDoc = reinterpret_cast<XioEndDocFn>(lookUp("XioEndDoc"));
        write = reinterpret_cast<XioWriteFn>(lookUp("XioWrite"));
        getPrtInfo = reinterpret_cast<XioGetPrtInfoFn>(lookUp("XioGetPrtInfo"));
        return complete();
    }
    bool complete() const { return open && close && startDoc && endDoc && write && getPrtInfo; }
};

}  // namespace ry
