#!/bin/sh
# wine-run.sh TEMPLATE PROGRAM.exe [ARGS...]: runs a Windows program under Wine and
# returns its exit status.
# wine-run.sh --join PREFIX PROGRAM.exe [ARGS...]: the same in the prefix of a program
# that a wine-run.sh runs now, served by its wineserver, so that it sees that
# program's windows; the prefix stays.
#
# Every run gets a Wine prefix of its own, a copy of TEMPLATE made by wine-template.sh,
# removed afterwards. Wine's sockets are made by the prefix's wineserver, so a fresh
# prefix makes sure that server, and every socket, belongs to the caller's network
# namespace; a server left from another run never serves this one.
set -eu

. "$(dirname "$0")/wine-prefix.sh"

if [ "$1" = --join ]; then
  export WINEPREFIX=$2
  shift 2
  exec "$wine" "$@"
fi
template=$1
shift

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zenvar-wine-XXXXXX")
trap 'remove_prefix "$prefix"' EXIT
trap 'exit 143' TERM INT
"$(dirname "$0")/wine-template.sh" "$template" "$prefix"
export WINEPREFIX=$prefix
# In the background, so that a stop request reaches the trap while Wine runs.
"$wine" "$@" &
status=0
wait $! || status=$?
exit "$status"
