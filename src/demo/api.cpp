// The exported demonstration function: argument adaptation only.
#include "RyApi.h"
#include "demo/download.h"
#include "files/boundary.h"

extern "C" {

RYAPI RyResult RyDemDownload(const char *path, const char *destination, RyJobOptions *options, RyDemoInfo *demo) {
    return ry::GuardedResult([&] { return ry::DownloadDemo(path, destination, options, demo); });
}

}  // extern "C"
