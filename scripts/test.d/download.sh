#!/bin/sh
# Fuzzes the font download readers for a bounded time (FUZZ_SECONDS, default
# 30): PFB segment chains, PFA programs, PPDS blocks, PCL soft fonts and
# escape-equals fonts downloaded to a file destination and checked against a
# model of each form.  Seeds are written by the fuzz target itself, plus the
# start of a real PFB program.  $1: the repository root.
set -eu
root=$1
build="$root/build-fuzz"  # one clang build shared by every fuzz step
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_download

corpus="$build/download-corpus"
mkdir -p "$corpus"
urw=/usr/share/fonts/type1/urw-base35
if [ -f "$urw/D050000L.t1" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    t1binary "$urw/D050000L.t1" "$scratch/d.pfb"
    { printf '\000'; head -c 6000 "$scratch/d.pfb"; } >"$corpus/real-pfb"
fi

log="$build/fuzz-download.log"
echo "fuzz_download: ${FUZZ_SECONDS:-30} s"
if ! RYAPI_FUZZ_SEEDS="$corpus" "$build/fuzz/fuzz_download" -max_total_time="${FUZZ_SECONDS:-30}" \
        -max_len=16384 -timeout=10 "$corpus" </dev/null >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
fi
tail -n 1 "$log"
