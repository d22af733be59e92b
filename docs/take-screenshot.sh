#!/usr/bin/env bash
# Takes docs/window.png: the program's window, just started, on a virtual X display.
# Usage: docs/take-screenshot.sh [build-dir]   (default: build)
# Needs xvfb, xauth, xdotool and imagemagick. The program is only started and
# photographed; no button is pressed, so it sends nothing on the network.
set -euo pipefail
SELF=$(realpath "$0")
cd "$(dirname "$SELF")/.."
BUILD=${1:-build}
PROGRAM="$BUILD/app/zenvar-loader"
OUT=docs/window.png

if [ ! -x "$PROGRAM" ]; then
  cmake -S . -B "$BUILD" >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" --target zenvar-loader
fi

if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" "$SELF" "$@"
fi

QT_QPA_PLATFORM=xcb "$PROGRAM" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^ZenvarWiFi Firmware Loader$' | head -n1)
# Give the first paint time to reach the screen.
sleep 1
import -window "$window" "$OUT"
echo "wrote $OUT ($(identify -format '%wx%h' "$OUT"))"
