#!/bin/sh
# make-icon.sh ICON.svg OUT.ico: the program's Windows icon, rendered from the one
# drawing of it at the sizes Windows picks from (16 to 256 pixels), each size from
# the drawing itself rather than scaled from another.
set -eu
svg=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 24 32 48 64 256; do
  rsvg-convert --width "$size" --height "$size" --output "$work/$size.png" "$svg"
done
convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/256.png" "$out"
