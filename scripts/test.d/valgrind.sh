#!/bin/sh
# The plain build's unit test programs under valgrind memcheck: no invalid
# read or write, no use of uninitialised memory, no leak.  The programs run
# in parallel, each as a whole.  Left out, with the reason:
#   test_spooler  talks to a private CUPS server with timeouts that the
#                 slowdown would trip
#   test_xio      the network module's tests wait on loopback peers with
#                 timeouts
#   Modules.NotLoadedFromTheCurrentDirectory (test_platform) re-executes
#                 its program through /proc/self/exe, which under valgrind
#                 is the valgrind tool
# Programs that replace operator new for their allocation failures keep
# their own (somalloc=nouserintercepts); forked children, which exit
# without freeing what the parent held, are not checked.
# $1: the repository root.
set -eu
root=$1
build=${RYAPI_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
skip="test_spooler test_xio"
programs=""
for p in "$build"/tests/test_*; do
    [ -x "$p" ] && [ -f "$p" ] || continue
    name=$(basename "$p")
    case " $skip " in *" $name "*) continue ;; esac
    programs="$programs $p"
done
# shellcheck disable=SC2086
printf '%s\n' $programs | xargs -P "$jobs" -I{} sh -c '
    name=$(basename "$1")
    filter=--gtest_filter=*
    [ "$name" = test_platform ] && filter=--gtest_filter=-Modules.NotLoadedFromTheCurrentDirectory
    if valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
            --child-silent-after-fork=yes --soname-synonyms=somalloc=nouserintercepts \
            "$1" "$filter" >"$2/$name.log" 2>&1; then
        echo "valgrind $name: clean"
    else
        echo "valgrind $name: FAILED" >"$2/$name.failed"
    fi' sh {} "$logs"
status=0
for f in "$logs"/*.failed; do
    [ -e "$f" ] || continue
    name=$(basename "$f" .failed)
    echo "== valgrind $name"
    grep -E '^==[0-9]+==|FAILED|Failure' "$logs/$name.log" | head -n 60
    status=1
done
exit $status
