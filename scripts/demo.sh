#!/bin/sh
# A short tour of the library through its command-line tool, on installed
# sample data: identify fonts, convert an AFM file to PFM, search the font
# tree, send a file to a file destination and look at the framed bytes, send
# it to the test printer through the network module, and extract a ZIP
# archive.  Installs only what the tour needs, builds the
# library and the tool (no tests), and works in a temporary directory.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" "$root/scripts/tour-packages.txt"
build="$root/build-tour"
cmake -S "$root" -B "$build" -DRYAPI_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target ryapi ORVXIO >/dev/null
ryapi="$build/tools/ryapi"
work=$(mktemp -d /tmp/ryapi-tour.XXXXXX)
trap 'rm -rf "$work"' EXIT
urw=/usr/share/fonts/type1/urw-base35
step() { printf '\n\033[1m$ %s\033[0m\n' "$*"; }

# Two URW fonts as an AFM file with its PFB program beside it, as Windows
# PostScript drivers keep them.
for f in NimbusMonoPS-Regular D050000L; do
    cp "$urw/$f.afm" "$work/$f.afm"
    t1binary "$urw/$f.t1" "$work/$f.pfb" >/dev/null
done

step ryapi font info NimbusMonoPS-Regular.afm NimbusMonoPS-Regular.pfb DejaVuSans.ttf
(cd "$work" && "$ryapi" font info NimbusMonoPS-Regular.afm NimbusMonoPS-Regular.pfb \
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# AFM -> PFM needs the INF file that Type 1 fonts for Windows carry beside
# the AFM file; the URW package has none, so the tour writes one from the AFM.
afm_value() { sed -n "s/^$1 //p" "$work/NimbusMonoPS-Regular.afm" | head -n 1 | tr -d '\r'; }
{
    printf 'FontName (%s)\r\n' "$(afm_value FontName)"
    printf 'FullName (%s)\r\n' "$(afm_value FullName)"
    printf 'FamilyName (%s)\r\n' "$(afm_value FamilyName)"
    printf 'MSMenuName (%s)\r\nVPStyle (N)\r\nPi false\r\nSerif true\r\n' "$(afm_value FamilyName)"
} >"$work/NimbusMonoPS-Regular.inf"
step ryapi font convert NimbusMonoPS-Regular.afm --mode 1
(cd "$work" && "$ryapi" font convert NimbusMonoPS-Regular.afm --mode 1 && "$ryapi" font info NimbusMonoPS-Regular.PFM)

step ryapi find fonts /usr/share/fonts -r --limit 12
"$ryapi" --quiet find fonts /usr/share/fonts -r --limit 12

step ryapi send sample.pcl printer.prn --pjl --language pcl --copies 2 --message "RyApi tour"
"$ryapi" send "$root/examples/sample.pcl" "$work/printer.prn" --pjl --language pcl --copies 2 --message "RyApi tour"
step ryapi inspect printer.prn
"$ryapi" inspect "$work/printer.prn"
step od -A d -c printer.prn
od -A d -c "$work/printer.prn" | head -n 12

# A network printer on this machine: the test printer stores what the
# library's network module sends it.
mkdir "$work/jobs"
"$ryapi" printer --listen 127.0.0.1:0 --store "$work/jobs" >"$work/printer.log" &
printer=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do grep -q listening "$work/printer.log" && break; sleep 0.2; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/printer.log")
echo "1 127.0.0.1" >"$work/xio.conf"
step ryapi send sample.pcl printer --pjl --language pcl --adapter 1 --port "$port"
RYAPI_XIO_CONFIG="$work/xio.conf" "$ryapi" send "$root/examples/sample.pcl" printer --pjl --language pcl \
    --adapter 1 --port "$port"
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -e "$work/jobs/job-0001.prn" ] && break; sleep 0.2; done
kill "$printer" && wait "$printer" || true
step "the test printer's log"
cat "$work/printer.log"

(cd "$work" && zip -q fonts.zip NimbusMonoPS-Regular.afm NimbusMonoPS-Regular.PFM D050000L.afm)
mkdir "$work/unzipped"
step ryapi zip extract fonts.zip '*.afm' -C unzipped
(cd "$work" && "$ryapi" zip extract fonts.zip '*.afm' -C unzipped && ls -l unzipped)
printf '\nThe tool is %s; "%s --help" lists every command.\n' "$ryapi" "$ryapi"
