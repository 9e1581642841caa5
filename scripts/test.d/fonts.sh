#!/bin/sh
# Fuzzes font identification for a bounded time (60 s per target): the PCL
# soft font and escape-equals header readers on bytes, and RyFonQueryInfo
# through files of every kind.  Seeds come from the test fixture builders
# (written by the fuzz targets themselves) and from small pieces of real
# fonts.  $1: the repository root.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 60 softfont queryinfo

soft="$build/softfont-corpus"
query="$build/queryinfo-corpus"
mkdir -p "$soft" "$query"

# Real fonts as queryinfo seeds: selector byte (extension), mode byte, file.
urw=/usr/share/fonts/type1/urw-base35
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -f "$urw/D050000L.afm" ]; then
    { printf '\000\020'; cat "$urw/D050000L.afm"; } >"$query/real-afm"
    t1ascii "$urw/D050000L.t1" "$scratch/d.pfa"
    t1binary "$urw/D050000L.t1" "$scratch/d.pfb"
    { printf '\001\000'; head -c 3000 "$scratch/d.pfa"; } >"$query/real-pfa"
    { printf '\002\000'; head -c 3000 "$scratch/d.pfb"; } >"$query/real-pfb"
    cat >"$scratch/pfm.py" <<'PY'
import fontforge, sys
f = fontforge.open(sys.argv[1])
f.generate(sys.argv[2], flags=('pfm',))
PY
    if fontforge -quiet -lang=py -script "$scratch/pfm.py" "$urw/D050000L.t1" "$scratch/g.pfb" >/dev/null 2>&1; then
        { printf '\005\020'; cat "$scratch/g.pfm"; } >"$query/real-pfm"
    fi
fi

fuzz_run softfont "$soft" -max_len=512 -timeout=10
fuzz_run queryinfo "$query" -max_len=16384 -timeout=10
