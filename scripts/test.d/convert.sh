#!/bin/sh
# Fuzzes the AFM/INF reader into the PFM writer (both forms) and back through
# the PFM reader for a bounded time (FUZZ_SECONDS, default 30), from the AFM
# fuzz step's fixture seeds and real URW AFM files, whole and cut.
# Usage: convert.sh <repository root>
set -eu
root=$1
seconds=${FUZZ_SECONDS:-30}
build="$root/build-fuzz"  # one clang build shared by every fuzz step
urw=/usr/share/fonts/type1/urw-base35

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_convert >/dev/null

seeds="$build/convert-seeds"
corpus="$build/convert-corpus"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
for f in StandardSymbolsPS D050000L NimbusMonoPS-Regular; do
    { printf '\001MSMenuName (%s)\nSerif true\nPi false\n\f' "$f"; cat "$urw/$f.afm"; } >"$seeds/$f"
done
# A kerned font cut below the reader's limit, with the weighted average.
{ printf '\003MSMenuName (Nimbus Sans)\nSerif false\n\f'; head -c 64000 "$urw/NimbusSans-Regular.afm"; } \
    >"$seeds/NimbusSans-cut"
# A pi font whose codes come from the C field.
{ printf '\001MSMenuName (Dingbats)\nPi true\n\f'; cat "$urw/D050000L.afm"; } >"$seeds/D050000L-pi"

log="$build/fuzz-convert.log"
echo "fuzz_convert: $seconds s"
if "$build/fuzz/fuzz_convert" -max_total_time="$seconds" -max_len=70000 -timeout=20 \
    -print_final_stats=1 "$corpus" "$seeds" </dev/null >"$log" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$log" | tail -n 2
else
    tail -n 60 "$log"
    exit 1
fi
