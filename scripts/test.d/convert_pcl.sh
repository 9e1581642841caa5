#!/bin/sh
# Fuzzes the PCL-side metrics conversions for a bounded time (FUZZ_SECONDS,
# 30 s per target): the PCL soft font to PFM converter, the TFM reader and
# its PFM converter, and the printer font to PBM converter, all on bytes in
# memory.  Seeds come from the test builders (written by the fuzz targets
# themselves).  $1: the repository root.
set -eu
root=$1
build="$root/build-fuzz"  # one clang build shared by every fuzz step
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_softfont_pfm fuzz_tfm fuzz_printerfont

run() {  # run <target> <max_len>: a finding fails the step and shows the log
    corpus="$build/$1-corpus"
    log="$build/fuzz-$1.log"
    mkdir -p "$corpus"
    echo "fuzz_$1: ${FUZZ_SECONDS:-30} s"
    if ! RYAPI_FUZZ_SEEDS="$corpus" "$build/fuzz/fuzz_$1" -max_total_time="${FUZZ_SECONDS:-30}" -max_len="$2" \
            -timeout=10 "$corpus" </dev/null >"$log" 2>&1; then
        tail -n 60 "$log"
        exit 1
    fi
    tail -n 1 "$log"
}
run softfont_pfm 8192
run tfm 8192
run printerfont 8192
