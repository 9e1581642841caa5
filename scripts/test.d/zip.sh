#!/bin/sh
# Bounded fuzz run of the ZIP extractor (archive reader and decoders),
# seeded with archives made by Info-ZIP zip.
set -eu
root=$1
seconds=${FUZZ_SECONDS:-60}
build="$root/build-fuzz"  # one clang build shared by every fuzz step
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_zip >/dev/null
corpus=$(mktemp -d)
seeds=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$corpus" "$seeds" "$log"' EXIT
# Seeds: a deflated and a stored archive, each behind the archive-mode byte;
# the target itself adds an archive and a decoder seed for every method.
printf 'font data font data font data\n' >"$seeds/a.txt"
head -c 3000 /dev/urandom >"$seeds/b.bin"
(cd "$seeds" && zip -q a.zip a.txt b.bin && zip -q0 b.zip a.txt)
for z in a b; do
    { printf '\000'; cat "$seeds/$z.zip"; } >"$corpus/seed-$z"
done
status=0
RYAPI_FUZZ_SEEDS="$corpus" ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_zip" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -60 "$log"
    echo "fuzz_zip failed ($status)"
    exit 1
fi
tail -5 "$log"
