#!/bin/sh
# Bounded fuzz run of the ZIP extractor (archive reader and decoders),
# seeded with archives made by Info-ZIP zip.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 60 zip
corpus=$(mktemp -d)
seeds=$(mktemp -d)
trap 'rm -rf "$corpus" "$seeds"' EXIT
# Seeds: a deflated and a stored archive, each behind the archive-mode byte;
# the target itself adds an archive and a decoder seed for every method.
printf 'font data font data font data\n' >"$seeds/a.txt"
head -c 3000 /dev/urandom >"$seeds/b.bin"
(cd "$seeds" && zip -q a.zip a.txt b.bin && zip -q0 b.zip a.txt)
for z in a b; do
    { printf '\000'; cat "$seeds/$z.zip"; } >"$corpus/seed-$z"
done
export ASAN_OPTIONS=detect_leaks=1
fuzz_run zip "$corpus" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
