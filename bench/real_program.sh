#!/usr/bin/env bash
# Times a full update through the real program: zenvar-loader on a virtual X display,
# driven with xdotool (address, image path, Alt+U), against zenvar-sim on
# 127.0.0.1:11880, the one port the program talks to.
#
# Usage: bench/real_program.sh BUILD_DIR [RUNS]
#        (ZENVAR_BENCH_KEEP=1 keeps the adapter's logs and the image in /tmp)
# Prints a Markdown table: the update time taken from the simulated adapter's log
# (first datagram to last) against its floor, the program's peak resident memory
# (VmHWM) after the update, and its start-up time to a shown window.
#
# The window's address box starts at 192.168.4.1, so two guards keep every datagram
# on this machine: the whole run happens in a private network namespace whose only
# interface is loopback (so nothing could leave even if the box were wrong), and
# Update is pressed only after a screenshot shows that the address box renders
# exactly like "127.0.0.1" typed into the same program.
set -euo pipefail
SELF=$(realpath "$0")
BUILD=$(realpath "${1:?usage: bench/real_program.sh BUILD_DIR [RUNS]}")
RUNS=${2:-5}
PROGRAM="$BUILD/app/zenvar-loader"
SIM="$BUILD/sim/zenvar-sim"
IMAGE_TOOL="$BUILD/bench/update-timing"
OUT_DIR="$BUILD/bench"
PORT=11880
TITLE='^ZenvarWiFi Firmware Loader$'
# Fixed waits between the first datagram and the last: the pause after the echo
# probe and the wait after selecting the controller. The adapter answers at once.
FLOOR_MS=600
TARGET_RATIO=1.03

die() { echo "real_program.sh: $*" >&2; exit 1; }

for tool in Xvfb xdotool import compare unshare ip ss; do
  command -v "$tool" >/dev/null || die "$tool is missing (packages xvfb, xdotool, imagemagick, iproute2)"
done
XEV=$(command -v xev || true)
if [ -n "$XEV" ]; then startup_method="to its map event"; else startup_method="found by xdotool every 20 ms"; fi
for file in "$PROGRAM" "$SIM" "$IMAGE_TOOL"; do
  [ -x "$file" ] || die "$file is not built"
done

# --- A network of our own: loopback only -----------------------------------------
if [ -z "${ZENVAR_BENCH_NETNS:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then isolate=(unshare --net); else isolate=(unshare --map-root-user --net); fi
  "${isolate[@]}" true 2>/dev/null ||
    die "cannot make a private network namespace (${isolate[*]}); refusing to press Update outside one"
  ZENVAR_BENCH_NETNS=1 exec "${isolate[@]}" "$SELF" "$@"
fi
ip link set lo up
[ -z "$(ip -o link show | grep -v ': lo:' || true)" ] || die "the private namespace has an interface besides loopback"
for address in 192.168.4.1 255.255.255.255; do
  if ip route get "$address" >/dev/null 2>&1; then die "$address is reachable from the private namespace"; fi
done
if [ -n "$(ss -Hlun "sport = :$PORT")" ]; then
  die "UDP port $PORT is already in use; the program talks to no other port"
fi

WORK=$(mktemp -d /tmp/zenvar-bench-XXXXXX)
xvfb=; sim=; program=
# Ends only what this script started and has not yet ended itself.
stop() { if [ -n "$1" ]; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi; }
cleanup() {
  stop "$program"; stop "$sim"; stop "$xvfb"
  if [ -n "${ZENVAR_BENCH_KEEP:-}" ]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# Microseconds of the wall clock, read by bash itself without starting a process.
now_us() { echo "${EPOCHREALTIME/./}"; }

# wait_for SECONDS STEP COMMAND...: runs COMMAND every STEP seconds until it
# succeeds, for at most SECONDS.
wait_for() {
  local deadline=$(( $(now_us) + $1 * 1000000 )) step=$2; shift 2
  until "$@"; do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep "$step"
  done
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
range() { sort -n | awk 'NR==1 {lo=$1} {hi=$1} END {print lo " – " hi}'; }

# --- The virtual display ---------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
xvfb=$!
wait_for 10 0.05 test -s "$WORK/display" || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"
export QT_QPA_PLATFORM=xcb

"$IMAGE_TOOL" --write-image "$WORK/full.ZNVF"
tail -c +3073 "$WORK/full.ZNVF" >"$WORK/region.bin"  # what the controller must receive

# Client-area rectangles of the two edit boxes, as the window lays them out.
PATH_BOX=(98 76 291 21)
ADDRESS_BOX=(98 116 291 21)

click_box() {  # click_box WINDOW LEFT TOP WIDTH HEIGHT
  xdotool mousemove --window "$1" $(( $2 + $4 / 2 )) $(( $3 + $5 / 2 )) click 1
}

crop_box() {  # crop_box WINDOW_X WINDOW_Y LEFT TOP WIDTH HEIGHT FILE
  import -window root -crop "$5x$6+$(( $1 + $3 ))+$(( $2 + $4 ))" +repage "$7"
}

differing_pixels() {  # compare exits with 1 when the pictures differ, which is no error here
  { compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true; } | awk '{print int($1)}'
}

replace_text() {  # replace_text WINDOW BOX... TEXT
  local window=$1 text=$6
  click_box "$window" "$2" "$3" "$4" "$5"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 5 "$text"
  sleep 0.3  # let the box repaint before anyone looks at it
}

update_ms=(); memory_before_kb=(); memory_kb=(); startup_ms=()
for run in $(seq 1 "$RUNS"); do
  log="$WORK/sim-$run.log"
  "$SIM" --address 127.0.0.1 --port "$PORT" --log "$log" --image-out "$WORK/received-$run.bin" \
    >"$WORK/sim-$run.out" 2>&1 &
  sim=$!
  wait_for 5 0.01 grep -q listening "$WORK/sim-$run.out" || die "zenvar-sim did not start: $(cat "$WORK/sim-$run.out")"

  # Start-up: from launch until the window is mapped. xev reports the map as it
  # happens; "xdotool search --sync" polls only every half second, and repeated
  # searches take processor time from the program that is starting, so they serve
  # only where xev (x11-utils) is missing.
  find_window() { window=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -n1) && [ -n "$window" ]; }
  maps=
  if [ -n "$XEV" ]; then
    coproc MAPS { exec xev -root -event substructure; }
    maps=$MAPS_PID
    sleep 0.2  # until xev has selected the root window's events
  fi
  started=$(now_us)
  "$PROGRAM" >"$WORK/program-$run.log" 2>&1 &
  program=$!
  if [ -n "$maps" ]; then
    shown=
    # A map event's second line names the mapped window: "event 0x..., window 0x..., ...".
    while read -r -t 30 -u "${MAPS[0]}" line; do
      case $line in MapNotify*) ;; *) continue ;; esac
      at=$(now_us)
      read -r -t 5 -u "${MAPS[0]}" line || break
      mapped=${line#*window }; mapped=${mapped%%,*}
      if [ "$(xdotool getwindowname "$((mapped))" 2>/dev/null)" = "${TITLE:1:-1}" ]; then shown=$at; break; fi
    done
    stop "$maps"
    [ -n "$shown" ] || die "no map of the program's window was seen"
  fi
  wait_for 30 0.02 find_window || die "the program's window did not appear"
  [ -n "$maps" ] || shown=$(now_us)
  startup_ms+=("$(( (shown - started) / 1000 ))")

  xdotool windowfocus --sync "$window"
  sleep 0.3  # first paint
  eval "$(xdotool getwindowgeometry --shell "$window")"  # sets X and Y

  # The address check: "127.0.0.1" typed into the path box is the reference picture;
  # the address box must then look the same (a blinking caret aside), and must have
  # looked different before, or the check proves nothing.
  crop_box "$X" "$Y" "${ADDRESS_BOX[@]}" "$WORK/address-before.png"
  replace_text "$window" "${PATH_BOX[@]}" 127.0.0.1
  crop_box "$X" "$Y" "${PATH_BOX[@]}" "$WORK/reference.png"
  replace_text "$window" "${ADDRESS_BOX[@]}" 127.0.0.1
  crop_box "$X" "$Y" "${ADDRESS_BOX[@]}" "$WORK/address.png"
  before=$(differing_pixels "$WORK/reference.png" "$WORK/address-before.png")
  after=$(differing_pixels "$WORK/reference.png" "$WORK/address.png")
  if [ "$before" -lt 100 ] || [ "$after" -gt 40 ]; then
    import -window root "$OUT_DIR/real_program_refused.png"
    die "cannot confirm that the address box holds 127.0.0.1 ($before pixels differed before typing, $after after); Update not pressed; see $OUT_DIR/real_program_refused.png"
  fi

  replace_text "$window" "${PATH_BOX[@]}" "$WORK/full.ZNVF"
  if [ "$run" -eq 1 ]; then import -window root "$OUT_DIR/real_program_before_update.png"; fi
  memory_before_kb+=("$(awk '/^VmHWM:/ {print $2}' "/proc/$program/status")")
  xdotool key --clearmodifiers alt+u

  # The end command "X" (or the abort "Q") is the last datagram of an update. The
  # times come from the adapter's log, so the script keeps still while an update
  # of about 0.7 s runs and then looks rarely: every process it starts meanwhile
  # takes a processor from the program or the adapter and shows up in the figure.
  ended() { grep -Eq '^[0-9]+ 1 [XQ]$' "$log"; }
  sleep 1
  wait_for 60 0.25 ended || die "the update did not finish within a minute (log: $(tail -n3 "$log"))"
  grep -Eq '^[0-9]+ 1 Q$' "$log" && die "the update was aborted (log: $log)"
  sleep 0.5  # the program closes the link and shows its result
  memory_kb+=("$(awk '/^VmHWM:/ {print $2}' "/proc/$program/status")")
  if [ "$run" -eq 1 ]; then import -window root "$OUT_DIR/real_program_after_update.png"; fi

  stop "$program"; program=
  stop "$sim"; sim=  # the adapter writes the image it received as it stops
  cmp -s "$WORK/region.bin" "$WORK/received-$run.bin" || die "the adapter received an image other than the file's region"

  first=$(head -n1 "$log" | cut -d' ' -f1)
  last=$(tail -n1 "$log" | cut -d' ' -f1)
  update_ms+=("$(( last - first ))")
done

ratios=$(for ms in "${update_ms[@]}"; do awk -v m="$ms" -v f="$FLOOR_MS" 'BEGIN {printf "%.4f\n", m / f}'; done)
ratio=$(echo "$ratios" | median)
holds=$(awk -v r="$ratio" -v t="$TARGET_RATIO" 'BEGIN {print (r <= t) ? "yes" : "NO"}')
update=$(printf '%s\n' "${update_ms[@]}" | median)
overhead=$(awk -v m="$update" -v f="$FLOOR_MS" 'BEGIN {printf "%.1f", m - f}')
mib() { awk '{printf "%.1f\n", $1 / 1024}'; }

# Rows of cells separated by "|" become a Markdown table padded to line up.
table() {
  LC_ALL=C awk -F'|' '
    function width(text,  copy) { copy = text; gsub(/[\200-\277]/, "", copy); return length(copy) }
    { rows[NR] = $0; for (i = 1; i <= NF; i++) if (width($i) > w[i]) w[i] = width($i); if (NF > n) n = NF }
    function line(text,  cells, i, out) {
      split(text, cells, "|"); out = "|"
      for (i = 1; i <= n; i++) out = out " " cells[i] sprintf("%" (w[i] - width(cells[i])) "s", "") " |"
      print out
    }
    END {
      line(rows[1]); out = "|"; for (i = 1; i <= n; i++) out = out sprintf("%" (w[i] + 2) "s", "") "|"
      gsub(/ /, "-", out); print out
      for (r = 2; r <= NR; r++) line(rows[r])
    }'
}

echo
echo "The real program under Xvfb, driven by xdotool, zenvar-sim on 127.0.0.1:$PORT ($RUNS runs; update time from the"
echo "adapter's log, first datagram to last, 1 ms resolution; floor = 100 ms pause + 500 ms after select)"
echo
table <<ROWS
real program|median|floor|overhead|ratio|min – max|target|holds
full update, 122 blocks, adapter answers at once|$update ms|$FLOOR_MS ms|$overhead ms|$ratio|$(echo "$ratios" | range)|≤ $TARGET_RATIO|$holds
peak resident memory (VmHWM) before Update|$(printf '%s\n' "${memory_before_kb[@]}" | median | mib) MiB|—|—|—|$(printf '%s\n' "${memory_before_kb[@]}" | mib | range) MiB|—|—
peak resident memory (VmHWM) after the update|$(printf '%s\n' "${memory_kb[@]}" | median | mib) MiB|—|—|—|$(printf '%s\n' "${memory_kb[@]}" | mib | range) MiB|—|—
start-up to a shown window ($startup_method)|$(printf '%s\n' "${startup_ms[@]}" | median) ms|—|—|—|$(printf '%s\n' "${startup_ms[@]}" | range) ms|—|—
ROWS
