#!/bin/sh
# Fuzzes the AFM/INF reader into the PFM writer (both forms) and back through
# the PFM reader for a bounded time (FUZZ_SECONDS, default 30), from the AFM
# fuzz step's fixture seeds and real URW AFM files, whole and cut.
# Usage: convert.sh <repository root>
set -eu
root=$1
urw=/usr/share/fonts/type1/urw-base35

. "$root/scripts/fuzzlib.sh"
fuzz_setup 30 convert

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

fuzz_run convert "$corpus" "$seeds" -max_len=70000 -timeout=20 -print_final_stats=1
