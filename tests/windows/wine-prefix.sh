# Sourced by the scripts that run Wine: its settings, and how a prefix is taken away.

# No Mono or Gecko to install; no debugger that would wait for a user after a crash;
# no menu entries or file types written into the desktop of whoever runs the tests.
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# remove_prefix PREFIX: ends every Wine process of the prefix and deletes it.
# Killing the prefix's wineserver ends its processes with it, but for one that was
# still starting (rpcss.exe, in a session of its own): that one never hears that its
# server went, and would hold the caller's output open for ever. Every process
# started in the prefix carries the prefix in its environment.
remove_prefix() {
  WINEPREFIX=$1 "$wineserver" --kill 2>/dev/null || true
  left=$(env -u WINEPREFIX grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
  # shellcheck disable=SC2086
  [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
  rm -rf "$1"
}
