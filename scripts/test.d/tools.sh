#!/bin/sh
# Fuzzes the job inspector's reader for a bounded time (FUZZ_SECONDS, default
# 30): seeds are jobs the library itself writes (through the plain build's
# tool) and a few hand-made command streams.  $1: the repository root.
set -eu
root=$1
tool="${RYAPI_BUILD_DIR:-$root/build}/tools/ryapi"
. "$root/scripts/fuzzlib.sh"
fuzz_setup 30 inspect
corpus="$build/inspect-corpus"
mkdir -p "$corpus"
if [ -x "$tool" ]; then
    "$tool" send "$root/examples/sample.pcl" "$corpus/pjl" --pjl --language pcl --copies 2 --message seed
    "$tool" send "$root/examples/sample.pcl" "$corpus/switch" --switch --language pcl --copies 2
fi
printf '\033*c7D\033)s8W\000\100\000\001\000\000\000\000\033*c65E\033(s4Wabcd\033*c5F' >"$corpus/font"
printf '\033&f12y0X\033&f3y3x12YFORM\033&f1X\033&f12y10X' >"$corpus/macro"
printf 'serverdict begin 0 exitserver /F {\nshowpage\n} def\n%%!PS-AdobeFont-1.0: N\n' >"$corpus/ps"
fuzz_run inspect "$corpus" -max_len=65536 -timeout=10
