#!/bin/sh
# Fuzzes the print stream filter and macro validation for a bounded time
# (FUZZ_SECONDS, 30 s per target by default).  Seeds come from the fuzz
# targets themselves and from a page rendered by ghostscript.  $1: the
# repository root.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 30 filter macrovalidate

filter="$build/filter-corpus"
validate="$build/macrovalidate-corpus"
mkdir -p "$filter" "$validate"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if command -v gs >/dev/null 2>&1; then
    printf '%%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Form) show showpage\n' >"$scratch/p.ps"
    if gs -q -dSAFER -dBATCH -dNOPAUSE -r75 -sDEVICE=ljet4 -sOutputFile="$scratch/p.pcl" "$scratch/p.ps" </dev/null; then
        { printf '\000\077\003'; head -c 6000 "$scratch/p.pcl"; } >"$filter/real-ljet4"
        { printf '\000\002'; head -c 6000 "$scratch/p.pcl"; } >"$validate/real-ljet4"
    fi
fi

fuzz_run filter "$filter" -max_len=16384 -timeout=10
fuzz_run macrovalidate "$validate" -max_len=8192 -timeout=10
