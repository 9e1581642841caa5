#!/bin/sh
# The Windows library: RyApiW32.dll and ORVXIO.DLL cross-built with mingw-w64
# (cmake/mingw-w64-x86_64.cmake), their export tables checked against the
# interface's names, and the Windows test program run under Wine in a fresh
# prefix.  Skips (exit 0) only when the cross compiler or Wine cannot be
# installed.
set -eu
root=$1
step=windows
build=${RYAPI_WINDOWS_BUILD_DIR:-$root/build-windows}
# shellcheck source=scripts/windowslib.sh
. "$root/scripts/windowslib.sh"
jobs=$(win_jobs)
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

win_configure "$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j "$jobs" --target RyApiW32 ORVXIO test_windows test_config test_files test_fonts test_zip test_output test_search >/dev/null

win_check_exports x86_64-w64-mingw32-objdump
for dll in "$build/RyApiW32.dll" "$build/ORVXIO.DLL" "$build/tests/test_windows.exe"; do
    win_imports_ok x86_64-w64-mingw32-objdump "$dll"
done

# Wine: a private prefix, no display, one server for the run, stopped by
# its prefix.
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
win_wine_prefix

# Every case runs; those whose fixtures need a POSIX host skip themselves.
cd "$build/tests"
total=0
skips=0
for program in test_windows test_config test_files test_fonts test_zip test_output test_search; do
    win_run_program "$program"
    total=$((total + passed))
    skips=$((skips + skipped))
    if [ "$program" = test_windows ]; then
        grep -q '^\[  SKIPPED \]' "$run/out.log" && { cat "$run/out.log" >&2; echo "windows: delivery cases skipped" >&2; exit 1; }
        pcups_wait_jobs 30 || { echo "windows: the CUPS job did not complete" >&2; exit 1; }
        cmp "$payload" "$PCUPS_OUT" || { echo "windows: the spooler job differs from what was sent" >&2; exit 1; }
        wait "$listener" || true
        listener=""
        cmp "$payload" "$run/xio.bin" || { echo "windows: the network job differs from what was sent" >&2; exit 1; }
    fi
done
echo "windows: RyApiW32.dll exports the $count names of the interface; ORVXIO.DLL its 6; $total test cases passed under Wine ($skips skipped); $(wc -c < "$payload")-byte job byte-exact through winspool to CUPS and through ORVXIO.DLL over Winsock"
