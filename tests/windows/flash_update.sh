#!/bin/sh
# flash_update.sh SIM FLASH.exe WINE_TEMPLATE windows|unix: zenvar-flash.exe under Wine
# updates the Linux simulated adapter on 127.0.0.1 with its sample image, inside a
# network namespace of its own with only loopback (run it through offline.sh). The
# image and the trace lie in a folder whose name has letters of no single code page,
# named as Windows names them (Z:\...) or as Unix paths, which Wine users type. The
# update must complete, the adapter must have received the whole image, the trace
# must show every command, and the record must be in %LOCALAPPDATA%\zenvar-loader.
# Needs root.
set -u
sim=$1 flash=$2 template=$3 form=$4
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

folder="$dir/Prüfung Ωμέγα"
mkdir "$folder" && "$sim" --sample-image "$folder/SAMPLE.ZNVF" || exit 1
"$sim" --address 127.0.0.1 --port 11880 --log "$dir/adapter.log" --image-out "$dir/image" >"$dir/sim.out" 2>&1 &
pid=$!
tries=0
until grep -q "listening on" "$dir/sim.out"; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "the simulated adapter did not start:"; cat "$dir/sim.out"; exit 1; }
    sleep 0.1
done

# The image and the trace as the program is told them; Wine maps the Linux file
# system to drive Z:.
named() {
    case $form in
        windows) printf 'Z:%s' "$1" | tr / '\\' ;;
        unix) printf '%s' "$1" ;;
    esac
}
case $form in
    windows|unix) ;;
    *) echo "no such form of a path: $form"; exit 1 ;;
esac
image=$(named "$folder/SAMPLE.ZNVF")
trace=$(named "$folder/run.trace")
"$here/wine-run.sh" "$template" "$flash" --host 127.0.0.1 --quiet --json --trace "$trace" update "$image" >"$dir/out" 2>&1
status=$?
kill -TERM "$pid"; wait "$pid"

cat "$dir/out"
[ "$status" -eq 0 ] || { echo "zenvar-flash.exe ended with status $status"; exit 1; }
grep -q '"message": "Update Complete. Turn off power."' "$dir/out" || { echo "no completion message"; exit 1; }
# The JSON names the record it kept, with its backslashes escaped.
grep -q -E '"record": "C:(\\\\[^"\\]+)+\\\\AppData\\\\Local\\\\zenvar-loader\\\\[0-9]{8}T[0-9.]+Z-update\.txt"' "$dir/out" ||
    { echo "no record in %LOCALAPPDATA%\\zenvar-loader"; exit 1; }
tail -n 1 "$dir/adapter.log" | grep -q " 1 X$" || { echo "the adapter's log does not end with X:"; tail -n 3 "$dir/adapter.log"; exit 1; }
# The region of the sample image, from offset 3072 up to its trimmed end, reached the adapter.
size=$(stat -c %s "$dir/image")
[ "$size" -gt 0 ] && cmp -s -n "$size" -i 0:3072 "$dir/image" "$folder/SAMPLE.ZNVF" ||
    { echo "the adapter did not receive the image's region"; exit 1; }
sent=$(grep -c ' > 127.0.0.1:11880 ' "$folder/run.trace")
logged=$(wc -l <"$dir/adapter.log")
[ "$sent" -eq "$logged" ] || { echo "the trace shows $sent datagrams sent, the adapter logged $logged"; exit 1; }
printf 'zenvar-flash.exe updated the simulated adapter from %s: %s datagrams\n' "$image" "$logged"
