#!/bin/sh
# console_text.sh FLASH.exe WINE_TEMPLATE: zenvar-flash.exe under Wine, on a terminal
# (script(1) gives it one, so that Wine gives the program a console), names a file
# in a folder whose name has letters of no single code page; the console must show
# exactly what the program wrote, the name as it is (not its UTF-8 bytes read in the
# console's code page) and every line end: on standard error, and in the JSON on
# standard output (standard error sent elsewhere there, so that only the output can
# show it).
set -u
flash=$1 template=$2
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

missing='Z:\nowhere\Prüfung Ωμέγα\FIRMWARE.ZNVF'
escaped=$(printf '%s' "$missing" | sed 's/\\/\\\\/g')
run=$(printf '"%s" "%s" "%s" --no-record' "$here/wine-run.sh" "$template" "$flash")
for stream in error output; do
    case $stream in
        error)
            command=$(printf '%s update "%s"' "$run" "$missing")
            printf 'File open error.\n%s: Path not found.\n' "$missing" >"$dir/expected" ;;
        output)
            command=$(printf '%s --json update "%s" 2>/dev/null' "$run" "$missing")
            printf '{"operation": "update", "outcome": "file-open-error", "exitStatus": 3, "message": "File open error.", "detail": "%s: Path not found.", "host": "192.168.4.1", "hardwareAddress": null, "state": null, "blocksSent": 0, "blocks": 0, "durationMs": 0, "record": null}\n' \
                "$escaped" >"$dir/expected" ;;
    esac
    # A terminal wide enough that the console wraps no line. Wine's console draws with
    # escape sequences, a run of spaces maybe as a cursor movement, and ends each line
    # with CR LF, which the terminal sends as CR CR LF: what the program wrote is what
    # is left once those are undone.
    script -qec "stty cols 500; $command" /dev/null |
        perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r+\n/\n/g' >"$dir/shown"
    if ! cmp -s "$dir/expected" "$dir/shown"; then
        printf 'the console does not show exactly what zenvar-flash wrote on standard %s:\n' "$stream"
        diff "$dir/expected" "$dir/shown" | cat -A
        exit 1
    fi
    cat "$dir/shown"
done
echo "the console showed exactly what was written, the file's name as it is"
