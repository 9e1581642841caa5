#!/bin/sh
# Fuzzes the job inspector's reader for a bounded time (FUZZ_SECONDS, default
# 30): seeds are jobs the library itself writes (through the plain build's
# tool) and a few hand-made command streams.  $1: the repository root.
set -eu
root=$1
build="$root/build-fuzz"  # one clang build shared by every fuzz step
tool="${RYAPI_BUILD_DIR:-$root/build}/tools/ryapi"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_inspect
corpus="$build/inspect-corpus"
mkdir -p "$corpus"
if [ -x "$tool" ]; then
    "$tool" send "$root/examples/sample.pcl" "$corpus/pjl" --pjl --language pcl --copies 2 --message seed
    "$tool" send "$root/examples/sample.pcl" "$corpus/switch" --switch --language pcl --copies 2
fi
printf '\033*c7D\033)s8W\000\100\000\001\000\000\000\000\033*c65E\033(s4Wabcd\033*c5F' >"$corpus/font"
printf '\033&f12y0X\033&f3y3x12YFORM\033&f1X\033&f12y10X' >"$corpus/macro"
printf 'serverdict begin 0 exitserver /F {\nshowpage\n} def\n%%!PS-AdobeFont-1.0: N\n' >"$corpus/ps"
log="$build/fuzz-inspect.log"
echo "fuzz_inspect: ${FUZZ_SECONDS:-30} s"
if ! "$build/fuzz/fuzz_inspect" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=65536 -timeout=10 -artifact_prefix="$build/" \
        "$corpus" </dev/null >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
fi
tail -n 1 "$log"
