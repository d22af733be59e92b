#!/usr/bin/env bash
# Times several targets at once: zenvar-flash updating 4 simulated adapters at once
# against one alone, in the same run, as the ratio of the whole run's time, and the
# peak resident memory of each.
#
# Usage: bench/targets.sh BUILD_DIR [RUNS]    (needs root: it makes network namespaces)
#
# Everything happens in namespaces made here and deleted on the way out: a PC
# namespace with interfaces pc1..pc4, all 192.168.4.2/24, each joined by a veth pair
# to an adapter namespace of its own where zenvar-sim is 192.168.4.1. Nothing is
# sent from the machine's own namespace.
set -euo pipefail
BUILD=$(realpath "${1:?usage: bench/targets.sh BUILD_DIR [RUNS]}")
RUNS=${2:-5}
FLASH="$BUILD/cli/zenvar-flash"
SIM="$BUILD/sim/zenvar-sim"
TARGETS=4
TARGET_RATIO=1.10

die() { echo "targets.sh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "needs root to make the network namespaces"
for file in "$FLASH" "$SIM"; do [ -x "$file" ] || die "$file is not built"; done
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (package time)"

WORK=$(mktemp -d /tmp/zenvar-bench-XXXXXX)
# shellcheck source=bench/bench_network.sh
. "$(dirname "$(realpath "$0")")/bench_network.sh"
cleanup() { bench_cleanup; rm -rf "$WORK"; }
trap cleanup EXIT
PC=$BENCH_PC

make_bench_network $TARGETS
for i in $(seq 1 $TARGETS); do
  # In a subshell of its own, so that its end on the way out is no job of this shell.
  (ip netns exec "$(bench_side "$i")" "$SIM" --address 0.0.0.0 --port 11880 >"$WORK/sim$i.out" 2>&1 &)
done
for i in $(seq 1 $TARGETS); do
  wait_for_text "$WORK/sim$i.out" "listening on" "adapter $i"
  wait_for_link "$i"
done
"$SIM" --sample-image "$WORK/SAMPLE.ZNVF" >/dev/null

# run_flash N: one update of the first N adapters at once; prints "seconds peak-KiB".
run_flash() {
  local args=()
  for i in $(seq 1 "$1"); do args+=(--interface "pc$i"); done
  ip netns exec "$PC" /usr/bin/time -f "%e %M" -o "$WORK/time" "$FLASH" "${args[@]}" --quiet update "$WORK/SAMPLE.ZNVF" \
    >"$WORK/flash.out" 2>&1 || die "the update of $1 failed: $(cat "$WORK/flash.out")"
  cat "$WORK/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/one"; : >"$WORK/four"
for _ in $(seq 1 "$RUNS"); do
  # Alternated, so that a busy moment of the machine falls on both.
  run_flash 1 >>"$WORK/one"
  run_flash $TARGETS >>"$WORK/four"
done
one_s=$(cut -d' ' -f1 "$WORK/one" | median); four_s=$(cut -d' ' -f1 "$WORK/four" | median)
one_kib=$(cut -d' ' -f2 "$WORK/one" | median); four_kib=$(cut -d' ' -f2 "$WORK/four" | median)
ratio=$(awk -v a="$four_s" -v b="$one_s" 'BEGIN { printf "%.3f", a / b }')
rss_ratio=$(awk -v a="$four_kib" -v b="$one_kib" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" -v t="$TARGET_RATIO" 'BEGIN { print (r <= t) ? "met" : "missed" }')

echo
echo "## Several targets: $TARGETS adapters at once against one alone"
echo
echo "Whole runs of \`zenvar-flash --quiet update\` (medians of $RUNS, alternated), each adapter behind"
echo "its own interface in private namespaces; the sample image, replies without delay."
echo
echo "| figure | 1 target | $TARGETS targets | ratio | target |"
echo "|---|---|---|---|---|"
echo "| whole run (s) | $one_s | $four_s | $ratio | ≤ $TARGET_RATIO ($verdict) |"
echo "| peak resident memory (KiB) | $one_kib | $four_kib | $rss_ratio | |"
