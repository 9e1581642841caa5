#!/bin/sh
# Fuzzes the INI engine (with the operator-panel and QSF list readers on top
# of it) and the QSF reader with the word checksum, about 60 s each, from a
# few seeds and any INI-style files the system happens to hold.
# Usage: config.sh <repository root>
set -eu
root=$1
. "$root/scripts/fuzzlib.sh"
fuzz_setup 60 ini qsf

corpus="$build/config-corpus"
rm -rf "$corpus"
mkdir -p "$corpus/ini" "$corpus/qsf"
printf '[Main]\r\nName = A B  \r\n; note\r\n\r\nSize=3\r\n[Print]\nCopies=2\n' >"$corpus/ini/main"
printf '[Format]\nStyle=2\n[Spin Limits]\n012c=1;99;5\n[Combos]\n012c-2=10;20;30\n[Dialogs]\n1=Page\n[Page]\nNumCtrls=2\nDefaults=1A;100;1B;-5\nNumOMVAR=2\nOMVAR=12AB 0034\n' >"$corpus/ini/panel"
printf '[005REQUIRED]\nNUMVARS=3\nNUMENTRIES=2\nOMVARS1=0010 0020\nOMVARS2=0x30\n' >"$corpus/ini/vars"
printf 'no section\rk=v\r\n[S]\nk\000=v\n[S]\nk=\n' >"$corpus/ini/odd"
n=0
for f in /etc/*.conf /usr/share/applications/*.desktop /lib/systemd/system/*.service; do
    [ -f "$f" ] && [ "$n" -lt 20 ] || continue
    head -c 4096 "$f" >"$corpus/ini/sys$n"
    n=$((n + 1))
done
# A QSF header with tables 1 and 2 (the fuzz target fixes the checksum of
# inputs whose byte 7 is odd).
{
    printf 'QS\000\000\003\001\000\001'
    head -c 36 /dev/zero
    printf '\112\000\000\000\003\000\150\000\000\000\002\000'
    head -c 18 /dev/zero
    head -c 30 /dev/urandom
    printf 'table two'
} >"$corpus/qsf/header"

fuzz_run ini "$corpus/ini" -max_len=4096 -timeout=10
fuzz_run qsf "$corpus/qsf" -max_len=2048 -timeout=10
