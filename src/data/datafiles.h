// Lists of described data files (RyDatQueryFiles, RyDatQueryFilesFree).
#pragma once

#include <cstdint>

#include "RyApi.h"

namespace ry {

// The described data files of `directory` ("" for the current one) of a
// kind (1 "*.CFG", 2 "*.PSS", any other "*.*"), in name order: a list of
// malloc nodes for FreeDataFiles, or null for none; *count (when given) the
// number listed.  std::bad_alloc when memory runs out (nothing is kept).
RyDataFileEntry *ListDataFiles(const char *directory, int32_t kind, uint16_t *count);
void FreeDataFiles(RyDataFileEntry *list);

}  // namespace ry
