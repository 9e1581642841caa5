// The exported font functions: argument adaptation only; the work is done by
// the internals in namespace ry.
#include "RyApi.h"
#include "files/boundary.h"
#include "fonts/download.h"
#include "fonts/queryinfo.h"
#include "fonts/convert.h"

extern "C" {

RYAPI RyResult RyFonQueryInfo(const char *path, RyFontInfo *info, int32_t mode, int32_t acceptMetrics) {
    return ry::GuardedResult([&] { return ry::QueryFontInfo(path, info, mode, acceptMetrics); });
}

RYAPI RyResult RyFonDownload(const char *fontPath, const char *destination, RyJobOptions *options,
                             int32_t target) {
    return ry::GuardedResult([&] { return ry::DownloadFont(fontPath, destination, options, target); });
}

RYAPI RyResult RyFonConvert(const char *source, const char *target, RyFontInfo *fontInfo,
                            int32_t fontType, int32_t mode) {
    return ry::GuardedResult([&] { return ry::ConvertFont(source, target, fontInfo, fontType, mode); });
}

}  // extern "C"
