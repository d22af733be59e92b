# Sourced by the benches that need a bench of adapters: a PC namespace with
# interfaces pc1..pcN, all 192.168.4.2/24, each joined by a veth pair to an adapter
# namespace of its own ("adapter" there, 192.168.4.1/24). Everything is made in
# namespaces of this run's own and deleted on the way out; nothing is sent from the
# machine's own namespace. Needs root. Callers set WORK and call bench_cleanup on exit.

BENCH_STEM="zenvar-bench-$$"
BENCH_PC="$BENCH_STEM-pc"
bench_made=()

bench_cleanup() {
  for ns in "${bench_made[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns delete "$ns" 2>/dev/null || true
  done
}

# bench_side I: the adapter namespace behind pcI.
bench_side() { echo "$BENCH_STEM-a$1"; }

# make_bench_network N
make_bench_network() {
  ip netns add "$BENCH_PC"; bench_made+=("$BENCH_PC")
  ip -n "$BENCH_PC" link set lo up
  # Replies come in on interfaces the route does not prefer.
  ip netns exec "$BENCH_PC" sysctl -qw net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0
  local i side
  for i in $(seq 1 "$1"); do
    side=$(bench_side "$i")
    ip netns add "$side"; bench_made+=("$side")
    ip link add name adapter netns "$side" type veth peer name "pc$i" netns "$BENCH_PC"
    ip -n "$side" address add 192.168.4.1/24 dev adapter
    ip -n "$BENCH_PC" address add 192.168.4.2/24 dev "pc$i"
    ip -n "$side" link set lo up
    ip -n "$side" link set adapter up
    ip -n "$BENCH_PC" link set "pc$i" up
  done
}

# wait_for_text FILE TEXT WHAT: until FILE holds TEXT, at most 10 s.
wait_for_text() {
  local tries=0
  until grep -q -- "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1)); [ "$tries" -le 200 ] || die "$3 did not come: $(cat "$1" 2>/dev/null)"
    sleep 0.05
  done
}

# wait_for_link I: until the PC sees pcI's link up, at most 10 s.
wait_for_link() {
  local tries=0
  until ip -n "$BENCH_PC" -o link show dev "pc$1" | grep -q "state UP"; do
    tries=$((tries + 1)); [ "$tries" -le 200 ] || die "pc$1 did not come up"
    sleep 0.05
  done
}
