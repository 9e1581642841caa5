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
build=${RYAPI_WINDOWS32_BUILD_DIR:-$root/build-windows32}
jobs=${RYAPI_JOBS:-$(nproc 2>/dev/null || echo 2)}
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

# zlib for the cross build: the copy inside Debian's binutils-source.
zlib=$build/zlib-src
if [ ! -f "$zlib/inflate.c" ]; then
    mkdir -p "$build"
    tarball=$(ls /usr/src/binutils/binutils-*.tar.xz | head -n 1)
    top=$(basename "$tarball" .tar.xz)
    rm -rf "$build/zlib-extract"
    mkdir -p "$build/zlib-extract"
    tar -xJf "$tarball" -C "$build/zlib-extract" --wildcards "$top/zlib/*.[ch]"
    rm -rf "$zlib"
    mv "$build/zlib-extract/$top/zlib" "$zlib"
    rm -rf "$build/zlib-extract"
fi

# The test programs: the 64-bit step's own list, so both builds run the same
# (cases whose fixtures need a POSIX host skip themselves).
programs=$(sed -n 's/^for program in \(.*\); do$/\1/p' "$root/scripts/test.d/windows.sh")
[ -n "$programs" ] ||
    { echo "windows32: the test programs of windows.sh were not found" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
    -DRYAPI_TESTS=ON -DRYAPI_WERROR=ON -DRYAPI_ZLIB_SOURCE="$zlib" >/dev/null
targets="RyApiW32 ORVXIO"
[ "$run_tests" = yes ] && targets="$targets $programs"
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets >/dev/null

# Exports: exactly the names the exports test lists, undecorated (no
# _Name@N); imports: system DLLs only (the runtimes are linked in).
exports() {
    $cross-objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}
imports_ok() {
    for name in $($cross-objdump -p "$1" | sed -n 's/^.*DLL Name: //p' | tr 'a-z' 'A-Z'); do
        case $name in
        KERNEL32.DLL|MSVCRT.DLL|WINSPOOL.DRV|WS2_32.DLL|USER32.DLL|ADVAPI32.DLL|RYAPIW32.DLL) ;;
        *) echo "windows32: $(basename "$1") needs $name" >&2; return 1 ;;
        esac
    done
}
$cross-objdump -f "$build/RyApiW32.dll" | grep -q 'file format pei-i386' ||
    { echo "windows32: RyApiW32.dll is not a 32-bit DLL" >&2; exit 1; }
expected=$(grep -o '"Ry[A-Za-z0-9]*"' "$root/tests/output/exports_test.cpp" | tr -d '"' | sort -u)
actual=$(exports "$build/RyApiW32.dll")
defnames=$(sed -n 's/^[[:space:]]\{1,\}\(Ry[A-Za-z0-9]*\)[[:space:]]*$/\1/p' "$root/cmake/RyApiW32.def" | sort)
if [ "$expected" != "$actual" ] || [ "$defnames" != "$actual" ]; then
    echo "windows32: RyApiW32.dll exports differ from the interface:" >&2
    printf '%s\n' "$expected" > "$build/exports.expected"
    printf '%s\n' "$actual" > "$build/exports.actual"
    diff "$build/exports.expected" "$build/exports.actual" >&2 || true
    exit 1
fi
count=$(printf '%s\n' "$actual" | wc -l)
xio=$(exports "$build/ORVXIO.DLL" | tr '\n' ' ')
[ "$xio" = "XioClose XioEndDoc XioGetPrtInfo XioOpen XioStartDoc XioWrite " ] ||
    { echo "windows32: ORVXIO.DLL exports: $xio" >&2; exit 1; }
imports_ok "$build/RyApiW32.dll"
imports_ok "$build/ORVXIO.DLL"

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
imports_ok "$caller/caller.exe"
$cross-objdump -p "$caller/caller.exe" | grep -q '[[:space:]]RyGenQueryApiInfo$' ||
    { echo "windows32: the caller does not import the plain name RyGenQueryApiInfo" >&2; exit 1; }
cp "$build/RyApiW32.dll" "$caller/"

if [ "$run_tests" != yes ]; then
    echo "windows32: RyApiW32.dll (PE32) exports the $count names of the interface undecorated; ORVXIO.DLL its 6; a stdcall caller links through the import library; not run: no 32-bit Wine ($wine; needs the i386 architecture and wine32:i386)"
    exit 0
fi

# Wine: a private 32-bit prefix, no display, crashes as non-zero exits (an
# empty AeDebug debugger), one server for the run, stopped by its prefix.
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
timeout 180 "$wine" wineboot -i >/dev/null 2>&1 || true
timeout 120 "$server" -w || true
timeout 60 "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
"$server" -p >/dev/null 2>&1 || true  # already running: the same server serves the run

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
    set +e
    timeout 300 "$wine" "$program.exe" --gtest_filter="-Delivery.*" > "$run/out.txt" 2>&1
    rc=$?
    set -e
    tr -d '\r' < "$run/out.txt" > "$run/out.log"
    summary=$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) tests\{0,1\}\..*/\1/p' "$run/out.log")
    if [ "$rc" != 0 ] || [ -z "$summary" ] || grep -q '^\[  FAILED  \]' "$run/out.log"; then
        cat "$run/out.log" >&2
        echo "windows32: $program.exe under Wine failed (exit $rc)" >&2
        exit 1
    fi
    total=$((total + summary))
done
echo "windows32: RyApiW32.dll (PE32) exports the $count names of the interface undecorated; ORVXIO.DLL its 6; a stdcall caller reached them through the import library and GetProcAddress; $total test cases passed under 32-bit Wine (delivery cases in the 64-bit step)"
