#!/bin/sh
# The programs as the package installs them: each answers --help and --version with
# no display, and each window starts (drawn offscreen), stays up and ends on SIGTERM.
# Nothing is typed into a window, so it sends nothing; what it would keep goes to a
# state folder of the test's own.
# Usage: programs_run_test.sh PACKAGE.deb VERSION
set -u
. "$(dirname "$0")/unpacked_package.sh"
version=${2:?usage: programs_run_test.sh PACKAGE.deb VERSION}
bin=$root/usr/bin
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Without a display, so that a window opened for --help or --version would fail.
answer() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@" 2>&1; }
for program in zenvar-loader zenvar-station zenvar-flash zenvar-sim; do
    help=$(answer "$bin/$program" --help) || fail "$program --help: exit status $?"
    case $help in "Usage: $program"*) ;; *) fail "$program --help says: $help" ;; esac
    shown=$(answer "$bin/$program" --version)
    [ "$shown" = "$program $version" ] || fail "$program --version says '$shown', expected '$program $version'"
done

for program in zenvar-loader zenvar-station; do
    XDG_STATE_HOME=$root/state QT_QPA_PLATFORM=offscreen "$bin/$program" >"$root/window.out" 2>&1 &
    window=$!
    sleep 1
    if kill -0 "$window" 2>/dev/null; then
        kill -TERM "$window"
        wait "$window"
        status=$?
        [ "$status" -eq 143 ] || fail "$program ended with status $status on SIGTERM, expected 143"
    else
        wait "$window"
        fail "$program did not stay up (exit status $?): $(cat "$root/window.out")"
    fi
done

[ "$failures" -eq 0 ] && echo "every program answers; the windows started and ended on SIGTERM"
exit $((failures > 0))
