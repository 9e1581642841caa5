// General services: the interface description, storage commands sent on
// their own, and the two library settings (read through settings.h).
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// Fills the interface description (level, limits and the services the
// library provides).
void FillApiInfo(RyApiInfo &info);

// RyGenResource: one storage command (1 to 4) for a download target (1 to
// 5), framed in PJL when the options ask for it.  RY_E_ARGUMENT for a
// destination longer than 259 characters or an operation or device out of
// range; else the channel's results (RY_E_OPEN, RY_E_SYSTEM, RY_E_WRITE,
// RY_E_PRINTER, RY_E_CLOSE).
RyResult SendResourceCommand(int32_t operation, const char *destination, RyJobOptions &options, int32_t device);

// The adapter and queue listings have nothing to list on this host: a
// buffer of at least 1024 bytes gives RY_OK (nothing listed), a smaller one
// or none RY_E_ARGUMENT.
RyResult CheckListingBuffer(const void *buffer, uint16_t size);

// RY_OK, or RY_E_ARGUMENT for a password that is not 1 to 15 decimal digits.
RyResult SetServerPassword(const char *password);
// RY_OK, or RY_E_ARGUMENT for a notice longer than 60 characters or with a
// character outside printable ASCII.
RyResult SetCopyrightNotice(const char *notice);

}  // namespace ry
