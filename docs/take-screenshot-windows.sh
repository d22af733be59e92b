#!/usr/bin/env bash
# Takes docs/window-windows.png: the Windows program's window, just started under
# Wine, on a virtual X display.
# Usage: docs/take-screenshot-windows.sh [windows-build-dir]   (default: build-windows)
# Needs what ./dev windows installs and root: the program runs in a network namespace
# with only loopback (tests/windows/offline.sh). No button is pressed.
set -euo pipefail
SELF=$(realpath "$0")
cd "$(dirname "$SELF")/.."
BUILD=${1:-build-windows}
PROGRAM="$BUILD/app/zenvar-loader.exe"
OUT=docs/window-windows.png

if [ ! -f "$PROGRAM" ]; then
  echo "$PROGRAM is missing; build it with ./dev windows" >&2
  exit 1
fi

if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec tests/windows/offline.sh xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" "$SELF" "$@"
fi

tests/windows/wine-run.sh "$BUILD/wine/template-prefix" "$PROGRAM" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ZenvarWiFi Firmware Loader$' | head -n1)
# Give the first paint time to reach the screen.
sleep 2
import -window "$window" "$OUT"
echo "wrote $OUT ($(identify -format '%wx%h' "$OUT"))"
