#!/bin/sh
# Fuzzes the keyed data file reader and the data file lists for a bounded
# time (60 s) from a few seed records.  $1: the repository root.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 60 keyed
corpus="$build/keyed-corpus"
mkdir -p "$corpus"
printf '# commands\n"PA001","Print demo","PCL","\\x1b&l%%dX","%%d",1,10,1,"S"\n' >"$corpus/one"
printf '"SA1";"a";"PS";"c";"f";-2.5;2.5;0.25;"T"\r\n"sx2","b","PJL","d","",1e2,+3,.5,"P"' >"$corpus/two"
printf '#!Office printer setup\n"T05","x","y","z","w",1,2,3,"S"\n' >"$corpus/three"
fuzz_run keyed "$corpus" -max_len=4096 -timeout=10
