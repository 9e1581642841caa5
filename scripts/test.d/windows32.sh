#!/bin/sh
# The 32-bit Windows library: RyApiW32.dll and ORVXIO.DLL cross-built for
# i686 with mingw-w64 (cmake/mingw-w64-i686.cmake, warnings as errors; the
# record layouts are checked at compile time for this pointer size), their
# export tables and imports checked, and a C caller linked through the import
# library (the __stdcall symbols it emits must reach the plain exports).
# Under a 32-bit Wine (wine32:i386, or RYAPI_WINE32 naming its loader) the
# caller and the test programs of the 64-bit step run too; without one that
# part is skipped with a note: Debian's Wine runs 32-bit programs only with
# the i386 architecture added and wine32:i386 installed, which this step does
# not do to the machine.
set -eu
root=$1
step=windows32
build=${RYAPI_WINDOWS32_BUILD_DIR:-$root/build-windows32}
# shellcheck source=scripts/windowslib.sh
. "$root/scripts/windowslib.sh"
jobs=$(win_jobs)
cross=i686-w64-mingw32
wine=${RYAPI_WINE32:-/usr/lib/wine/wine}
server=${RYAPI_WINE32_SERVER:-/usr/lib/wine/wineserver64}
[ -x "$server" ] || server=/usr/lib/wine/wineserver32
need() {
    command -v $cross-g++-posix >/dev/null 2>&1 && [ -f /usr/src/binutils/binutils-2.40.tar.xz ] &&
        [ -d /usr/src/googletest ]
}
if ! need; then
    "$root/scripts/install-deps.sh" "$root/scripts/packages/windows32.txt" || true
fi
if ! need; then
    echo "windows32: SKIPPED (the i686 mingw-w64 compiler, binutils-source or libgtest-dev could not be installed)"
    exit 0
fi
run_tests=no
[ -x "$wine" ] && [ -x "$server" ] && run_tests=yes

# The test programs: the 64-bit step's own list, so both builds run the same
# (cases whose fixtures need a POSIX host skip themselves).
programs=$(sed -n 's/^for program in \(.*\); do$/\1/p' "$root/scripts/test.d/windows.sh")
[ -n "$programs" ] ||
    { echo "windows32: the test programs of windows.sh were not found" >&2; exit 1; }

win_configure "$root/cmake/mingw-w64-i686.cmake"
targets="RyApiW32 ORVXIO"
[ "$run_tests" = yes ] && targets="$targets $programs"
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets >/dev/null

$cross-objdump -f "$build/RyApiW32.dll" | grep -q 'file format pei-i386' ||
    { echo "windows32: RyApiW32.dll is not a 32-bit DLL" >&2; exit 1; }
# The exports: the names of the module definition file too.
win_check_exports $cross-objdump "$root/cmake/RyApiW32.def"
win_imports_ok $cross-objdump "$build/RyApiW32.dll"
win_imports_ok $cross-objdump "$build/ORVXIO.DLL"

# A 32-bit caller: through the import library (compiled against RyApi.h,
# so it refers to _RyGenQueryApiInfo@4 and the like) and through
# GetProcAddress by the plain name; both must reach the same function.
caller=$build/caller
mkdir -p "$caller"
cat > "$caller/caller.c" <<'C'
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include "RyApi.h"
typedef const char *(RYAPI_CALL *ResultTextFn)(RyResult);
int main(void) {
    RyApiInfo info;
    HMODULE module = GetModuleHandleA("RyApiW32.dll");
    ResultTextFn text = module ? (ResultTextFn)(void *)GetProcAddress(module, "RyGenResultText") : NULL;
    int32_t size = RyGenQueryApiInfo(&info);
    if (!text || text(RY_OK) != RyGenResultText(RY_OK) || size != 1 ||
        strcmp(RyGenResultText(RY_E_NOT_FOUND), text(RY_E_NOT_FOUND)) != 0) {
        printf("caller: FAILED\n");
        return 1;
    }
    printf("caller: OK %s\n", text(RY_E_NOT_FOUND));
    return 0;
}
C
$cross-gcc-posix -std=c99 -O2 -Wall -Wextra -Werror -I"$root/include" -o "$caller/caller.exe" \
    "$caller/caller.c" "$build/libRyApiW32.dll.a"
win_imports_ok $cross-objdump "$caller/caller.exe" RYAPIW32.DLL
$cross-objdump -p "$caller/caller.exe" | grep -q '[[:space:]]RyGenQueryApiInfo$' ||
    { echo "windows32: the caller does not import the plain name RyGenQueryApiInfo" >&2; exit 1; }
cp "$build/RyApiW32.dll" "$caller/"

if [ "$run_tests" != yes ]; then
    echo "windows32: RyApiW32.dll (PE32) exports the $count names of the interface undecorated; ORVXIO.DLL its 6; a stdcall caller links through the import library; not run: no 32-bit Wine ($wine; needs the i386 architecture and wine32:i386)"
    exit 0
fi

# Wine: a private 32-bit prefix, no display, one server for the run, stopped
# by its prefix.
run=$(mktemp -d /tmp/ryapi-wine32.XXXXXX)
chmod 755 "$run"
mkdir -p "$run/tmp"
cleanup() {
    set +e
    "$server" -k >/dev/null 2>&1 || true
    rm -rf "$run"
}
trap cleanup EXIT
export WINEPREFIX="$run/prefix" WINEARCH=win32 WINESERVER="$server" TMPDIR="$run/tmp" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
unset DISPLAY WAYLAND_DISPLAY
win_wine_prefix

set +e
(cd "$caller" && timeout 60 "$wine" caller.exe) > "$run/out.txt" 2>&1
rc=$?
set -e
if [ "$rc" != 0 ] || ! tr -d '\r' < "$run/out.txt" | grep -q '^caller: OK'; then
    cat "$run/out.txt" >&2
    echo "windows32: the caller failed under Wine (exit $rc)" >&2
    exit 1
fi

# The delivery cases need a 32-bit CUPS client library and the listeners of
# the 64-bit step; that step covers them.
cd "$build/tests"
total=0
for program in $programs; do
    win_run_program "$program" --gtest_filter="-Delivery.*"
    total=$((total + passed))
done
echo "windows32: RyApiW32.dll (PE32) exports the $count names of the interface undecorated; ORVXIO.DLL its 6; a stdcall caller reached them through the import library and GetProcAddress; $total test cases passed under 32-bit Wine (delivery cases in the 64-bit step)"
