#!/bin/sh
# offline.sh COMMAND [ARGS...]: runs the command in a network namespace of its own
# whose only interface is loopback, so that nothing it sends can leave the machine.
# Needs root (CI runs as root).
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' offline.sh "$@"
