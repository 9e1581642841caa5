#!/bin/sh
# The installed copy works for applications: install the plain build into a
# temporary prefix, build a small C program against it through pkg-config and
# through CMake's find_package, run both and the installed tool; check the
# shared library's soname and version, and make the Debian packages.
# $1: the repository root.
set -eu
root=$1
build=${RYAPI_BUILD_DIR:-$root/build}
work=$(mktemp -d /tmp/ryapi-packaging.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

library=$(find "$prefix" -name 'libRyApiW32.so.1.0.0' | head -n 1)
[ -n "$library" ] || { echo "packaging: libRyApiW32.so.1.0.0 was not installed" >&2; exit 1; }
libdir=$(dirname "$library")
[ "$(readlink "$libdir/libRyApiW32.so.1")" = libRyApiW32.so.1.0.0 ] || { echo "packaging: bad .so.1 link" >&2; exit 1; }
soname=$(readelf -d "$library" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = libRyApiW32.so.1 ] || { echo "packaging: soname is '$soname'" >&2; exit 1; }

cat > "$work/app.c" <<'C'
#include <stdio.h>
#include "RyApi.h"
int main(void) {
    RyApiInfo info;
    printf("%d %s\n", (int)RyGenQueryApiInfo(&info), RyGenResultText(RY_E_LIMIT));
    return 0;
}
C
expected="1 a limit of the data is exceeded"

# pkg-config
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/app-pc" "$work/app.c" $(pkg-config --cflags --libs ryapi) -Wl,-rpath,"$libdir"
[ "$("$work/app-pc")" = "$expected" ] || { echo "packaging: pkg-config build prints the wrong text" >&2; exit 1; }

# find_package
mkdir -p "$work/cm"
cp "$work/app.c" "$work/cm/app.c"
cat > "$work/cm/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(app C)
find_package(RyApi 1 REQUIRED)
add_executable(app app.c)
target_link_libraries(app PRIVATE RyApi::RyApi)
CM
cmake -S "$work/cm" -B "$work/cm/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cm/build" >/dev/null
[ "$("$work/cm/build/app")" = "$expected" ] || { echo "packaging: find_package build prints the wrong text" >&2; exit 1; }

# The installed tool finds the installed library by itself.
"$prefix/bin/ryapi" --version | grep -q '^ryapi 1\.' || { echo "packaging: installed tool does not run" >&2; exit 1; }

# Debian packages
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
for p in libryapi1 libryapi-dev ryapi-tools; do
    deb=$(find "$work/deb" -maxdepth 1 -name "${p}_*.deb" | head -n 1)
    [ -n "$deb" ] || { echo "packaging: no $p package" >&2; exit 1; }
    dpkg-deb -c "$deb" > "$work/$p.list"
done
grep -q 'libRyApiW32.so.1.0.0' "$work/libryapi1.list" && grep -q 'libORVXIO.so' "$work/libryapi1.list" &&
    grep -q 'RyApi.h' "$work/libryapi-dev.list" && grep -q 'ryapi.pc' "$work/libryapi-dev.list" &&
    grep -q 'RyApiConfig.cmake' "$work/libryapi-dev.list" && grep -q 'bin/ryapi' "$work/ryapi-tools.list" ||
    { echo "packaging: a Debian package lacks its files" >&2; exit 1; }
echo "packaging: pkg-config, find_package, the installed tool and three Debian packages work"
