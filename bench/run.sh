#!/usr/bin/env bash
# Runs every benchmark against a Release build and prints each figure beside its
# target: the codec's micro benchmarks, the end-to-end timing through the real
# operations, the real program under a virtual X display, several targets at once
# (several adapters at once), the production line (16 places for 3 minutes) and the
# line from its window against the command line (4 places, 2 minutes each), all in
# network namespaces (root only), and the shared database against a PostgreSQL server
# of its own.
# Usage: bench/run.sh BUILD_DIR [RUNS]   (RUNS: repetitions of each figure, default 5)
# The tables also go to BUILD_DIR/bench/results.md; Google Benchmark's own report and
# progress notes go to standard error only.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
BUILD=${1:?usage: bench/run.sh BUILD_DIR [RUNS]}
RUNS=${2:-5}
RESULTS="$BUILD/bench/results.md"

load() { cut -d' ' -f1-3 /proc/loadavg; }

{
  echo "# Benchmark results"
  echo
  echo "- command: \`./dev bench\` (Release build in \`$BUILD\`, $RUNS repetitions of every figure)"
  echo "- machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
       "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo), $(uname -sr)"
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average at start: $(load)"

  "$BUILD/bench/codec-bench" --benchmark_repetitions="$RUNS"
  # A network namespace of its own, where 127.0.0.1:11880 is surely free, when one can be made.
  if unshare --net true 2>/dev/null; then
    unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$BUILD/bench/update-timing" --runs "$RUNS"
  else
    "$BUILD/bench/update-timing" --runs "$RUNS"
  fi
  if ! bench/real_program.sh "$BUILD" "$RUNS"; then
    echo
    echo "The real program: not measured (see the message above)."
  fi
  if ! bench/targets.sh "$BUILD" "$RUNS"; then
    echo
    echo "Several targets at once: not measured (see the message above)."
  fi
  if ! bench/line.sh "$BUILD"; then
    echo
    echo "The production line: not measured (see the message above)."
  fi
  if ! "$BUILD/bench/database-backlog"; then
    echo
    echo "The shared database: not measured (see the message above)."
  fi
  if ! bench/station_window.sh "$BUILD"; then
    echo
    echo "The line from its window: not measured (see the message above)."
  fi
  echo
  echo "Load average at the end: $(load)"
} | tee "$RESULTS"
echo "(tables written to $RESULTS)" >&2
