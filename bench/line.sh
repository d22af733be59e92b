#!/usr/bin/env bash
# The production line on a bench of simulated units, in network namespaces.
#
# Usage: bench/line.sh BUILD_DIR [SECONDS]          the benchmark (default 180 s)
#        bench/line.sh --soak BUILD_DIR [MINUTES]   the soak (default 10 min)
#
# Benchmark: 16 places. Each unit is powered off 1 s after the line reports it and
# the next one, with another hardware address, comes 4 s later, give or take 0.2 s (the operator's hands
# and the access point's association). Units per hour against the ideal of 16 places
# x 3600 s / (one update alone + 5 s); the line's resident memory and open
# descriptors after a warm-up (the first quarter), at the end, and at their peak.
#
# Soak: the same bench with random faults: silence mid-transfer, wrong checksums,
# dropped replies, links going down mid-transfer, the PC's address removed and
# restored between units, failed units power-cycled and updated units powered on
# again. It fails on a crash, a sanitizer report, a unit updated twice, a log row
# missing or extra, or memory that grows. Meant for an AddressSanitizer build.
#
# Needs root (namespaces). Nothing is sent from the machine's own namespace.
set -euo pipefail
SOAK=0
if [ "${1:-}" = "--soak" ]; then SOAK=1; shift; fi
BUILD=$(realpath "${1:?usage: bench/line.sh [--soak] BUILD_DIR [SECONDS | MINUTES]}")
if [ "$SOAK" -eq 1 ]; then DURATION=$(( ${2:-10} * 60 )); else DURATION=${2:-180}; fi
FLASH="$BUILD/cli/zenvar-flash"
SIM="$BUILD/sim/zenvar-sim"
PLACES=${PLACES:-16}  # fewer, to try the script quickly
TARGET_RATIO=0.9

die() { echo "line.sh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "needs root to make the network namespaces"
for file in "$FLASH" "$SIM"; do [ -x "$file" ] || die "$file is not built"; done

WORK=$(mktemp -d /tmp/zenvar-line-XXXXXX)
# shellcheck source=bench/bench_network.sh
. "$(dirname "$(realpath "$0")")/bench_network.sh"
# shellcheck source=bench/bench_units.sh
. "$(dirname "$(realpath "$0")")/bench_units.sh"
LINE_LOG="$WORK/line.csv"
cleanup() {
  stop_players
  bench_cleanup
  [ "${KEEP_WORK:-0}" = 1 ] || rm -rf "$WORK"
}
trap cleanup EXIT

make_bench_network $PLACES
for i in $(seq 1 $PLACES); do ip -n "$(bench_side "$i")" link set adapter down; done
"$SIM" --sample-image "$WORK/SAMPLE.ZNVF" >/dev/null
OUT="$WORK/line.out"
: >"$OUT"

# The soak's operator: units with random faults; a failed one is power-cycled
# until it is updated, and now and then an updated one is powered on again.
play_soak() {
  local i=$1 n=0 mac pid fault reports
  while :; do
    n=$((n + 1)); mac=$(mac_of "$i" "$n"); reports=0
    for attempt in 1 2 3 4; do
      fault=()
      if [ "$attempt" -lt 4 ]; then
        case $((RANDOM % 8)) in
          0) fault=(--wrong-checksum-at-block $((RANDOM % 40 + 1))) ;;
          1) fault=(--no-reply-at-block $((RANDOM % 40 + 1))) ;;
          2) fault=(--bootloader) ;;
          3) fault=(--simple-bus) ;;
        esac
      fi
      pid=$(start_unit "$i" "$mac" "${fault[@]}")
      case $((RANDOM % 10)) in
        0)  # silence mid-transfer: the unit dies
          sleep 0.$((RANDOM % 9 + 1)); stop_unit "$i" "$pid"; sleep 2
          # Whatever the line made of it (nothing, a failure, or an update that was
          # done before the power went) is its outcome.
          reports=$(logged_count "$mac")
          [ "$reports" -gt 0 ] && [ "$(outcome_of "$mac" "$reports")" = updated ] && break
          continue ;;
        1)  # the link goes down mid-transfer and comes back
          sleep 0.$((RANDOM % 9 + 1))
          ip -n "$(bench_side "$i")" link set adapter down; sleep 1
          ip -n "$(bench_side "$i")" link set adapter up ;;
      esac
      reports=$((reports + 1))
      outcome=$(outcome_of "$mac" "$reports")
      stop_unit "$i" "$pid"
      sleep $((RANDOM % 2 + 1))
      [ "$outcome" = updated ] && break
    done
    if [ $((RANDOM % 5)) -eq 0 ]; then  # an updated unit powered on again
      pid=$(start_unit "$i" "$mac"); sleep 3; stop_unit "$i" "$pid"; sleep 1
    fi
    if [ $((RANDOM % 6)) -eq 0 ]; then  # the dongle loses its address for a while
      ip -n "$BENCH_PC" address del 192.168.4.2/24 dev "pc$i"; sleep 2
      ip -n "$BENCH_PC" address add 192.168.4.2/24 dev "pc$i"
    fi
  done
}

# One update alone at place 1, for the ideal: the median of three, in ms.
single_update_ms() {
  local pid runs=()
  pid=$(start_unit 1 02:00:00:00:00:01)
  wait_for_text "$WORK/sim1.out" "listening on" "the first unit"
  for _ in 1 2 3; do
    runs+=("$(ip netns exec "$BENCH_PC" "$FLASH" --interface pc1 --no-record --quiet --json update "$WORK/SAMPLE.ZNVF" |
              sed 's/.*"durationMs": \([0-9]*\).*/\1/')")
  done
  stop_unit 1 "$pid"
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}

memory_of() { awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status"; }
descriptors_of() { ls "/proc/$1/fd" | wc -l; }

if [ "$SOAK" -eq 0 ]; then update_ms=$(single_update_ms); fi
places=()
for i in $(seq 1 $PLACES); do places+=(--interface "pc$i"); done
export XDG_STATE_HOME="$WORK/state"
# A small quarantine of freed memory, so that resident memory tells growth rather
# than the quarantine filling up (256 MiB by default).
export ASAN_OPTIONS="log_path=$WORK/asan:detect_leaks=1:quarantine_size_mb=16"
start=$SECONDS
ip netns exec "$BENCH_PC" "$FLASH" "${places[@]}" --json --quiet --log "$LINE_LOG" line "$WORK/SAMPLE.ZNVF" \
  >"$OUT" 2>"$WORK/line.err" &
line_pid=$!
if [ "$SOAK" -eq 1 ]; then start_players play_soak; else start_players play_bench; fi
# The first quarter (at least 10 s) warms up: the threads' first transfers fill the
# allocator's caches and, under AddressSanitizer, its quarantine of freed memory.
warm_up=$(( DURATION / 4 > 10 ? DURATION / 4 : 10 ))
sleep "$warm_up"
rss_early=$(memory_of "$line_pid" VmRSS); fds_early=$(descriptors_of "$line_pid")
sleep $((DURATION - warm_up))
kill -0 "$line_pid" 2>/dev/null || die "the line ended by itself: $(cat "$WORK/line.err")"
rss_late=$(memory_of "$line_pid" VmRSS); fds_late=$(descriptors_of "$line_pid"); rss_peak=$(memory_of "$line_pid" VmHWM)
window=$((SECONDS - start))
kill -INT "$line_pid"
status=0; wait "$line_pid" || status=$?
stop_players
wait 2>/dev/null || true
[ "$status" -eq 0 ] || die "the line ended with status $status after one Ctrl+C: $(tail -5 "$WORK/line.err")"

updated=$(grep -c '"outcome": "completed"' "$OUT" || true)
failed=$(grep '"interface"' "$OUT" | grep -vc '"outcome": "\(completed\|skipped\)"' || true)
rows=$(( $(wc -l <"$LINE_LOG") - 1 ))
units=$(grep -c '"interface"' "$OUT" || true)

if [ "$SOAK" -eq 0 ]; then
  per_hour=$(awk -v u="$updated" -v w="$window" 'BEGIN { printf "%.0f", u * 3600 / w }')
  ideal=$(awk -v p=$PLACES -v ms="$update_ms" 'BEGIN { printf "%.0f", p * 3600 / (ms / 1000 + 5) }')
  ratio=$(awk -v a="$per_hour" -v b="$ideal" 'BEGIN { printf "%.3f", a / b }')
  verdict=$(awk -v r="$ratio" -v t=$TARGET_RATIO 'BEGIN { print (r >= t) ? "met" : "missed" }')
  echo
  echo "## The production line: $PLACES places for ${window} s"
  echo
  echo "Each unit powered off 1 s after its outcome, the next 4 s later; one update alone"
  echo "took $update_ms ms (median of 3), so the ideal is $PLACES x 3600 / ($update_ms ms + 5 s)."
  echo
  echo "| figure | value | target |"
  echo "|---|---|---|"
  echo "| units updated (failed) | $updated ($failed) | |"
  echo "| units per hour / ideal | $per_hour / $ideal = $ratio | ≥ $TARGET_RATIO ($verdict) |"
  echo "| resident memory after the warm-up ($warm_up s) / at the end / peak (KiB) | $rss_early / $rss_late / $rss_peak | no growth |"
  echo "| open descriptors after the warm-up / at the end | $fds_early / $fds_late | no growth |"
  exit 0
fi

problems=()
if compgen -G "$WORK/asan*" >/dev/null; then cat "$WORK"/asan* >&2; problems+=("sanitizer reports"); fi
[ "$rows" -eq "$units" ] || problems+=("$units unit outcomes but $rows log rows")
twice=$(grep '"outcome": "completed"' "$OUT" | sed 's/.*"hardwareAddress": "\([^"]*\)".*/\1/' | sort | uniq -d)
[ -z "$twice" ] || problems+=("updated twice: $twice")
# Every update a unit received ended in an outcome the line reported (and logged);
# so a unit powered on again after its success, whose outcome would be a second
# success, was not updated again.
for unit_log in "$WORK"/unit-*.log; do
  mac=${unit_log##*/unit-}; mac=${mac%.log}
  updates=$(grep -c 'AT+MCUFIRMWARE=' "$unit_log" || true)
  reported=$(grep -c "\"hardwareAddress\": \"$mac\"" "$OUT" || true)
  [ "$updates" -le "$reported" ] || problems+=("$mac received $updates updates, $reported reported")
done
# Growth beyond noise: a quarter more, and at least 4 MiB.
awk -v a="$rss_early" -v b="$rss_late" 'BEGIN { exit !(b > a * 1.25 && b - a > 4096) }' &&
  problems+=("resident memory grew from $rss_early to $rss_late KiB")
[ "$fds_late" -le $((fds_early + 4)) ] || problems+=("descriptors grew from $fds_early to $fds_late")

echo
echo "## Soak: $PLACES places with random faults for ${window} s ($(basename "$BUILD"))"
echo
echo "| figure | value |"
echo "|---|---|"
echo "| unit outcomes (updated, failed) / log rows | $units ($updated, $failed) / $rows |"
echo "| resident memory after the warm-up ($warm_up s) / at the end / peak (KiB) | $rss_early / $rss_late / $rss_peak |"
echo "| open descriptors after the warm-up / at the end | $fds_early / $fds_late |"
echo "| verdict | ${problems[*]:-no crash, no report, no unit updated twice, a row per outcome, flat memory} |"
[ "${#problems[@]}" -eq 0 ]
