#!/bin/sh
# Fuzzes the glue file reader and the font search's glue phase for a bounded
# time (FUZZ_SECONDS, default 30), from a few glue files written here.
# Usage: search.sh <repository root>
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 30 glue

corpus="$build/glue-corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
printf '[PCL fonts]\n{O}\nFONT = Courier\n/font file = C:\\F\\COUR.SFP\n/tfm = C:\\F\\COU0000S.TFM\n/symset = 19U\n/resource = x 900\n' >"$corpus/font"
printf '[Cartridge]\r\n{ /dev/zero zero }\r\n{ /etc/hostname host }\r\n; comment\r\n[PCL fonts]\r\n{O}\r\nFONT = A ; x\r\n/font file = /nowhere/A.SFP}\r\nFONT = B\r\n/resource = a b c d\r\n' >"$corpus/mixed"
printf '   [Cartridge]  \n\t{\n{ a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 a b c d e f g h i j k l m n o p q r s t u v w x y z\n' >"$corpus/long"

fuzz_run glue "$corpus" -max_len=4096 -timeout=10
