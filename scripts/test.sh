#!/bin/sh
# Installs what is missing, builds the library twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both
# builds, then the extra test steps of scripts/test.d/ (fuzz runs...).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# Seconds of each fuzz run of the test.d steps (every target): the whole
# fuzz stage, its clang build included, stays within 10 minutes on two cores.
# A longer run: FUZZ_SECONDS=600 sh scripts/test.sh
export FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
"$root/scripts/install-deps.sh"

build() {  # build <dir> <cmake options...>
    dir=$1; shift
    cmake -S "$root" -B "$root/$dir" -DRYAPI_TESTS=ON -DRYAPI_WERROR=ON "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs"
}

build build
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

build build-san -DRYAPI_SANITIZE=ON
(cd "$root/build-san" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs")

for step in "$root"/scripts/test.d/*.sh; do
    [ -e "$step" ] || continue
    echo "== $(basename "$step")"
    sh "$step" "$root"
done
echo "All tests passed."
