# The shared part of the Windows steps in scripts/test.d (windows.sh,
# windows32.sh; sourced by them, not a step of its own).  A step sets root
# (the repository root), build (its build directory), step (its name, for
# messages) and, for the Wine parts, wine, server and run (its scratch
# directory), then:
#
#   win_jobs
#       prints the build's job count: RYAPI_JOBS, else the processors, at
#       most 4.
#   win_configure <toolchain file>
#       configures $build for the cross build (tests on, warnings as
#       errors), with zlib from the copy inside Debian's binutils-source.
#   win_check_exports <objdump> [def file]
#       RyApiW32.dll exports exactly the names the exports test lists,
#       undecorated (and, given a def file, the names it lists); ORVXIO.DLL
#       its six.  Sets count (the library's exports); returns 1 on a
#       difference.
#   win_imports_ok <objdump> <file> [DLL name]...
#       the file imports system DLLs only (the runtimes are linked in), or
#       the names given; returns 1 otherwise.
#   win_wine_prefix
#       makes the prefix in WINEPREFIX: crashes as non-zero exits (an empty
#       AeDebug debugger), the one server of the run already running.
#   win_run_program <program> [argument]...
#       runs <program>.exe from the current directory under Wine, its output
#       in $run/out.log; sets passed and skipped (its counts of cases).  On a
#       failure shows the log and returns 1.
#
# Names of its own start with _wl_, so that a step's variables stay its own.

win_jobs() {
    _wl_jobs=${RYAPI_JOBS:-$(nproc 2>/dev/null || echo 2)}
    [ "$_wl_jobs" -gt 4 ] && _wl_jobs=4
    echo "$_wl_jobs"
}

win_configure() {
    _wl_zlib=$build/zlib-src
    if [ ! -f "$_wl_zlib/inflate.c" ]; then
        mkdir -p "$build"
        _wl_tarball=$(ls /usr/src/binutils/binutils-*.tar.xz | head -n 1)
        _wl_top=$(basename "$_wl_tarball" .tar.xz)
        rm -rf "$build/zlib-extract"
        mkdir -p "$build/zlib-extract"
        tar -xJf "$_wl_tarball" -C "$build/zlib-extract" --wildcards "$_wl_top/zlib/*.[ch]"
        rm -rf "$_wl_zlib"
        mv "$build/zlib-extract/$_wl_top/zlib" "$_wl_zlib"
        rm -rf "$build/zlib-extract"
    fi
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$1" \
        -DRYAPI_TESTS=ON -DRYAPI_WERROR=ON -DRYAPI_ZLIB_SOURCE="$_wl_zlib" >/dev/null
}

_wl_exports() {
    "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}

win_check_exports() {
    _wl_expected=$(grep -o '"Ry[A-Za-z0-9]*"' "$root/tests/output/exports_test.cpp" | tr -d '"' | sort -u)
    _wl_actual=$(_wl_exports "$1" "$build/RyApiW32.dll")
    _wl_listed=$_wl_actual
    [ $# -gt 1 ] && _wl_listed=$(sed -n 's/^[[:space:]]\{1,\}\(Ry[A-Za-z0-9]*\)[[:space:]]*$/\1/p' "$2" | sort)
    if [ "$_wl_expected" != "$_wl_actual" ] || [ "$_wl_listed" != "$_wl_actual" ]; then
        echo "$step: RyApiW32.dll exports differ from the interface:" >&2
        printf '%s\n' "$_wl_expected" > "$build/exports.expected"
        printf '%s\n' "$_wl_actual" > "$build/exports.actual"
        diff "$build/exports.expected" "$build/exports.actual" >&2 || true
        return 1
    fi
    count=$(printf '%s\n' "$_wl_actual" | wc -l)
    _wl_xio=$(_wl_exports "$1" "$build/ORVXIO.DLL" | tr '\n' ' ')
    [ "$_wl_xio" = "XioClose XioEndDoc XioGetPrtInfo XioOpen XioStartDoc XioWrite " ] ||
        { echo "$step: ORVXIO.DLL exports: $_wl_xio" >&2; return 1; }
}

win_imports_ok() {
    _wl_objdump=$1
    _wl_file=$2
    shift 2
    for _wl_name in $("$_wl_objdump" -p "$_wl_file" | sed -n 's/^.*DLL Name: //p' | tr 'a-z' 'A-Z'); do
        case $_wl_name in
        KERNEL32.DLL|MSVCRT.DLL|WINSPOOL.DRV|WS2_32.DLL|USER32.DLL|ADVAPI32.DLL) continue ;;
        esac
        for _wl_allowed in "$@"; do
            [ "$_wl_name" = "$_wl_allowed" ] && continue 2
        done
        echo "$step: $(basename "$_wl_file") needs $_wl_name" >&2
        return 1
    done
}

win_wine_prefix() {
    timeout 180 "$wine" wineboot -i >/dev/null 2>&1 || true
    timeout 120 "$server" -w || true
    timeout 60 "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
    "$server" -p >/dev/null 2>&1 || true  # already running: the same server serves the run
}

win_run_program() {
    _wl_program=$1
    shift
    set +e
    timeout 300 "$wine" "$_wl_program.exe" "$@" > "$run/out.txt" 2>&1
    _wl_rc=$?
    set -e
    tr -d '\r' < "$run/out.txt" > "$run/out.log"
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) tests\{0,1\}\..*/\1/p' "$run/out.log")
    if [ "$_wl_rc" != 0 ] || [ -z "$passed" ] || grep -q '^\[  FAILED  \]' "$run/out.log"; then
        cat "$run/out.log" >&2
        echo "$step: $_wl_program.exe under Wine failed (exit $_wl_rc)" >&2
        return 1
    fi
    skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9][0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$run/out.log")
    skipped=${skipped:-0}
}
