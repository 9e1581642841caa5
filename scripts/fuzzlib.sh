# The shared part of the fuzz steps in scripts/test.d (sourced by them; not
# a step of its own).  A step sets root (the repository root), then:
#
#   fuzz_setup <default seconds> <target>...
#       seconds: FUZZ_SECONDS, else the default; build: the one clang build
#       every fuzz step shares (<root>/build-fuzz), configured here, with
#       fuzz_<target> of each target built.
#   fuzz_run <target> <corpus>... [libFuzzer option]...
#       runs fuzz_<target> for $seconds on the corpus directories (the first
#       also gets the seeds a target writes itself: RYAPI_FUZZ_SEEDS), from
#       the build directory, its crash files there too.  Prints the run's
#       summary; on a finding or any failure shows the end of the log and
#       returns 1 (under set -e a plain call ends the step with 1).
#
# Names of its own start with _fz_, so that a step's variables stay its own.

fuzz_setup() {
    seconds=${FUZZ_SECONDS:-$1}
    shift
    build="$(cd "$root" && pwd)/build-fuzz"
    _fz_targets=
    for _fz_target in "$@"; do
        _fz_targets="$_fz_targets --target fuzz_$_fz_target"
    done
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRYAPI_FUZZ=ON -DRYAPI_TESTS=OFF >/dev/null
    # shellcheck disable=SC2086 # target names have no spaces
    cmake --build "$build" -j 2 $_fz_targets >/dev/null
}

fuzz_run() {
    _fz_target=$1
    shift
    _fz_seeds=
    for _fz_arg in "$@"; do
        case $_fz_arg in -*) ;; *) _fz_seeds=${_fz_seeds:-$_fz_arg} ;; esac
    done
    _fz_log="$build/fuzz-$_fz_target.log"
    echo "fuzz_$_fz_target: $seconds s"
    _fz_status=0
    (
        cd "$build" || exit 1
        if [ -n "$_fz_seeds" ]; then export RYAPI_FUZZ_SEEDS="$_fz_seeds"; fi
        exec "$build/fuzz/fuzz_$_fz_target" -max_total_time="$seconds" -artifact_prefix="$build/" "$@" \
            </dev/null >"$_fz_log" 2>&1
    ) || _fz_status=$?
    if [ "$_fz_status" -ne 0 ]; then
        tail -n 60 "$_fz_log"
        echo "fuzz_$_fz_target failed ($_fz_status)"
        return 1
    fi
    grep -E '^(#[0-9]+.*DONE|Done [0-9]+ runs|stat::number_of_executed_units)' "$_fz_log" | tail -n 3
}
