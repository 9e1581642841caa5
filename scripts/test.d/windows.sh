#!/bin/sh
# The Windows library: RyApiW32.dll and ORVXIO.DLL cross-built with mingw-w64
# (cmake/mingw-w64-x86_64.cmake), their export tables checked against the
# interface's names, and the Windows test program run under Wine in a fresh
# prefix.  Skips (exit 0) only when the cross compiler or Wine cannot be
# installed.
set -eu
root=$1
build=${RYAPI_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
need() {
    command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && [ -x "$wine" ] && [ -x "$server" ] &&
        [ -f /usr/src/binutils/binutils-2.40.tar.xz ] && [ -d /usr/src/googletest ]
}
if ! need; then
    "$root/scripts/install-deps.sh" "$root/scripts/packages/windows.txt" || true
fi
if ! need; then
    echo "windows: SKIPPED (mingw-w64, wine64, binutils-source or libgtest-dev could not be installed)"
    exit 0
fi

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

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DRYAPI_TESTS=ON -DRYAPI_WERROR=ON -DRYAPI_ZLIB_SOURCE="$zlib" >/dev/null
cmake --build "$build" -j "$jobs" --target RyApiW32 ORVXIO test_windows test_config test_files test_fonts test_zip test_output test_search >/dev/null

# Exports: exactly the names the exports test lists, undecorated; imports:
# system DLLs only (the runtimes are linked in).
exports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}
expected=$(grep -o '"Ry[A-Za-z0-9]*"' "$root/tests/output/exports_test.cpp" | tr -d '"' | sort -u)
actual=$(exports "$build/RyApiW32.dll")
if [ "$expected" != "$actual" ]; then
    echo "windows: RyApiW32.dll exports differ from the interface:" >&2
    printf '%s\n' "$expected" > "$build/exports.expected"
    printf '%s\n' "$actual" > "$build/exports.actual"
    diff "$build/exports.expected" "$build/exports.actual" >&2 || true
    exit 1
fi
count=$(printf '%s\n' "$actual" | wc -l)
xio=$(exports "$build/ORVXIO.DLL" | tr '\n' ' ')
[ "$xio" = "XioClose XioEndDoc XioGetPrtInfo XioOpen XioStartDoc XioWrite " ] ||
    { echo "windows: ORVXIO.DLL exports: $xio" >&2; exit 1; }
for dll in "$build/RyApiW32.dll" "$build/ORVXIO.DLL" "$build/tests/test_windows.exe"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    for name in $imports; do
        case $name in
        KERNEL32.DLL|MSVCRT.DLL|WINSPOOL.DRV|WS2_32.DLL|USER32.DLL|ADVAPI32.DLL) ;;
        *) echo "windows: $(basename "$dll") needs $name" >&2; exit 1 ;;
        esac
    done
done

# Wine: a private prefix, no display, crashes as non-zero exits (an empty
# AeDebug debugger), one server for the run, stopped by its prefix.
run=$(mktemp -d /tmp/ryapi-wine.XXXXXX)
chmod 755 "$run"
mkdir -p "$run/tmp"
listener=""
cleanup() {
    set +e
    "$server" -k >/dev/null 2>&1 || true
    [ -n "$listener" ] && kill "$listener" 2>/dev/null
    [ -n "${PCUPS_DIR:-}" ] && pcups_stop
    rm -rf "$run"
}
trap cleanup EXIT

# One job of escape-sequence data (CUPS types it as raw printer data) for
# both deliveries.
payload=$run/payload.prn
{ printf '\033E'; head -c 120000 /dev/urandom | base64; printf '\033E'; } > "$payload"
export RYAPI_WINE_PAYLOAD="$payload"

# The spooler: Wine's winspool hands jobs to the CUPS server named in the
# environment of every Wine process, so the private server starts first.
# shellcheck disable=SC1091
. "$root/tests/support/private-cupsd.sh"
pcups_start || { echo "windows: the private CUPS server did not start" >&2; exit 1; }
export RYAPI_WINE_QUEUE="$PCUPS_QUEUE"

# The network module: ORVXIO.DLL beside the program, adapter 1 on the
# loopback, a one-job listener that stores what it receives.
cp "$build/ORVXIO.DLL" "$build/tests/"
python3 - "$run/xio.port" "$run/xio.bin" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
s.settimeout(240)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
c, _ = s.accept()
data = b""
while True:
    b = c.recv(65536)
    if not b:
        break
    data += b
with open(sys.argv[2], "wb") as f:
    f.write(data)
c.close()
PY
listener=$!
i=0
while [ ! -f "$run/xio.port" ] && [ $i -lt 250 ]; do sleep 0.02; i=$((i + 1)); done
[ -f "$run/xio.port" ] || { echo "windows: the listener did not start" >&2; exit 1; }
echo "1 127.0.0.1" > "$run/xio.conf"
export RYAPI_XIO_CONFIG="$run/xio.conf" RYAPI_WINE_XIO_PORT="$(cat "$run/xio.port")"

export WINEPREFIX="$run/prefix" TMPDIR="$run/tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
unset DISPLAY WAYLAND_DISPLAY
timeout 180 "$wine" wineboot -i >/dev/null 2>&1 || true
timeout 120 "$server" -w || true
timeout 60 "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
"$server" -p >/dev/null 2>&1 || true  # already running: the same server serves the run

# Every case runs; those whose fixtures need a POSIX host skip themselves.
cd "$build/tests"
total=0
skipped=0
for program in test_windows test_config test_files test_fonts test_zip test_output test_search; do
    set +e
    timeout 300 "$wine" "$program.exe" > "$run/out.txt" 2>&1
    rc=$?
    set -e
    tr -d '\r' < "$run/out.txt" > "$run/out.log"
    summary=$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) tests\{0,1\}\..*/\1/p' "$run/out.log")
    if [ "$rc" != 0 ] || [ -z "$summary" ] || grep -q '^\[  FAILED  \]' "$run/out.log"; then
        cat "$run/out.log" >&2
        echo "windows: $program.exe under Wine failed (exit $rc)" >&2
        exit 1
    fi
    total=$((total + summary))
    skips=$(sed -n 's/^\[  SKIPPED \] \([0-9][0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$run/out.log")
    skipped=$((skipped + ${skips:-0}))
    if [ "$program" = test_windows ]; then
        grep -q '^\[  SKIPPED \]' "$run/out.log" && { cat "$run/out.log" >&2; echo "windows: delivery cases skipped" >&2; exit 1; }
        pcups_wait_jobs 30 || { echo "windows: the CUPS job did not complete" >&2; exit 1; }
        cmp "$payload" "$PCUPS_OUT" || { echo "windows: the spooler job differs from what was sent" >&2; exit 1; }
        wait "$listener" || true
        listener=""
        cmp "$payload" "$run/xio.bin" || { echo "windows: the network job differs from what was sent" >&2; exit 1; }
    fi
done
echo "windows: RyApiW32.dll exports the $count names of the interface; ORVXIO.DLL its 6; $total test cases passed under Wine ($skipped skipped); $(wc -c < "$payload")-byte job byte-exact through winspool to CUPS and through ORVXIO.DLL over Winsock"
