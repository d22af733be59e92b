#!/bin/sh
# Starts the simulated adapter on a free loopback port, stops it with SIGTERM and
# checks that it leaves with status 0 after writing its (empty) image and its log.
set -u
sim=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$sim" --port 0 --log "$dir/log" --image-out "$dir/image" >"$dir/out" 2>&1 &
pid=$!
tries=0
until grep -q "listening on 127.0.0.1:" "$dir/out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "the simulator did not start:"; cat "$dir/out"; kill "$pid"; exit 1
    fi
    sleep 0.1
done

kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then echo "exit status $status"; cat "$dir/out"; exit 1; fi
if [ ! -f "$dir/image" ] || [ -s "$dir/image" ]; then echo "image file missing or not empty"; exit 1; fi
if [ ! -f "$dir/log" ]; then echo "log file missing"; exit 1; fi
echo "stopped cleanly"
