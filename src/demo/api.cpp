// The exported demonstration function: argument adaptation only.
#include "RyApi.h"
#include "files/boundary.h"

extern "C" {

// Not built yet.
RYAPI RyResult RyDemDownload(const char *, const char *, RyJobOptions *, RyDemoInfo *) {
    return ry::GuardedResult([] { return RY_E_NOT_SUPPORTED; });
}

}  // extern "C"
