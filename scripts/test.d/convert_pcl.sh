#!/bin/sh
# Fuzzes the PCL-side metrics conversions for a bounded time (FUZZ_SECONDS,
# 30 s per target): the PCL soft font to PFM converter, the TFM reader and
# its PFM converter, and the printer font to PBM converter, all on bytes in
# memory.  Seeds come from the test builders (written by the fuzz targets
# themselves).  $1: the repository root.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 30 softfont_pfm tfm printerfont

for target in softfont_pfm tfm printerfont; do
    mkdir -p "$build/$target-corpus"
    fuzz_run "$target" "$build/$target-corpus" -max_len=8192 -timeout=10
done
