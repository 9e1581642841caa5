#!/bin/sh
# Fuzzes the glue file reader and the font search's glue phase for a bounded
# time (FUZZ_SECONDS, default 30), from a few glue files written here.
# Usage: search.sh <repository root>
set -eu
root=$1
seconds=${FUZZ_SECONDS:-30}
build="$root/build-fuzz"  # one clang build shared by every fuzz step

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_glue >/dev/null

corpus="$build/glue-corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
printf '[PCL fonts]\n{O}\nFONT = Courier\n/font file = C:\\F\\COUR.SFP\n/tfm = C:\\F\\COU0000S.TFM\n/symset = 19U\n/resource = x 900\n' >"$corpus/font"
printf '[Cartridge]\r\n{ /dev/zero zero }\r\n{ /etc/hostname host }\r\n; comment\r\n[PCL fonts]\r\n{O}\r\nFONT = A ; x\r\n/font file = /nowhere/A.SFP}\r\nFONT = B\r\n/resource = a b c d\r\n' >"$corpus/mixed"
printf '   [Cartridge]  \n\t{\n{ a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 a b c d e f g h i j k l m n o p q r s t u v w x y z\n' >"$corpus/long"

echo "fuzz_glue: $seconds s"
log="$build/fuzz-glue.log"
if ! (cd "$build" && "$build/fuzz/fuzz_glue" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        "$corpus" </dev/null >"$log" 2>&1); then
    tail -n 60 "$log"
    exit 1
fi
tail -n 1 "$log"
