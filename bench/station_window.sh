#!/usr/bin/env bash
# The production line driven from its window against the same line from the command
# line, in one invocation: the benchmark of bench/line.sh at 4 places, run first with
# `zenvar-flash line --log` and then with zenvar-station on a virtual display (or the
# other way round), each for the same time. The same operators drive both, watching
# each run's production log.
#
# Usage: bench/station_window.sh BUILD_DIR [SECONDS]   (default 120 s a side)
#        (KEEP_WORK=1 keeps the work folder with both logs; WINDOW_FIRST=1 runs the
#        window first, so that a second invocation can put a drift of the machine's
#        load on the other side)
#
# Time per unit: each place's time from the start of the line to its last unit
# updated, summed over the places and divided by the units updated and by the number
# of places; so a unit half done when the run ends weighs nothing on either side.
#
# Needs root (namespaces). The window, its display and xdotool run inside the PC
# namespace made here; nothing is sent from the machine's own namespace.
set -euo pipefail
HERE=$(dirname "$(realpath "$0")")
BUILD=$(realpath "${1:?usage: bench/station_window.sh BUILD_DIR [SECONDS]}")
DURATION=${2:-120}
FLASH="$BUILD/cli/zenvar-flash"
SIM="$BUILD/sim/zenvar-sim"
STATION="$BUILD/stationwindow/zenvar-station"
PLACES=${PLACES:-4}
TITLE='^Zenvar Flashing Station$'
TARGET_RATIO=1.03

die() { echo "station_window.sh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "needs root to make the network namespaces"
for tool in Xvfb xdotool python3; do command -v "$tool" >/dev/null || die "$tool is missing"; done
for file in "$FLASH" "$SIM" "$STATION"; do [ -x "$file" ] || die "$file is not built"; done
[ "$PLACES" -le 16 ] || die "the window has 16 places at most"

WORK=$(mktemp -d /tmp/zenvar-window-XXXXXX)
# shellcheck source=bench/bench_network.sh
. "$HERE/bench_network.sh"
# shellcheck source=bench/bench_units.sh
. "$HERE/bench_units.sh"
xvfb=
cleanup() {
  stop_players
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  bench_cleanup
  if [ "${KEEP_WORK:-0}" = 1 ]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# Not a function: what it starts in the background must be the program itself, to be
# signalled and waited for.
in_pc=(ip netns exec "$BENCH_PC")

# set_adapters up|down: every place's adapter side, and for up, until the PC sees a link.
set_adapters() {
  local i
  for i in $(seq 1 "$PLACES"); do ip -n "$(bench_side "$i")" link set adapter "$1"; done
  [ "$1" = up ] || return 0
  for i in $(seq 1 "$PLACES"); do wait_for_link "$i"; done
}

make_bench_network "$PLACES"
set_adapters down
"$SIM" --sample-image "$WORK/SAMPLE.ZNVF" >/dev/null
export XDG_STATE_HOME="$WORK/state"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# figures LOG BEGIN END: "UPDATED FAILED PLACES SECONDS_PER_UNIT" of the rows logged
# from BEGIN to END (seconds since the epoch).
figures() {
  local log=$1 begin=$2 end_text busy=0 updated=0 places=0 failed count last
  end_text=$(date -u -d "@$3" +%Y-%m-%dT%H:%M:%S.%3NZ)
  failed=$(awk -F, -v end="$end_text" 'NR > 1 && $1 <= end && $6 == "failed" { n++ } END { print n + 0 }' "$log")
  while read -r _ count last; do
    places=$((places + 1)); updated=$((updated + count))
    busy=$(awk -v b="$busy" -v t="$(date -u -d "$last" +%s.%N)" -v s="$begin" 'BEGIN { printf "%.3f", b + t - s }')
  done < <(awk -F, -v end="$end_text" 'NR > 1 && $1 <= end && $6 == "updated" { n[$2]++; last[$2] = $1 }
                                      END { for (p in n) print p, n[p], last[p] }' "$log")
  [ "$updated" -gt 0 ] || die "no unit was updated in $log"
  echo "$updated $failed $places $(awk -v b="$busy" -v u="$updated" -v p="$PLACES" 'BEGIN { printf "%.4f", b / u / p }')"
}

# run_cli: the line from zenvar-flash for DURATION; sets cli_figures.
run_cli() {
  local places=() i status=0 begin end
  for i in $(seq 1 "$PLACES"); do places+=(--interface "pc$i"); done
  LINE_LOG="$WORK/cli.csv"
  begin=$EPOCHREALTIME
  "${in_pc[@]}" "$FLASH" "${places[@]}" --quiet --log "$LINE_LOG" line "$WORK/SAMPLE.ZNVF" >"$WORK/cli.out" 2>&1 &
  line_pid=$!
  start_players play_bench
  sleep "$DURATION"
  end=$EPOCHREALTIME
  kill -0 "$line_pid" 2>/dev/null || die "zenvar-flash line ended by itself: $(tail -5 "$WORK/cli.out")"
  kill -INT "$line_pid"
  wait "$line_pid" || status=$?
  stop_players
  [ "$status" -eq 0 ] || die "zenvar-flash line ended with status $status: $(tail -5 "$WORK/cli.out")"
  cli_figures=$(figures "$LINE_LOG" "$begin" "$end")
}

# type_into WINDOW X Y TEXT: clicks the box at X,Y of WINDOW and replaces its text.
type_into() {
  "${in_pc[@]}" xdotool mousemove --window "$1" "$2" "$3" click 1 key --clearmodifiers ctrl+a BackSpace \
    type --delay 5 "$4"
}

# run_window: the line from zenvar-station for DURATION; sets window_figures and window_exit.
run_window() {
  local window i status=0 begin end tries=0
  LINE_LOG="$WORK/window.csv"
  "${in_pc[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -nolisten unix \
    3>"$WORK/display" 2>"$WORK/xvfb.out" &
  xvfb=$!
  wait_for_text "$WORK/display" "[0-9]" "Xvfb's display"
  DISPLAY=":$(head -n1 "$WORK/display")"
  export DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The window offers the interfaces that have a link when it starts.
  set_adapters up
  "${in_pc[@]}" "$STATION" >"$WORK/window.out" 2>&1 &
  line_pid=$!
  window=$("${in_pc[@]}" timeout 60 xdotool search --sync --onlyvisible --name "$TITLE" | head -n1) ||
    die "the window did not show: $(cat "$WORK/window.out")"
  sleep 1  # its first look at the interfaces, posted when it starts
  set_adapters down
  "${in_pc[@]}" xdotool windowfocus --sync "$window"
  # Places as the window lays them out (StationWindow.cpp): the firmware box, the
  # places' check boxes (four a row; clicked on the box itself, so that this does not
  # depend on whether unused slots are drawn), the log file box.
  type_into "$window" 434 21 "$WORK/SAMPLE.ZNVF"
  for i in $(seq 0 $((PLACES - 1))); do
    "${in_pc[@]}" xdotool mousemove --window "$window" $((124 + i % 4 * 186 + 8)) $((42 + (i / 4) * 22 + 10)) click 1
  done
  type_into "$window" 434 177 "$LINE_LOG"
  begin=$EPOCHREALTIME
  "${in_pc[@]}" xdotool key --clearmodifiers alt+s
  start_players play_bench
  sleep "$DURATION"
  end=$EPOCHREALTIME
  kill -0 "$line_pid" 2>/dev/null || die "zenvar-station ended by itself: $(tail -5 "$WORK/window.out")"
  # Stop (no new unit), then close once the running updates are over: a close while
  # one runs asks whether to stop it.
  "${in_pc[@]}" xdotool key --clearmodifiers alt+t
  sleep 3
  stop_players
  kill -0 "$line_pid" 2>/dev/null || die "zenvar-station ended on Alt+T, before its close"
  "${in_pc[@]}" python3 "$HERE/../tests/e2e/close_window.py" "$window"
  while kill -0 "$line_pid" 2>/dev/null && [ "$tries" -lt 200 ]; do tries=$((tries + 1)); sleep 0.1; done
  if kill -0 "$line_pid" 2>/dev/null; then
    window_exit="did not exit 20 s after the close"
  else
    wait "$line_pid" || status=$?
    window_exit="exited with status $status $(awk -v t="$tries" 'BEGIN { printf "%.1f", t / 10 }') s after the close"
  fi
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=
  window_figures=$(figures "$LINE_LOG" "$begin" "$end")
}

# between_runs: every unit off and the PC's memory of their addresses gone.
between_runs() {
  set_adapters down
  ip -n "$BENCH_PC" neigh flush all
  load_between=$(cut -d' ' -f1-3 /proc/loadavg)
}

if [ "${WINDOW_FIRST:-0}" = 1 ]; then
  order="zenvar-station first"; run_window; between_runs; run_cli
else
  order="zenvar-flash line first"; run_cli; between_runs; run_window
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

read -r cli_updated cli_failed cli_places cli_unit <<<"$cli_figures"
read -r window_updated window_failed window_places window_unit <<<"$window_figures"
per_hour() { awk -v u="$1" 'BEGIN { printf "%.0f", 3600 / u }'; }
ratio=$(awk -v w="$window_unit" -v c="$cli_unit" 'BEGIN { printf "%.3f", w / c }')
verdict=$(awk -v r="$ratio" -v t=$TARGET_RATIO 'BEGIN { print (r <= t) ? "met" : "missed" }')

echo
echo "## The line from its window against zenvar-flash line: $PLACES places, $DURATION s each"
echo
echo "Run with $(basename "$BUILD"), $order. Load average (1, 5, 15 min): $load_before at the start, $load_between between, $load_after at the end."
echo
echo "| figure | zenvar-flash line | zenvar-station | target |"
echo "|---|---|---|---|"
echo "| places that updated units | $cli_places | $window_places | $PLACES |"
echo "| units updated (failed) | $cli_updated ($cli_failed) | $window_updated ($window_failed) | |"
echo "| units per hour, from the updates counted | $(awk -v u="$cli_updated" -v d="$DURATION" 'BEGIN { printf "%.0f", u * 3600 / d }') | $(awk -v u="$window_updated" -v d="$DURATION" 'BEGIN { printf "%.0f", u * 3600 / d }') | |"
echo "| time per unit (s) / units per hour | $cli_unit / $(per_hour "$cli_unit") | $window_unit / $(per_hour "$window_unit") | |"
echo "| window / command line, time per unit | | $ratio | ≤ $TARGET_RATIO ($verdict) |"
echo "| the window after Alt+T and a close | | $window_exit | exits |"
[ "$window_places" -eq "$PLACES" ] || die "the window updated units at $window_places of $PLACES places"
case $window_exit in exited*) ;; *) die "zenvar-station $window_exit" ;; esac
