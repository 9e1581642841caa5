// The resource searches: font files, macros and demonstration files found in
// a directory tree, returned as a singly linked list of RyFindEntry.
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// What every search takes besides its own filters.  `count` holds the
// greatest number of entries wanted (0: 32767) on entry and the number of
// entries of the list on return; it is left untouched when the arguments
// are refused.
struct SearchRequest {
    const char *directory = nullptr;  // at most 260 characters
    uint16_t *count = nullptr;        // required
    bool recurse = false;             // also search subdirectories
};

// The font search.  typeFilter 1 to 26 (a kind, or one of the group values
// RY_FONT_FILTER_*), categoryFilter 1 to 5 (RY_FONT_CATEGORY_ANY: every
// category), mode the companion requirement of RyFonQueryInfo; progress may
// be null.  Null when the arguments are refused or nothing was found.
RyFindEntry *FindFonts(const SearchRequest &request, int32_t typeFilter, int32_t categoryFilter, int32_t mode,
                       RyFindProgress progress);

// The macro search: every file that RyMacValidate accepts for the printer
// language (1 to 5) and mode.
RyFindEntry *FindMacros(const SearchRequest &request, int32_t language, int32_t mode);

// The demonstration file search: every file whose extension is not excluded.
RyFindEntry *FindDemos(const SearchRequest &request);

// Frees a list returned by any search (null: nothing).
void FreeFindList(RyFindEntry *list);

}  // namespace ry
