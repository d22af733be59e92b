#!/usr/bin/env bash
# Plays a fresh machine to ./dev: dpkg knows no package at all, and apt-get records
# what it is asked and then fails every install. './dev test', './dev run' and
# './dev windows' must ask apt-get to install every package they looked for, then
# stop with a message that names the packages and the command to run. Nothing is
# installed.
# Usage: fresh_machine_test.sh SOURCE_DIR
set -u
root=${1:?usage: fresh_machine_test.sh SOURCE_DIR}
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT
failures=0
fail() { echo "FAIL ($label): $*"; failures=$((failures + 1)); }

cat >"$stub/dpkg-query" <<S
#!/bin/sh
for a in "\$@"; do
  case \$a in -*) ;; *) echo "\$a" >>"$stub/queried"; echo "dpkg-query: no packages found matching \$a" >&2 ;; esac
done
exit 1
S
cat >"$stub/dpkg" <<'S'
#!/bin/sh
case "$1" in -s|--status|-l|--list) exit 1 ;; esac
exec /usr/bin/dpkg "$@"
S
cat >"$stub/apt-get" <<S
#!/bin/sh
echo "\$*" >>"$stub/apt-calls"
case "\$*" in *install*) echo "E: nothing can be installed on this stand-in machine" >&2; exit 100 ;; esac
exit 0
S
cat >"$stub/sudo" <<S
#!/bin/sh
echo "\$*" >>"$stub/sudo-calls"
exec "\$@"
S
# A user who is not root, for the second round.
cat >"$stub/id" <<'S'
#!/bin/sh
if [ "$1" = "-u" ] && [ -n "${PLAY_USER:-}" ]; then echo 1000; exit 0; fi
exec /usr/bin/id "$@"
S
chmod +x "$stub"/*

for user in root user; do
  for command in test run windows; do
    label="$user: ./dev $command"
    rm -f "$stub/queried" "$stub/apt-calls" "$stub/sudo-calls"
    play_user=; [ "$user" = user ] && play_user=1
    out=$(cd "$root" && PLAY_USER=$play_user PATH="$stub:$PATH" timeout 60 ./dev "$command" </dev/null 2>&1)
    status=$?

    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
      fail "exit status $status; expected a failure of its own"
    fi
    if [ ! -s "$stub/queried" ]; then
      fail "dpkg-query was never asked about a package"
      continue
    fi
    wanted=$(sort -u "$stub/queried" | tr '\n' ' ')
    install=$(grep -E '(^| )install( |$)' "$stub/apt-calls" 2>/dev/null | head -n 1)
    if [ -z "$install" ]; then
      fail "apt-get was never asked to install anything"
    else
      asked=$(printf '%s\n' $install | grep -v -E '^(-.*|install)$' | sort -u | tr '\n' ' ')
      [ "$asked" = "$wanted" ] || fail "apt-get install asked for [$asked], dpkg-query looked for [$wanted]"
    fi
    if [ "$user" = user ] && ! grep -q 'apt-get' "$stub/sudo-calls" 2>/dev/null; then
      fail "as a user, apt-get did not run through sudo"
    fi
    case $out in
      *"could not install"*"apt-get install"*) ;;
      *) fail "the output does not say what failed and what to run" ;;
    esac
    for package in $wanted; do
      case $out in *"$package"*) ;; *) fail "the message does not name $package" ;; esac
    done
    if [ "$failures" -gt 0 ]; then
      echo "--- output of ./dev $command:"; printf '%s\n' "$out" | tail -n 15
    fi
  done
done

[ "$failures" -eq 0 ] && echo "every command asked for every package and stopped with a clear message"
exit $((failures > 0))
