#!/bin/sh
# make-icon.sh OUT.ico: draws the program's icon with ImageMagick: a blue tile with a
# white arrow down onto a chip, the firmware going into the controller. Sizes 16 to
# 256 pixels, each drawn from the same 256-pixel picture.
set -eu
out=$1
convert -size 256x256 xc:none \
  -fill '#1d5fa6' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill white -draw 'polygon 100,28 156,28 156,96 196,96 128,160 60,96 100,96' \
  -fill white -draw 'roundrectangle 56,172 200,228 10,10' \
  -fill '#1d5fa6' -draw 'rectangle 76,188 180,212' \
  -define icon:auto-resize=256,48,32,16 "$out"
