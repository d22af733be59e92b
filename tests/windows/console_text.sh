#!/bin/sh
# console_text.sh FLASH.exe WINE_TEMPLATE: zenvar-flash.exe under Wine, on a terminal
# (script(1) gives it one, so that Wine gives the program a console), names a file
# in a folder whose name has letters of no single code page; the console must show
# the name as it is, not its UTF-8 bytes read in the console's code page: in the
# error on standard error, and in the JSON on standard output (standard error sent
# elsewhere there, so that only the output can show it).
set -u
flash=$1 template=$2
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

missing='Z:\nowhere\Prüfung Ωμέγα\FIRMWARE.ZNVF'
run=$(printf '"%s" "%s" "%s" --no-record' "$here/wine-run.sh" "$template" "$flash")
for stream in error output; do
    case $stream in
        error) command=$(printf '%s update "%s"' "$run" "$missing") ;;
        output) command=$(printf '%s --json update "%s" 2>/dev/null' "$run" "$missing") ;;
    esac
    # Wine's console draws each character with escape sequences, and a space as a
    # cursor movement: those are taken out before the name is looked for, and so are
    # the line ends where the console wraps a long line.
    script -qec "$command" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' >"$dir/shown"
    cat "$dir/shown"
    for word in 'Prüfung' 'Ωμέγα' 'FIRMWARE.ZNVF'; do
        tr -d '\r\n' <"$dir/shown" | grep -q "$word" || { printf 'the console does not show %s on standard %s\n' "$word" "$stream"; exit 1; }
    done
done
echo "the console showed the file's name as it is"
