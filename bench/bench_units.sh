# Sourced by the benches of the production line: the units at the places of a bench
# made by bench_network.sh, and the operators who power them on and off. An operator
# learns that a unit is done from the line's production log (CSV), which every front
# end of the line writes alike, so that the window and zenvar-flash are driven the
# same way. Callers set SIM, WORK, PLACES, LINE_LOG (the production log) and line_pid
# (the process that runs the line); they call stop_players on the way out.

players=()

# start_players OPERATOR: runs "OPERATOR I" for every place I, each in a process
# group of its own, so that stopping one stops whatever it has started and waits for.
start_players() {
  set -m
  for i in $(seq 1 "$PLACES"); do
    "$1" "$i" &
    players+=($!)
  done
  set +m
}

stop_players() {
  for pid in "${players[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for pid in "${players[@]}"; do wait "$pid" 2>/dev/null || true; done
  players=()
}

# start_unit I MAC [SIM OPTIONS...]: the unit at place I comes up; prints the sim's pid.
start_unit() {
  local i=$1 mac=$2 side; shift 2
  side=$(bench_side "$i")
  ip -n "$side" link set adapter address "$mac"
  ip -n "$side" link set adapter up
  ip netns exec "$side" "$SIM" --address 0.0.0.0 --port 11880 --log "$WORK/unit-$mac.log" "$@" \
    >>"$WORK/sim$i.out" 2>&1 &
  echo $!
}

# stop_unit I PID: the unit's power goes off.
stop_unit() {
  kill "$2" 2>/dev/null || true
  wait "$2" 2>/dev/null || true
  ip -n "$(bench_side "$1")" link set adapter down
}

mac_of() { printf '02:%02x:00:00:%02x:%02x' "$1" $(( $2 / 256 % 256 )) $(( $2 % 256 )); }

# The log's columns: time, interface, hardwareAddress, state, version, outcome, ...
# (none of the first six holds a comma).

# logged_count MAC: how many rows the log holds for MAC.
logged_count() {
  [ -f "$LINE_LOG" ] || { echo 0; return; }
  awk -F, -v mac="$1" 'NR > 1 && $3 == mac { n++ } END { print n + 0 }' "$LINE_LOG"
}

# logged_outcome MAC N: the outcome in the Nth row for MAC; fails while there is none.
logged_outcome() {
  [ -f "$LINE_LOG" ] || return 1
  awk -F, -v mac="$1" -v n="$2" 'NR > 1 && $3 == mac && ++seen == n { print $6; found = 1; exit }
                                 END { exit !found }' "$LINE_LOG"
}

# outcome_of MAC N: waits until the log holds N rows for MAC; prints the Nth's outcome.
outcome_of() {
  until logged_outcome "$1" "$2"; do
    kill -0 "$line_pid" 2>/dev/null || exit 0  # the line has ended: so does the operator
    sleep 0.1
  done
}

# The benchmark's operator: every unit updated, off after 1 s, the next after 4 s
# give or take 0.2 s. Fixed waits would bring each unit at the same moment of the
# line's 0.4 s probe round, so that a few milliseconds more or less anywhere in the
# cycle could cost or save a whole round on every unit; spread, they cost half a
# round on average.
play_bench() {
  local i=$1 n=0 mac pid off_ms
  while :; do
    n=$((n + 1)); mac=$(mac_of "$i" "$n")
    pid=$(start_unit "$i" "$mac")
    outcome_of "$mac" 1 >/dev/null
    sleep 1
    stop_unit "$i" "$pid"
    off_ms=$((3800 + RANDOM % 401))
    sleep "$((off_ms / 1000)).$(printf '%03d' $((off_ms % 1000)))"
  done
}
