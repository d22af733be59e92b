#!/bin/sh
# console_text.sh FLASH.exe WINE_TEMPLATE: zenvar-flash.exe under Wine, on a terminal
# (script(1) gives it one, so that Wine gives the program a console), names a file
# in a folder whose name has letters of no single code page; the console must show
# the name as it is, not its UTF-8 bytes read in the console's code page.
set -u
flash=$1 template=$2
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

missing='Z:\nowhere\Prüfung Ωμέγα\FIRMWARE.ZNVF'
# Wine's console draws each character with escape sequences, and a space as a
# cursor movement: those are taken out before the name is looked for.
script -qec "$(printf '"%s" "%s" "%s" --no-record update "%s"' "$here/wine-run.sh" "$template" "$flash" "$missing")" /dev/null |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' >"$dir/shown"
cat "$dir/shown"
for word in 'Prüfung' 'Ωμέγα' 'FIRMWARE.ZNVF'; do
    grep -q "$word" "$dir/shown" || { printf 'the console does not show %s\n' "$word"; exit 1; }
done
echo "the console showed the file's name as it is"
