#!/bin/sh
# Fuzz runs of the AFM/INF reader and the PFM -> AFM conversion, about 60 s
# each, from seeds made of the test fixtures and of real files: the URW
# fonts' AFM files and PFM files that FontForge makes from those fonts.
# Usage: fonts-metrics.sh <repository root>
set -eu
root=$1
urw=/usr/share/fonts/type1/urw-base35

. "$root/scripts/fuzzlib.sh"
fuzz_setup 60 afm pfm

seeds="$build/seeds"
rm -rf "$seeds" "$build/metrics-corpus"
mkdir -p "$seeds/afm" "$seeds/pfm" "$build/metrics-corpus/afm" "$build/metrics-corpus/pfm"

# Fixture seeds, written by the test program of the plain build.
if [ -x "$root/build/tests/test_fonts" ]; then
    RYTEST_FUZZ_SEEDS="$seeds" "$root/build/tests/test_fonts" \
        --gtest_filter='FuzzSeeds.*' >/dev/null
fi

# Real AFM files: the short ones whole, a long one cut near the limit, and
# one with an INF text in front (byte 0 is the fuzz target's form byte).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in StandardSymbolsPS D050000L; do
    { printf '\000'; cat "$urw/$f.afm"; } >"$seeds/afm/$f"
done
{ printf '\000'; head -c 65000 "$urw/NimbusSans-Regular.afm"; } >"$seeds/afm/NimbusSans-cut"
# A short kerned font: the header, some character lines and some pairs.
sans="$urw/NimbusSans-Bold.afm"
{
    printf '\001MSMenuName (Nimbus Sans)\nSerif false\n\f'
    sed -n '1,/^StartCharMetrics/p' "$sans" | grep -v '^StartCharMetrics'
    echo "StartCharMetrics 120"
    grep '^C ' "$sans" | head -n 120
    printf 'EndCharMetrics\nStartKernData\nStartKernPairs 150\n'
    grep '^KPX ' "$sans" | head -n 150
    printf 'EndKernPairs\nEndKernData\nEndFontMetrics\n'
} >"$seeds/afm/NimbusSans-kerned"

# Real PFM files made by FontForge.
for f in NimbusSans-Regular NimbusRoman-Bold NimbusMonoPS-Regular; do
    cp "$urw/$f.t1" "$urw/$f.afm" "$work/"
    (cd "$work" && timeout 300 fontforge -quiet -lang=ff -c 'Open($1); Generate($2, "", 0x02)' \
        "$f.t1" "$f.pfb" </dev/null >/dev/null 2>&1) || true
    if [ -f "$work/$f.pfm" ]; then cp "$work/$f.pfm" "$seeds/pfm/$f"; fi
done

run() {  # run <target> <max_len>: fuzzes from the seeds; on a finding, shows the log and fails
    fuzz_run "$1" "$build/metrics-corpus/$1" "$seeds/$1" -max_len="$2" -timeout=20 -print_final_stats=1
}
status=0
run afm 70000 || status=1  # past the 65534-byte limit
run pfm 8192 || status=1
exit $status
