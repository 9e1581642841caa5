#!/bin/sh
# Fuzzes the font download readers for a bounded time (FUZZ_SECONDS, default
# 30): PFB segment chains, PFA programs, PPDS blocks, PCL soft fonts and
# escape-equals fonts downloaded to a file destination and checked against a
# model of each form.  Seeds are written by the fuzz target itself, plus the
# start of a real PFB program.  $1: the repository root.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 30 download

corpus="$build/download-corpus"
mkdir -p "$corpus"
urw=/usr/share/fonts/type1/urw-base35
if [ -f "$urw/D050000L.t1" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    t1binary "$urw/D050000L.t1" "$scratch/d.pfb"
    { printf '\000'; head -c 6000 "$scratch/d.pfb"; } >"$corpus/real-pfb"
fi

fuzz_run download "$corpus" -max_len=16384 -timeout=10
