#!/bin/sh
# Installs the Debian packages that building and testing need (every list in
# scripts/packages/, or the lists named as arguments).  Runs as root or through sudo; asks nothing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# Arguments name package lists (files); none: every list of scripts/packages/.
if [ $# -gt 0 ]; then lists="$*"; else lists="$here"/packages/*.txt; fi
# shellcheck disable=SC2086
packages=$(cat $lists | sed 's/#.*//' | tr -s ' \n' '\n' | grep -v '^$' | sort -u)
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
run() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run apt-get -o DPkg::Lock::Timeout=300 update -q </dev/null
# shellcheck disable=SC2086
run apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends $missing </dev/null
