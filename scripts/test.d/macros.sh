#!/bin/sh
# Fuzzes the print stream filter and macro validation for a bounded time
# (FUZZ_SECONDS, 30 s per target by default).  Seeds come from the fuzz
# targets themselves and from a page rendered by ghostscript.  $1: the
# repository root.
set -eu
root=$1
build="$root/build-fuzz"  # one clang build shared by every fuzz step
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_filter fuzz_macrovalidate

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

run() {  # run <target> <corpus> <max_len>: a finding fails the step and shows the log
    log="$build/fuzz-$1.log"
    echo "fuzz_$1: ${FUZZ_SECONDS:-30} s"
    if ! RYAPI_FUZZ_SEEDS="$2" "$build/fuzz/fuzz_$1" -max_total_time="${FUZZ_SECONDS:-30}" -max_len="$3" \
            -timeout=10 "$2" </dev/null >"$log" 2>&1; then
        tail -n 60 "$log"
        exit 1
    fi
    tail -n 1 "$log"
}
run filter "$filter" 16384
run macrovalidate "$validate" 8192
