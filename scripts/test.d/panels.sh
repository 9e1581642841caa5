#!/bin/sh
# Fuzzes the operator-panel configuration readers (RyOpc*) and the data file
# descriptions of CFG and PSS files (RyDatQueryFiles) for a bounded time
# (FUZZ_SECONDS per target, 60 s when run alone), from a few seed files.
# $1: the repository root.
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 60 opc datfiles

opc="$build/opc-corpus"
dat="$build/datfiles-corpus"
mkdir -p "$opc" "$dat"
# Operator panel: number byte, id selector byte, then the file.
printf '\001\000[Format]\nStyle=2\n[Spin Limits]\n012c=1;99;5\n[Combos]\n012c-2=10;20;30\n012c-1=1;2\n[Edit Limits]\n012c=12\n[Dialogs]\n1=Page\n[Page]\nNumCtrls=2\nDefaults=1A;100;1B;-5\nNumOMVAR=2\nOMVAR=12AB 0034\n' >"$opc/panel"
printf '\007\001[Format]\r\nStyle=1\r\n[Spin Limits]\r\n300=-5;5;1\r\n[Dialogs]\r\n1=P1\r\n2=P2\r\n[P1]\r\nNumCtrls=1\r\nDefaults=300;3\r\n' >"$opc/decimal"
# Data files: pieces split at 0xFF, each piece's first byte chooses its extension.
printf '\000#!Office printer setup\n"T05","x","y","z","w",1,2,3,"S"\n\377\001#!Printer settings\n\377\004#!not listed\n\377\002no description\n' >"$dat/mixed"
printf '\000  #!  \000hidden\n\377\003#!%s\n' "$(head -c 80 /dev/zero | tr '\0' 'x')" >"$dat/long"

fuzz_run opc "$opc" -max_len=4096 -timeout=10
fuzz_run datfiles "$dat" -max_len=4096 -timeout=10
