#!/bin/sh
# sim_sample_image.sh SIM SIM.exe WINE_TEMPLATE: zenvar-sim.exe under Wine writes its
# sample image into a folder whose name has letters of no single code page, named as
# Windows names it (Z:\...) and as a Unix path; both must be the Linux build's image.
set -u
sim=$1 simExe=$2 template=$3
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
folder="$dir/Prüfung Ωμέγα"
mkdir "$folder" && "$sim" --sample-image "$dir/EXPECTED.ZNVF" || exit 1

windowsPath="Z:$(printf '%s' "$folder/WINDOWS.ZNVF" | tr / '\\')"
for named in "$windowsPath" "$folder/UNIX.ZNVF"; do
    "$here/wine-run.sh" "$template" "$simExe" --sample-image "$named" ||
        { printf 'zenvar-sim.exe failed on %s\n' "$named"; exit 1; }
done
for written in WINDOWS UNIX; do
    cmp "$dir/EXPECTED.ZNVF" "$folder/$written.ZNVF" || { echo "no sample image as $written.ZNVF"; ls -la "$folder"; exit 1; }
done
printf 'zenvar-sim.exe wrote its sample image to %s and %s\n' "$windowsPath" "$folder/UNIX.ZNVF"
